/*
 * Table-driven checks of the main window's pure layout helpers and of which menu dialogs save the
 * settings when closed. Each check feeds numbers in and compares the widths or heights that come
 * out, with no widget built.
 */
#include "app/mainlayout.h"
#include "app/menucommands.h"

#include <gtest/gtest.h>

using namespace MainLayout;

// A narrow 150 grid gives (150 - 60 - 102) / 10 = -12 / 10, which truncates to -1.
TEST(MainLayout, ScheduleColumnsFillTheGrid)
{
    // 757 wide, column 0 60: w = (757 - 60 - 102) / 10 = 59.
    const QVector<int> two = scheduleColumnWidths(757, 60, 11, 2);
    EXPECT_EQ(two, (QVector<int>{60, 74, 74, 59, 59, 59, 59, 59, 119, 59, 59}));

    struct Row { int formWidth; int wide; };
    // FormWidth picks which column from 3 on is doubled: 0 and 1 pick column 6, 2 picks 8, and 3
    // and 7 pick 10; the doubled width 119 is 2 * 59 + 1.
    for (Row row : {Row{0, 6}, Row{1, 6}, Row{2, 8}, Row{3, 10}, Row{7, 10}}) {
        const QVector<int> w = scheduleColumnWidths(757, 60, 11, row.formWidth);
        for (int c = 3; c < 11; ++c)
            EXPECT_EQ(w[c], c == row.wide ? 119 : 59) << "FormWidth " << row.formWidth << " column " << c;
    }
    // A grid with fewer columns than the wide column index leaves them all at w.
    EXPECT_EQ(scheduleColumnWidths(400, 60, 5, 3), (QVector<int>{60, 74, 74, 59, 59}));
    // A narrow grid truncates toward zero (negative widths are the caller's to clamp).
    EXPECT_EQ(scheduleColumnWidths(150, 60, 11, 2)[3], -1);
}

TEST(MainLayout, ColumnsTooNarrowForTheirTextsTakeFromTheOthers)
{
    struct Row {
        const char *what;
        QVector<int> widths, needed;
        int room;
        QVector<int> fitted;
    };
    // Case 2: the widths sum to 371 and the fitted widths sum to the room, 403, with column 3 cut
    // to exactly its need. Case 3: columns 1 and 2 shrink to their needs and column 3 still gets
    // 100, a total of 250 over room 240. In the last case, column 0's 30 is never taken even
    // though it needs 0.
    const Row rows[] = {
        {"all fit", {60, 74, 59, 119}, {0, 50, 40, 60}, 312, {60, 74, 59, 119}},
        {"the last takes from the widest surplus", {60, 74, 59, 119, 59}, {0, 50, 40, 60, 150}, 403,
         {60, 74, 59, 60, 150}},
        {"several give, then the grid scrolls", {60, 60, 60, 60}, {0, 50, 40, 100}, 240, {60, 50, 40, 100}},
        {"no room: the grid scrolls", {60, 40, 40}, {0, 60, 60}, 100, {60, 60, 60}},
        {"column 0 keeps its width", {30, 50}, {0, 60}, 60, {30, 60}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(fitColumnsToTexts(row.widths, row.needed, row.room), row.fitted) << row.what;
}

TEST(MainLayout, HeadingStripFollowsColumns)
{
    // Each group spans its columns plus one per column: no is 60 + 1, fileKind is 74 + 74 + 2,
    // large is four 59s + 4, and small is 59 + 119 + 59 + 59 + 4 = 300.
    const KindHeading h = kindHeadingWidths({60, 74, 74, 59, 59, 59, 59, 59, 119, 59, 59});
    EXPECT_EQ(h.no, 61);
    EXPECT_EQ(h.fileKind, 150);
    EXPECT_EQ(h.large, 240);
    EXPECT_EQ(h.small, 300);

    // One zone, no date: seven columns; the small-board group still spans four.
    const KindHeading one = kindHeadingWidths({60, 74, 74, 59, 59, 59, 59});
    EXPECT_EQ(one.large, 240);
    EXPECT_EQ(one.small, 4 * 60 + 4);
}

TEST(MainLayout, WindowNeverNarrowerThanTheEditingPanelNeeds)
{
    // A window of 720 gives a right column of 132, and one of 500 is raised to kWindowMinWidth
    // with the right column at 108.
    EXPECT_EQ(kWindowMinWidth, 696);
    // Room enough: nothing changes.
    WidthFix fix = minimumWidthRule(883, 600, 112);
    EXPECT_EQ(fix.windowWidth, 883);
    EXPECT_EQ(fix.rightColumnWidth, 112);
    // Too narrow: the right-hand column gives way first...
    fix = minimumWidthRule(720, 570, 112);
    EXPECT_EQ(fix.rightColumnWidth, 132);
    EXPECT_EQ(fix.windowWidth, 720);
    // ...down to 108, and the window stays 696 wide.
    fix = minimumWidthRule(500, 300, 112);
    EXPECT_EQ(fix.rightColumnWidth, 108);
    EXPECT_EQ(fix.windowWidth, 696);
}

TEST(MainLayout, PreviewAreaSnapsToOneOfTwoHeights)
{
    // Button 60 + heading 22 + 10 = 92; the full board of 2 modules is 32 + 22 + 10 = 64.
    EXPECT_EQ(previewHeightAfterSplitter(50, 60, 22, 2), 92);
    // 50 snaps up to 92, and 92 snaps to the board height at 16 per module; 4 modules give 64 + 32
    // = 96.
    EXPECT_EQ(previewHeightAfterSplitter(92, 60, 22, 2), 64);
    EXPECT_EQ(previewHeightAfterSplitter(300, 60, 22, 4), 64 + 32);
}

TEST(MainLayout, ViewColumnWidthAfterItsSplitter)
{
    EXPECT_EQ(viewColumnWidthAfterSplitter(117, 400, 650, 6), 117);      // board fits
    // A board needing only 90 gives 650 - 96 - 34 = 520.
    EXPECT_EQ(viewColumnWidthAfterSplitter(117, 90, 650, 6), 650 - 96 - 34);
    EXPECT_EQ(viewColumnWidthAfterSplitter(60, 400, 650, 6), 114);       // never below 114
}

TEST(MenuCommands, WhichDialogClosingsSaveTheSettings)
{
    struct Row { MenuCommand command; bool onOk; bool onCancel; };
    const Row rows[] = {
        {MenuCommand::Control, true, true},   {MenuCommand::Ent, true, true},
        {MenuCommand::PLCSet, true, true},    {MenuCommand::GolfColor, true, true},
        {MenuCommand::PowerOnOff, true, false},
        {MenuCommand::Port, false, false},    {MenuCommand::ProgramSeting, false, false},
        {MenuCommand::LogFile, false, false}, {MenuCommand::About, false, false},
        {MenuCommand::WeatherSet, false, false},
    };
    for (const Row &r : rows) {
        // Code 1 stands for closing with OK and code 2 for Cancel, so PowerOnOff saves only on OK.
        EXPECT_EQ(SavesSettingsAfter(r.command, 1), r.onOk) << int(r.command);
        EXPECT_EQ(SavesSettingsAfter(r.command, 2), r.onCancel) << int(r.command);
    }
}
