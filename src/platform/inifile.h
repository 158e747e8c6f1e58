#pragma once

#include "platform/readablefile.h"
#include "platform/systemerror.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// A profile (INI) file held in memory with the rules of the classic profile
// functions: sections and keys are matched without regard to case, the first
// of two equal keys wins, values are trimmed and lose enclosing quotes. Writing
// replaces a key in place, appends a new key to the end of its section and a
// new section to the end of the file; every other line stays as it was.
//
// A value that would not read back as itself when written as it is (a line
// break in it, blanks at its ends, enclosing quotes, a '\' in a path) is
// written between double quotes, with %0D, %0A, %5C and %25 for a carriage
// return, a line feed, a '\' and a '%'. Only these four are undone, and only
// between double quotes: a value without a '%' reads as it always did, and
// every other value is written as it always was, for older readers.
class IniFile
{
public:
    enum class ValueKind {
        Text,
        // A '\' the file holds is a folder separator of an older Windows
        // installation and reads as '/'; one that is part of a name is
        // written as %5C.
        Path,
    };

    IniFile() = default;
    explicit IniFile(const QString &path, ReadableFile::Kind kind = ReadableFile::Kind::Settings)
        : m_path(path), m_kind(kind)
    {
    }

    // Reads the file; a missing file gives an empty profile. A UTF-16 BOM
    // decides for the whole file; otherwise each line is UTF-8 when valid, else
    // the legacy code page. Takes time in proportion to the file's size.
    // Returns false only when the file exists but cannot be read (loadError
    // then names it and says why: a FIFO, a folder, too large, ...).
    bool load(const char *legacyCodePage = "CP949");
    QString loadError() const { return m_loadError; }
    // The same from a file's bytes.
    void setBytes(QByteArray bytes, const char *legacyCodePage = "CP949");
    void setText(const QString &text);

    // Writes the profile atomically (temporary file, then rename), UTF-8 with
    // CR LF line ends. Returns false and leaves the old file as it was on error.
    bool save(FileProblem *problem = nullptr);

    QString path() const { return m_path; }

    bool hasKey(const QString &section, const QString &key) const;

    // The value of a key, trimmed, without enclosing quotes and with the
    // escapes undone, or def when the key is missing.
    QString readString(const QString &section, const QString &key, const QString &def = {},
                       ValueKind kind = ValueKind::Text) const;
    // The same, or nothing when the key is missing: one look-up where
    // hasKey and readString would take two.
    std::optional<QString> value(const QString &section, const QString &key,
                                 ValueKind kind = ValueKind::Text) const;
    // The value as the file spells it (trimmed; quotes and escapes kept), or
    // nothing when the key is missing: for a value writeString wrote, what
    // encoded() gives for it.
    std::optional<QString> storedText(const QString &section, const QString &key) const;

    // Sets a key, keeping its line where it is or adding it. The value is
    // written as encoded() spells it, so it stays on its key's line and reads
    // back as itself.
    void writeString(const QString &section, const QString &key, const QString &value,
                     ValueKind kind = ValueKind::Text);

    // How writeString spells a value, and how a stored text (trimmed) reads.
    static QString encoded(const QString &value, ValueKind kind = ValueKind::Text);
    static QString decoded(const QString &stored, ValueKind kind = ValueKind::Text, bool escapes = true);

    QStringList lines() const { return m_lines; }
    QString text() const;

private:
    struct Range {
        int header = -1; // line of the section header
        int end = -1;    // one past the last line that belongs to the section
        QString id;      // the section's name in lower case
    };
    static QString keyId(const QString &sectionId, const QString &key);
    Range findSection(const QString &section) const;
    int findKey(const Range &range, const QString &key) const;
    static bool splitKeyLine(const QString &line, QString *key, QString *value);
    void buildIndex() const;

    QString m_path;
    ReadableFile::Kind m_kind = ReadableFile::Kind::Settings;
    QString m_loadError;
    QStringList m_lines;

    // Look-up index over m_lines (lower-case names), rebuilt after lines move.
    struct Index {
        bool valid = false;
        QHash<QString, Range> sections;   // first section of each name
        QHash<QString, int> keys;         // "section\nkey" -> first key line in that section
        QString lastAsked;                // the section name last looked up, as asked
        Range lastRange;                  // and what it found
    };
    mutable Index m_index;
};
