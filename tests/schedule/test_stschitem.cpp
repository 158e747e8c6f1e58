/*
 * Checks the 273-byte schedule record and the helpers that turn its fields into grid text. The
 * record tests fix each field's byte offset and width, and check that parse reverses serialize,
 * including on short input and full-width names. Further tests cover the bare-file-name check and
 * the grid's column order for each zone count with the date column on or off. The rest cover name
 * lookup by list and the cell texts for stored effect, direction and count bytes. They also cover
 * the date cell's fixed text format, decimal parsing, and stable write-back of damaged records.
 */
#include "schedule/effects.h"
#include "schedule/schedulecells.h"
#include "schedule/schedulelayout.h"
#include "schedule/schedulenames.h"
#include "schedule/stschitem.h"

#include "language/flanguage.h"

#include "support/recordmutation.h"

#include <gtest/gtest.h>

namespace {

// Gives every field a distinct nonzero value so a misplaced field shows up. Multi-byte values have
// unequal bytes, which makes byte order visible. Time is -1 to check the sign, 255 and 254 hit the
// top of a byte, and PageCount 256 needs its second byte.
_STSchItem everyField()
{
    _STSchItem it;
    it.No = 7;
    it.StartPage = 0x01020304;
    it.Send = 1;
    it.FileType = 3;
    it.SideFileType = 2;
    it.FileName = QStringLiteral("a.bmp");
    it.SideFileName = QStringLiteral("s");
    it.PartCount = 2;
    it.SideFormSize = 10;
    it.MainEffect = 5;
    it.MainDirect = 7;
    it.PageCount = 256;
    it.Speed = 300;
    it.Time = -1;
    it.LeftEffect = 255;
    it.LeftDirect = 254;
    it.LineCount = 9;
    it.SideSpeed = 10;
    it.SideTime = 11;
    it.RightEffect = 1;
    it.RightDirect = 2;
    it.Extra = 1;
    it.WeekMask = 0x60;
    it.OnMonth = 3;
    it.OnDay = 1;
    it.OnHour = 9;
    it.OffMonth = 3;
    it.OffDay = 31;
    it.OffHour = 18;
    return it;
}

} // namespace

TEST(SchItem, SerializesEveryFieldAtItsOffset)
{
    // Expected image of everyField(): bytes 5 to 8 and 250 to 261 belong to no field and must stay
    // zero.
    QByteArray expected(273, '\0');
    auto put = [&](int offset, const QByteArray &bytes) { expected.replace(offset, bytes.size(), bytes); };
    put(0, QByteArray::fromHex("07"));
    // StartPage is stored little-endian: 0x01020304 becomes 04 03 02 01.
    put(1, QByteArray::fromHex("04030201"));
    put(9, QByteArray::fromHex("0103"));  // Send, FileType
    put(11, QByteArray::fromHex("02"));   // SideFileType
    put(12, "a.bmp");
    put(112, "s");
    // PartCount and the other four-byte counts are little-endian, like StartPage.
    put(212, QByteArray::fromHex("02000000"));
    put(216, QByteArray::fromHex("0a000000"));
    put(220, QByteArray::fromHex("0507"));
    // PageCount 256 is 0x100, stored as 00 01 00 00.
    put(222, QByteArray::fromHex("00010000"));
    // Speed 300 is 0x012C, stored as 2C 01 00 00.
    put(226, QByteArray::fromHex("2c010000"));
    // Time -1 is written as its two's-complement bytes.
    put(230, QByteArray::fromHex("ffffffff"));
    put(234, QByteArray::fromHex("fffe"));
    put(236, QByteArray::fromHex("09000000"));
    put(240, QByteArray::fromHex("0a000000"));
    put(244, QByteArray::fromHex("0b000000"));
    put(248, QByteArray::fromHex("0102"));
    put(262, QByteArray::fromHex("01000000"));
    // WeekMask and the on/off month, day and hour take one byte each, ending at offset 272. OffDay
    // 31 is 1F and OffHour 18 is 12.
    put(266, QByteArray::fromHex("60030109031f12"));

    const QByteArray bytes = everyField().serialize();
    ASSERT_EQ(bytes.size(), 273);
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));

    // Parsing the expected image must give back the exact source item, so parse reads the same
    // offsets serialize writes.
    EXPECT_EQ(_STSchItem::parse(expected), everyField());
    // A short record reads as zero-filled: the last field is missing.
    const _STSchItem shortOne = _STSchItem::parse(expected.left(272));
    // OffHour is the only byte at offset 272, so dropping that byte zeroes it while the preceding
    // OffDay still parses.
    EXPECT_EQ(shortOne.OffHour, 0);
    EXPECT_EQ(shortOne.OffDay, everyField().OffDay);
}

TEST(SchItem, NameFillingItsFieldHasNoTerminatorAndHangulIsNeverSplit)
{
    QByteArray bytes(273, '\0');
    // FileName's 100-byte field, offsets 12 to 111, is filled completely, leaving no room for a
    // terminator.
    bytes.replace(12, 100, QByteArray(100, 'A'));
    bytes[112] = 'Z'; // SideFileName starts right behind, with no terminator between
    const _STSchItem it = _STSchItem::parse(bytes);
    // The name must stop at the field's end and not run into SideFileName's bytes.
    EXPECT_EQ(it.FileName, QString(100, QLatin1Char('A')));
    EXPECT_EQ(it.SideFileName, QStringLiteral("Z"));

    // 51 Hangul characters take 102 bytes: 50 fit, the 51st is dropped whole.
    _STSchItem hangul;
    // Each character encodes to two bytes, so the 100-byte field holds exactly 50.
    hangul.FileName = QString(51, QChar(0xC804)); // "전" = C0 FC
    const QByteArray out = hangul.serialize();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(quint8(out[12 + 2 * i]), 0xC0);
        EXPECT_EQ(quint8(out[13 + 2 * i]), 0xFC);
    }
    // Offset 112 is the first byte past FileName. The dropped 51st character must not leave half
    // of itself there.
    EXPECT_EQ(out[112], '\0');
}

TEST(SchItem, BareFileNames)
{
    // Blanks, leading dots and Hangul are allowed as long as the name has no path separator and is
    // not a dot entry.
    for (const char *ok : {"a.lag", "my pic.bmp", "..a.lmx", "오  존"})
        EXPECT_TRUE(isBareFileName(QString::fromUtf8(ok))) << ok;
    // Rejected inputs are the empty name, "." and "..", and any name containing a forward or
    // backward slash.
    for (const char *bad : {"", ".", "..", "..\\x.lag", "../x.lag", "/etc/passwd", "Text\\a.lag"})
        EXPECT_FALSE(isBareFileName(QString::fromUtf8(bad))) << bad;
}

TEST(ScheduleLayout, ColumnsForEveryZoneCountAndDateSwitch)
{
    using R = ColumnRole;
    struct Case {
        int formWidth;
        bool time;
        QVector<ColumnRole> roles;
    };
    const QVector<ColumnRole> one{R::Number, R::Item, R::MainEffect, R::MainDirect, R::Speed, R::Time};
    const QVector<ColumnRole> two{R::Number,     R::Item,       R::MainEffect, R::MainDirect,
                                  R::LeftEffect, R::LeftDirect, R::Speed,      R::Time};
    const QVector<ColumnRole> three{R::Number,     R::Item,       R::MainEffect,  R::MainDirect,
                                    R::LeftEffect, R::LeftDirect, R::RightEffect, R::RightDirect,
                                    R::Speed,      R::Time};
    // A form width of 1 or less gives the one-zone columns, 2 gives two, and 3 or more gives
    // three; 7 still gives the three-zone set. Turning time on appends Date after Time.
    const Case cases[] = {
        {-1, false, one}, {0, false, one},   {1, false, one},   {1, true, one + QVector<ColumnRole>{R::Date}},
        {2, false, two},  {2, true, two + QVector<ColumnRole>{R::Date}},    {3, false, three},
        {3, true, three + QVector<ColumnRole>{R::Date}}, {7, false, three},
    };
    for (const Case &c : cases) {
        const ScheduleLayout layout(c.formWidth, c.time);
        EXPECT_EQ(layout.roles(), c.roles) << c.formWidth << " " << c.time;
        EXPECT_EQ(layout.columnCount(), c.roles.size());
    }
    // The date switch adds exactly one column to the 6, 8 and 10 of the plain layouts.
    EXPECT_EQ(ScheduleLayout(1, true).columnCount(), 7);
    EXPECT_EQ(ScheduleLayout(2, true).columnCount(), 9);
    EXPECT_EQ(ScheduleLayout(3, true).columnCount(), 11);
    EXPECT_EQ(ScheduleLayout(3, false).column(ColumnRole::Date), -1);
    // With one zone and time on, Date is the seventh column, index 6. Without the date switch,
    // column() reports -1.
    EXPECT_EQ(ScheduleLayout(1, true).column(ColumnRole::Date), 6);
}

class ScheduleNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loads the built-in non-Korean captions that supply the effect and direction names.
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        QStringList kinds;
        for (int i = 1; i <= 25; ++i)
            kinds << QStringLiteral("Kind%1").arg(i);
        // One kind name is made distinctive so the KindList lookup can be shown to find it at
        // index 6.
        kinds[6] = QStringLiteral("Message3");
        names = ScheduleNames::from(kinds, language);
    }
    FLanguage language;
    ScheduleNames names;
};

TEST_F(ScheduleNamesTest, FindNameIndexLooksOnlyInTheNamedList)
{
    // A name taken from the effect list, used to show that lookups stay inside the chosen list.
    const QString shift = names.EffectNames.at(1);
    EXPECT_EQ(names.FindNameIndex(shift, ScheduleNames::KindList), -1);
    EXPECT_EQ(names.FindNameIndex(shift, ScheduleNames::EffectList), 1);
    EXPECT_EQ(names.FindNameIndex(shift + QLatin1Char(' '), ScheduleNames::EffectList), -1);
    // Flips the name's case so the lookup sees a different casing of the same letters; matching is
    // case-sensitive.
    EXPECT_EQ(names.FindNameIndex(shift.toUpper() == shift ? shift.toLower() : shift.toUpper(),
                                  ScheduleNames::EffectList),
              -1);
    EXPECT_EQ(names.FindNameIndex(QStringLiteral("Message3"), ScheduleNames::KindList), 6);
    EXPECT_EQ(names.FindNameIndex(names.DirNames.at(22), ScheduleNames::DirList), 22);
    // List selectors 0 and 4 find nothing, even for a name present in the effect list.
    EXPECT_EQ(names.FindNameIndex(shift, 0), -1);
    EXPECT_EQ(names.FindNameIndex(shift, 4), -1);

    // Korean names match only as written, blanks included.
    FLanguage korean;
    korean.loadBuiltIn(true, QStringLiteral("1.0.0.1"));
    const ScheduleNames k = ScheduleNames::from({}, korean);
    EXPECT_EQ(k.FindNameIndex(QStringLiteral("이동 하기"), ScheduleNames::EffectList), EffectShift);
    EXPECT_EQ(k.FindNameIndex(QStringLiteral("아 래 로"), ScheduleNames::DirList), DirDown);
    EXPECT_EQ(k.FindNameIndex(QStringLiteral("아래로"), ScheduleNames::DirList), -1);
    EXPECT_EQ(names.FindNameIndex(QStringLiteral("shift"), ScheduleNames::EffectList), -1);
    // The no-effect caption, the unknown-value text and an empty string are not entries of the
    // effect list.
    EXPECT_EQ(names.FindNameIndex(names.NoEffect, ScheduleNames::EffectList), -1);
    EXPECT_EQ(names.FindNameIndex(ScheduleCells::UnknownText, ScheduleNames::EffectList), -1);
    EXPECT_EQ(names.FindNameIndex(QString(), ScheduleNames::EffectList), -1);
}

TEST_F(ScheduleNamesTest, ExactlyTwentyFiveKindNamesInOrder)
{
    // Fewer than 25 kind names are padded with empty strings up to 25.
    const ScheduleNames few = ScheduleNames::from({"Text", "Image", "Animation"}, language);
    ASSERT_EQ(few.FileTypeNames.size(), 25);
    EXPECT_EQ(few.FileTypeNames.mid(0, 3), (QStringList{"Text", "Image", "Animation"}));
    EXPECT_EQ(few.FileTypeNames.at(24), QString());
    QStringList many;
    for (int i = 1; i <= 30; ++i)
        many << QString::number(i);
    // More than 25 names keep only the first 25, so the last is "25".
    EXPECT_EQ(ScheduleNames::from(many, language).FileTypeNames.last(), QStringLiteral("25"));
}

// The names the grid shows, as a user reads them.
TEST_F(ScheduleNamesTest, GridNamesOfEffectsAndDirections)
{
    // Stored values 0 to 127 show their effect or direction name, or XXXX where none exists.
    // Values 128 to 255 show the None caption, and values outside 0 to 255 show XXXX.
    const struct {
        int value;
        const char *effect;
        const char *direction;
    } rows[] = {
        {EffectNone, "NoEffect", "NoDir"}, {EffectShift, "Shift", "Up"}, {EffectScroll, "Scroll", "ClearLeft"},
        {EffectTest, "Test", "ClearRight"}, {EffectCover, "XXXX", "Down&Up"}, {DirLine5, "XXXX", "5Line"},
        {23, "XXXX", "XXXX"}, {127, "XXXX", "XXXX"}, {128, "None", "None"}, {200, "None", "None"},
        {NoZone, "None", "None"}, {-1, "XXXX", "XXXX"}, {256, "XXXX", "XXXX"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(Effects::effectText(row.value, names), QString::fromLatin1(row.effect)) << row.value;
        EXPECT_EQ(Effects::dirText(row.value, names), QString::fromLatin1(row.direction)) << row.value;
    }
    FLanguage korean;
    korean.loadBuiltIn(true, QStringLiteral("1.0.0.1"));
    const ScheduleNames k = ScheduleNames::from({}, korean);
    EXPECT_EQ(Effects::effectText(EffectShift, k), QStringLiteral("이동 하기"));
    EXPECT_EQ(Effects::dirText(DirDown, k), QStringLiteral("아 래 로"));
    // Values from 128 up show the Korean caption for no effect.
    EXPECT_EQ(Effects::effectText(200, k), QStringLiteral("사용안함"));
}

TEST_F(ScheduleNamesTest, CellTextsOfStoredValues)
{
    using namespace ScheduleCells;
    struct Case {
        int value;
        QString effect;
        std::optional<int> effectNumber;
        QString direction;
        QString count;
    };
    // The caption shown for values 128 to 255; it differs from the name of effect 0.
    const QString none = language.text(Caption::NoEffect);
    // Effect names exist for 0 to 8 and direction names for 0 to 22. effectNumber returns the
    // value itself for 0 to 8, nothing for 9 to 127, and 255 for 128 to 255. countText writes any
    // value from 0 to 255 in decimal.
    const Case cases[] = {
        {0, names.EffectNames[0], 0, names.DirNames[0], QStringLiteral("0")},
        {8, names.EffectNames[8], 8, names.DirNames[8], QStringLiteral("8")},
        {9, UnknownText, std::nullopt, names.DirNames[9], QStringLiteral("9")},
        {22, UnknownText, std::nullopt, names.DirNames[22], QStringLiteral("22")},
        {23, UnknownText, std::nullopt, UnknownText, QStringLiteral("23")},
        {99, UnknownText, std::nullopt, UnknownText, QStringLiteral("99")},
        {100, UnknownText, std::nullopt, UnknownText, QStringLiteral("100")},
        {127, UnknownText, std::nullopt, UnknownText, QStringLiteral("127")},
        {128, none, 255, none, QStringLiteral("128")},
        {250, none, 255, none, QStringLiteral("250")},
        {255, none, 255, none, QStringLiteral("255")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Effects::effectText(c.value, names), c.effect) << c.value;
        EXPECT_EQ(Effects::effectNumber(c.value), c.effectNumber) << c.value;
        EXPECT_EQ(Effects::dirText(c.value, names), c.direction) << c.value;
        EXPECT_EQ(countText(c.value), c.count) << c.value;
    }
    EXPECT_NE(none, names.EffectNames[0]);
    // Counts outside 0 to 255 have no number and show the unknown text.
    EXPECT_EQ(countText(256), UnknownText);
    EXPECT_EQ(countText(-1), UnknownText);
    EXPECT_EQ(countNumber(256), std::nullopt);
}

TEST(ScheduleCells, DateCellAtFixedPositions)
{
    using namespace ScheduleCells;
    _STSchItem it;
    it.OnMonth = 3;
    it.OnDay = 1;
    it.OnHour = 9;
    it.OffMonth = 3;
    it.OffDay = 31;
    it.OffHour = 18;
    it.WeekMask = 96;
    // Format is MM/DD-HH ~ MM/DD-HH_WWW, with each part zero-padded. The week mask 96 is written
    // as the three decimal digits 096.
    EXPECT_EQ(dateText(it), QStringLiteral("03/01-09 ~ 03/31-18_096"));
    // An all-zero item shows the empty-date text rather than zeros.
    EXPECT_EQ(dateText(_STSchItem()), EmptyDate);

    _STSchItem back;
    // parseDate fills the item from the text, and writing it back gives the same string.
    ASSERT_TRUE(parseDate(QStringLiteral("03/01-09 ~ 03/31-18_096"), back));
    EXPECT_EQ(dateText(back), QStringLiteral("03/01-09 ~ 03/31-18_096"));

    // A one-digit month, empty text, a non-digit in the week field or unrelated text all fail. The
    // target item must stay exactly as it was.
    for (const char *bad : {"1/02-03 ~ 04/05-06_007", "", "03/01-09 ~ 03/31-18_0x6", "XXXX"}) {
        _STSchItem untouched = it;
        EXPECT_FALSE(parseDate(QString::fromLatin1(bad), untouched)) << bad;
        EXPECT_EQ(untouched, it);
    }
}

TEST(ScheduleCells, DecimalNumbersAsTheWriterReadsThem)
{
    using ScheduleCells::parseDecimal;
    EXPECT_EQ(parseDecimal(QStringLiteral("20")), 20);
    // Leading blanks are accepted.
    EXPECT_EQ(parseDecimal(QStringLiteral("  7")), 7);
    EXPECT_EQ(parseDecimal(QStringLiteral("-3")), -3);
    EXPECT_EQ(parseDecimal(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(parseDecimal(QStringLiteral("-2147483648")), std::numeric_limits<qint32>::min());
    // Trailing blanks, a value just past the qint32 maximum, exponent notation and a lone minus
    // sign are all rejected.
    for (const char *bad : {"", " ", "XXXX", "1 ", "2147483648", "1e3", "-"})
        EXPECT_FALSE(parseDecimal(QString::fromLatin1(bad))) << bad;
}

// Damaged schedule entries write back at their size and read back unchanged.
TEST(SchItem, MutatedEntriesWriteBackStably)
{
    _STSchItem it = everyField();
    // A Hangul name with a blank puts multi-byte text into the SideFileName field for the mutation
    // run.
    it.SideFileName = QString::fromUtf8("한글 이름.lag");
    expectStableRecordRoundTrips<_STSchItem>(it.serialize(), 273, false);
}
