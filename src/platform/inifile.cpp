#include "platform/inifile.h"

#include "platform/atomicfile.h"
#include "platform/codepage.h"
#include "platform/readablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Splits at CR LF, CR or LF in one pass; a trailing line end ends the last line
// rather than starting an empty one.
template <typename Text, typename Out>
void splitLines(const Text &text, Out &&take)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text.at(i);
        if (c != '\r' && c != '\n')
            continue;
        take(text.mid(start, i - start));
        if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(text.mid(start));
}

} // namespace

bool IniFile::load(const char *legacyCodePage)
{
    m_lines.clear();
    m_index.valid = false;
    m_loadError.clear();
    ReadableFile file(m_path, m_kind);
    if (file.refusal() == ReadableFile::Refusal::Missing) {
        // A link to nothing (a share not mounted) is the user's: a profile
        // written now would take its place, so it is not read as empty.
        if (QFileInfo(m_path).isSymLink()) {
            m_loadError = m_path + QStringLiteral(" is a link to nothing");
            return false;
        }
        return true;
    }
    const QByteArray bytes = file.readAll();
    if (file.failed()) {
        m_loadError = file.message();
        return false;
    }
    setBytes(bytes, legacyCodePage);
    return true;
}

void IniFile::setBytes(QByteArray bytes, const char *legacyCodePage)
{
    m_lines.clear();
    m_index.valid = false;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // A second mark is no text either, as in a UTF-8 file; kept, it would be
        // saved as a UTF-8 mark and be gone at the next load.
        QString text = CodePage::decodeText(bytes, legacyCodePage);
        while (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        setText(text);
        return;
    }
    // Some editors put a second byte-order mark before the first line; none of them is text.
    while (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // One line pasted in from an old installation must not decide how the rest
    // of the file is read: every line is UTF-8 when valid, else the legacy
    // code page.
    splitLines(bytes, [&](const QByteArray &line) {
        if (!CodePage::isValidUtf8(line)) {
            m_lines.append(CodePage::decode(line, legacyCodePage));
            return;
        }
        // fromUtf8 would drop a U+FEFF at the start of a line as a BOM; here it is text.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        m_lines.append(utf8.decode(line));
    });
}

void IniFile::setText(const QString &text)
{
    m_lines.clear();
    m_index.valid = false;
    splitLines(text, [&](const QString &line) { m_lines.append(line); });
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

bool IniFile::save(FileProblem *problem)
{
    FileProblem failed;
    if (writeFileAtomically(m_path, text().toUtf8(), failed))
        return true;
    if (problem)
        *problem = failed;
    return false;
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

void IniFile::buildIndex() const
{
    m_index = Index();
    m_index.keys.reserve(m_lines.size());
    QString current;
    bool inFirst = false; // inside the first section of its name: only its keys count
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines.at(i).trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            if (close >= 0) {
                if (!current.isNull() && inFirst)
                    m_index.sections[current].end = i;
                current = t.mid(1, close - 1).trimmed().toLower();
                inFirst = !m_index.sections.contains(current);
                if (inFirst)
                    m_index.sections.insert(current, Range{i, int(m_lines.size()), current});
                continue;
            }
        }
        QString key;
        if (inFirst && splitKeyLine(m_lines.at(i), &key, nullptr)) {
            const QString id = keyId(current, key);
            if (!m_index.keys.contains(id))
                m_index.keys.insert(id, i);
        }
    }
    m_index.valid = true;
}

IniFile::Range IniFile::findSection(const QString &section) const
{
    if (!m_index.valid)
        buildIndex();
    // Readers ask for the keys of one section after another.
    if (!m_index.lastAsked.isNull() && section == m_index.lastAsked)
        return m_index.lastRange;
    m_index.lastRange = m_index.sections.value(section.trimmed().toLower());
    m_index.lastAsked = section;
    return m_index.lastRange;
}

int IniFile::findKey(const Range &range, const QString &key) const
{
    if (range.header < 0)
        return -1;
    if (!m_index.valid)
        buildIndex();
    return m_index.keys.value(keyId(range.id, key), -1);
}

QString IniFile::keyId(const QString &sectionId, const QString &key)
{
    // One string for the look-up: "section\nkey" in lower case.
    const QString k = key.trimmed();
    QString id;
    id.reserve(sectionId.size() + 1 + k.size());
    id += sectionId;
    id += QLatin1Char('\n');
    id += k.toLower();
    return id;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def, ValueKind kind) const
{
    return value(section, key, kind).value_or(def);
}

std::optional<QString> IniFile::storedText(const QString &section, const QString &key) const
{
    const int line = findKey(findSection(section), key);
    if (line < 0)
        return std::nullopt;
    QString value;
    splitKeyLine(m_lines.at(line), nullptr, &value);
    return value.trimmed();
}

std::optional<QString> IniFile::value(const QString &section, const QString &key, ValueKind kind) const
{
    const std::optional<QString> stored = storedText(section, key);
    if (!stored)
        return std::nullopt;
    // Only the settings file is written with escapes; the other files read
    // as they always did (a language file's text is taken as it stands).
    return decoded(*stored, kind, m_kind == ReadableFile::Kind::Settings);
}

namespace {

// The escapes encoded() writes, and the characters they stand for.
constexpr struct {
    char16_t character;
    char hex[3];
} Escapes[] = {{u'\r', "0D"}, {u'\n', "0A"}, {u'\\', "5C"}, {u'%', "25"}};

bool needsEscape(QChar c, IniFile::ValueKind kind)
{
    return c == u'\r' || c == u'\n' || c == u'%' || (c == u'\\' && kind == IniFile::ValueKind::Path);
}

bool enclosedInQuotes(const QString &text)
{
    if (text.size() < 2)
        return false;
    const QChar first = text.front();
    return (first == u'"' || first == u'\'') && text.back() == first;
}

} // namespace

QString IniFile::encoded(const QString &value, ValueKind kind)
{
    // A line of the file cannot hold a line break: written raw, the rest of the
    // value would be read as lines of their own, keys even. The reader trims a
    // value and takes enclosing quotes off; a path's '\' reads as '/'.
    const bool breaks = value.contains(u'\r') || value.contains(u'\n');
    const bool separators = kind == ValueKind::Path && value.contains(u'\\');
    const bool blankEnds = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    if (!breaks && !separators && !blankEnds && !enclosedInQuotes(value))
        return value;
    QString out;
    out.reserve(value.size() + 8);
    out += u'"';
    for (const QChar c : value) {
        if (!needsEscape(c, kind)) {
            out += c;
            continue;
        }
        for (const auto &e : Escapes) {
            if (c == e.character) {
                out += u'%';
                out += QLatin1String(e.hex);
                break;
            }
        }
    }
    out += u'"';
    return out;
}

QString IniFile::decoded(const QString &stored, ValueKind kind, bool escapes)
{
    QString value = stored;
    const bool escaped = escapes && enclosedInQuotes(value) && value.front() == u'"';
    if (enclosedInQuotes(value))
        value = value.mid(1, value.size() - 2);
    // Before the escapes are undone: a '\' left raw is a separator, %5C a name's own.
    if (kind == ValueKind::Path)
        value.replace(u'\\', u'/');
    if (!escaped || !value.contains(u'%'))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'%' && i + 2 < value.size()) {
            const QString hex = value.mid(i + 1, 2).toUpper();
            bool matched = false;
            for (const auto &e : Escapes) {
                if (hex == QLatin1String(e.hex)) {
                    out += QChar(e.character);
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        out += c;
    }
    return out;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value, ValueKind kind)
{
    const QString newLine = key + QLatin1Char('=') + encoded(value, kind);
    if (!m_index.valid)
        buildIndex();
    m_index.lastAsked = QString(); // the ranges may move
    const QString sectionId = section.trimmed().toLower();
    Range range = m_index.sections.value(sectionId);
    const QString id = keyId(sectionId, key);
    if (range.header < 0) {
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(newLine);
        if (m_index.valid) {
            const int header = int(m_lines.size()) - 2;
            m_index.sections.insert(sectionId, Range{header, header + 2, sectionId});
            m_index.keys.insert(id, header + 1);
        }
        return;
    }
    const int line = m_index.keys.value(id, -1);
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
    if (m_index.valid) {
        // Keep the index in step: everything from the inserted line on moves down one.
        for (Range &r : m_index.sections) {
            if (r.header >= insertAt)
                ++r.header;
            if (r.end >= insertAt)
                ++r.end;
        }
        for (int &line : m_index.keys) {
            if (line >= insertAt)
                ++line;
        }
        m_index.keys.insert(id, insertAt);
    }
}
