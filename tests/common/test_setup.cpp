/*
 * Drives LoadSetup and SaveSetup through an _STSetup and a settings file in a temporary folder.
 * The tests check the defaults on a new file, how numbers and texts are read, cut to width and
 * written back, and which lines a save leaves alone. They also check how write failures are
 * reported and whether a load says the file is up to date. Each SetupFile test loads before it
 * saves, with the clock pinned so the time-stamped DataTime key is fixed. Freestanding tests cover
 * the language table and BoundBoardSize, and the last ones check stability under mutated bytes and
 * symbolic links.
 */
#include "common/setup.h"

#include "language/filetexts.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/systemerror.h"
#include "support/bytemutator.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// Splits only on CRLF, so a lone CR or LF stays inside a line; the empty piece after the final
// line end is dropped, so a file ending in CRLF gives no trailing empty line.
QStringList fileLines(const QString &path)
{
    QString text = QString::fromUtf8(readAll(path));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class SetupFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The trailing slash lets defaults such as exeDir + "Data/Sch/Lumor.Sch" join without
        // another separator.
        exeDir = dir.path() + QLatin1Char('/');
        ini = exeDir + QStringLiteral("lumor.ini");
        // A fixed clock makes the fresh file's DataTime exactly 20240305070809.
        Clock::setOverride([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); });
    }
    // Clock::reset undoes the override so later tests see the real clock.
    void TearDown() override { Clock::reset(); }

    QTemporaryDir dir;
    QString exeDir;
    QString ini;
    // A fixed US English locale makes LangCode "eng" and float parsing independent of the
    // machine's own locale.
    const QLocale english{QLocale::English, QLocale::UnitedStates};
};

// The written keys of a new file, with their defaults, in file order.
QStringList expectedFreshFile(const QString &exeDir)
{
    QStringList l = {
        "[Main]",
        "PortUse1=COM1", "BaudRate1=6", "DTR1=0", "RTS1=0", "Controler1=0", "Direct=1",
        "LastSchName=" + exeDir + "Data/Sch/Lumor.Sch", "ReceiveAuto=0", "ModuleWidth=6", "ModuleHeight=2",
        "IPAddress=127.0.0.1", "IPPort=1470", "ServerPort=1470",
        "ServerListenAddress=", "ServerAllowedPeers=", "DDNS=0", "ComKind=0", "Multi=0", "Reverse=0",
        "LastMultiFile=" + exeDir + "Sys/Lumor.Ssf", "LastSignBoardName=SignBoard1", "DataFile=text.dat",
        "OldDataFile=text.dat", "DataTime=20240305070809", "LogLife=7", "LogAutoSave=1", "Block=0", "Ent=1",
        "ComCloseTotal=10", "ProtocolKind=0", "ReceiveData=0", "LimitSchCnt=60", "ShowInfomation=1",
        "DelayRun=0", "DelayTime=50", "PacketKind=1", "AniFile=0", "Converter=0",
        "PaintProgram=", "ConverterProgram=", "BoardView=0",
        "ServerDataSetup=1", "AutoBright=0", "FormWidth=2", "ScheduleTime=0", "ShowImageText=1",
        "[D-Day]",
        "DayX1=3", "DayY1=0", "DayX2=2", "DayY2=1", "DayColor1=2", "DayColor2=2",
        "TimeX1=3", "TimeY1=0", "TimeX2=0", "TimeY2=0", "TimeColor1=2", "TimeColor2=2",
        "DDayX1=0", "DDayY1=1", "DDayX2=0", "DDayY2=0", "DDayColor1=3", "DDayColor2=3",
        "DDayYear=2007", "DDayMonth=1", "DDayDay=1",
        "[Time]",
        "ReceiveGolfTime=60", "PowerBoot=1", "Option=0",
        "StartTime.Month=0", "StartTime.Day=0", "StartTime.WeekDay=0", "StartTime.Hour=0", "StartTime.Minute=0",
        "EndTime.Month=0", "EndTime.Day=0", "EndTime.WeekDay=0", "EndTime.Hour=0", "EndTime.Minute=0",
        "[Bright]",
        "BrightR1=200", "BrightG1=200", "BrightR2=250", "BrightG2=250", "BrightR3=200", "BrightG3=200",
        "BrightR4=150", "BrightG4=150", "btTime1=6", "btTime2=10", "btTime3=18", "btTime4=22",
        "BrightnessAuto=0", "CDSMin=0", "CDSMax=255", "BrightLow=0", "BrightHigh=255", "EffectSpeed=3",
        "[EntInfo]",
        "YScreen=0", "DisEffect=1", "DisplayCnt=5", "FontSize=1", "DispKind=0", "LModuleCnt=0", "RModuleCnt=0",
        "LImageData=0", "RImageData=0", "FrameLREffect=0", "FrameMEffect=5", "FrameSpeed=4", "FrameDelay=2",
        "YStartNum=0", "EntData=123456789012345678901234", "EntColor=333333333333333333333333",
        "emgLeftModule=0", "emgRightModule=0",
        "[PLC]",
    };
    // Five PLC slots, each an address and a length, both written as "00".
    for (int n = 1; n <= 5; ++n)
        l << QStringLiteral("PLCAddr%1=00").arg(n) << QStringLiteral("PLCLen%1=00").arg(n);
    l << "[FileType]" << "FileTypeCount=5" << "MessageCount=0" << "InfoFileCount=0";
    const QStringList names = {"Text File", "MiddleText", "SmallText", "Image File", "Frame File",
                               "Message1", "Message2", "Message3", "Message4", "Message5", "Message6",
                               "Message7", "Message8", "Message9", "MessageEnd",
                               QString::fromUtf8("이산화질소"), QString::fromUtf8("오  존"),
                               QString::fromUtf8("일산화탄소"), QString::fromUtf8("아황산가스"),
                               QString::fromUtf8("미세먼지"), QString::fromUtf8("총 먼지"),
                               "Info7 File", "Info8 File", "Info9 File", "InfoEnd File"};
    // FileType n takes names[n - 1], so the 25 names above must stay in file order.
    for (int n = 1; n <= 25; ++n)
        l << QStringLiteral("FileType%1=%2").arg(n).arg(names[n - 1]);
    l << "[MsgInfo]";
    // Six message blocks of eleven keys each; only MI1 has Font2=2, the others Font2=0.
    for (int n = 1; n <= 6; ++n) {
        const QString p = QStringLiteral("MI%1").arg(n);
        l << QStringLiteral("MICheck%1=1").arg(n) << p + "Font1=1" << p + "Count1=4" << p + "XPos1=0"
          << p + "YPos1=1" << p + "ColorData1=33333333333333333333"
          << p + (n == 1 ? "Font2=2" : "Font2=0") << p + "Count2=4" << p + "XPos2=0" << p + "YPos2=2"
          << p + "ColorData2=33333333333333333333";
    }
    return l;
}

} // namespace

TEST_F(SetupFile, FreshFileIsCreatedEmptyThenSavedWithEveryWrittenKeyInOrder)
{
    _STSetup s;
    // On a missing file LoadSetup succeeds and leaves an empty file behind; only the save fills
    // it.
    ASSERT_TRUE(LoadSetup(s, ini, exeDir, english));
    ASSERT_TRUE(QFile::exists(ini));
    EXPECT_EQ(QFileInfo(ini).size(), 0);

    QString error;
    ASSERT_TRUE(SaveSetup(s, ini, &error)) << error.toStdString();
    const QStringList lines = fileLines(ini);
    const QStringList expected = expectedFreshFile(exeDir);
    // Comparing whole lists checks the order of keys and sections, not only their presence.
    EXPECT_EQ(lines, expected);

    int sections = 0, keys = 0;
    // The conditional picks which counter to increment: a line starting with '[' is a section
    // header, any other line a key.
    for (const QString &line : lines)
        (line.startsWith('[') ? sections : keys)++;
    EXPECT_EQ(sections, 8);
    // 8 sections and 220 keys match expectedFreshFile; a key added to the writer has to be added
    // there too.
    EXPECT_EQ(keys, 220);
    // Keys that are only read are never written on a fresh save, even though they hold defaults in
    // memory.
    for (const char *readOnly : {"SendInforImage", "HomePage", "Email", "EntUserFont", "MaxValue1", "MinValue1",
                                 "MaxValue4", "MinValue4", "MaxValue5", "MinValue6", "LangCode"}) {
        for (const QString &line : lines)
            EXPECT_FALSE(line.startsWith(QLatin1String(readOnly) + '=')) << line.toStdString();
    }
    // Read-only and key-less members still got their defaults in memory.
    EXPECT_EQ(s.Email, "mailto:");
    EXPECT_EQ(s.EntUserFont, "e000e001e002e003");
    EXPECT_FALSE(s.HomePage.isEmpty());
    EXPECT_EQ(s.LangCode, "eng");
    // PortUse2 and MidModuleWidth are not among the written keys, so they keep an empty string and
    // zero.
    EXPECT_TRUE(s.PortUse2.isEmpty());
    EXPECT_EQ(s.MidModuleWidth, 0);
}

TEST_F(SetupFile, OtherLinesSurviveSavesWhereTheyStand)
{
    // The hand-written file holds a comment, an unknown key, read-only keys and a foreign section,
    // and the two saves below must neither move nor repeat any of them.
    writeAll(ini, "; hand-written note\r\n"
                    "[Main]\r\n"
                    "HomePage=http://intranet.local/\r\n"
                    "PortUse1=COM4\r\n"
                    "Mystery=keep me\r\n"
                    "\r\n"
                    "[MsgInfo]\r\n"
                    "MaxValue1=1.5\r\n"
                    "MinValue5=12\r\n"
                    "\r\n"
                    "[Custom]\r\n"
                    "a=b\r\n");
    _STSetup s;
    ASSERT_TRUE(LoadSetup(s, ini, exeDir, english));
    EXPECT_EQ(s.HomePage, "http://intranet.local/");
    EXPECT_FLOAT_EQ(s.MaxValue1, 1.5f);
    EXPECT_EQ(s.MinValue5, 12);
    EXPECT_EQ(s.PortUse1, "COM4");

    s.PortUse1 = "COM5";
    // HomePage and MaxValue1 are read-only, so these in-memory changes must not reach the file, as
    // the lines[2] and MaxValue1=1.5 checks show.
    s.HomePage = "changed for the run only";
    s.MaxValue1 = 9;
    ASSERT_TRUE(SaveSetup(s, ini, nullptr));
    // A second save over its own output must not duplicate PortUse1 or [Main], as the counts below
    // check.
    ASSERT_TRUE(SaveSetup(s, ini, nullptr));

    const QStringList lines = fileLines(ini);
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "; hand-written note");
    EXPECT_EQ(lines[1], "[Main]");
    EXPECT_EQ(lines[2], "HomePage=http://intranet.local/");
    // PortUse1 is rewritten in place, between the same lines it stood between.
    EXPECT_EQ(lines[3], "PortUse1=COM5");
    EXPECT_EQ(lines[4], "Mystery=keep me");
    EXPECT_TRUE(lines.contains("MaxValue1=1.5"));
    EXPECT_TRUE(lines.contains("MinValue5=12"));
    EXPECT_EQ(lines.count("PortUse1=COM5"), 1);
    EXPECT_EQ(lines.count("[Main]"), 1);
    const qsizetype custom = lines.indexOf("[Custom]");
    ASSERT_GE(custom, 0);
    EXPECT_EQ(lines.value(custom + 1), "a=b");
    // New keys of Main go before the blank separator, so Main stays one block.
    const qsizetype msg = lines.indexOf("[MsgInfo]");
    EXPECT_TRUE(lines[msg - 1].isEmpty());
    // ShowImageText is the last Main key in write order, so it marks where the appended block
    // ends.
    EXPECT_EQ(lines[msg - 2], "ShowImageText=1");
    // Lines written by someone else between saves are kept too.
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("[Late]\r\nx=1\r\n");
    f.close();
    ASSERT_TRUE(SaveSetup(s, ini, nullptr));
    EXPECT_TRUE(fileLines(ini).contains("[Late]"));
}

// One read-and-write case: the file holds only [section] and key=stored, check inspects what
// LoadSetup made of it, and writtenBack is the text a save must leave for that key.
struct ValueRow {
    const char *section;
    const char *key;
    const char *stored;
    std::function<bool(const _STSetup &)> check;
    const char *writtenBack; // nullptr: the key is not written, its line stays
};

TEST_F(SetupFile, ValuesAreReadCutToWidthAndWrittenBack)
{
    // Integer keys are cut to their member's width. 300 in the byte BaudRate1 keeps 300 - 256 =
    // 44, and -1 in Controler1 becomes 255. 200 in the signed DayColor1 becomes -56, 70000 in
    // StartTime.Hour becomes 70000 - 65536 = 4464, and 0XFFFFFFFF in IPPort is -1. Text that does
    // not parse as a whole, or hex over 32 bits, falls back to the default: 6 for BaudRate1, 1470
    // for IPPort. Surrounding blanks and an 0x prefix are accepted, and section and key names
    // match regardless of case.
    const std::vector<ValueRow> rows = {
        {"Main", "BaudRate1", "0x3", [](auto &s) { return s.BaudRate1 == 3; }, "3"},
        {"Main", "BaudRate1", "abc", [](auto &s) { return s.BaudRate1 == 6; }, "6"},
        {"Main", "BaudRate1", "300", [](auto &s) { return s.BaudRate1 == 44; }, "44"},
        {"Main", "BaudRate1", "0x", [](auto &s) { return s.BaudRate1 == 6; }, "6"},
        {"Main", "BaudRate1", "", [](auto &s) { return s.BaudRate1 == 6; }, "6"},
        {"main", "baudrate1", "2", [](auto &s) { return s.BaudRate1 == 2; }, "2"},
        {"Main", "Controler1", "200", [](auto &s) { return s.Controler1 == 200; }, "200"},
        {"Main", "Controler1", "-1", [](auto &s) { return s.Controler1 == 255; }, "255"},
        {"D-Day", "DayColor1", "200", [](auto &s) { return s.DayColor1 == -56; }, "-56"},
        {"Main", "ServerDataSetup", "2", [](auto &s) { return s.ServerDataSetup; }, "1"},
        {"Main", "Direct", "0", [](auto &s) { return !s.Direct; }, "0"},
        {"Main", "Direct", "yes", [](auto &s) { return s.Direct; }, "1"},
        {"Main", "Multi", "256", [](auto &s) { return s.Multi; }, "1"},
        {"Main", "IPPort", "0x10", [](auto &s) { return s.IPPort == 16; }, "16"},
        {"Main", "IPPort", "0XFFFFFFFF", [](auto &s) { return s.IPPort == -1; }, "-1"},
        {"Main", "IPPort", "0x100000000", [](auto &s) { return s.IPPort == 1470; }, "1470"},
        {"Main", "IPPort", "0x1G", [](auto &s) { return s.IPPort == 1470; }, "1470"},
        {"Main", "IPPort", "4294967296", [](auto &s) { return s.IPPort == 1470; }, "1470"},
        {"Main", "IPPort", "12abc", [](auto &s) { return s.IPPort == 1470; }, "1470"},
        {"Main", "IPPort", "-2147483648", [](auto &s) { return s.IPPort == INT32_MIN; }, "-2147483648"},
        {"Main", "IPPort", "  42  ", [](auto &s) { return s.IPPort == 42; }, "42"},
        {"Time", "StartTime.Hour", "70000", [](auto &s) { return s.StartTime.Hour == 4464; }, "4464"},
        {"Time", "EndTime.Minute", "-1", [](auto &s) { return s.EndTime.Minute == 65535; }, "65535"},
        {"Time", "Option", "-1", [](auto &s) { return s.Option == -1; }, "-1"},
        {"Main", "PortUse1", "\"/dev/ttyUSB0\"", [](auto &s) { return s.PortUse1 == "/dev/ttyUSB0"; },
         "/dev/ttyUSB0"},
        {"Main", "DataFile", "D:\\feed\\text.dat", [](auto &s) { return s.DataFile == "D:/feed/text.dat"; },
         "D:/feed/text.dat"},
        // A '%' outside double quotes is itself, as earlier versions read it.
        {"Main", "LastSchName", "/d/50%0A.Sch", [](auto &s) { return s.LastSchName == "/d/50%0A.Sch"; },
         "/d/50%0A.Sch"},
        {"Main", "LastSchName", "\"C:\\Sch\\a%0Ab%5Cc.Sch \"",
         [](auto &s) { return s.LastSchName == "C:/Sch/a\nb\\c.Sch "; }, "C:/Sch/a\nb\\c.Sch "},
        {"Main", "SendInforImage", "0x2", [](auto &s) { return s.SendInforImage == 2; }, nullptr},
        {"MsgInfo", "MaxValue1", "1.5", [](auto &s) { return s.MaxValue1 == 1.5f; }, nullptr},
        {"MsgInfo", "MinValue2", "-0.25", [](auto &s) { return s.MinValue2 == -0.25f; }, nullptr},
        {"MsgInfo", "MaxValue3", "", [](auto &s) { return s.MaxValue3 == 0.0f; }, nullptr},
        {"MsgInfo", "MaxValue4", "abc", [](auto &s) { return s.MaxValue4 == 0.0f; }, nullptr},
        {"MsgInfo", "MinValue4", "1e60", [](auto &s) { return s.MinValue4 == 0.0f; }, nullptr},
        {"MsgInfo", "MaxValue1", "1,500", [](auto &s) { return s.MaxValue1 == 0.0f; }, nullptr},
        {"MsgInfo", "MinValue1", "12,345.5", [](auto &s) { return s.MinValue1 == 0.0f; }, nullptr},
        {"MsgInfo", "MaxValue5", "0x20", [](auto &s) { return s.MaxValue5 == 32; }, nullptr},
        {"MsgInfo", "MaxValue6", "7.5", [](auto &s) { return s.MaxValue6 == 0; }, nullptr},
        {"MsgInfo", "MI3Font2", "4", [](auto &s) { return s.MsgInfo[2].Font2 == 4; }, "4"},
        {"PLC", "PLCLen5", "1F", [](auto &s) { return s.PLCLen[4] == "1F"; }, "1F"},
        {"FileType", "FileType25", "Last", [](auto &s) { return s.FileType[24] == "Last"; }, "Last"},
    };
    // Bools take any nonzero number as true and write 1, so 256 in Multi is true rather than cut
    // to zero. "yes" does not parse, so Direct keeps its default. Quotes are stripped and
    // backslashes become slashes, while %-escapes inside quotes are decoded: "%0A" gives a line
    // end and "%5C" a backslash. Floats with group separators or out of range read as 0, and
    // MaxValue5 and MaxValue6 take integers only.
    for (const ValueRow &row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.stored);
        const QString line = QString::fromLatin1(row.key) + '=' + QString::fromLatin1(row.stored);
        // Each row overwrites the whole file, so no value from an earlier row carries over.
        writeAll(ini, "[" + QByteArray(row.section) + "]\r\n" + line.toLatin1() + "\r\n");
        _STSetup s;
        ASSERT_TRUE(LoadSetup(s, ini, exeDir, english));
        EXPECT_TRUE(row.check(s));
        ASSERT_TRUE(SaveSetup(s, ini, nullptr));
        // A separate IniFile reads the saved file back, independent of LoadSetup's own parsing.
        IniFile back(ini);
        ASSERT_TRUE(back.load());
        // For keys that are never written, the original key=stored line must still stand exactly
        // as built above.
        if (row.writtenBack)
            EXPECT_EQ(back.readString(row.section, row.key), QString::fromLatin1(row.writtenBack));
        else
            EXPECT_TRUE(fileLines(ini).contains(line));
    }
}

TEST_F(SetupFile, TimeKeysAndOptionDefaultToTheMembersValue)
{
    // The file is missing here, so every key falls back to a default. Option and the StartTime and
    // EndTime fields keep what the struct held before the load, while keys with a fixed default
    // such as BaudRate1 are reset to it.
    _STSetup s;
    s.Option = 5;
    s.StartTime.Hour = 7;
    s.EndTime.Minute = 30;
    s.BaudRate1 = 1; // a constant default wins over the member
    ASSERT_TRUE(LoadSetup(s, ini, exeDir, english));
    EXPECT_EQ(s.Option, 5);
    EXPECT_EQ(s.StartTime.Hour, 7);
    EXPECT_EQ(s.EndTime.Minute, 30);
    EXPECT_EQ(s.BaudRate1, 6);
}

TEST_F(SetupFile, FloatsAcceptTheLocalesDecimalSeparator)
{
    // Under a German locale the comma is the decimal separator and a dot is still accepted, but
    // "1.000,5", with a group separator, reads as 0.
    writeAll(ini, "[MsgInfo]\r\nMaxValue1=2,5\r\nMinValue1=3.25\r\nMaxValue2=1.000,5\r\n");
    _STSetup s;
    ASSERT_TRUE(LoadSetup(s, ini, exeDir, QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_FLOAT_EQ(s.MaxValue1, 2.5f);
    EXPECT_FLOAT_EQ(s.MinValue1, 3.25f);
    EXPECT_FLOAT_EQ(s.MaxValue2, 0.0f);
}

TEST_F(SetupFile, WriteFailureLeavesTheOldFileAndSaysWhere)
{
    // A folder that is really a file: nothing can be created there.
    writeAll(exeDir + "blocker", "x");
    // blocker is a regular file, so creating anything under blocker/ fails with ENOTDIR.
    const QString impossible = exeDir + "blocker/lumor.ini";
    _STSetup s;
    // The result is not checked; s only needs its defaults for the save.
    LoadSetup(s, impossible, exeDir, english);
    QString error;
    EXPECT_FALSE(SaveSetup(s, impossible, &error));
    EXPECT_TRUE(error.startsWith("Unable to write to " + impossible + ": " + systemError(ENOTDIR)))
        << error.toStdString();
    // There was no file to keep: it says so, and speaks of none.
    EXPECT_TRUE(error.endsWith(QStringLiteral(": Not a directory. Nothing was written."))) << error.toStdString();
    // In Korean, the system's words too.
    EXPECT_FALSE(SaveSetup(s, impossible, &error, &builtInLanguage(true)));
    // The Korean message puts the path first and has its own words for ENOTDIR and for the closing
    // note.
    EXPECT_EQ(error, impossible + QStringLiteral("에 쓸 수 없습니다: 폴더가 아닙니다. 아무것도 쓰지 않았습니다."));

    // A write that runs out of room half way (file size limit, which binds
    // root as well): the old file stays whole and no temporary is left.
    const QByteArray old = "[Main]\r\nPortUse1=COM7\r\n";
    writeAll(ini, old);
    ASSERT_TRUE(LoadSetup(s, ini, exeDir, english));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ would otherwise end the test process when the limit is crossed; with it ignored, the
    // write fails with EFBIG instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 512 bytes is below what a full save writes, so the write fails part way.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = SaveSetup(s, ini, &error);
    // The limit and the handler are restored before any check, so a failure cannot leave them in
    // force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    // With an old file present, the closing note says it was left as it was rather than that
    // nothing was written.
    EXPECT_EQ(error, "Unable to write to " + ini + ": " + systemError(EFBIG) + ". The file on the disk is left as it was.");
    EXPECT_EQ(readAll(ini), old);
    // Only lumor.ini and blocker remain, so the partly written temporary was removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // lumor.ini and blocker
}

TEST_F(SetupFile, UnreadableFileKeepsDefaultsAndIsNotOverwritten)
{
    // A directory in the file's place exists but cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("lumor.ini"));
    _STSetup s;
    // LoadSetup returns false yet still fills the defaults, and SaveSetup then fails with a
    // message while the directory stays.
    EXPECT_FALSE(LoadSetup(s, ini, exeDir, english));
    EXPECT_EQ(s.PortUse1, "COM1");
    EXPECT_EQ(s.ModuleWidth, 6);
    EXPECT_EQ(s.LangCode, "eng");
    QString error;
    EXPECT_FALSE(SaveSetup(s, ini, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(ini).isDir());
}

TEST_F(SetupFile, LegacyKoreanFileIsReadAndSavedAsUtf8)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMOR_FIXTURES_DIR "/setup/legacy_cp949.ini"), ini));
    // The copy is made owner-writable so SaveSetup can replace it whatever permissions the fixture
    // itself has.
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    _STSetup s;
    // A Korean locale makes LangCode "kor"; the Korean texts below come from the file's legacy
    // encoding.
    ASSERT_TRUE(LoadSetup(s, ini, exeDir, QLocale(QLocale::Korean, QLocale::SouthKorea)));
    EXPECT_EQ(s.PortUse1, "COM2");
    EXPECT_EQ(s.LastSchName, QString::fromUtf8("C:/Lumor/Data/Sch/본사.Sch"));
    EXPECT_EQ(s.LastSignBoardName, QString::fromUtf8("정문 전광판"));
    EXPECT_EQ(s.FileType[15], QString::fromUtf8("이산화질소"));
    EXPECT_EQ(s.FileType[16], QString::fromUtf8("오  존"));
    EXPECT_EQ(s.EntData, QString::fromUtf8("비상 안내"));
    EXPECT_EQ(s.HomePage, "http://intranet.local/");
    EXPECT_TRUE(s.Multi);
    EXPECT_EQ(s.LangCode, "kor");

    // After the save the same texts appear as UTF-8 lines, and the leading comment stays first.
    ASSERT_TRUE(SaveSetup(s, ini, nullptr));
    const QStringList lines = fileLines(ini);
    EXPECT_EQ(lines.value(0), "; settings kept by an older installation");
    EXPECT_TRUE(lines.contains(QString::fromUtf8("LastSignBoardName=정문 전광판")));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("EntData=비상 안내")));
    EXPECT_TRUE(lines.contains("HomePage=http://intranet.local/"));
}

// windowsLanguageId maps a locale to an id, which langCodeForLangId and gridCharsetForLangId then
// map on. Locales without an entry, German and C here, give 0, which falls back to "eng" and
// charset 1. Only the Korean, Japanese and mainland Chinese rows get a charset other than 1, while
// Singapore Chinese and Mexican Spanish get "eng".
TEST(LanguageTable, LocalesGiveTheLanguageIdCodeAndGridCharset)
{
    struct Row {
        QLocale locale;
        quint16 id;
        const char *code;
        int charset;
    };
    const Row rows[] = {
        {QLocale(QLocale::Korean, QLocale::SouthKorea), 0x0412, "kor", 129},
        {QLocale(QLocale::Japanese, QLocale::Japan), 0x0411, "jap", 128},
        {QLocale(QLocale::Chinese, QLocale::China), 0x0804, "cha", 134},
        {QLocale(QLocale::Chinese, QLocale::HongKong), 0x0C04, "hong", 1},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), 0x0404, "tai", 1},
        {QLocale(QLocale::Chinese, QLocale::Singapore), 0x1004, "eng", 1},
        {QLocale(QLocale::Spanish, QLocale::Spain), 0x040A, "spain", 1},
        {QLocale(QLocale::Spanish, QLocale::Mexico), 0x080A, "eng", 1},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0x0409, "eng", 1},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), 0x0809, "eng", 1},
        {QLocale(QLocale::English, QLocale::Australia), 0x0C09, "eng", 1},
        {QLocale(QLocale::English, QLocale::Canada), 0x1009, "eng", 1},
        {QLocale(QLocale::English, QLocale::Belize), 0x2809, "eng", 1},
        {QLocale(QLocale::German, QLocale::Germany), 0x0000, "eng", 1},
        {QLocale::c(), 0x0000, "eng", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.locale.name().toStdString());
        EXPECT_EQ(windowsLanguageId(row.locale), row.id);
        EXPECT_EQ(langCodeForLangId(row.id), QString::fromLatin1(row.code));
        EXPECT_EQ(gridCharsetForLangId(row.id), row.charset);
    }
    // Ids without a locale row above.
    for (quint16 english : {0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x0C0A, 0x0407, 0xFFFF}) {
        EXPECT_EQ(langCodeForLangId(english), "eng");
        EXPECT_EQ(gridCharsetForLangId(english), 1);
    }
}

TEST_F(SetupFile, LanguageCodeFollowsTheLocaleAndIsNeverStored)
{
    // A stored LangCode is ignored on load; the Australian English locale decides it.
    writeAll(ini, "[Main]\r\nLangCode=kor\r\n");
    _STSetup s;
    ASSERT_TRUE(LoadSetup(s, ini, exeDir, QLocale(QLocale::English, QLocale::Australia)));
    EXPECT_EQ(s.LangCode, "eng");
    // Changing LangCode in memory must not reach the file either.
    s.LangCode = "jap";
    ASSERT_TRUE(SaveSetup(s, ini, nullptr));
    IniFile back(ini);
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.readString("Main", "LangCode"), "kor"); // someone else's line, untouched
}

// BoundBoardSize keeps each side at least 1 and the width at most 320, then cuts the height to
// what kMaxBoardModules allows for that width, 320 modules in these rows. So 320×2 becomes 320×1,
// 20×20 becomes 20×16, 16×20 stays because its product is exactly 320, and 1×1000 becomes 1×320.
TEST(BoardSize, IsBoundToWhatTheColourPlanesHold)
{
    struct Row {
        int w, h, boundW, boundH;
    };
    const Row rows[] = {
        {6, 2, 6, 2},     {0, 0, 1, 1},      {-5, 3, 1, 3},   {400, 1, 320, 1}, {320, 2, 320, 1},
        {20, 20, 20, 16}, {16, 20, 16, 20},  {1, 1000, 1, 320}, {3, -1, 3, 1},   {INT32_MAX, INT32_MIN, 320, 1},
    };
    for (const Row &row : rows) {
        _STSetup s;
        s.ModuleWidth = row.w;
        s.ModuleHeight = row.h;
        BoundBoardSize(s);
        EXPECT_EQ(s.ModuleWidth, row.boundW) << row.w << "x" << row.h;
        EXPECT_EQ(s.ModuleHeight, row.boundH) << row.w << "x" << row.h;
        EXPECT_LE(s.ModuleWidth * s.ModuleHeight, kMaxBoardModules);
    }
}

TEST_F(SetupFile, LoadBoundsTheBoardSizeAndSaveStoresTheBound)
{
    // With width 100 the height is cut to 320 / 100 = 3; the width stays, and the save stores the
    // bound height rather than the 100 read.
    writeAll(ini, "[Main]\r\nModuleWidth=100\r\nModuleHeight=100\r\n");
    _STSetup s;
    ASSERT_TRUE(LoadSetup(s, ini, exeDir, QLocale::c()));
    EXPECT_EQ(s.ModuleWidth, 100);
    EXPECT_EQ(s.ModuleHeight, 3);
    ASSERT_TRUE(SaveSetup(s, ini, nullptr));
    EXPECT_TRUE(fileLines(ini).contains("ModuleHeight=3"));
}

// The file names and other texts a user gives (a schedule or sign list saved
// under any name, a data file, a sign's name, a program) are written so that
// the next start reads each back as it was, the file up to date; a name that
// needs nothing special is written as earlier versions wrote it.
TEST_F(SetupFile, TextsTheUserGivesReadBackAsTheyWere)
{
    // Each name carries something a plain key=value line could lose: line ends, a tab,
    // backslashes, '=' or ';', blanks at either end, quotes, %-sequences, or Korean and
    // ideographic-space text.
    const char16_t *const names[] = {
        u"Week",      u"a\nb",     u"a\rb",      u"a\r\nb", u"a\tb",   u"a\\b",   u"a\\",     u"b.Sch\\",
        u"a=b",       u";a;b",      u" a",        u"a ",     u"a.Sch ", u"\"a\"",  u"50%0A",  u"x%25\ny",
        u"주간 일정", u"주간\n일정", u"\u3000a\u3000",
    };
    for (const char16_t *raw : names) {
        const QString name = QString::fromUtf16(raw);
        SCOPED_TRACE(name.toStdString());
        _STSetup s;
        ASSERT_TRUE(LoadSetup(s, ini, exeDir, english));
        s.LastSchName = exeDir + "Data/Sch/" + name + ".Sch";
        s.LastMultiFile = exeDir + "Sys/" + name;
        s.DataFile = name;
        s.OldDataFile = name;
        s.LastSignBoardName = name;
        s.PaintProgram = name;
        s.ConverterProgram = "/opt/" + name;
        s.ServerAllowedPeers = name;
        ASSERT_TRUE(SaveSetup(s, ini, nullptr));
        _STSetup back;
        bool upToDate = false;
        // upToDate must come back true, so what a save writes for these names is exactly what a
        // save would write again.
        ASSERT_TRUE(LoadSetup(back, ini, exeDir, english, &upToDate));
        EXPECT_TRUE(upToDate);
        EXPECT_EQ(back.LastSchName, s.LastSchName);
        EXPECT_EQ(back.LastMultiFile, s.LastMultiFile);
        EXPECT_EQ(back.DataFile, name);
        EXPECT_EQ(back.OldDataFile, name);
        EXPECT_EQ(back.LastSignBoardName, name);
        EXPECT_EQ(back.PaintProgram, name);
        EXPECT_EQ(back.ConverterProgram, s.ConverterProgram);
        EXPECT_EQ(back.ServerAllowedPeers, name);
        // operator== compares the whole struct, so no other member changed on its way through the
        // file.
        EXPECT_TRUE(back == s);
        // Only names needing nothing special are checked for a bare key=value line; the others may
        // be written quoted or escaped.
        if (name == QStringLiteral("Week") || name == QString::fromUtf16(u"주간 일정")) {
            EXPECT_TRUE(fileLines(ini).contains("LastSchName=" + s.LastSchName));
        }
    }
}

// A load tells whether saving what it read would change the file: only a file
// holding every written key with the very text a save writes is up to date.
TEST_F(SetupFile, LoadTellsWhetherTheFileHoldsWhatASaveWouldWrite)
{
    _STSetup fresh;
    bool upToDate = true;
    ASSERT_TRUE(LoadSetup(fresh, ini, exeDir, english, &upToDate));
    EXPECT_FALSE(upToDate) << "an empty new file lacks every key";
    ASSERT_TRUE(SaveSetup(fresh, ini, nullptr));
    // saved is the text every row below edits.
    const QByteArray saved = readAll(ini);

    // Blanks around '=' and an added read-only key make no difference. A missing written key, a
    // number in another form such as 07, an unparsable value, a backslashed path or a board size
    // the load must bound each leave the file not up to date.
    const struct {
        const char *name;
        std::function<QByteArray(QByteArray)> edit;
        bool upToDate;
    } rows[] = {
        {"as saved", [](QByteArray b) { return b; }, true},
        {"blanks around the sign", [](QByteArray b) { return b.replace("LogLife=7", "LogLife = 7 "); }, true},
        {"a read-only key added", [](QByteArray b) { return b.replace("[Main]\r\n", "[Main]\r\nHomePage=x\r\n"); }, true},
        {"a written key missing", [](QByteArray b) { return b.replace("LogLife=7\r\n", ""); }, false},
        {"a number not as written", [](QByteArray b) { return b.replace("LogLife=7", "LogLife=07"); }, false},
        {"a number that does not parse", [](QByteArray b) { return b.replace("LogLife=7", "LogLife=x"); }, false},
        {"a path with backslashes", [](QByteArray b) { return b.replace("DataFile=text.dat", "DataFile=a\\text.dat"); }, false},
        {"a board bound on reading", [](QByteArray b) { return b.replace("ModuleHeight=2", "ModuleHeight=300"); }, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        writeAll(ini, row.edit(saved));
        _STSetup s;
        // upToDate starts opposite to the expected result, so the check fails unless LoadSetup
        // sets it.
        upToDate = !row.upToDate;
        ASSERT_TRUE(LoadSetup(s, ini, exeDir, english, &upToDate));
        EXPECT_EQ(upToDate, row.upToDate);
        if (row.upToDate) {
            // Saving it back changes no value.
            ASSERT_TRUE(SaveSetup(s, ini, nullptr));
            _STSetup again;
            ASSERT_TRUE(LoadSetup(again, ini, exeDir, english));
            EXPECT_TRUE(again == s);
        }
    }

    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkpath(ini)); // unreadable: a folder where the file should be
    _STSetup s;
    upToDate = true;
    // An unreadable file makes LoadSetup return false and report the file as not up to date.
    EXPECT_FALSE(LoadSetup(s, ini, exeDir, english, &upToDate));
    EXPECT_FALSE(upToDate);
}

// Damaged settings files (broken sections, stray line ends, byte-order marks,
// Korean text cut in half, numbers out of range): what a save writes after
// reading one reads back as up to date, and saving that changes no byte.
TEST_F(SetupFile, MutatedFilesAreStableAcrossLoadSaveLoad)
{
    _STSetup fresh;
    ASSERT_TRUE(LoadSetup(fresh, ini, exeDir, english));
    ASSERT_TRUE(SaveSetup(fresh, ini));
    // Rounds alternate between the legacy Korean fixture and a freshly saved file as the bytes to
    // mutate.
    const QByteArray seeds[] = {readAll(QStringLiteral(LUMOR_FIXTURES_DIR "/setup/legacy_cp949.ini")),
                                readAll(ini)};
    // Bytes the mutator is given to work with: line ends, brackets, '=', ';', a blank, '-', a
    // digit, a few high bytes and NUL.
    const char specials[] = {'\r', '\n', '[', ']', '=', ';', ' ', '-', '9', '\xC7', '\xEF', '\0'};
    ByteMutator mutator(20261214, specials, 6, 12);
    // Each round saves twice, and a save flushes to the disk: a few rounds only.
    for (int round = 0; round < 120; ++round) {
        const QByteArray bytes = mutator.mutate(seeds[round % 2]);
        writeAll(ini, bytes);
        _STSetup first;
        ASSERT_TRUE(LoadSetup(first, ini, exeDir, english));
        ASSERT_TRUE(SaveSetup(first, ini));
        const QByteArray saved = readAll(ini);
        _STSetup second;
        bool upToDate = false;
        ASSERT_TRUE(LoadSetup(second, ini, exeDir, english, &upToDate));
        // The mutated bytes are printed as hex so a failing round can be rebuilt.
        ASSERT_TRUE(upToDate) << "round " << round << ": " << bytes.toHex().constData();
        ASSERT_TRUE(SaveSetup(second, ini));
        // A second save over its own output must give the very same bytes.
        ASSERT_EQ(readAll(ini), saved) << "round " << round << ": " << bytes.toHex().constData();
    }
}

// A link under the settings file's name (to a file elsewhere, or to nothing)
// is never written through: the settings the program writes take the link's
// place, and the file it pointed to stays as it was, or is never made.
TEST_F(SetupFile, ALinkUnderTheSettingsNameIsReplacedNotWrittenThrough)
{
    // elsewhere is a second temporary folder, apart from the program folder.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("shared.ini"));
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "link to nothing" : "link to a file");
        QFile::remove(ini);
        QFile::remove(victim);
        if (!dangling)
            writeAll(victim, "[Main]\r\nModuleWidth=9\r\n");
        // QFile::link makes ini a symbolic link to victim, whether or not victim exists.
        ASSERT_TRUE(QFile::link(victim, ini));
        _STSetup s;
        LoadSetup(s, ini, exeDir, english);
        // Loading must not create the link's target when it is missing.
        EXPECT_EQ(QFileInfo::exists(victim), !dangling) << "the empty file is made afresh or not at all";
        EXPECT_EQ(SaveSetup(s, ini), !dangling) << "a link to nothing holds no settings to keep";
        EXPECT_EQ(QFileInfo::exists(victim), !dangling);
        if (!dangling) {
            EXPECT_EQ(readAll(victim), "[Main]\r\nModuleWidth=9\r\n");
            // After the save ini is a regular file holding the settings, while victim keeps its
            // two original lines.
            EXPECT_FALSE(QFileInfo(ini).isSymLink());
            EXPECT_TRUE(readAll(ini).contains("ModuleWidth=9")) << "the settings read are kept, in the program folder";
        }
    }
}
