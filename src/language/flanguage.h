#pragma once

#include "language/captiontable.h"

#include <QString>
#include <QStringList>

#include <array>

class IniFile;

// The caption record: every caption, message and log text that exists in more
// than one language, one text per key of the language file. Filled by load();
// a form reads the text it needs at the moment it shows it, e.g.
// language.text(Caption::MenuOption) or language.message(6).
class FLanguage
{
public:
    // A value is read into a buffer of this many bytes in the language's code
    // page; longer values are cut, never in the middle of a character.
    static constexpr int MaxValueBytes = 2047;

    FLanguage() = default;

    const QString &text(Caption caption) const { return m_texts[static_cast<std::size_t>(caption)]; }
    const QString &operator[](Caption caption) const { return text(caption); }

    // Number n of a numbered family; empty when n is outside the family.
    QString numbered(CaptionFamily family, int n) const;
    QString messageButton(int n) const { return numbered(CaptionFamily::MessageButton, n); }
    QString message(int n) const { return numbered(CaptionFamily::Message, n); }
    QString logMessage(int n) const { return numbered(CaptionFamily::LogMessage, n); }
    QString effectType(int n) const { return numbered(CaptionFamily::EffectType, n); }
    QString dirType(int n) const { return numbered(CaptionFamily::DirType, n); }

    // The name lists the grid and the preview use: entry n names effect n
    // (EffectType1 to EffectType9) or direction n (DirType1 to DirType23).
    QStringList effectNames() const;
    QStringList dirNames() const;

    // Main window title: FormMainCaption, " - [Ver ", the short version, "]".
    QString windowTitle(const QString &fileVersion) const;

    // True when the last load used the Korean built-in table.
    bool isKorean() const { return m_korean; }
    // A text of the program's own that the caption tables do not hold (names
    // read out to screen readers, tool tips), in the language in use.
    QString either(const char *english, const char *korean) const
    {
        return QString::fromUtf8(m_korean ? korean : english);
    }

    // Fills every text from the built-in table alone, then appends the version
    // to the version line, as a load without a language file does.
    void loadBuiltIn(bool korean, const QString &fileVersion);

    // Fills every text from <exeDir>Sys/lang/lang<code>.ini, with the built-in
    // table of the code for keys the file lacks. A missing file is created empty
    // when its folder exists; the built-in texts stand in for a file that cannot
    // be read, and loadProblem() then names it and says why (empty otherwise).
    // fileVersion is the program's four-part version ("1.2.3.4").
    void load(const QString &exeDir, const QString &langCode, const QString &fileVersion);
    QString loadProblem() const { return m_loadProblem; }

    // "<exeDir>Sys/lang/lang<code>.ini"; the code keeps its letter case.
    static QString languageFilePath(const QString &exeDir, const QString &langCode);
    // The Korean table for "kor" in any letter case, the English one otherwise.
    static bool usesKoreanTable(const QString &langCode);
    // As either(), for a window that has the language code but no FLanguage.
    static QString eitherFor(const QString &langCode, const char *english, const char *korean)
    {
        return QString::fromUtf8(usesKoreanTable(langCode) ? korean : english);
    }
    // Code page of a language file that has no BOM and is not valid UTF-8:
    // Korean for every language.
    static const char *legacyCodePage(const QString &langCode);
    // "1.2.3.4" -> "1.23": first part, a point, second and third parts joined.
    static QString shortVersion(const QString &fileVersion);
    // Cuts a value to MaxValueBytes as measured in the given code page.
    static QString cutValue(const QString &value, const char *codePage);

private:
    // ini may be null: built-in texts only.
    void fill(const IniFile *ini, bool korean, const QString &fileVersion, const char *codePage);

    std::array<QString, CaptionCount> m_texts;
    bool m_korean = false;
    QString m_loadProblem;
};
