/*
 * Tests the 31-byte sign parameter block `_STParam`: where `serialize` puts each field, how
 * `parse` handles short or long input, `toBcd`, and how `defaultParam` builds a block from
 * `_STSetup` settings and a date. The `ParamFile` fixture then drives `RefreshParamFile`, which
 * reads an existing file or creates one from the defaults, rewrites it at exactly 31 bytes and
 * fills an optional output block. On failure it leaves the file and the output untouched and can
 * describe the reason in a `NoticeItem`. Each fixture test runs in a fresh temporary folder with
 * the clock pinned to one day.
 */
#include "common/stparam.h"

#include "common/setup.h"
#include "platform/clock.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "support/recordmutation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <csignal>
#include <sys/resource.h>

namespace {

// Appends one byte per value in list order, so the hex lists below read directly as file contents.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// Settings as a start with the built-in defaults would leave them.
_STSetup defaultSettings()
{
    // Only the fields assigned here are fixed; every other field keeps whatever `_STSetup` starts
    // with.
    _STSetup s;
    s.Controler1 = 0;
    s.ModuleWidth = 6;
    s.ModuleHeight = 2;
    s.BrightR1 = 200;
    s.BrightR2 = 250;
    s.BrightR3 = 200;
    s.BrightR4 = 150;
    s.btTime1 = "6";
    s.btTime2 = "10";
    s.btTime3 = "18";
    s.btTime4 = "22";
    s.CDSMax = 255;
    s.BrightHigh = 255;
    return s;
}

// The file a first start writes with those settings on 5 March 2024.
const QByteArray kDefaultBlock = bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x03, 0x05, 0x06,
                                        0x02, 0x00, 0xC8, 0xFA, 0xC8, 0x96, 0x06, 0x10, 0x18, 0x22, 0x00,
                                        0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x02, 0x00, 0x00});

} // namespace

TEST(STParam, SerializePutsEveryFieldAtItsOffset)
{
    // Each field gets a distinct value, rising in declaration order, so a field written at the
    // wrong offset shows up as a byte out of sequence.
    _STParam p;
    p.Address = 0x01;
    p.Reserved1 = 0x02;
    p.WeekMask = 0x03;
    p.StartHour = 0x04;
    p.StartMinute = 0x05;
    p.EndHour = 0x06;
    p.EndMinute = 0x07;
    p.DDayYear = 0x08;
    p.DDayMonth = 0x09;
    p.DDayDay = 0x0A;
    p.ModuleWidth = 0x0B;
    p.ModuleHeight = 0x0C;
    p.Reserved12 = 0x0D;
    p.Bright[0] = 0x0E;
    p.Bright[1] = 0x0F;
    p.Bright[2] = 0x10;
    p.Bright[3] = 0x11;
    p.BrightTime[0] = 0x12;
    p.BrightTime[1] = 0x13;
    p.BrightTime[2] = 0x14;
    p.BrightTime[3] = 0x15;
    p.BrightnessAuto = 0x16;
    p.CDSMin = 0x17;
    p.CDSMax = 0x18;
    p.BrightLow = 0x19;
    p.BrightHigh = 0x1A;
    p.Reserved26[0] = 0x1B;
    p.Reserved26[1] = 0x1C;
    p.ModuleHeight2 = 0x1D;
    p.Reserved29[0] = 0x1E;
    // The last byte is 0xFF so the top of the byte range is covered as well.
    p.Reserved29[1] = 0xFF;
    const QByteArray expected = bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                                       0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                                       0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0xFF});
    // Guards the table itself: a miscounted list would make the comparisons below fail for the
    // wrong reason.
    ASSERT_EQ(expected.size(), 31);
    EXPECT_EQ(p.serialize(), expected);
    EXPECT_EQ(_STParam::parse(expected).serialize(), expected);
    // `parse` takes only the first 31 bytes, so trailing data is dropped on the round trip.
    EXPECT_EQ(_STParam::parse(expected + "extra").serialize(), expected);

    // A 3-byte input fills the first three fields and leaves the rest zero; an empty input gives
    // 31 zero bytes.
    const _STParam shortOne = _STParam::parse(bytes({0x07, 0, 0x7F}));
    EXPECT_EQ(shortOne.Address, 0x07);
    EXPECT_EQ(shortOne.WeekMask, 0x7F);
    EXPECT_EQ(shortOne.ModuleHeight2, 0);
    EXPECT_EQ(_STParam::parse({}).serialize(), QByteArray(31, '\0'));
}

TEST(STParam, BcdReadsTheDecimalDigitsAsHex)
{
    // The tens digit goes to the high nibble and the units to the low one, e.g. 59 gives 0x59;
    // larger values keep their last two digits, e.g. 65535 gives 35 and so 0x35.
    const std::pair<int, int> rows[] = {
        {0, 0x00}, {9, 0x09}, {10, 0x10}, {23, 0x23}, {59, 0x59}, {99, 0x99},
        // Only the last two digits fit the byte.
        {100, 0x00}, {2024, 0x24}, {65535, 0x35},
        // No BCD form.
        {-1, 0x00}, {-23, 0x00},
    };
    for (auto [value, bcd] : rows)
        EXPECT_EQ(toBcd(value), bcd) << value;
}

TEST(STParam, DefaultBlockFollowsTheSettingsAndToday)
{
    // The date is passed in, so the result does not depend on the day the test runs.
    EXPECT_EQ(defaultParam(defaultSettings(), QDate(2024, 3, 5)).serialize(), kDefaultBlock);

    // Moves many settings away from the defaults, including out-of-range numbers and badly formed
    // time texts, to pin down how each is turned into its byte.
    _STSetup s = defaultSettings();
    s.Controler1 = 200;
    s.OnOffWeekMask = 0x41;
    s.StartTime.Hour = 7;
    s.StartTime.Minute = 30;
    s.EndTime.Hour = 23;
    s.EndTime.Minute = 5;
    s.ModuleWidth = 20;
    s.ModuleHeight = 16;
    s.BrightR3 = 300; // low byte 0x2C
    s.btTime1 = "x";
    s.btTime2 = "11  ";
    s.btTime3 = "";
    s.btTime4 = "1A";
    s.BrightnessAuto = true;
    s.CDSMin = 10;
    s.CDSMax = 256;
    s.BrightLow = -1;
    s.BrightHigh = 100;
    const QByteArray expected = bytes({0xC8, 0x00, 0x41, 0x07, 0x30, 0x23, 0x05, 0x99, 0x12, 0x31, 0x14,
                                       0x10, 0x00, 0xC8, 0xFA, 0x2C, 0x96, 0x06, 0x11, 0x18, 0x1A, 0x01,
                                       0x0A, 0x00, 0xFF, 0x64, 0x00, 0x00, 0x10, 0x00, 0x00});
    EXPECT_EQ(defaultParam(s, QDate(1999, 12, 31)).serialize(), expected);
}

class ParamFile : public ::testing::Test
{
protected:
    // Each test gets its own `SD_Memory` folder. The clock override makes `today()` 5 March 2024,
    // the date written into `kDefaultBlock`.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("SD_Memory"));
        path = dir.filePath("SD_Memory/PARAM000.LMX");
        Clock::setOverride([] { return QDateTime(QDate(2024, 3, 5), QTime(12, 0)); });
    }
    // Resetting the override lets later tests see the real clock again.
    void TearDown() override { Clock::reset(); }

    QDate today() const { return Clock::now().date(); }

    QTemporaryDir dir;
    QString path;
};

TEST_F(ParamFile, MissingFileIsCreatedFromTheDefaults)
{
    _STParam p;
    // With no file present, the block is built from the settings and today's date; it is both
    // written and returned.
    ASSERT_TRUE(RefreshParamFile(path, defaultSettings(), today(), &p));
    EXPECT_EQ(readAll(path), kDefaultBlock);
    EXPECT_EQ(p.serialize(), kDefaultBlock);
}

TEST_F(ParamFile, ExistingFileIsRewrittenAsExactly31Bytes)
{
    struct Row {
        const char *what;
        QByteArray stored;
        QByteArray after;
    };
    const QByteArray first31 = bytes({0x05, 0x00, 0x01, 0x08, 0x00, 0x18, 0x30, 0x07, 0x01, 0x01, 0x10,
                                      0x04, 0x00, 0x10, 0x20, 0x30, 0x40, 0x06, 0x10, 0x18, 0x22, 0x01,
                                      0x02, 0x03, 0x04, 0x05, 0xAA, 0xBB, 0x04, 0xCC, 0xDD});
    const QByteArray ten = first31.left(10);
    // An existing file is never replaced by the defaults, even when empty: short content is padded
    // with zeros, long content is cut to 31 bytes.
    const Row rows[] = {
        {"short", ten, ten + QByteArray(21, '\0')},
        {"long", first31 + bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}), first31},
        {"exact", first31, first31},
        {"empty", QByteArray(), QByteArray(31, '\0')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        writeAll(path, row.stored);
        _STParam p;
        ASSERT_TRUE(RefreshParamFile(path, defaultSettings(), today(), &p));
        EXPECT_EQ(readAll(path), row.after);
        EXPECT_EQ(p.serialize(), row.after);
    }
}

TEST_F(ParamFile, UnreadableFileIsLeftAlone)
{
    // A directory in the file's place exists but cannot be read.
    ASSERT_TRUE(QDir(dir.path()).mkdir("SD_Memory/PARAM000.LMX"));
    _STParam p;
    // A marker value that must survive, showing that a failed refresh leaves the output block
    // alone.
    p.Address = 0x42;
    EXPECT_FALSE(RefreshParamFile(path, defaultSettings(), today(), &p));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(p.Address, 0x42);
}

TEST_F(ParamFile, FileWithoutReadPermissionIsLeftAlone)
{
    _STParam p;
    const QString locked = dir.filePath("SD_Memory/LOCKED.LMX");
    writeAll(locked, bytes({1, 2, 3}));
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    QFile probe(locked);
    // If the file still opens, for example when running as root, the permission bits prove
    // nothing, so the test is skipped.
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "permissions do not bind this user";
    EXPECT_FALSE(RefreshParamFile(locked, defaultSettings(), today(), &p));
    // Read permission is given back first so `readAll` can confirm the content is unchanged.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readAll(locked), bytes({1, 2, 3}));
}

TEST_F(ParamFile, ShortWriteKeepsTheOldFile)
{
    // A size limit cuts the write half way (it binds root as well).
    writeAll(path, bytes({1, 2, 3}));
    // A 16-byte file size limit lets the write start but stops it before 31 bytes. With `SIGXFSZ`
    // ignored, going past the limit makes the write fail with an error instead of ending the
    // process.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = RefreshParamFile(path, defaultSettings(), today(), nullptr);
    // The limit and the signal handler are restored before any expectation is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(readAll(path), bytes({1, 2, 3}));
    // A single file in the folder means no partly written copy was left behind.
    EXPECT_EQ(QDir(dir.filePath("SD_Memory")).entryList(QDir::Files).size(), 1);
}

TEST_F(ParamFile, MissingFolderReportsFailure)
{
    const QString nowhere = dir.filePath("nowhere/PARAM000.LMX");
    NoticeItem problem;
    // The notice carries the message, including the system's reason for ENOENT, with the path kept
    // as a separate item.
    EXPECT_FALSE(RefreshParamFile(nowhere, defaultSettings(), today(), nullptr, &problem));
    // What it is about, the system's reason in the language in use, and the file apart.
    EXPECT_EQ(problem, (NoticeItem{QStringLiteral("The sign's parameter file cannot be written: %1. Nothing was written")
                                       .arg(QString::fromLocal8Bit(std::strerror(ENOENT))),
                                   nowhere}));
    // With the final argument true the message comes in Korean, and `text()` appends the path
    // after the message.
    EXPECT_FALSE(RefreshParamFile(nowhere, defaultSettings(), today(), nullptr, &problem, true));
    EXPECT_EQ(problem.text(), QStringLiteral("전광판 매개변수 파일에 쓸 수 없습니다: 그런 파일이나 폴더가 없습니다. 아무것도 "
                                             "쓰지 않았습니다: ")
                                  + nowhere);
}

// Blocks read back from PARAM000.LMX, however damaged: every byte is kept.
TEST(STParam, MutatedBlocksKeepEveryByte)
{
    // 31 is the block length; every damaged variant of the default block must come back byte for
    // byte.
    expectStableRecordRoundTrips<_STParam>(kDefaultBlock, 31, true);
}
