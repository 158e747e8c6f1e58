#include "language/flanguage.h"

#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/programfolder.h"

#include <QFile>
#include <QFileInfo>

QString FLanguage::numbered(CaptionFamily family, int n) const
{
    const std::optional<Caption> caption = familyMember(family, n);
    return caption ? text(*caption) : QString();
}

QStringList FLanguage::effectNames() const
{
    QStringList names;
    for (int n = 1; n <= 9; ++n)
        names.append(effectType(n));
    return names;
}

QStringList FLanguage::dirNames() const
{
    QStringList names;
    for (int n = 1; n <= 23; ++n)
        names.append(dirType(n));
    return names;
}

QString FLanguage::windowTitle(const QString &fileVersion) const
{
    return text(Caption::FormMainCaption) + QLatin1String(" - [Ver ") + shortVersion(fileVersion)
           + QLatin1Char(']');
}

QString FLanguage::languageFilePath(const QString &exeDir, const QString &langCode)
{
    QString dir = exeDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QLatin1String("Sys/lang/lang") + langCode + QLatin1String(".ini");
}

bool FLanguage::usesKoreanTable(const QString &langCode)
{
    return langCode.toLower() == QLatin1String("kor");
}

const char *FLanguage::legacyCodePage(const QString &)
{
    // The language files of old installations were written in the code page of
    // the machines the program ran on, which for its users is Korean, whatever
    // language the file holds.
    return CodePage::Korean;
}

QString FLanguage::shortVersion(const QString &fileVersion)
{
    const QStringList parts = fileVersion.split(QLatin1Char('.'));
    auto part = [&parts](int i) { return i < parts.size() ? parts.at(i).trimmed() : QString(); };
    return part(0) + QLatin1Char('.') + part(1) + part(2);
}

QString FLanguage::cutValue(const QString &value, const char *codePage)
{
    // No character of these code pages takes more than two bytes.
    if (value.size() * 2 <= MaxValueBytes)
        return value;
    int bytes = 0;
    qsizetype i = 0;
    while (i < value.size()) {
        const qsizetype len = (value.at(i).isHighSurrogate() && i + 1 < value.size()) ? 2 : 1;
        const int charBytes = static_cast<int>(CodePage::encode(value.mid(i, len), codePage).size());
        if (bytes + charBytes > MaxValueBytes)
            break;
        bytes += charBytes;
        i += len;
    }
    return value.left(i);
}

void FLanguage::fill(const IniFile *ini, bool korean, const QString &fileVersion, const char *codePage)
{
    const QString versionSuffix = QLatin1Char(' ') + shortVersion(fileVersion);
    for (int i = 0; i < CaptionCount; ++i) {
        const CaptionRow &row = CaptionRows[static_cast<std::size_t>(i)];
        const char *builtIn = korean ? row.korean : row.english;
        QString &slot = m_texts[static_cast<std::size_t>(i)];
        if (!builtIn) {
            // The English table has no version line on the About box's third
            // line; clear it so no Korean text is left behind after a switch.
            slot.clear();
            continue;
        }
        const QString section = QString::fromLatin1(row.section);
        // The profile reader ignores blanks around a key name, so the key
        // written with a trailing blank matches the plain one.
        const QString key = QString::fromLatin1(row.key).trimmed();
        const std::optional<QString> stored = ini ? ini->value(section, key) : std::nullopt;
        slot = stored ? cutValue(*stored, codePage) : QString::fromUtf8(builtIn);
    }
    const Caption versionLine = korean ? Caption::FormAboutLabel3 : Caption::FormAboutLabel2;
    m_texts[static_cast<std::size_t>(versionLine)] += versionSuffix;
    m_korean = korean;
}

void FLanguage::loadBuiltIn(bool korean, const QString &fileVersion)
{
    fill(nullptr, korean, fileVersion, CodePage::Korean);
}

void FLanguage::load(const QString &exeDir, const QString &langCode, const QString &fileVersion)
{
    const QString exactPath = languageFilePath(exeDir, langCode);
    // Language files copied from other systems may differ in letter case.
    const QString path = ProgramFolder::findCaseInsensitive(exactPath);
    if (!QFileInfo::exists(path)) {
        // Created empty so the user sees where texts can go; the folder itself
        // is never created, and a failure here is of no consequence.
        QFile file(exactPath);
        // Made afresh: a link under the name (to nothing) is not followed.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
    }
    const char *codePage = legacyCodePage(langCode);
    IniFile ini(path, ReadableFile::Kind::Language);
    const bool readable = ini.load(codePage);
    m_loadProblem = readable ? QString() : ini.loadError();
    fill(readable ? &ini : nullptr, usesKoreanTable(langCode), fileVersion, codePage);
}
