#include "common/logwriter.h"

#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The separator that follows the first field of a locale's format: the first
// run of non-letter characters after it, without blanks and quotes.
QString separatorAfterFirstField(const QString &format, const QString &fieldLetters, const QString &fallback)
{
    int i = 0;
    while (i < format.size() && !fieldLetters.contains(format.at(i)))
        ++i;
    if (i == format.size())
        return fallback;
    const QChar field = format.at(i);
    while (i < format.size() && format.at(i) == field)
        ++i;
    QString sep;
    while (i < format.size() && !format.at(i).isLetter()) {
        const QChar c = format.at(i);
        if (!c.isSpace() && c != QLatin1Char('\''))
            sep += c;
        ++i;
    }
    return sep.isEmpty() ? fallback : sep;
}

} // namespace

QString LogEntry::listLine() const
{
    return stamp + QLatin1Char('\t') + prefix + QLatin1Char(' ') + text;
}

QString LogEntry::fileLine() const
{
    return QLatin1Char('[') + stamp + QLatin1String("]\t") + prefix + QLatin1Char(' ') + text + QLatin1String("\r\n");
}

LogWriter::LogWriter(const QString &logFolder)
{
    setLogFolder(logFolder);
}

void LogWriter::setLogFolder(const QString &folder)
{
    const std::lock_guard lock(m_fileMutex);
    m_folder = folder;
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    m_fileOn = logAutoSave() && !m_folder.isEmpty();
}

void LogWriter::setLogAutoSave(bool on)
{
    const std::lock_guard lock(m_fileMutex);
    m_boundAutoSave = nullptr;
    m_autoSave = on;
    m_fileOn = logAutoSave() && !m_folder.isEmpty();
}

void LogWriter::bindLogAutoSave(const bool *setting)
{
    const std::lock_guard lock(m_fileMutex);
    m_boundAutoSave = setting;
    m_fileOn = logAutoSave() && !m_folder.isEmpty();
}

void LogWriter::setLocale(const QLocale &locale)
{
    const std::lock_guard lock(m_fileMutex);
    m_locale = locale;
}

void LogWriter::setExitLine(const QString &text)
{
    const std::lock_guard lock(m_fileMutex);
    m_exitLine = text;
}

bool LogWriter::logAutoSave() const
{
    return m_boundAutoSave ? *m_boundAutoSave : m_autoSave;
}

void LogWriter::setMaxLines(int maxLines)
{
    m_maxLines = std::max(1, maxLines);
    while (int(m_entries.size()) > m_maxLines)
        m_entries.pop_front();
}

QString LogWriter::dateSeparator(const QLocale &locale)
{
    return separatorAfterFirstField(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("dMy"),
                                    QStringLiteral("/"));
}

QString LogWriter::timeSeparator(const QLocale &locale)
{
    return separatorAfterFirstField(locale.timeFormat(QLocale::ShortFormat), QStringLiteral("hH"),
                                    QStringLiteral(":"));
}

QString LogWriter::timeStamp(const QDateTime &time, const QLocale &locale)
{
    const QString d = dateSeparator(locale);
    const QString t = timeSeparator(locale);
    const QDate date = time.date();
    const QTime clock = time.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(date.month()) + d + two(date.day()) + QLatin1Char(' ') + two(clock.hour()) + t + two(clock.minute())
           + t + two(clock.second());
}

QString LogWriter::dayFilePath(const QDate &date) const
{
    return m_folder + date.toString(QStringLiteral("yyyyMMdd")) + QLatin1String(".log");
}

void LogWriter::addLogLine(const QString &prefix, const QString &text, const QColor &color)
{
    if (m_closed)
        return;
    LogEntry entry;
    entry.time = Clock::now();
    entry.stamp = timeStamp(entry.time, m_locale);
    entry.prefix = prefix;
    entry.text = text;
    entry.color = color;
    m_entries.push_back(entry);
    while (int(m_entries.size()) > m_maxLines)
        m_entries.pop_front();

    const std::lock_guard lock(m_fileMutex);
    // Another thread closed the log while this line was made.
    if (m_closed)
        return;
    m_fileOn = logAutoSave() && !m_folder.isEmpty();
    if (!m_fileOn)
        return;
    // A line that cannot be written stays in the list only.
    QFile file(dayFilePath(entry.time.date()));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(entry.fileLine().toUtf8());
}

void LogWriter::closeLog(const QString &exitLine)
{
    addLogLine(QString(), exitLine);
    m_closed = true;
}

std::function<void(const QString &what)> LogWriter::lastWords()
{
    return [this](const QString &what) {
        closeFromAnyThread(QStringLiteral("Shut down by ") + what
                           + QStringLiteral(": the program did not end in time and was ended"));
    };
}

bool LogWriter::closeFromAnyThread(const QString &why)
{
    // A main thread stuck inside a write holds the lock: its file is stuck too,
    // and the end must not wait for it.
    std::unique_lock lock(m_fileMutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(300)) || m_closed)
        return false;
    m_closed = true;
    if (!m_fileOn)
        return false;
    const QDateTime now = Clock::now();
    QByteArray bytes;
    for (const QString &text : {why, m_exitLine}) {
        if (text.isEmpty())
            continue;
        LogEntry entry;
        entry.stamp = timeStamp(now, m_locale);
        entry.text = text;
        bytes += entry.fileLine().toUtf8();
    }
    // One append, straight to the file: no Qt object that the main thread uses.
    const QByteArray path = QFile::encodeName(dayFilePath(now.date()));
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return written;
}

bool LogWriter::createDayFileFromList(const QDate &date) const
{
    if (m_folder.isEmpty())
        return false;
    QFile file(dayFilePath(date));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray bytes;
    for (const LogEntry &e : m_entries) {
        if (e.time.date() == date)
            bytes += e.fileLine().toUtf8();
    }
    return file.write(bytes) == bytes.size();
}

void LogWriter::purgeLogFiles(const QString &folder, int logLife)
{
    if (folder.isEmpty() || folder == QLatin1String(" ") || logLife <= 0)
        return;
    const QDateTime limit = Clock::now().addDays(-qint64(logLife));
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &info : files) {
        if (info.suffix().compare(QLatin1String("log"), Qt::CaseInsensitive) != 0)
            continue;
        if (info.lastModified() <= limit)
            QFile::remove(info.absoluteFilePath());
    }
}
