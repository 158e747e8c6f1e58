/*
 * Keeps a bounded in-memory list of log lines and, when auto-save is on, appends each one as UTF-8
 * to a per-day file in the log folder. addLogLine builds the entry and trims the list on the
 * calling thread, then takes m_fileMutex for the file part. The setters take the same mutex, so
 * closeFromAnyThread, which may run on another thread, sees a consistent folder, locale and exit
 * line. Failed appends are counted, reported once per run of failures, and summed up in a gap line
 * written before the next line the file takes. Once m_closed is set, no later line is kept or
 * written.
 */
#include "common/logwriter.h"

#include "platform/clock.h"
#include "platform/shownname.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The separator that follows the first field of a locale's format: the first
// run of non-letter characters after it, without blanks and quotes.
QString separatorAfterFirstField(const QString &format, const QString &fieldLetters, const QString &fallback)
{
    // Skips to the first field letter; a format with none yields the fallback.
    int i = 0;
    while (i < format.size() && !fieldLetters.contains(format.at(i)))
        ++i;
    if (i == format.size())
        return fallback;
    const QChar field = format.at(i);
    // Steps past the whole run of that letter, such as "yyyy" in "yyyy-MM-dd".
    while (i < format.size() && format.at(i) == field)
        ++i;
    QString sep;
    // Collects everything up to the next letter, dropping blanks and quote marks: "yyyy-MM-dd"
    // gives "-", while "d 'de' MMMM" collects nothing and so gives the fallback.
    while (i < format.size() && !format.at(i).isLetter()) {
        const QChar c = format.at(i);
        if (!c.isSpace() && c != QLatin1Char('\''))
            sep += c;
        ++i;
    }
    return sep.isEmpty() ? fallback : sep;
}

// Why the day's file took no line, besides the system's error numbers.
constexpr int DayFileIsALink = -1;
// Both reasons are negative, so they cannot clash with errno values, which are positive.
constexpr int DayFileIsNotAFile = -2;

// Appends bytes to the day's file; 0, or why not. The day's file is ours: a
// link or anything but a plain file under its name is not written through (a
// FIFO without a reader fails at once rather than block). Only system calls:
// the last words come from another thread.
int appendToDayFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps a FIFO without a
    // reader from blocking; the mode 0666 is further reduced by the umask.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          0666);
    struct stat st;
    if (fd < 0) {
        // errno is saved before lstat can overwrite it; lstat only decides whether a link or
        // non-regular entry explains the failure.
        const int error = errno;
        if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return S_ISLNK(st.st_mode) ? DayFileIsALink : DayFileIsNotAFile;
        return error;
    }
    int error = 0;
    // fstat checks what was actually opened, which catches a FIFO or device that did open.
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = DayFileIsNotAFile;
    } else {
        const char *at = bytes.constData();
        qsizetype left = bytes.size();
        // Loops over partial writes: EINTR retries, a write of zero bytes is reported as ENOSPC,
        // and any other failure stops the loop with its errno.
        while (left > 0 && error == 0) {
            const ssize_t n = ::write(fd, at, size_t(left));
            if (n > 0) {
                at += n;
                left -= n;
            } else if (n == 0 || errno != EINTR) {
                error = n == 0 ? ENOSPC : errno;
            }
        }
    }
    ::close(fd);
    return error;
}

QString dayFileError(int error, bool korean)
{
    switch (error) {
    case DayFileIsALink:
        return korean ? QStringLiteral("링크입니다") : QStringLiteral("it is a link");
    case DayFileIsNotAFile:
        return korean ? QStringLiteral("일반 파일이 아닙니다") : QStringLiteral("it is not a regular file");
    default:
        // Anything else is an errno, turned into text by systemError.
        return systemError(error, korean);
    }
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
    // The trailing slash lets dayFilePath append the file name directly.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    // Each setter recomputes m_fileOn, so isolated readers such as closeFromAnyThread see the
    // current state.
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
    // A bound setting wins while set; setLogAutoSave clears the binding.
    return m_boundAutoSave ? *m_boundAutoSave : m_autoSave;
}

void LogWriter::setMaxLines(int maxLines)
{
    // At least one line is always kept, and shrinking the limit drops the oldest lines at once.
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
    // Each field is zero-padded to two digits and no year is included: with "/" and ":" as
    // separators, month 3, day 7 and 9:05:02 give "03/07 09:05:02".
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(date.month()) + d + two(date.day()) + QLatin1Char(' ') + two(clock.hour()) + t + two(clock.minute())
           + t + two(clock.second());
}

QString LogWriter::dayFilePath(const QDate &date) const
{
    // The date as yyyyMMdd plus ".log", placed right after the folder's trailing slash.
    return m_folder + date.toString(QStringLiteral("yyyyMMdd")) + QLatin1String(".log");
}

void LogWriter::addLogLine(const QString &prefix, const QString &text, const QColor &color)
{
    // m_closed is atomic, so this early check needs no lock; it is checked again under the lock
    // below.
    if (m_closed)
        return;
    LogEntry entry;
    entry.time = Clock::now();
    entry.stamp = timeStamp(entry.time, m_locale);
    // A line break or another control character that reached the line raw
    // (in a name, in what a peer sent) would split the day's file line or
    // forge one: it is shown escaped.
    entry.prefix = withoutControls(prefix);
    entry.text = withoutControls(text);
    entry.color = color;
    // The list is changed outside the mutex; closeFromAnyThread never reads it.
    m_entries.push_back(entry);
    while (int(m_entries.size()) > m_maxLines)
        m_entries.pop_front();

    std::unique_lock lock(m_fileMutex);
    // Another thread closed the log while this line was made.
    if (m_closed)
        return;
    // Recomputed at each line so that a bound auto-save setting takes effect at once.
    m_fileOn = logAutoSave() && !m_folder.isEmpty();
    if (!m_fileOn)
        return;
    // The file follows the entry's own date, so the first line after midnight opens the new day's
    // file.
    const QString path = dayFilePath(entry.time.date());
    QByteArray bytes = entry.fileLine().toUtf8();
    // The gap line reuses this entry's stamp without a prefix and goes into the same append, just
    // before it.
    if (m_lostLines > 0) {
        LogEntry gap = entry;
        gap.prefix.clear();
        gap.text = m_korean ? QStringLiteral("이 줄 앞의 로그 %1줄을 파일에 쓰지 못했습니다(%2)")
                                  .arg(m_lostLines)
                                  .arg(dayFileError(m_lossError, true))
                            : QStringLiteral("%1 log lines before this one could not be written to the file (%2)")
                                  .arg(m_lostLines)
                                  .arg(dayFileError(m_lossError, false));
        bytes.prepend(gap.fileLine().toUtf8());
    }
    const int error = appendToDayFile(path, bytes);
    // On success the loss count resets, and a recovery note goes to standard error only if lines
    // had been lost.
    if (error == 0) {
        if (m_lostLines > 0)
            std::fprintf(stderr, "lumor: log lines are written to %s again; %d lines are missing there\n",
                         qPrintable(shownName(QDir::toNativeSeparators(path))), m_lostLines);
        m_lostLines = 0;
        return;
    }
    // Post-increment: only the first failure of a run records the file and error and raises the
    // notice; later ones only count. After three failures and then a success, the gap line says 3.
    if (m_lostLines++ > 0)
        return;
    m_lossFile = path;
    m_lossError = error;
    std::fprintf(stderr, "lumor: log lines are not written to %s (%s); they stay in the log window only\n",
                 qPrintable(shownName(QDir::toNativeSeparators(path))), qPrintable(dayFileError(error, false)));
    // The callback is copied under the lock and the lock is then released, because a notice that
    // calls addLogLine would otherwise block on the non-recursive mutex.
    const std::function<void()> notice = m_lossNotice;
    // The notice may log a line of its own.
    lock.unlock();
    if (notice)
        notice();
}

void LogWriter::setLossNotice(std::function<void()> notice)
{
    const std::lock_guard lock(m_fileMutex);
    m_lossNotice = std::move(notice);
}

int LogWriter::lostLines() const
{
    return m_lostLines;
}

NoticeItem LogWriter::lossNotice() const
{
    // Nothing is lost, so the notice is empty.
    if (m_lostLines == 0)
        return {};
    const QString why = dayFileError(m_lossError, m_korean);
    return {m_korean ? QStringLiteral("로그가 저장되지 않습니다(%1). 로그 창에만 남습니다").arg(why)
                     : QStringLiteral("The log is not saved (%1); its lines stay in the log window only").arg(why),
            shownName(QDir::toNativeSeparators(m_lossFile))};
}

void LogWriter::setKorean(bool korean)
{
    const std::lock_guard lock(m_fileMutex);
    m_korean = korean;
}

void LogWriter::closeLog(const QString &exitLine)
{
    // The exit line goes through the normal path first, so it is the last line kept; m_closed then
    // blocks every later one.
    addLogLine(QString(), exitLine);
    m_closed = true;
}

std::function<void(const QString &what)> LogWriter::lastWords()
{
    // The lambda captures this, so the LogWriter must outlive every copy of it.
    return [this](const QString &what) {
        closeFromAnyThread((m_korean ? QStringLiteral("종료합니다 (%1): 제시간에 끝나지 않아 강제로 끝냈습니다")
                                     : QStringLiteral("Shut down by %1: the program did not end in time and was ended"))
                               .arg(what));
    };
}

bool LogWriter::closeFromAnyThread(const QString &why)
{
    // A main thread stuck inside a write holds the lock: its file is stuck too,
    // and the end must not wait for it.
    std::unique_lock lock(m_fileMutex, std::defer_lock);
    // Waits at most 300 ms for the mutex; it gives up, writing nothing, when that runs out or the
    // log is already closed.
    if (!lock.try_lock_for(std::chrono::milliseconds(300)) || m_closed)
        return false;
    // The log is marked closed even when no file is written, so later addLogLine calls drop their
    // lines.
    m_closed = true;
    if (!m_fileOn)
        return false;
    const QDateTime now = Clock::now();
    QByteArray bytes;
    // The reason comes first and the exit line second; both share one stamp and have no prefix,
    // and empty texts are skipped.
    for (const QString &text : {why, m_exitLine}) {
        if (text.isEmpty())
            continue;
        LogEntry entry;
        entry.stamp = timeStamp(now, m_locale);
        entry.text = withoutControls(text);
        bytes += entry.fileLine().toUtf8();
    }
    // One append, straight to the file: no Qt object that the main thread uses.
    const QString path = dayFilePath(now.date());
    const int error = appendToDayFile(path, bytes);
    if (error != 0)
        std::fprintf(stderr, "lumor: the last log lines were not written to %s (%s)\n",
                     qPrintable(shownName(QDir::toNativeSeparators(path))), qPrintable(dayFileError(error, false)));
    return error == 0;
}

bool LogWriter::createDayFileFromList(const QDate &date) const
{
    if (m_folder.isEmpty())
        return false;
    QFile file(dayFilePath(date));
    // NewOnly makes the open fail if the file already exists, so an existing day's file is never
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray bytes;
    for (const LogEntry &e : m_entries) {
        // Only lines of that date still in the list are written; lines trimmed by the maximum are
        // not there.
        if (e.time.date() == date)
            bytes += e.fileLine().toUtf8();
    }
    // True only when every byte was written.
    return file.write(bytes) == bytes.size();
}

void LogWriter::purgeLogFiles(int logLife)
{
    const QString folder = logFolder();
    // A folder of a single blank is treated like no folder at all.
    if (folder.isEmpty() || folder == QLatin1String(" ") || logLife <= 0)
        return;
    // Files last modified at or before now minus logLife days are removed; a later modification
    // time keeps the file.
    const QDateTime limit = Clock::now().addDays(-qint64(logLife));
    QDir dir(folder);
    // Hidden and system entries are listed too, sorted by name, so the logged names follow that
    // order.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList removed;
    QStringList kept;
    for (const QFileInfo &info : files) {
        // The suffix match ignores case, so a ".LOG" file is removed as well.
        if (info.suffix().compare(QLatin1String("log"), Qt::CaseInsensitive) != 0)
            continue;
        if (info.lastModified() > limit)
            continue;
        const QByteArray name = QFile::encodeName(info.absoluteFilePath());
        if (::unlink(name.constData()) == 0)
            removed << shownName(info.fileName());
        else {
            // errno is taken right after unlink fails, before anything else can change it.
            const int error = errno;
            kept << shownName(info.fileName()) + QStringLiteral(" (") + systemError(error, m_korean) + QLatin1Char(')');
        }
    }
    const QString days = QString::number(logLife);
    // The summaries go through addLogLine, so they also reach the day's file when it takes lines.
    if (!removed.isEmpty())
        addLogLine(QString(), (m_korean ? QStringLiteral("%1일이 지난 로그 파일을 지웠습니다: %2")
                                        : QStringLiteral("Removed the log files older than %1 days: %2"))
                                  .arg(days, removed.join(QStringLiteral(", "))));
    if (!kept.isEmpty())
        addLogLine(QString(), (m_korean ? QStringLiteral("%1일이 지난 로그 파일을 지우지 못했습니다: %2")
                                        : QStringLiteral("Could not remove log files older than %1 days: %2"))
                                  .arg(days, kept.join(QStringLiteral(", "))));
}
