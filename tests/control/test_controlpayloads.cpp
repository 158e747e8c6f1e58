/*
 * Checks the byte payloads sent to the sign and to the parameter-block file against fixed expected
 * bytes: BCD time sync, bell and screen-test codes, brightness bands, typed hours and minutes,
 * on/off week masks, board size, display type, language codes and PLC hex fields. The ParamBlock
 * fixture fills one _STSetup and drives PatchParamFile on a file in a temporary folder. The
 * callback given to PatchParamFile edits the in-memory _STParam. Each patch test then compares the
 * file byte for byte with what was there before, so only the range the callback touches may
 * change.
 */
#include "common/setup.h"
#include "control/controlpayloads.h"
#include "control/paramblock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// Narrows each int to char, so the tests can write bytes in hex and 0xFF comes out as byte 255.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Copies all N bytes of an array-typed serialize() result, as the time-sync and on/off payloads
// give, so it compares with a QByteArray.
template <std::size_t N>
QByteArray bytes(const std::array<quint8, N> &a)
{
    return QByteArray(reinterpret_cast<const char *>(a.data()), qsizetype(N));
}

} // namespace

// Each expected row is two-digit year, month, day, weekday, hour, minute and second, each in BCD,
// so 19:45:30 gives 0x19 0x45 0x30 and 2009 gives 0x09. Weekdays run from Monday as 1 to Sunday as
// 7, so the Sunday row carries 0x07 and the Saturday row 0x06.
TEST(ControlPayloads, TimeSyncIsBcdWithMondayOneSundaySeven)
{
    struct Row {
        QDateTime at;
        QByteArray expected;
    };
    const Row rows[] = {
        // Sunday 2009-03-01 19:45:30
        {QDateTime(QDate(2009, 3, 1), QTime(19, 45, 30)), bytes({0x09, 0x03, 0x01, 0x07, 0x19, 0x45, 0x30})},
        // Monday 2026-12-14 07:05:09
        {QDateTime(QDate(2026, 12, 14), QTime(7, 5, 9)), bytes({0x26, 0x12, 0x14, 0x01, 0x07, 0x05, 0x09})},
        // Saturday 2000-01-01 00:00:00
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), bytes({0x00, 0x01, 0x01, 0x06, 0x00, 0x00, 0x00})},
    };
    for (const Row &r : rows) {
        // Puts the failing row's time in the failure output, since the loop has no index.
        SCOPED_TRACE(r.at.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(bytes(_STTimeSync::fromDateTime(r.at).serialize()), r.expected);
    }
    EXPECT_EQ(WeekDayNumber(QDate(2026, 12, 13)), 7); // Sunday
    EXPECT_EQ(WeekDayNumber(QDate(2026, 12, 14)), 1); // Monday
}

TEST(ControlPayloads, BellSoundCodesAndSeconds)
{
    // Bell index i must give codes[i], followed by the seconds byte.
    const int codes[] = {8, 4, 5, 6, 7, 0, 2, 1, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(bellData(i, 1), bytes({codes[i], 1})) << i;
    // An index outside 0..8 on either side falls back to code 8, the same as index 0, and negative
    // seconds go out as 0.
    EXPECT_EQ(bellData(-1, 9), bytes({8, 9}));
    EXPECT_EQ(bellData(9, -1), bytes({8, 0}));
}

TEST(ControlPayloads, ScreenTestColours)
{
    // Indexes 1 and 3 swap values while 0 and 2 keep theirs; outside 0..3 the result must test
    // false.
    EXPECT_EQ(screenTestColour(0), 0);
    EXPECT_EQ(screenTestColour(1), 3);
    EXPECT_EQ(screenTestColour(2), 2);
    EXPECT_EQ(screenTestColour(3), 1);
    EXPECT_FALSE(screenTestColour(-1));
    EXPECT_FALSE(screenTestColour(4));
}

// Band levels under 10 are raised to 10 while 10 and above pass as they are, so 5 and 0 become 10
// and 255 stays. The hour texts go out in BCD, and "10 " with its trailing space still reads as
// 0x10. They are followed by the auto flag, CDS min and max, and the low and high levels.
TEST(ControlPayloads, BrightnessFrameDataRaisesLowLevelsOnly)
{
    _STSetup s;
    s.BrightR1 = 5;
    s.BrightR2 = 10;
    s.BrightR3 = 255;
    s.BrightR4 = 0;
    s.btTime1 = QStringLiteral("6");
    s.btTime2 = QStringLiteral("10 ");
    s.btTime3 = QStringLiteral("18");
    s.btTime4 = QStringLiteral("22");
    s.BrightnessAuto = true;
    s.CDSMin = 1;
    s.CDSMax = 200;
    s.BrightLow = 30;
    s.BrightHigh = 240;
    EXPECT_EQ(_STBright::fromSetup(s).serialize(),
              bytes({10, 10, 255, 10, 0x06, 0x10, 0x18, 0x22, 1, 1, 200, 30, 240}));
    s.btTime1.clear(); // a stored text that does not read keeps the band's usual hour
    s.BrightnessAuto = false;
    // mid(4, 5) takes the four hour bytes and the auto flag; auto off gives 0.
    EXPECT_EQ(_STBright::fromSetup(s).serialize().mid(4, 5), bytes({0x06, 0x10, 0x18, 0x22, 0}));
}

// none means the text is refused. readDayHour accepts 0..23 and readMinute 0..59, at most two
// digits, with trailing but not leading spaces and no sign. hourFromTwelve accepts 0..12: for AM,
// 12 gives 0; for PM, 0 and 12 both give 12 and 5 gives 17.
TEST(ControlPayloads, TypedHoursAndMinutes)
{
    struct Row {
        const char *text;
        std::optional<int> day, minute, am, pm;
    };
    const std::optional<int> none;
    const Row rows[] = {
        {"0", 0, 0, 0, 12},      {"00", 0, 0, 0, 12},    {"05", 5, 5, 5, 17},  {"12", 12, 12, 0, 12},
        {"13", 13, 13, none, none}, {"23", 23, 23, none, none}, {"24", none, 24, none, none},
        {"59", none, 59, none, none}, {"60", none, none, none, none}, {"7 ", 7, 7, 7, 19},
        {" 7", none, none, none, none}, {"", none, none, none, none}, {"ab", none, none, none, none},
        {"-1", none, none, none, none}, {"123", none, none, none, none},
    };
    for (const Row &r : rows) {
        const QString t = QString::fromLatin1(r.text);
        SCOPED_TRACE(r.text);
        EXPECT_EQ(readDayHour(t), r.day);
        EXPECT_EQ(readMinute(t), r.minute);
        EXPECT_EQ(hourFromTwelve(t, 0), r.am);
        EXPECT_EQ(hourFromTwelve(t, 1), r.pm);
        EXPECT_EQ(hourFromTwelve(t, -1), r.pm); // no choice counts as PM
    }
}

// 0 stays 0 with pm false rather than becoming 12; 12 is 12 PM and 13..23 drop by 12 with pm set.
TEST(ControlPayloads, StoredHoursOnTheTwelveHourClock)
{
    const std::pair<int, TwelveHour> rows[] = {{0, {0, false}}, {11, {11, false}}, {12, {12, true}},
                                               {13, {1, true}}, {23, {11, true}}};
    for (auto [h, expected] : rows) {
        const TwelveHour t = toTwelveHour(h);
        EXPECT_EQ(t.hour, expected.hour) << h;
        EXPECT_EQ(t.pm, expected.pm) << h;
    }
}

TEST(ControlPayloads, OnOffTimeWeekMaskAndBcd)
{
    // A ticked day clears its bit, so all ticked gives 0x00 and none gives 0x7F. With days 0..4
    // ticked only bits 5 and 6 stay set: 0x20 + 0x40 = 0x60.
    EXPECT_EQ(weekMaskFromTicks({true, true, true, true, true, true, true}), 0x00);
    EXPECT_EQ(weekMaskFromTicks({false, false, false, false, false, false, false}), 0x7F);
    EXPECT_EQ(weekMaskFromTicks({true, true, true, true, true, false, false}), 0x60);
    // dayTicked reads the same inverted mask: bit 4 is clear in 0x60, so day 4 is ticked.
    EXPECT_TRUE(dayTicked(0x60, 4));
    EXPECT_FALSE(dayTicked(0x60, 5));

    _STSetup s;
    s.StartTime.Hour = 7;
    s.StartTime.Minute = 30;
    s.EndTime.Hour = 22;
    s.EndTime.Minute = 0;
    // The mask comes first, then start and end hour and minute in BCD, so 22:00 gives 0x22 0x00.
    EXPECT_EQ(bytes(_STOnOffTime::fromSetup(0x60, s).serialize()), bytes({0x60, 0x07, 0x30, 0x22, 0x00}));
}

TEST(ControlPayloads, BoardSizeDisplayTypeAndLanguage)
{
    // The second argument goes out first: (6, 2) gives {2, 6}.
    EXPECT_EQ(boardSizeData(6, 2), bytes({2, 6}));
    EXPECT_EQ(boardSizeData(99, 3), bytes({3, 99}));
    EXPECT_TRUE(boardSizeAllowed(6, 2));
    EXPECT_TRUE(boardSizeAllowed(32, 10));
    EXPECT_FALSE(boardSizeAllowed(33, 10));
    EXPECT_FALSE(boardSizeAllowed(0, 2));
    EXPECT_FALSE(boardSizeAllowed(100, 1));

    // Types 0, 1 and 2 give 16, 9 and 4, and an unknown type gets 9, like type 1.
    EXPECT_EQ(displayTypeParameter(0), 16);
    EXPECT_EQ(displayTypeParameter(1), 9);
    EXPECT_EQ(displayTypeParameter(2), 4);
    EXPECT_EQ(displayTypeParameter(-1), 9);

    const char *codes[] = {"kor", "eng", "jap", "cha"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(languageCodeForEntry(i), QLatin1String(codes[i]));
        // The reverse lookup is fed upper-case codes, so it must ignore case.
        EXPECT_EQ(languageEntryForCode(QString::fromLatin1(codes[i]).toUpper()), i);
    }
    // Entry -1 gives "eng", yet an unknown code gives entry 0, not entry 1.
    EXPECT_EQ(languageCodeForEntry(-1), QLatin1String("eng"));
    EXPECT_EQ(languageEntryForCode(QStringLiteral("spain")), 0);
}

// Each entry becomes a 4-byte big-endian address and a 2-byte length. Thirty bytes hold five
// entries, so entry 4 starts at 4 × 6 = 24.
TEST(ControlPayloads, PlcPayloadFromHexTexts)
{
    std::array<QString, PlcEntries> addr, len;
    addr.fill(QStringLiteral("00"));
    len.fill(QStringLiteral("00"));
    EXPECT_EQ(plcPayload(addr, len).bytes, QByteArray(30, '\0'));

    addr[0] = QStringLiteral("1A2B");
    len[0] = QStringLiteral("10");
    // Trailing spaces after the hex are accepted; eight digits fill the address.
    addr[4] = QStringLiteral("FFFFFFFF  ");
    len[4] = QStringLiteral("12345"); // only the low 16 bits go out
    const PlcPayload p = plcPayload(addr, len);
    // -1 means every field was read.
    EXPECT_EQ(p.badField, -1);
    EXPECT_EQ(p.bytes.left(6), bytes({0x00, 0x00, 0x1A, 0x2B, 0x00, 0x10}));
    EXPECT_EQ(p.bytes.mid(24), bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x23, 0x45}));

    // Not hexadecimal: refused, and the field is named.
    const std::pair<int, const char *> bad[] = {{2, " 1"}, {7, "0x10"}, {3, "G1"}, {9, ""}, {1, "123456789"}};
    // Fields 0..4 are addresses and 5..9 lengths, so field 7 is len[2]. Each case spoils one copy
    // and expects empty bytes and that field's number.
    for (auto [field, text] : bad) {
        auto a = addr;
        auto l = len;
        (field < 5 ? a[field] : l[field - 5]) = QString::fromLatin1(text);
        const PlcPayload r = plcPayload(a, l);
        EXPECT_TRUE(r.bytes.isEmpty()) << text;
        EXPECT_EQ(r.badField, field) << text;
    }
}

// The parameter block keeps every byte it is not asked to change.
class ParamBlock : public ::testing::Test
{
protected:
    // The values are chosen so that each lands at a known offset of the 31-byte block. The
    // controller goes to byte 0, the week mask to byte 2, start and end time to bytes 3..6, module
    // size to bytes 10..11, and the brightness fields to bytes 13..25.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("PARAM000.LMX"));
        s.Controler1 = 3;
        s.OnOffWeekMask = 0x41;
        s.StartTime.Hour = 7;
        s.StartTime.Minute = 30;
        s.EndTime.Hour = 22;
        s.EndTime.Minute = 5;
        s.ModuleWidth = 12;
        s.ModuleHeight = 4;
        s.BrightR1 = 5;
        s.BrightR2 = 100;
        s.BrightR3 = 200;
        s.BrightR4 = 255;
        s.btTime1 = QStringLiteral("6");
        s.btTime2 = QStringLiteral("10");
        s.btTime3 = QStringLiteral("18");
        s.btTime4 = QStringLiteral("22");
        s.BrightnessAuto = true;
        s.CDSMin = 1;
        s.CDSMax = 2;
        s.BrightLow = 3;
        s.BrightHigh = 4;
    }
    // Gives an empty array when the file cannot be opened.
    QByteArray fileBytes() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    void writeFile(const QByteArray &b) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }

    QTemporaryDir dir;
    QString path;
    _STSetup s;
    // PatchParamFile fills this by reference; one test preloads it before the call.
    _STParam param;
    // Its BCD form 0x26 0x12 0x14 lands at bytes 7..9 of a newly created block.
    const QDate today{2026, 12, 14};
};

// With no file, the whole block is built from the setup and today's date. The bands are stored as
// given here, so 5 stays 5, unlike in the brightness frame.
TEST_F(ParamBlock, MissingFileIsCreatedWhole)
{
    ASSERT_TRUE(PatchParamFile(path, s, today, param, [this](_STParam &p) { patchBrightFields(p, s); }));
    EXPECT_EQ(fileBytes(), bytes({3, 0, 0x41, 0x07, 0x30, 0x22, 0x05, 0x26, 0x12, 0x14, 12, 4, 0,
                                  5, 100, 200, 255, 0x06, 0x10, 0x18, 0x22, 1, 1, 2, 3, 4, 0, 0, 4, 0, 0}));
    EXPECT_EQ(param.serialize(), fileBytes());
}

// Every old byte differs (0xA0 + i), so any byte moved or rewritten outside 13..25 would show.
TEST_F(ParamBlock, BrightnessPatchChangesBytes13To25Only)
{
    QByteArray old(31, '\0');
    for (int i = 0; i < 31; ++i)
        old[i] = char(0xA0 + i);
    writeFile(old);
    ASSERT_TRUE(PatchParamFile(path, s, today, param, [this](_STParam &p) { patchBrightFields(p, s); }));
    QByteArray expected = old;
    expected.replace(13, 13, bytes({5, 100, 200, 255, 0x06, 0x10, 0x18, 0x22, 1, 1, 2, 3, 4}));
    EXPECT_EQ(fileBytes(), expected);
    // Whatever way the file is replaced, it must leave no .tmp sibling or other file behind.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("PARAM000.LMX")});
}

// The 0x55 filler must survive everywhere outside 2..6, including bytes 7..9, which a new block
// would fill with the date.
TEST_F(ParamBlock, OnOffPatchChangesBytes2To6Only)
{
    QByteArray old(31, '\x55');
    writeFile(old);
    const _STOnOffTime t{0x60, 0x07, 0x30, 0x22, 0x00};
    ASSERT_TRUE(PatchParamFile(path, s, today, param, [&](_STParam &p) { patchOnOffFields(p, t); }));
    QByteArray expected = old;
    expected.replace(2, 5, bytes({0x60, 0x07, 0x30, 0x22, 0x00}));
    EXPECT_EQ(fileBytes(), expected);
}

TEST_F(ParamBlock, ShortFileKeepsTheRestOfTheBlockInMemory)
{
    // A block of 31 bytes in memory; the file has only 4.
    QByteArray mem(31, '\x11');
    // The block in memory is preloaded, so bytes past the file's end come from it rather than from
    // the setup.
    param = _STParam::parse(mem);
    writeFile(bytes({9, 8, 7, 6}));
    // EndMinute sits at byte 6, past the four file bytes.
    ASSERT_TRUE(PatchParamFile(path, s, today, param, [&](_STParam &p) { p.EndMinute = 0x59; }));
    QByteArray expected = mem;
    expected.replace(0, 4, bytes({9, 8, 7, 6}));
    expected[6] = char(0x59);
    EXPECT_EQ(fileBytes(), expected);
}

TEST_F(ParamBlock, UnwritableFolderLeavesNoFileAndReportsIt)
{
    const QString inMissingFolder = dir.filePath(QStringLiteral("gone/PARAM000.LMX"));
    FileProblem failed;
    // The folder does not exist, so the write must fail and report errno ENOENT through failed.
    EXPECT_FALSE(PatchParamFile(inMissingFolder, s, today, param, [](_STParam &p) { p.WeekMask = 1; }, &failed));
    EXPECT_EQ(failed.kind, FileProblem::Kind::Error);
    EXPECT_EQ(failed.code, ENOENT);
    EXPECT_EQ(param.WeekMask, 1); // the block in memory has the change
}
