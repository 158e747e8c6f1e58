/*
 * Tests how FLanguage reads a language file from Sys/lang under a program directory and lays it
 * over a built-in table that the language code chooses. Each test gets a fresh temporary directory
 * to act as the program directory. writeFile makes the folder and writes raw bytes at the path
 * that FLanguage itself names. load builds a new FLanguage from that directory with a fixed
 * version string. The checks cover when the file is created, how its encoding is recognised, the
 * rules for sections and keys, the value length limit, the version text and the length of the
 * effect and direction lists.
 */
#include "language/flanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// This version is passed to every load. Its short form, 1.23, is what the captions and window
// title are expected to carry.
const QString Version = QStringLiteral("1.2.3.4");

class LanguageFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The trailing slash matters because the paths below are built by plain concatenation, as
        // in m_exeDir + "Sys/lang".
        m_exeDir = m_dir.path() + QLatin1Char('/');
    }

    // mkpath makes Sys and Sys/lang together and also succeeds when they already exist, so every
    // writeFile call may run it.
    void makeLangFolder() { ASSERT_TRUE(QDir().mkpath(m_exeDir + QStringLiteral("Sys/lang"))); }

    void writeFile(const QString &code, const QByteArray &bytes)
    {
        makeLangFolder();
        // Taking the path from languageFilePath makes the test write exactly where load looks.
        // WriteOnly truncates, so writing the same code again replaces the old content.
        QFile file(FLanguage::languageFilePath(m_exeDir, code));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Each call returns a newly loaded object, so no text carries over from one load to the next
    // in a test.
    FLanguage load(const QString &code)
    {
        FLanguage language;
        language.load(m_exeDir, code, Version);
        return language;
    }

    QTemporaryDir m_dir;
    QString m_exeDir;
};

} // namespace

TEST_F(LanguageFileTest, MissingFileIsCreatedEmptyAndBuiltInTextsStand)
{
    makeLangFolder();
    const QString path = m_exeDir + QStringLiteral("Sys/lang/langkor.ini");
    // The first run finds no file and creates one. The second loads the empty file the first run
    // left. Both runs must give the built-in Korean texts, and the file must stay at zero bytes.
    for (int run = 0; run < 2; ++run) {
        FLanguage language = load(QStringLiteral("kor"));
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(QFileInfo(path).size(), 0);
        EXPECT_TRUE(language.isKorean());
        EXPECT_EQ(language.text(Caption::MenuOption), QStringLiteral("설    정"));
        EXPECT_EQ(language.text(Caption::StateBarLabel1), QStringLiteral("응답상태"));
        EXPECT_EQ(language.text(Caption::StateBarLabel2), QStringLiteral("현재시간"));
        EXPECT_EQ(language.message(2), QStringLiteral("프로그램을 종료 하시겠습니까?"));
    }
}

TEST_F(LanguageFileTest, MissingFolderIsNotCreatedAndNothingFails)
{
    // With no Sys/lang folder, loading makes neither folder nor file and falls back on the
    // built-in English table.
    FLanguage language = load(QStringLiteral("eng"));
    EXPECT_FALSE(QFileInfo::exists(m_exeDir + QStringLiteral("Sys/lang")));
    EXPECT_FALSE(QFileInfo::exists(m_exeDir + QStringLiteral("Sys")));
    EXPECT_FALSE(language.isKorean());
    EXPECT_EQ(language.text(Caption::MenuMultiSet), QStringLiteral("MutiSetup"));
    EXPECT_EQ(language.text(Caption::MenuSignMulti), QStringLiteral("MutiSetup"));
    EXPECT_EQ(language.text(Caption::MessageCaption), QStringLiteral("Message Window"));
    EXPECT_EQ(language.messageButton(4), QStringLiteral("Confirm"));
}

TEST_F(LanguageFileTest, CodeChoosesTableAndFileName)
{
    writeFile(QStringLiteral("KOR"), "[MainMenu]\r\nMenuPort=Upper\r\n");
    writeFile(QStringLiteral("jap"), "[MainMenu]\r\nMenuPort=Japanese file\r\n");

    // The code decides two things: which built-in table fills keys the file leaves out, and what
    // the file is called. Any letter case of kor picks the Korean table; other codes, such as jap,
    // get the English one.
    FLanguage upper = load(QStringLiteral("KOR"));
    EXPECT_TRUE(upper.isKorean());
    EXPECT_EQ(upper.text(Caption::MenuPort), QStringLiteral("Upper"));
    // MenuDDay is not in the file, so the Korean table supplies it; the same key under jap, below,
    // comes from the English table.
    EXPECT_EQ(upper.text(Caption::MenuDDay), QStringLiteral("디데이설정"));

    FLanguage jap = load(QStringLiteral("jap"));
    EXPECT_FALSE(jap.isKorean());
    EXPECT_EQ(jap.text(Caption::MenuPort), QStringLiteral("Japanese file"));
    EXPECT_EQ(jap.text(Caption::MenuDDay), QStringLiteral("D-Day"));

    // An empty code is not Korean.
    EXPECT_FALSE(FLanguage::usesKoreanTable(QString()));
    EXPECT_TRUE(FLanguage::usesKoreanTable(QStringLiteral("kOr")));
    // The file name keeps the code's own letter case.
    EXPECT_EQ(FLanguage::languageFilePath(QStringLiteral("/p/"), QStringLiteral("KOR")),
              QStringLiteral("/p/Sys/lang/langKOR.ini"));
}

TEST_F(LanguageFileTest, FileNameDifferingOnlyInCaseIsTheSameFile)
{
    writeFile(QStringLiteral("kor"), "[MainMenu]\r\nMenuPort=lower-case file\r\n");
    // Loading KOR finds the file written as langkor.ini, and the folder still holds only that one
    // file afterwards.
    EXPECT_EQ(load(QStringLiteral("KOR")).text(Caption::MenuPort), QStringLiteral("lower-case file"));
    EXPECT_EQ(QDir(m_exeDir + QStringLiteral("Sys/lang")).entryList(QDir::Files), QStringList{"langkor.ini"});
}

TEST_F(LanguageFileTest, SameTextsFromEveryEncoding)
{
    // "[MainMenu]" / "MenuOption=설정" / "[MainButton]" / "BtnPowerLEDOn=전원켜기", in CP949 bytes.
    const QByteArray cp949 = QByteArray("[MainMenu]\r\nMenuOption=") + QByteArray::fromHex("bcb3c1a4")
                             + QByteArray("\r\n[MainButton]\r\nBtnPowerLEDOn=") + QByteArray::fromHex("c0fcbff8c4d1b1e2")
                             + QByteArray("\r\n");
    const QString text = QStringLiteral("[MainMenu]\r\nMenuOption=설정\r\n[MainButton]\r\nBtnPowerLEDOn=전원켜기\r\n");
    // For the UTF-16LE case, FF FE comes first, then the QString's UTF-16 code units copied as raw
    // bytes, which are in little-endian order on a little-endian host.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"CP949", cp949},
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16LE with BOM", utf16},
    };
    for (const auto &file : files) {
        // Every case overwrites the same langkor.ini, so the loader has to tell the encoding from
        // the bytes alone.
        writeFile(QStringLiteral("kor"), file.bytes);
        FLanguage language = load(QStringLiteral("kor"));
        EXPECT_EQ(language.text(Caption::MenuOption), QStringLiteral("설정")) << file.name;
        EXPECT_EQ(language.text(Caption::BtnPowerLEDOn), QStringLiteral("전원켜기")) << file.name;
    }
}

// Old language files are in the Korean code page whatever their language: an
// English file with a Korean caption must not turn into Latin-1 garbage.
TEST_F(LanguageFileTest, LegacyCodePageIsKoreanForEveryLanguage)
{
    const QByteArray test = QByteArray::fromHex("c5d7bdbac6ae"); // "테스트" in CP949
    // The same legacy bytes must decode to the same Hangul whatever the code is, upper-case ENG
    // included, and legacyCodePage must name CP949 for each of them.
    for (const char *code : {"kor", "eng", "ENG", "spain", "jap", "cha", "tai"}) {
        const QString lang = QString::fromLatin1(code);
        writeFile(lang, QByteArray("[MainMenu]\r\nMenuHelp=Help ") + test + "\r\n");
        EXPECT_EQ(load(lang).text(Caption::MenuHelp), QStringLiteral("Help 테스트")) << code;
        EXPECT_STREQ(FLanguage::legacyCodePage(lang), "CP949") << code;
    }
}

TEST_F(LanguageFileTest, ReadingRules)
{
    writeFile(QStringLiteral("eng"),
              "[mainmenu]\r\n"
              "MenuOption=\r\n"                  // empty value: empty text
              "menuport = Port One \r\n"         // key case and blanks around do not matter
              "MenuPort=Port Two\r\n"            // first occurrence wins
              "MenuDDay=\"  quoted  \"\r\n"
              "[MainButton]\r\n"
              "MenuFormSet=wrong section\r\n"    // belongs to MainMenu: no effect
              "BtnSpeedButtonSchTransfer=Send\r\n" // written without the trailing blank
              "[Hint]\r\n"
              "MenuControl=hint\r\n"
              "[Message]\r\n"
              "Message9=three digits wanted\r\n" // Message09 must keep its two digits
              "Message100=hundred\r\n"
              "LogMessage32=log\r\n"
              "LogMessage33=\"100%0A%25 done\"\r\n" // taken as it stands: no escapes in a language file
              "[MainMenu]\r\n"
              "MenuShow=second section ignored\r\n");
    FLanguage language = load(QStringLiteral("eng"));
    // An empty value is kept as empty text; it does not fall back to the table.
    EXPECT_EQ(language.text(Caption::MenuOption), QString());
    EXPECT_EQ(language.text(Caption::MenuPort), QStringLiteral("Port One"));
    EXPECT_EQ(language.text(Caption::MenuDDay), QStringLiteral("  quoted  "));
    // MenuFormSet written under [MainButton] is ignored, so the English table's Form stands.
    EXPECT_EQ(language.text(Caption::MenuFormSet), QStringLiteral("Form"));
    EXPECT_EQ(language.text(Caption::BtnSpeedButtonSchTransfer), QStringLiteral("Send"));
    // A key in [Hint] does not set the caption of the same name.
    EXPECT_EQ(language.text(Caption::MenuControl), QStringLiteral("Control"));
    // Message9 does not reach message 9, so its built-in text stands; Message100 shows that
    // numbers past two digits are read as written.
    EXPECT_EQ(language.message(9), QStringLiteral("Setup On/Off Time"));
    EXPECT_EQ(language.message(100), QStringLiteral("hundred"));
    EXPECT_EQ(language.logMessage(32), QStringLiteral("log"));
    EXPECT_EQ(language.logMessage(33), QStringLiteral("100%0A%25 done"));
    EXPECT_EQ(language.text(Caption::MenuShow), QStringLiteral("Show"));
    // A message number that neither the file nor the table gives comes back empty.
    EXPECT_EQ(language.message(101), QString());
}

TEST_F(LanguageFileTest, OverLongValueIsCutAtACharacterBoundary)
{
    // 1,100 Hangul syllables take 2,200 bytes in CP949: 1,023 of them fit in
    // 2,047 bytes. One ASCII letter in front makes it 1 + 2,046 bytes exactly.
    const QString hangul = QString(1100, QChar(0xD55C)); // 한
    // The limit is 2,047 bytes. For kor, bytes are counted as CP949 takes them, and a syllable
    // that would cross the limit is dropped whole. The ASCII cases show 3,000 letters cut to 2,047
    // and exactly 2,047 kept.
    const struct {
        const char *code;
        QString value;
        QString expected;
    } cases[] = {
        {"kor", hangul, QString(1023, QChar(0xD55C))},
        {"kor", QStringLiteral("a") + hangul, QStringLiteral("a") + QString(1023, QChar(0xD55C))},
        {"eng", QString(3000, QLatin1Char('x')), QString(2047, QLatin1Char('x'))},
        {"eng", QString(2047, QLatin1Char('y')), QString(2047, QLatin1Char('y'))},
    };
    for (const auto &c : cases) {
        const QString code = QString::fromLatin1(c.code);
        writeFile(code, (QStringLiteral("[MainMenu]\r\nMenuPort=") + c.value + QStringLiteral("\r\n")).toUtf8());
        EXPECT_EQ(load(code).text(Caption::MenuPort), c.expected) << c.code << " " << c.value.size();
    }
}

TEST_F(LanguageFileTest, VersionIsAppendedToTheVersionLine)
{
    writeFile(QStringLiteral("kor"), QStringLiteral("[FormAbout]\r\nFormAboutLabel3=버전\r\n").toUtf8());
    FLanguage korean = load(QStringLiteral("kor"));
    // The short version is added after a blank to the file's value for this caption.
    EXPECT_EQ(korean.text(Caption::FormAboutLabel3), QStringLiteral("버전 1.23"));
    // Reloading starts from the file's value again.
    korean.load(m_exeDir, QStringLiteral("kor"), Version);
    EXPECT_EQ(korean.text(Caption::FormAboutLabel3), QStringLiteral("버전 1.23"));

    FLanguage english;
    // Under the English table, the version goes on the second About line and the third stays
    // empty.
    english.loadBuiltIn(false, QStringLiteral("2.1.0.7"));
    EXPECT_EQ(english.text(Caption::FormAboutLabel2), QStringLiteral("Program Ver 2.10"));
    EXPECT_EQ(english.text(Caption::FormAboutLabel3), QString());

    EXPECT_EQ(FLanguage::shortVersion(QStringLiteral("1.2.3.4")), QStringLiteral("1.23"));
    EXPECT_EQ(FLanguage::shortVersion(QStringLiteral("10.0.12.9")), QStringLiteral("10.012"));
}

TEST_F(LanguageFileTest, SwitchFromKoreanToEnglishClearsTheThirdAboutLine)
{
    FLanguage language;
    language.loadBuiltIn(true, Version);
    // Under the Korean table, the version text sits on the third About line.
    EXPECT_EQ(language.text(Caption::FormAboutLabel3), QStringLiteral("Program Ver 1.23"));
    EXPECT_EQ(language.text(Caption::MenuOption), QStringLiteral("설    정"));

    // Even a file that gives the key does not fill it under the English table.
    writeFile(QStringLiteral("eng"), "[FormAbout]\r\nFormAboutLabel3=third\r\n");
    language.load(m_exeDir, QStringLiteral("eng"), Version);
    // The load starts over from the English table, so the Korean version line does not survive the
    // switch.
    EXPECT_EQ(language.text(Caption::FormAboutLabel3), QString());
    EXPECT_EQ(language.text(Caption::FormAboutLabel2), QStringLiteral("Program Ver 1.23"));
    EXPECT_EQ(language.text(Caption::MenuOption), QStringLiteral("Setup"));
    EXPECT_FALSE(language.isKorean());
}

TEST_F(LanguageFileTest, WindowTitleCarriesTheShortVersion)
{
    FLanguage language;
    language.loadBuiltIn(false, Version);
    // The title is the FormMainCaption text, then " - [Ver " and the short version.
    EXPECT_EQ(language.windowTitle(Version), QStringLiteral("LumorKan - [Ver 1.23]"));

    writeFile(QStringLiteral("eng"), "[MainButton]\r\nFormMainCaption=\r\n");
    language.load(m_exeDir, QStringLiteral("eng"), Version);
    // An empty caption in the file leaves only the version tail.
    EXPECT_EQ(language.windowTitle(Version), QStringLiteral(" - [Ver 1.23]"));
}

TEST_F(LanguageFileTest, EffectAndDirectionListsStopAtTheLastNamedValue)
{
    writeFile(QStringLiteral("eng"), "[Effect]\r\nEffectType10=Extra\r\nDirType24=Extra\r\nEffectType2=Slide\r\n");
    const FLanguage language = load(QStringLiteral("eng"));
    // Index 0 is number 1, so EffectType2 lands at index 1. The lists hold 9 and 23 names, and the
    // far keys EffectType10 and DirType24 do not lengthen them.
    const QStringList effects = language.effectNames();
    EXPECT_EQ(effects.size(), 9);
    EXPECT_EQ(effects.at(1), QStringLiteral("Slide"));
    EXPECT_EQ(effects.last(), QStringLiteral("Test"));
    EXPECT_EQ(language.dirNames().size(), 23);
    EXPECT_EQ(language.dirNames().last(), QStringLiteral("5Line"));
    // A key past the list's end still reaches effectType by number.
    EXPECT_EQ(language.effectType(10), QStringLiteral("Extra"));
}
