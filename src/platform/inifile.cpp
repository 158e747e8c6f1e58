#include "platform/inifile.h"

#include "platform/atomicfile.h"
#include "platform/codepage.h"

#include <QFile>

bool IniFile::load(const char *legacyCodePage)
{
    m_lines.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    setText(CodePage::decodeText(file.readAll(), legacyCodePage));
    return true;
}

void IniFile::setText(const QString &text)
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = normalized.split(QLatin1Char('\n'));
    // A trailing line end leaves one empty piece that is not a line of its own.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

QString IniFile::text() const
{
    QString out;
    for (const QString &line : m_lines) {
        out += line;
        out += QLatin1String("\r\n");
    }
    return out;
}

bool IniFile::save()
{
    return writeFileAtomically(m_path, text().toUtf8());
}

bool IniFile::splitKeyLine(const QString &line, QString *key, QString *value)
{
    qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    QString k = line.left(eq).trimmed();
    if (k.isEmpty() || k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('[')))
        return false;
    if (key)
        *key = k;
    if (value)
        *value = line.mid(eq + 1);
    return true;
}

IniFile::Range IniFile::findSection(const QString &section) const
{
    Range range;
    for (int i = 0; i < m_lines.size(); ++i) {
        QString t = m_lines.at(i).trimmed();
        if (!t.startsWith(QLatin1Char('[')))
            continue;
        qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            continue;
        QString name = t.mid(1, close - 1).trimmed();
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (name.compare(section, Qt::CaseInsensitive) == 0)
            range.header = i;
    }
    if (range.header >= 0)
        range.end = static_cast<int>(m_lines.size());
    return range;
}

int IniFile::findKey(const Range &range, const QString &key) const
{
    if (range.header < 0)
        return -1;
    for (int i = range.header + 1; i < range.end; ++i) {
        QString k;
        if (splitKeyLine(m_lines.at(i), &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section).header >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    int line = findKey(findSection(section), key);
    if (line < 0)
        return def;
    QString value;
    splitKeyLine(m_lines.at(line), nullptr, &value);
    value = value.trimmed();
    if (value.size() >= 2) {
        QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString newLine = key + QLatin1Char('=') + value;
    Range range = findSection(section);
    if (range.header < 0) {
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(newLine);
        return;
    }
    int line = findKey(range, key);
    if (line >= 0) {
        m_lines[line] = newLine;
        return;
    }
    // After the last non-blank line of the section, so a blank separator line
    // before the next section stays where it is.
    int insertAt = range.end;
    while (insertAt - 1 > range.header && m_lines.at(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, newLine);
}
