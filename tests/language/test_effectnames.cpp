/*
 * Checks the effect naming helpers against built-in English and Korean texts and a language file:
 * grid column headers by zone count and schedule time, stored number to effect and direction name
 * with its out-of-range and none cases, exact reverse lookup, list lengths fixed whatever the file
 * adds, and the 25 file type slots. Each test builds an FLanguage with loadBuiltIn or load and
 * passes its lists to the EffectNaming free functions.
 */
#include "language/effectnames.h"
#include "language/flanguage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace EffectNaming;

namespace {

// Each call builds its own language, English when korean is false.
FLanguage builtIn(bool korean)
{
    FLanguage language;
    language.loadBuiltIn(korean, QStringLiteral("1.0.0.1"));
    return language;
}

} // namespace

// FormWidth picks the zones: 0 and 1 give one zone, 2 adds the left zone, 3 to 5 add the right
// zone too; the schedule-time flag appends a Date column.
TEST(GridHeaders, ColumnsByZonesAndScheduleTime)
{
    const QStringList one{"No.", "FileType", "MainEffect", "Direct", "Speed", "Time"};
    const QStringList two{"No.", "FileType", "MainEffect", "Direct", "LeftEffect", "Direct", "Speed", "Time"};
    const QStringList three{"No.",         "FileType", "MainEffect", "Direct", "LeftEffect",
                            "Direct",      "RightEffect", "Direct", "Speed",  "Time"};
    const QStringList expected[] = {one, one, two, three, three, three}; // FormWidth 0 to 5
    const FLanguage english = builtIn(false);
    for (int formWidth = 0; formWidth <= 5; ++formWidth) {
        EXPECT_EQ(gridHeaders(english, formWidth, false), expected[formWidth]) << formWidth;
        EXPECT_EQ(gridHeaders(english, formWidth, true), expected[formWidth] + QStringList{"Date"}) << formWidth;
    }
    // A negative width gives the one-zone columns plus Date, 7 in all; two zones with Date end on
    // FormMainGrid10.
    EXPECT_EQ(gridHeaderCaptions(-1, true).size(), 7);
    EXPECT_EQ(gridHeaderCaptions(2, true).last(), Caption::FormMainGrid10);
    EXPECT_EQ(gridHeaders(builtIn(true), 2, false),
              (QStringList{QStringLiteral("번호"), QStringLiteral("파일종류"), QStringLiteral("메인폼효과"), QStringLiteral("효과방향"), QStringLiteral("좌측폼효과"), QStringLiteral("효과방향"),
                           QStringLiteral("효과속도"), QStringLiteral("표출시간")}));
}

// Numbers inside a list give its entry, 128 to 255 give the none text, and the rest give XXXX:
// negatives, values above 255, 9 to 127 for effects and 23 to 127 for directions.
TEST(ZoneNames, StoredNumberToDisplayedName)
{
    const FLanguage english = builtIn(false);
    const QStringList effects = english.effectNames();
    const QStringList dirs = english.dirNames();
    const QString none = english.text(Caption::NoEffect);
    // Nine effects and 23 directions, so effect 8 and direction 22 are the last named numbers.
    ASSERT_EQ(effects.size(), 9);
    ASSERT_EQ(dirs.size(), 23);
    const struct {
        int number;
        const char *effect;
        const char *direction;
    } rows[] = {
        {0, "NoEffect", "NoDir"}, {1, "Shift", "Up"},   {7, "Scroll", "ClearLeft"}, {8, "Test", "ClearRight"},
        {9, "XXXX", "Down&Up"},   {22, "XXXX", "5Line"}, {23, "XXXX", "XXXX"},       {127, "XXXX", "XXXX"},
        {128, "None", "None"},    {200, "None", "None"}, {255, "None", "None"},      {-1, "XXXX", "XXXX"},
        {256, "XXXX", "XXXX"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(effectName(row.number, effects, none), QString::fromLatin1(row.effect)) << row.number;
        EXPECT_EQ(dirName(row.number, dirs, none), QString::fromLatin1(row.direction)) << row.number;
    }
    const FLanguage korean = builtIn(true);
    EXPECT_EQ(effectName(1, korean.effectNames(), korean.text(Caption::NoEffect)), QStringLiteral("이동 하기"));
    EXPECT_EQ(dirName(2, korean.dirNames(), korean.text(Caption::NoEffect)), QStringLiteral("아 래 로"));
    EXPECT_EQ(effectName(200, korean.effectNames(), korean.text(Caption::NoEffect)), QStringLiteral("사용안함"));
}

// Reverse lookup matches exactly, blanks and case included, and gives 255 when nothing matches;
// the none and XXXX texts are not list entries, so they give 255 too.
TEST(ZoneNames, NameToNumberIsExactAndFirstMatch)
{
    const FLanguage korean = builtIn(true);
    const FLanguage english = builtIn(false);
    EXPECT_EQ(effectNumber(QStringLiteral("이동 하기"), korean.effectNames()), 1);
    EXPECT_EQ(dirNumber(QStringLiteral("아 래 로"), korean.dirNames()), 2);
    EXPECT_EQ(dirNumber(QStringLiteral("아래로"), korean.dirNames()), 255);
    EXPECT_EQ(effectNumber(QStringLiteral("shift"), english.effectNames()), 255);
    EXPECT_EQ(effectNumber(QStringLiteral("None"), english.effectNames()), 255);
    EXPECT_EQ(effectNumber(QStringLiteral("XXXX"), english.effectNames()), 255);
    EXPECT_EQ(dirNumber(QStringLiteral("5Line"), english.dirNames()), 22);
    // Only the first nine effects and 23 directions are names.
    EXPECT_EQ(effectNumber(QString(), english.effectNames()), 255);
    // With duplicates the lowest index wins: a sits at 1 and 2, so the result is 1.
    EXPECT_EQ(effectNumber(QStringLiteral("a"), QStringList{"b", "a", "a"}), 1);
}

// A file that sets EffectType10 and DirType24 does not lengthen the lists, though effectType(10)
// still returns the file's text; EffectType2 replaces the second effect, and the last effect and
// direction keep their built-in names.
TEST(ZoneNames, ListsStopAtTheLastEffectAndDirectionWhateverTheFileSets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Sys/lang")));
    QFile file(dir.path() + QStringLiteral("/Sys/lang/langeng.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Effect]\r\nEffectType10=Extra\r\nDirType24=Extra\r\nEffectType2=Slide\r\n");
    file.close();
    FLanguage language;
    // The file sits at Sys/lang/langeng.ini under the folder given to load with the eng suffix.
    language.load(dir.path() + QLatin1Char('/'), QStringLiteral("eng"), QStringLiteral("1.0.0.1"));
    const QStringList effects = language.effectNames();
    EXPECT_EQ(effects.size(), 9);
    EXPECT_EQ(effects.at(1), QStringLiteral("Slide"));
    EXPECT_EQ(effects.last(), QStringLiteral("Test"));
    EXPECT_EQ(language.dirNames().last(), QStringLiteral("5Line"));
    EXPECT_EQ(language.effectType(10), QStringLiteral("Extra"));
}

// The result always has 25 entries: a shorter input is padded with empty strings and a longer one
// is cut after its 25th, so 30 numbers end at 25.
TEST(FileTypeNames, ExactlyTwentyFiveCopiedInOrder)
{
    const QStringList names = fileTypeNames({"Text", "Image", "Animation"});
    ASSERT_EQ(names.size(), 25);
    EXPECT_EQ(names.mid(0, 3), (QStringList{"Text", "Image", "Animation"}));
    EXPECT_EQ(names.at(24), QString());
    QStringList many;
    for (int i = 1; i <= 30; ++i)
        many << QString::number(i);
    EXPECT_EQ(fileTypeNames(many).last(), QStringLiteral("25"));
}
