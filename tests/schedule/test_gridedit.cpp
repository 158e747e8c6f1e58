// The schedule grid's editing rules without the grid widget: the key table,
// the buttons that follow the row, which editor a cell opens and what its
// list offers, the commit of a choice, the date window fields and the content
// file choice.
#include "scheduletesthelpers.h"

#include "schedule/cellcommit.h"
#include "language/flanguage.h"
#include "schedule/celleditrules.h"
#include "schedule/contentchoice.h"
#include "schedule/schedulecells.h"
#include "schedule/schedulecommands.h"
#include "schedule/schedulegridkeys.h"
#include "schedule/scheduletimewindow.h"

#include <QMap>

using namespace CellEditRules;
using TW = ScheduleTimeWindow::TwelveHour;

namespace {

// Flattens a list to its values in list order, so a case can compare kinds or numbers as a plain
// QList<int>.
QList<int> valuesOf(const QList<ListItem> &items)
{
    QList<int> v;
    for (const ListItem &i : items)
        v << i.value;
    return v;
}

// Does the same as valuesOf for the display texts, for cases that check names rather than numbers.
QStringList textsOf(const QList<ListItem> &items)
{
    QStringList t;
    for (const ListItem &i : items)
        t << i.text;
    return t;
}

} // namespace

// ---------------------------------------------------------------------------
// Key table

TEST(GridKeyTable, KeysAndModifiersToButtons)
{
    using Mods = Qt::KeyboardModifiers;
    const Mods none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
               alt = Qt::AltModifier;
    // WholeGrid is the click count for a move that keeps clicking until its button turns off. The
    // Ctrl+PageUp case below gets nine clicks out of it on ten rows.
    const int whole = ScheduleGridKeys::WholeGrid;
    struct Row {
        int key;
        Mods mods;
        QString button;
        int clicks;
        bool enter;
    };
    // Each row pairs a key and its modifiers with the button keyAction names, how many clicks it
    // asks for and whether it counts as Enter. Insert with Shift, or with Ctrl+Shift, still adds
    // rather than duplicates. Delete ignores Ctrl and Shift, and Ctrl+Alt keeps Down and Save.
    // Shift turns Ctrl+S and Ctrl+PageUp into nothing. Return and Enter report enter whatever is
    // held.
    const Row rows[] = {
        {Qt::Key_Insert, none, "BAdd", 1, false},
        {Qt::Key_Insert, ctrl, "BDupe", 1, false},
        {Qt::Key_Insert, shift, "BAdd", 1, false},
        {Qt::Key_Insert, ctrl | shift, "BAdd", 1, false},
        {Qt::Key_Delete, none, "BDelete", 1, false},
        {Qt::Key_Delete, ctrl, "BDelete", 1, false},
        {Qt::Key_Delete, shift, "BDelete", 1, false},
        {Qt::Key_Up, ctrl | shift, "BUp", 5, false},
        {Qt::Key_Down, ctrl | shift, "BDown", 5, false},
        {Qt::Key_Up, ctrl, "BUp", 1, false},
        {Qt::Key_Down, ctrl | alt, "BDown", 1, false},
        {Qt::Key_Up, none, "", 0, false},
        {Qt::Key_Down, shift, "", 0, false},
        {Qt::Key_PageUp, ctrl, "BUp", whole, false},
        {Qt::Key_PageDown, ctrl, "BDown", whole, false},
        {Qt::Key_PageUp, ctrl | shift, "", 0, false},
        {Qt::Key_PageDown, none, "", 0, false},
        {Qt::Key_A, ctrl, "BSaveAs", 1, false},
        {Qt::Key_C, ctrl, "BClose", 1, false},
        {Qt::Key_N, ctrl, "BNew", 1, false},
        {Qt::Key_O, ctrl, "BOpen", 1, false},
        {Qt::Key_S, ctrl, "BSave", 1, false},
        {Qt::Key_S, ctrl | alt, "BSave", 1, false},
        {Qt::Key_S, ctrl | shift, "", 0, false},
        {Qt::Key_S, none, "", 0, false},
        {Qt::Key_Return, none, "", 0, true},
        {Qt::Key_Enter, ctrl | shift, "", 0, true},
    };
    // The key and the modifier bits go into each failure message, so a broken row can be found in
    // the table.
    for (const Row &r : rows) {
        const ScheduleGridKeys::Action a = ScheduleGridKeys::keyAction(r.key, r.mods);
        EXPECT_EQ(a.button, r.button) << r.key << " " << int(r.mods);
        EXPECT_EQ(a.clicks, r.clicks) << r.key << " " << int(r.mods);
        EXPECT_EQ(a.enter, r.enter) << r.key << " " << int(r.mods);
    }
}

// swallowed covers more than the action table. Ctrl+Shift+PageUp and Ctrl+Shift+S map to no button
// above, yet they are still kept from the view. Plain arrows, plain PageDown and Tab pass through.
TEST(GridKeyTable, ShortcutsThatMoveRowsAreKeptFromTheView)
{
    EXPECT_TRUE(ScheduleGridKeys::swallowed(Qt::Key_Up, Qt::ControlModifier));
    EXPECT_TRUE(ScheduleGridKeys::swallowed(Qt::Key_PageDown, Qt::ControlModifier));
    EXPECT_TRUE(ScheduleGridKeys::swallowed(Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(ScheduleGridKeys::swallowed(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(ScheduleGridKeys::swallowed(Qt::Key_Up, Qt::NoModifier));
    EXPECT_FALSE(ScheduleGridKeys::swallowed(Qt::Key_PageDown, Qt::NoModifier));
    EXPECT_FALSE(ScheduleGridKeys::swallowed(Qt::Key_Tab, Qt::NoModifier));
}

// The keys on a schedule with its real commands behind the buttons.
class GridKeysTest : public ScheduleTest
{
protected:
    // BNewClick opens a fresh schedule with one data row before each case. busy is read through a
    // lambda, so a case can flip the member partway through and the next key sees it.
    void SetUp() override
    {
        ScheduleTest::SetUp();
        commands.BNewClick();
        keys.busy = [this] { return busy; };
    }

    // Clicks Add until the grid holds total data rows. The added row becomes current, so
    // addRows(10) leaves row 10 selected, as the first keys case asserts.
    void addRows(int total)
    {
        while (schedule.Grid.dataRowCount() < total)
            commands.BAddClick();
    }

    // Declared before keys, so the command object exists before the key handler's callback can run
    // one of its members.
    ScheduleCommands commands{schedule};
    // Counts every button the key handler asked for, including ones with no command in the map
    // below.
    QMap<QString, int> clicks;
    bool busy = false;
    // The callback counts the button name, then runs the matching ScheduleCommands member through
    // a pointer to member. Names outside the five row commands, such as BSave or BNew, are only
    // counted.
    ScheduleGridKeys keys{schedule, [this](const QString &button) {
                              ++clicks[button];
                              const QMap<QString, void (ScheduleCommands::*)()> run{
                                  {"BAdd", &ScheduleCommands::BAddClick},
                                  {"BDupe", &ScheduleCommands::BDupeClick},
                                  {"BDelete", &ScheduleCommands::BDeleteClick},
                                  {"BUp", &ScheduleCommands::BUpClick},
                                  {"BDown", &ScheduleCommands::BDownClick},
                              };
                              if (run.contains(button))
                                  (commands.*run[button])();
                          }};
};

TEST_F(GridKeysTest, CtrlPageUpTakesTheRowToTheTopAndStopsThere)
{
    addRows(10);
    ASSERT_EQ(schedule.Grid.currentRow(), 10);
    schedule.Grid.setCell(1, 10, QStringLiteral("last.bmp"));
    // Column 1 is the item column. The tagged cell shows that the row's content travels with the
    // selection, not just the cursor.
    const ScheduleGridKeys::Outcome out = keys.StringGridKeyDown(Qt::Key_PageUp, Qt::ControlModifier, 1);
    EXPECT_TRUE(out.handled);
    EXPECT_EQ(schedule.Grid.currentRow(), 1);
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("last.bmp"));
    // Nine moves reach the top; the tenth would click a disabled button.
    EXPECT_EQ(clicks.value("BUp"), 9);
    EXPECT_FALSE(schedule.Controls.isEnabled("BUp"));

    // Ctrl+PageDown from row 1 runs Down until that button is disabled too, which takes the tagged
    // row back to row 10.
    keys.StringGridKeyDown(Qt::Key_PageDown, Qt::ControlModifier, 1);
    EXPECT_EQ(schedule.Grid.currentRow(), 10);
    EXPECT_EQ(schedule.Grid.text(1, 10), QStringLiteral("last.bmp"));
}

TEST_F(GridKeysTest, CtrlShiftUpMovesFivePlaces)
{
    addRows(8);
    // Starting on row 8, five Up clicks land on row 3. The column argument only tells where the
    // key was pressed.
    keys.StringGridKeyDown(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, 2);
    EXPECT_EQ(schedule.Grid.currentRow(), 3);
    EXPECT_EQ(clicks.value("BUp"), 5);
}

TEST_F(GridKeysTest, AKeyDoesOnlyWhatItsButtonCouldDoNow)
{
    // One row: Up, Down and Delete are off.
    for (int key : {int(Qt::Key_Delete), int(Qt::Key_Up), int(Qt::Key_Down)})
        keys.StringGridKeyDown(key, key == Qt::Key_Delete ? Qt::NoModifier : Qt::ControlModifier, 1);
    // A key whose button is disabled never reaches the callback, so not even a count is recorded.
    EXPECT_TRUE(clicks.isEmpty());
    EXPECT_EQ(schedule.Grid.dataRowCount(), 1);

    keys.StringGridKeyDown(Qt::Key_Insert, Qt::NoModifier, 1);
    EXPECT_EQ(clicks.value("BAdd"), 1);
    EXPECT_EQ(schedule.Grid.dataRowCount(), 2);

    // A transfer running: nothing, not even Enter.
    busy = true;
    // While busy is true, neither Insert nor Delete gets through, and Enter below reports no
    // editor either.
    keys.StringGridKeyDown(Qt::Key_Insert, Qt::NoModifier, 1);
    keys.StringGridKeyDown(Qt::Key_Delete, Qt::NoModifier, 1);
    EXPECT_FALSE(keys.StringGridKeyDown(Qt::Key_Return, Qt::NoModifier, 2).openEditor);
    EXPECT_EQ(schedule.Grid.dataRowCount(), 2);

    // No schedule open: the row commands are off.
    busy = false;
    // BCloseClick leaves no schedule open. Insert and Ctrl+S are then refused, but Ctrl+N still
    // reaches BNew, so opening a schedule stays possible.
    commands.BCloseClick();
    keys.StringGridKeyDown(Qt::Key_Insert, Qt::NoModifier, 1);
    keys.StringGridKeyDown(Qt::Key_S, Qt::ControlModifier, 1);
    EXPECT_EQ(clicks.value("BAdd"), 1);
    EXPECT_EQ(clicks.value("BSave"), 0);
    keys.StringGridKeyDown(Qt::Key_N, Qt::ControlModifier, 1);
    EXPECT_EQ(clicks.value("BNew"), 1);
}

TEST_F(GridKeysTest, EnterOnTheNumberColumnMarksTheScheduleChangedAndOpensNothing)
{
    schedule.SchSaved = true;
    // Column 0 is the number column. Enter there is consumed and marks the schedule changed
    // instead of opening a cell editor.
    const ScheduleGridKeys::Outcome out = keys.StringGridKeyDown(Qt::Key_Return, Qt::NoModifier, 0);
    EXPECT_TRUE(out.handled);
    EXPECT_FALSE(out.openEditor);
    EXPECT_FALSE(schedule.SchSaved);

    schedule.SchSaved = true;
    // Shift+Enter on column 3 still opens an editor, which matches the table row where Enter
    // ignores modifiers.
    EXPECT_TRUE(keys.StringGridKeyDown(Qt::Key_Enter, Qt::ShiftModifier, 3).openEditor);
    EXPECT_TRUE(schedule.SchSaved); // the editor marks it when it opens
}

TEST_F(GridKeysTest, RowButtonsFollowTheSelectedRow)
{
    // One row: neither way.
    keys.StringGridSelectCell(1);
    // With a single row, both directions are off for the button and its P counterpart.
    for (const char *b : {"BUp", "PUp", "BDown", "PDown"})
        EXPECT_FALSE(schedule.Controls.isEnabled(b)) << b;

    addRows(3);
    // PlayDown is set so that the BitBtn navigation controls can be checked alongside the row
    // buttons in the loop.
    schedule.Controls.PlayDown = true;
    struct Row {
        int row;
        bool up, down;
    };
    // The first row allows only downward moves, the middle row both and the last row only upward.
    // Every control family follows the same pair of flags, and the current row is set before
    // StringGridSelectCell so both agree.
    for (const Row r : {Row{1, false, true}, Row{2, true, true}, Row{3, true, false}}) {
        schedule.Grid.setCurrentRow(r.row);
        keys.StringGridSelectCell(r.row);
        EXPECT_EQ(schedule.Controls.isEnabled("BUp"), r.up) << r.row;
        EXPECT_EQ(schedule.Controls.isEnabled("PUp"), r.up) << r.row;
        EXPECT_EQ(schedule.Controls.isEnabled("BitBtnPrev"), r.up) << r.row;
        EXPECT_EQ(schedule.Controls.isEnabled("BitBtnFirst"), r.up) << r.row;
        EXPECT_EQ(schedule.Controls.isEnabled("BDown"), r.down) << r.row;
        EXPECT_EQ(schedule.Controls.isEnabled("PDown"), r.down) << r.row;
        EXPECT_EQ(schedule.Controls.isEnabled("BitBtnNext"), r.down) << r.row;
        EXPECT_EQ(schedule.Controls.isEnabled("BitBtnLast"), r.down) << r.row;
    }
}

// ---------------------------------------------------------------------------
// Which editor a cell opens

class EditRulesTest : public ScheduleTest
{
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        // A form width of 3 gives the three-zone layout: the item, three effect and direction
        // pairs in columns 2 to 7, then speed, time and the date window in column 10.
        setup.FormWidth = 3;
        setup.ScheduleTime = true;
        newGrid();
        // These are the same list settings as the first ItemListSettings case, which offers kinds
        // 0 and 3.
        settings = {false, 5, 0, 0};
    }

    // Asks openEditor for one cell and keeps only the editor kind. MaxItems is passed so that rows
    // beyond the record limit can be refused.
    EditorKind kindAt(int column, int row = 1) const
    {
        return openEditor(schedule.Grid.layout(), schedule.Grid.row(row), column, row, schedule.Names, settings,
                          Schedule::MaxItems)
            .kind;
    }

    // Opens (true) or refuses (false), columns 1..10 of the three-zone layout.
    QList<bool> opensPerColumn(int row = 1) const
    {
        QList<bool> out;
        for (int c = 1; c <= 10; ++c)
            out << (kindAt(c, row) != EditorKind::None);
        return out;
    }

    // Writes an effect and its direction into a zone's two adjacent columns, each with its name
    // from the names table and its number stored beside it.
    void setZone(int column, int effect, int direction)
    {
        schedule.Grid.setCell(column, 1, schedule.Names.EffectNames[effect], effect);
        schedule.Grid.setCell(column + 1, 1, schedule.Names.DirNames[direction], direction);
    }

    ItemListSettings settings;
};

TEST_F(EditRulesTest, OpeningRulesPerColumnRoleAndRowContent)
{
    const bool y = true, n = false;
    // Column 0, the row number, never opens an editor.
    EXPECT_EQ(kindAt(0), EditorKind::None);
    // A new row (item a single blank, side zones not used).
    EXPECT_EQ(opensPerColumn(), (QList<bool>{y, n, y, n, n, n, n, n, n, y}));
    // Of the three columns a new row opens, the date column gets the date window and the item
    // column a list.
    EXPECT_EQ(kindAt(10), EditorKind::DateWindow);
    EXPECT_EQ(kindAt(1), EditorKind::List);

    struct Case {
        QString item;
        QList<bool> opens;
    };
    // Each case first fills both side zones with real effects, so any refused side zone is refused
    // because of the item. A lowercase .lmx closes every effect column, while uppercase LMX still
    // passes the main effect's exact test. A .bmp opens only the main zone. A .jpg, and a text
    // item with trailing blanks, open all ten columns. An empty item behaves like a new row.
    const Case cases[] = {
        // The main effect's extension test is exact, the direction's is not.
        {"clip.LMX", {y, y, n, n, n, n, n, y, y, y}},
        {"clip.lmx", {y, n, n, n, n, n, n, y, y, y}},
        {"logo.bmp", {y, y, y, n, n, n, n, y, y, y}},
        {"logo.jpg", {y, y, y, y, y, y, y, y, y, y}},
        {"text.lag   ", {y, y, y, y, y, y, y, y, y, y}},
        {"", {y, n, y, n, n, n, n, n, n, y}},
    };
    // fillDefaultRow resets the row each time, so no cell from the previous case leaks into the
    // next one.
    for (const Case &c : cases) {
        schedule.fillDefaultRow(1);
        setZone(4, 1, 7);
        setZone(6, 2, 5);
        schedule.Grid.setCell(1, 1, c.item);
        EXPECT_EQ(opensPerColumn(), c.opens) << c.item.toStdString();
    }
}

TEST_F(EditRulesTest, NotUsedZonesAndScrollHaveNoEditors)
{
    // The item is a text file, so a side zone holding a real effect would open.
    schedule.Grid.setCell(1, 1, QStringLiteral("a.lag"));
    setZone(4, 1, 7);
    // The right zone holds the not-used text (as read from a file, no number).
    schedule.Grid.setCell(6, 1, QStringLiteral("None"));
    schedule.Grid.setCell(7, 1, QStringLiteral("None  "));
    // The left zone holds real effect numbers and still opens. That pins the refusal on the
    // not-used text in the right zone, with or without trailing blanks.
    EXPECT_NE(kindAt(4), EditorKind::None);
    EXPECT_EQ(kindAt(6), EditorKind::None);
    EXPECT_EQ(kindAt(7), EditorKind::None);

    // A stored Scroll: neither the main effect nor its direction can be edited.
    setZone(2, 7, 22);
    EXPECT_EQ(kindAt(2), EditorKind::None);
    EXPECT_EQ(kindAt(3), EditorKind::None);
    // Effect 7 with direction 22 is the pair the commit test writes for Scroll. Rewriting the
    // effect cell by name alone still leaves both cells closed.
    schedule.Grid.setCell(2, 1, QStringLiteral("Scroll"));
    EXPECT_EQ(kindAt(2), EditorKind::None);
}

TEST_F(EditRulesTest, DateEditorOnlyWhereARecordHoldsTheWindow)
{
    // Two rows beyond MaxItems let the last record row be compared with the first row past it.
    schedule.Grid.setRowCount(Schedule::MaxItems + 2);
    EXPECT_EQ(kindAt(10, Schedule::MaxItems), EditorKind::DateWindow);
    EXPECT_EQ(kindAt(10, Schedule::MaxItems + 1), EditorKind::None);
}

TEST_F(EditRulesTest, ItemListBySettings)
{
    struct Case {
        ItemListSettings s;
        QList<int> kinds;
    };
    // The listed numbers are kind values, not positions. With the second setting at 5, only 0, 3
    // and, when the flag is set, 4 appear; at 10, kinds 5 to 9 join. A third setting of 3 adds 5
    // to 7, and the last setting adds a run starting at 15, ten kinds when it is 10. With the
    // second setting at 0, neither 0 nor 3 is offered.
    const Case cases[] = {
        {{false, 5, 0, 0}, {0, 3}},
        {{true, 5, 0, 0}, {0, 3, 4}},
        {{false, 5, 3, 2}, {0, 3, 5, 6, 7, 15, 16}},
        {{false, 10, 3, 0}, {0, 3, 5, 6, 7, 8, 9}},
        {{true, 10, 0, 0}, {0, 3, 4, 5, 6, 7, 8, 9}},
        {{false, 0, 0, 10}, {15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(valuesOf(itemList(schedule.Names, c.s)), c.kinds) << c.s.FileTypeCount;
    // With the flag set, kinds 0, 3 and 4 carry their default names, in that order.
    EXPECT_EQ(textsOf(itemList(schedule.Names, {true, 5, 0, 0})),
              (QStringList{"Text File", "Image File", "Frame File"}));
}

// The kind names a first start writes stay as written; in the other language
// they carry their name in the language in use. A name the user typed has none.
TEST_F(EditRulesTest, ItemListNamesWrittenKindsInTheLanguageInUse)
{
    // The entries are kind names by index: 0 Text File, 3 Pictures, which differs from the default
    // name, 4 Frame File, 5 Message1 and 6 a name typed in Korean.
    QStringList settings{QStringLiteral("Text File"), QStringLiteral("MiddleText"), QStringLiteral("SmallText"),
                         QStringLiteral("Pictures"), QStringLiteral("Frame File")};
    settings << QStringLiteral("Message1") << QStringLiteral("이산화질소");
    struct Row {
        bool korean;
        QStringList hints; // of Text File, Pictures, Frame File, Message1
    };
    const Row rows[] = {
        {true, {QStringLiteral("문안 파일"), QString(), QStringLiteral("애니 파일"), QStringLiteral("메시지1")}},
        {false, {QString(), QString(), QString(), QString()}},
    };
    // The Korean built-in language gives hints to Text File, Frame File and Message1, but not to
    // the renamed Pictures, and English gives none. The typed name at index 6 gets an English hint
    // only when the language is not Korean.
    for (const Row &r : rows) {
        FLanguage language;
        language.loadBuiltIn(r.korean, QString());
        const ScheduleNames names = ScheduleNames::from(settings, language);
        // These settings offer kinds 0, 3 and 4 plus one extra kind from 5, which is why four
        // entries come back.
        const QList<ListItem> items = itemList(names, {true, 5, 1, 0});
        QStringList texts;
        QStringList hints;
        for (const ListItem &item : items) {
            texts << item.text;
            hints << item.hint;
        }
        EXPECT_EQ(texts, (QStringList{"Text File", "Pictures", "Frame File", "Message1"})) << r.korean;
        EXPECT_EQ(hints, r.hints) << r.korean;
        EXPECT_EQ(names.FileTypeHints.value(6), r.korean ? QString() : QStringLiteral("Nitrogen dioxide"));
    }
}

TEST_F(EditRulesTest, EffectAndDirectionLists)
{
    // Main effects leave out 6 and 7, and side effects stop at 5.
    EXPECT_EQ(valuesOf(mainEffectList(schedule.Names)), (QList<int>{0, 1, 2, 3, 4, 5, 8}));
    EXPECT_EQ(valuesOf(sideEffectList(schedule.Names)), (QList<int>{0, 1, 2, 3, 4, 5}));

    struct Case {
        QString effectText;
        std::optional<int> number;
        QList<int> main;
        QList<int> side;
    };
    // When the cell carries a number, the number decides. Without one, the text is looked up: Wipe
    // gets the same sets as Shift, and Fade gets only 0. An unknown name falls back to the full
    // set 1 to 8. Shift and Test offer different sets to the main zone and the side zones.
    const Case cases[] = {
        {"NoEffect", 0, {0}, {0}},
        {"Shift", 1, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8}},
        {"Wipe", std::nullopt, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8}},
        {"Curtain", 4, {9, 10, 11, 12}, {9, 10, 11, 12}},
        {"Blink", 5, {0, 15, 16, 17}, {0, 15, 16, 17}},
        {"Equalizer", 6, {0}, {0}},
        {"Test", 8, {1, 2, 3, 4}, {5, 6, 7, 8}},
        {"Fade", std::nullopt, {0}, {0}},
        {"XXXX", std::nullopt, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8}},
    };
    for (const Case &c : cases) {
        const ScheduleGrid::Cell cell{c.effectText, c.number};
        EXPECT_EQ(valuesOf(directionList(cell, true, schedule.Names)), c.main) << c.effectText.toStdString();
        EXPECT_EQ(valuesOf(directionList(cell, false, schedule.Names)), c.side) << c.effectText.toStdString();
    }
    // The texts come from the direction names table, in the order of the list's values.
    EXPECT_EQ(textsOf(directionList({"Blink", 5}, true, schedule.Names)),
              (QStringList{"NoDir", "Reverse", "Red", "Green"}));
}

TEST_F(EditRulesTest, WhatTheListShowsFirst)
{
    schedule.Grid.setCell(1, 1, QStringLiteral("a.lag"));
    // Returns only the list part of the editor for row 1.
    auto open = [&](int column) {
        return openEditor(schedule.Grid.layout(), schedule.Grid.row(1), column, 1, schedule.Names, settings,
                          Schedule::MaxItems)
            .list;
    };
    // Entry 15 of a 24-entry list whose last entry is 250.
    ListEditor speed = open(8); // holds "20": the list opens on it
    EXPECT_EQ(speed.highlighted, 15);
    EXPECT_EQ(speed.shownText, QStringLiteral("20"));
    EXPECT_EQ(speed.items.size(), 24);
    EXPECT_EQ(speed.items.last().text, QStringLiteral("250"));

    // A blank time cell highlights the first entry and shows its text, 0.
    schedule.Grid.setCell(9, 1, QStringLiteral(" "));
    ListEditor time = open(9);
    EXPECT_EQ(time.highlighted, 0);
    EXPECT_EQ(time.shownText, QStringLiteral("0"));

    schedule.Grid.setCell(8, 1, QStringLiteral("33")); // no entry of the list
    EXPECT_EQ(open(8).highlighted, -1);
    EXPECT_EQ(open(8).shownText, QStringLiteral("33"));

    ListEditor item = open(1); // a file name: the grid editor finds its kind
    EXPECT_EQ(item.highlighted, -1);
    EXPECT_EQ(item.shownText, QStringLiteral("a.lag"));
    // A blank item highlights kind 0 and shows its name, as a new row would.
    schedule.Grid.setCell(1, 1, QStringLiteral(" "));
    item = open(1);
    EXPECT_EQ(item.highlighted, 0);
    EXPECT_EQ(item.shownText, QStringLiteral("Text File"));
}

TEST(EditRules, DefaultDirectionLiesInTheAllowedSet)
{
    // defaults[e] is the direction set together with effect e, for example 7 for effect 1 and 22
    // for effect 7.
    const int defaults[] = {0, 7, 5, 8, 10, 0, 0, 22, 3};
    const QList<int> allowed[] = {{0},
                                  {1, 2, 3, 4, 5, 6, 7, 8},
                                  {1, 2, 3, 4, 5, 6, 7, 8},
                                  {1, 2, 3, 4, 5, 6, 7, 8},
                                  {9, 10, 11, 12},
                                  {0, 15, 16, 17},
                                  {0},
                                  {18, 19, 20, 21, 22},
                                  {1, 2, 3, 4}};
    // Checks that the two tables agree for effects 0 to 8. The commit cases below depend on this
    // when they write a default direction together with each effect.
    for (int e = 0; e < 9; ++e) {
        EXPECT_EQ(defaultDirection(e), defaults[e]) << e;
        EXPECT_EQ(allowedDirections(e), allowed[e]) << e;
        EXPECT_TRUE(allowedDirections(e).contains(defaultDirection(e))) << e;
    }
    // Effects outside the table give -1 and an empty set, both for 255 and for negative numbers.
    EXPECT_EQ(defaultDirection(255), -1);
    EXPECT_TRUE(allowedDirections(255).isEmpty());
    EXPECT_TRUE(allowedDirections(-1).isEmpty());
}

// ---------------------------------------------------------------------------
// Commit

TEST_F(ScheduleTest, CommitPerLayoutAndColumn)
{
    using CellCommit::CellChange;
    const ScheduleNames &n = schedule.Names;
    struct Case {
        int formWidth;
        int column;
        QList<ListItem> items;
        int chosen;
        QList<CellChange> changes;
    };
    // Each case builds an empty row for its layout. chosen is an index into items, not a value.
    const QList<ListItem> main = mainEffectList(n);
    const QList<ListItem> side = sideEffectList(n);
    const QList<ListItem> counts = countList();
    // Changes come back direction first, then effect. At width 1, column 2, index 1 is Shift
    // (value 1), so its default direction 7, ClearLeft, goes into column 3. Index 6 is Test (value
    // 8), whose default is 3, Left. A count index writes the number itself, so index 15 writes 20.
    // The date column (6 at width 1, 8 at width 2), the number column, an index past the list and
    // -1 all produce no changes.
    const Case cases[] = {
        {1, 2, main, 1, {{3, 1, "ClearLeft", 7}, {2, 1, "Shift", 1}}},
        {1, 2, main, 6, {{3, 1, "Left", 3}, {2, 1, "Test", 8}}},
        {1, 4, counts, 15, {{4, 1, "20", 20}}},
        {1, 5, counts, 23, {{5, 1, "250", 250}}},
        {1, 6, counts, 1, {}}, // the date column
        {2, 4, side, 2, {{5, 1, "ClearUp", 5}, {4, 1, "Wipe", 2}}},
        {2, 6, counts, 0, {{6, 1, "0", 0}}},
        {2, 7, counts, 3, {{7, 1, "3", 3}}},
        {2, 8, counts, 3, {}},
        {3, 6, side, 4, {{7, 1, "Up&Down", 10}, {6, 1, "Curtain", 4}}},
        {3, 8, counts, 10, {{8, 1, "10", 10}}},
        {3, 9, counts, 19, {{9, 1, "75", 75}}},
        {3, 0, counts, 1, {}},
        {3, 2, main, 7, {}},  // outside the list
        {3, 2, main, -1, {}}, // nothing chosen
    };
    // r.changes is a QVector, so it is copied into a QList for the comparison with the case.
    for (const Case &c : cases) {
        const ScheduleLayout layout(c.formWidth, true);
        ScheduleGrid::Row row(layout.columnCount());
        const CellCommit::Result r = CellCommit::commitChoice(layout, row, c.column, 1, c.items, c.chosen, n);
        EXPECT_EQ(QList<CellChange>(r.changes.begin(), r.changes.end()), c.changes)
            << c.formWidth << " " << c.column << " " << c.chosen;
        // None of these cases uses the item column, so none asks for a content choice.
        EXPECT_FALSE(r.chooseContent);
    }

    // Scroll (only from a language whose list would offer it) writes 5Line.
    const QList<ListItem> scroll{{"Scroll", 7}};
    // The scroll list has one entry, value 7. Index 0 picks it, and the direction column gets
    // effect 7's default, 22.
    EXPECT_EQ(CellCommit::commitChoice(ScheduleLayout(1), ScheduleGrid::Row(7), 2, 4, scroll, 0, n).changes,
              (QVector<CellChange>{{3, 4, "5Line", 22}, {2, 4, "Scroll", 7}}));

    // The item column hands the kind on.
    const CellCommit::Result item =
        CellCommit::commitChoice(ScheduleLayout(2), ScheduleGrid::Row(9), 1, 1, {{"Message3  ", 7}}, 0, n);
    // The kind name loses its trailing blanks. No cell is written; the result tells the caller to
    // choose content instead.
    EXPECT_TRUE(item.chooseContent);
    EXPECT_EQ(item.kind, 7);
    EXPECT_EQ(item.kindName, QStringLiteral("Message3"));
    EXPECT_TRUE(item.changes.isEmpty());
}

TEST_F(ScheduleTest, DirectionIsWrittenOnlyWhenItsEffectAllowsIt)
{
    const ScheduleNames &n = schedule.Names;
    const ScheduleLayout layout(3);
    struct Case {
        ScheduleGrid::Cell effect;
        int column; // of the direction
        int direction;
        bool written;
    };
    // The effect sits in the column to the left of the direction, and the check follows
    // allowedDirections for that effect. A Curtain given by name only is looked up by its text.
    // None refuses every direction, whether numbered 255 or not.
    const Case cases[] = {
        {{"Curtain", 4}, 3, 1, false},
        {{"Curtain", 4}, 3, 12, true},
        {{"Curtain", std::nullopt}, 3, 12, true}, // named only, as from an old grid
        {{"NoEffect", 0}, 3, 0, true},
        {{"NoEffect", 0}, 3, 1, false},
        {{"Equalizer", 6}, 3, 0, true},
        {{"Equalizer", 6}, 3, 15, false},
        {{"Blink", 5}, 5, 16, true},
        {{"Test", 8}, 7, 5, false},
        {{"Test", 8}, 7, 2, true},
        {{"None", 255}, 5, 5, false},
        {{"None", std::nullopt}, 7, 0, false},
        {{"Shift", 1}, 3, 8, true},
    };
    for (const Case &c : cases) {
        ScheduleGrid::Row row(layout.columnCount());
        // Row indices match column numbers, so column - 1 is the effect cell beside the direction.
        row[c.column - 1] = c.effect;
        const QList<ListItem> items{{n.DirNames[c.direction], c.direction}};
        // Committed on row 2 from a single-entry list chosen at index 0, so a written change must
        // carry row 2 and the direction's own name and number.
        const CellCommit::Result r = CellCommit::commitChoice(layout, row, c.column, 2, items, 0, n);
        EXPECT_EQ(r.changes.size(), c.written ? 1 : 0) << c.effect.text.toStdString() << " " << c.direction;
        if (c.written) {
            EXPECT_EQ(r.changes.first(), (CellCommit::CellChange{c.column, 2, n.DirNames[c.direction], c.direction}));
        }
    }
}

// ---------------------------------------------------------------------------
// Date window

TEST(ScheduleTimeWindow, TwelveHourForm)
{
    struct Row {
        int h24;
        TW t;
    };
    // Hour 0 is 12 in the first half and 12 is 12 in the second. The flag is true from 12 to 23.
    const Row rows[] = {{0, {false, 12}}, {1, {false, 1}},  {11, {false, 11}},
                        {12, {true, 12}}, {13, {true, 1}}, {23, {true, 11}}};
    for (const Row &r : rows) {
        EXPECT_EQ(ScheduleTimeWindow::toTwelveHour(r.h24), r.t) << r.h24;
        EXPECT_EQ(ScheduleTimeWindow::fromTwelveHour(r.t), r.h24) << r.h24;
    }
    // The flag alone moves 7 to 19, with no special case needed outside 12.
    EXPECT_EQ(ScheduleTimeWindow::fromTwelveHour({true, 7}), 19);
    EXPECT_EQ(ScheduleTimeWindow::fromTwelveHour({false, 7}), 7);
}

TEST(ScheduleTimeWindow, LoadShowsTheWindowOrNow)
{
    using ScheduleTimeWindow::Side;
    const QDateTime at14(QDate(2026, 5, 9), QTime(14, 30));
    const QDateTime atMidnight(QDate(2026, 5, 9), QTime(0, 10));

    // The arguments are the week mask, the on side, the off side and now. A set mask bit turns
    // that day off: 96 sets bits 5 and 6, so the last two days are off, and 0 leaves all seven on.
    // Packed zero sides show now's month, day and hour, so 14:30 becomes 2 in the second half.
    ScheduleTimeWindow::Fields f = ScheduleTimeWindow::load(96, 0, 0, at14);
    EXPECT_EQ(f.days, (std::array<bool, 7>{true, true, true, true, true, false, false}));
    EXPECT_EQ(f.on, (Side{5, 9, {true, 2}}));
    EXPECT_EQ(f.off, (Side{5, 9, {true, 2}}));
    // At 00:10, the hour reads as 12 in the first half.
    EXPECT_EQ(ScheduleTimeWindow::load(0, 0, 0, atMidnight).on, (Side{5, 9, {false, 12}}));
    EXPECT_EQ(ScheduleTimeWindow::load(0, 0, 0, at14).days, (std::array<bool, 7>{true, true, true, true, true, true, true}));

    // pack takes the month, the day and a 24-hour hour. 12 reads as 12 in the second half, and 13
    // as 1.
    f = ScheduleTimeWindow::load(0, ScheduleTimeWindow::pack(3, 15, 12), ScheduleTimeWindow::pack(12, 31, 13), at14);
    EXPECT_EQ(f.on, (Side{3, 15, {true, 12}}));
    EXPECT_EQ(f.off, (Side{12, 31, {true, 1}}));
    // A stored midnight reads as "no hour"; values a field cannot hold as well.
    f = ScheduleTimeWindow::load(0, ScheduleTimeWindow::pack(13, 32, 0), ScheduleTimeWindow::pack(1, 1, 24), at14);
    // Month 13 and day 32 cannot be shown, so the whole on side falls back to now. The off side
    // keeps month 1, day 1, and only its hour 24 is replaced.
    EXPECT_EQ(f.on, (Side{5, 9, {true, 2}}));
    EXPECT_EQ(f.off, (Side{1, 1, {true, 2}}));
}

TEST(ScheduleTimeWindow, OnlyValuesTheSignCanTakeAreValid)
{
    // A default Fields passes, so each failure below comes from the one replaced side alone.
    ScheduleTimeWindow::Fields f;
    EXPECT_TRUE(ScheduleTimeWindow::valid(f));
    // The limits shown: month 1 to 12, day 1 to 31, hour 1 to 12 in either half.
    const std::array<ScheduleTimeWindow::Side, 6> bad{{{13, 1, {}}, {0, 1, {}}, {1, 32, {}}, {1, 0, {}},
                                                      {1, 1, {true, 13}}, {1, 1, {false, 0}}}};
    for (const ScheduleTimeWindow::Side &s : bad) {
        f.on = s;
        EXPECT_FALSE(ScheduleTimeWindow::valid(f)) << s.month << " " << s.day << " " << s.hour.hour;
    }
}

TEST(ScheduleTimeWindow, DateCellReadAndWrittenBack)
{
    const QDateTime now(QDate(2026, 1, 2), QTime(9, 0));
    _STSchItem item;
    // The cell holds the on month/day-hour, a tilde, the off month/day-hour and a three-digit week
    // mask. The trailing blank is not kept.
    ScheduleTimeWindow::readCell(QStringLiteral("03/15-08 ~ 12/31-23_096 "), item);
    // The round trip through load and store writes back the same text, because every field here is
    // in range.
    const ScheduleTimeWindow::Fields f = ScheduleTimeWindow::load(
        item.WeekMask, ScheduleTimeWindow::pack(item.OnMonth, item.OnDay, item.OnHour),
        ScheduleTimeWindow::pack(item.OffMonth, item.OffDay, item.OffHour), now);
    _STSchItem back;
    ScheduleTimeWindow::store(f, back);
    EXPECT_EQ(ScheduleCells::dateText(back), QStringLiteral("03/15-08 ~ 12/31-23_096"));

    ScheduleTimeWindow::Fields weekend = f;
    // With only the last two days on, bits 0 to 4 are set, giving 31.
    weekend.days = {false, false, false, false, false, true, true};
    ScheduleTimeWindow::store(weekend, back);
    EXPECT_EQ(back.WeekMask, 31);
    EXPECT_TRUE(ScheduleCells::dateText(back).endsWith(QStringLiteral("_031")));

    // A month written with one digit does not read. Afterwards the item shows EmptyDate, so
    // nothing from the earlier read survives.
    ScheduleTimeWindow::readCell(QStringLiteral("1/02-03 ~ 04/05-06_007"), item);
    EXPECT_EQ(ScheduleCells::dateText(item), ScheduleCells::EmptyDate);
}

// ---------------------------------------------------------------------------
// Content file choice

class ContentChoiceTest : public ScheduleTest
{
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        setup.FormWidth = 3;
        newGrid();
        // The file dialog seam records each request and answers with the full path of answer. An
        // empty answer stands for Cancel.
        choice.chooseFile = [this](const ModalSeam::FileRequest &r) {
            requests << r;
            return answer.isEmpty() ? QString() : path(answer);
        };
        // Records each text path handed to the bitmap renderer instead of rendering anything.
        choice.renderTextBitmap = [this](const QString &p) { rendered << p; };
        // The sub folder and the upper-case TEXT folder exist so that files in them can be chosen
        // and then refused.
        for (const char *d : {"Data/Text/sub", "Data/TEXT"})
            QDir().mkpath(path(QLatin1String(d)));
    }

    // Returns columns 1 up to the last column of the given row, leaving out the number column.
    QStringList rowTexts(int row = 1) const
    {
        QStringList t;
        for (int c = 1; c < schedule.Grid.ColCount(); ++c)
            t << schedule.Grid.text(c, row);
        return t;
    }

    // Writes rich text, which the reader accepts. junk.lag below shows that plain text is refused.
    void writeText(const QString &relative) { writeFile(relative, "{\\rtf1\\ansi hello}"); }

    ContentChoice choice{schedule};
    QString answer;
    QList<ModalSeam::FileRequest> requests;
    QStringList rendered;
};

TEST_F(ContentChoiceTest, FileAcceptedOnlyFromTheFolderOfItsKind)
{
    using O = ContentChoice::Outcome;
    for (const char *f : {"Data/Image/logo.bmp", "Data/Image/LOGO.JPG", "Data/Text/logo.bmp", "Data/Movie/clip.lmx",
                          "Data/Text/clip.lmx", "Data/Image/clip.lmx", "Data/Image/hello.lag", "Data/Text/sub/a.lag",
                          "Data/TEXT/b.lag"})
        writeFile(QLatin1String(f), "x");
    writeText(QStringLiteral("Data/Text/hello.lag"));
    writeFile(QStringLiteral("Data/Text/hello.bzp"), "x");

    // The wrong-folder message is the folder the file's extension belongs to, followed by a blank
    // and message 39.
    const QString p = QStringLiteral(" ") + language.message(39);
    struct Case {
        int kind;
        QString file;
        O outcome;
        QString box; // empty: none
        QString item;
    };
    // The extension decides the folder, not the kind asked for. Pictures must come from Data/Image
    // even for the text or frame kind, .lmx from Data/Movie and .lag from Data/Text; the image
    // kind accepts a .lag from Data/Text. A sub folder, or a folder that differs only in case, is
    // refused. Cancel shows no box.
    const Case cases[] = {
        {ftImage, "Data/Image/logo.bmp", O::Written, "", "logo.bmp"},
        {ftText, "Data/Image/LOGO.JPG", O::Written, "", "LOGO.JPG"},
        {ftFrame, "Data/Image/logo.bmp", O::Written, "", "logo.bmp"},
        {ftText, "Data/Text/logo.bmp", O::WrongFolder, "Data/Image" + p, ""},
        {ftImage, "Data/Text/logo.bmp", O::WrongFolder, "Data/Image" + p, ""},
        {ftFrame, "Data/Movie/clip.lmx", O::Written, "", "clip.lmx"},
        {ftText, "Data/Text/clip.lmx", O::WrongFolder, "Data/Movie" + p, ""},
        {ftImage, "Data/Image/clip.lmx", O::WrongFolder, "Data/Movie" + p, ""},
        {ftText, "Data/Text/hello.lag", O::Written, "", "hello.lag"},
        {ftImage, "Data/Text/hello.lag", O::Written, "", "hello.lag"},
        {ftImage, "Data/Image/hello.lag", O::WrongFolder, "Data/Text" + p, ""},
        {ftFrame, "Data/Image/hello.lag", O::WrongFolder, "Data/Text" + p, ""},
        {ftText, "Data/Text/sub/a.lag", O::WrongFolder, "Data/Text" + p, ""},
        {ftText, "Data/TEXT/b.lag", O::WrongFolder, "Data/Text" + p, ""},
        {ftText, "", O::Cancelled, "", ""},
    };
    // newGrid gives each case a fresh blank row and the boxes are cleared, so each case's box
    // count is its own.
    for (const Case &c : cases) {
        newGrid();
        reporter.boxes.clear();
        answer = c.file;
        EXPECT_EQ(choice.ChooseContentFile(c.kind, QString(), 1), c.outcome) << c.file.toStdString();
        if (c.box.isEmpty()) {
            EXPECT_TRUE(reporter.boxes.isEmpty()) << c.file.toStdString();
        } else {
            ASSERT_EQ(reporter.boxes.size(), 1) << c.file.toStdString();
            EXPECT_EQ(reporter.boxes[0].text, "\r\n" + c.box + "\r\n") << c.file.toStdString();
            EXPECT_EQ(reporter.boxes[0].button1, language.messageButton(4));
        }
        // A refused or cancelled choice leaves the item cell at its blank.
        EXPECT_EQ(schedule.Grid.text(1, 1), c.item.isEmpty() ? QStringLiteral(" ") : c.item) << c.file.toStdString();
    }
}

TEST_F(ContentChoiceTest, DialogsStartInTheKindsFolder)
{
    // Every dialog is cancelled, so only the requests themselves are checked.
    answer.clear();
    choice.ChooseContentFile(ftText, QString(), 1);
    choice.ChooseContentFile(ftImage, QString(), 1);
    choice.ChooseContentFile(ftFrame, QString(), 1);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].folder, path(QStringLiteral("Data/Text")));
    EXPECT_EQ(requests[1].folder, path(QStringLiteral("Data/Image")));
    EXPECT_EQ(requests[2].folder, path(QStringLiteral("Data/Movie")));
    for (const ModalSeam::FileRequest &r : requests) {
        EXPECT_EQ(r.title, QStringLiteral("Select File"));
        EXPECT_FALSE(r.save);
    }
    // Only the start of each filter is fixed here, so later filter entries may change freely.
    EXPECT_TRUE(requests[0].filter.startsWith(QStringLiteral("Text File (*.lag)")));
    EXPECT_TRUE(requests[2].filter.startsWith(QStringLiteral("Frame File (*.lmx)")));
}

TEST_F(ContentChoiceTest, CellsWrittenForEachKindOfContent)
{
    writeFile(QStringLiteral("Data/Image/logo.bmp"), "x");
    writeFile(QStringLiteral("Data/Movie/clip.lmx"), "x");
    struct Case {
        int kind;
        QString name;
        QString file;
        QStringList row; // columns 1..9 of the three-zone layout
    };
    // A picture gets NoEffect and NoDir with time 2. A frame file leaves every effect None, with
    // time 0. Message kind 7 and the typed kind 15 need no file: they take the given name without
    // its trailing blanks, and kind 15 starts with Shift and Left. Speed is 20 in every case.
    const Case cases[] = {
        {ftImage, "", "Data/Image/logo.bmp",
         {"logo.bmp", "NoEffect", "NoDir", "None", "None", "None", "None", "20", "2"}},
        {ftFrame, "", "Data/Movie/clip.lmx", {"clip.lmx", "None", "None", "None", "None", "None", "None", "20", "0"}},
        {7, "Message3 ", "", {"Message3", "None", "None", "None", "None", "None", "None", "20", "0"}},
        {15, "이산화질소", "", {"이산화질소", "Shift", "Left", "None", "None", "None", "None", "20", "0"}},
    };
    for (const Case &c : cases) {
        newGrid();
        answer = c.file;
        EXPECT_EQ(choice.ChooseContentFile(c.kind, c.name, 1), ContentChoice::Outcome::Written);
        EXPECT_EQ(rowTexts(), c.row) << c.kind;
    }
    // The numbers go with the names: the writer stores what the row shows.
    EXPECT_EQ(schedule.Grid.number(2, 1), 1);
    EXPECT_EQ(schedule.Grid.number(3, 1), 3);
    EXPECT_EQ(schedule.Grid.number(4, 1), 255);
    EXPECT_EQ(schedule.Grid.number(9, 1), 0);
    // Only message and information kinds need no dialog.
    EXPECT_EQ(requests.size(), 2);

    // MiddleText is a kind the choice ignores, so the item stays blank.
    newGrid();
    EXPECT_EQ(choice.ChooseContentFile(ftMiddleText, QStringLiteral("MiddleText"), 1),
              ContentChoice::Outcome::Ignored);
    EXPECT_EQ(rowTexts().first(), QStringLiteral(" "));
}

TEST_F(ContentChoiceTest, TextSideZonesFollowItsParts)
{
    struct Case {
        int parts;
        QStringList sides;
    };
    const Case cases[] = {
        {1, {"None", "None", "None", "None"}},
        {2, {"NoEffect", "NoDir", "None", "None"}},
        {3, {"NoEffect", "NoDir", "NoEffect", "NoDir"}},
    };
    // Each case writes all three part files, so only the layout's part count varies between cases.
    for (const Case &c : cases) {
        newGrid();
        const QString name = QStringLiteral("t%1").arg(c.parts);
        for (const char *ext : {".lag", ".lag2", ".lag3"})
            writeText(QStringLiteral("Data/Text/") + name + QLatin1String(ext));
        // The part count comes from the .rbc file written beside the text.
        writeLayout(name + QStringLiteral(".rbc"), 2, c.parts);
        answer = QStringLiteral("Data/Text/") + name + QStringLiteral(".lag");
        EXPECT_EQ(choice.ChooseContentFile(ftText, QString(), 1), ContentChoice::Outcome::Written);
        // Two parts open the left side zone and three open both, while one part leaves them None.
        // The main zone and time 2 are the same in every case.
        EXPECT_EQ(rowTexts().mid(3, 4), c.sides) << c.parts;
        EXPECT_EQ(rowTexts().mid(0, 3), (QStringList{name + ".lag", "NoEffect", "NoDir"}));
        EXPECT_EQ(schedule.Grid.text(9, 1), QStringLiteral("2"));
    }
}

TEST_F(ContentChoiceTest, RendererRunsOnlyWhenTheBitmapIsMissing)
{
    writeText(QStringLiteral("Data/Text/a.lag"));
    writeText(QStringLiteral("Data/Text/b.lag"));
    writeFile(QStringLiteral("Data/Text/b.bzp"), "x");
    answer = QStringLiteral("Data/Text/a.lag");
    choice.ChooseContentFile(ftText, QString(), 1);
    answer = QStringLiteral("Data/Text/b.lag");
    choice.ChooseContentFile(ftText, QString(), 1);
    // Only a.lag, which had no .bzp, reached the renderer, passed by its full path. b.lag was
    // still written.
    EXPECT_EQ(rendered, QStringList{path(QStringLiteral("Data/Text/a.lag"))});
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("b.lag"));
}

TEST_F(ContentChoiceTest, AMissingPartLeavesTheRowUnchanged)
{
    // Two parts, no second part file: refused even though the bitmap exists.
    writeText(QStringLiteral("Data/Text/two.lag"));
    writeFile(QStringLiteral("Data/Text/two.bzp"), "x");
    writeLayout(QStringLiteral("two.rbc"), 1, 2);
    // Not rich text at all.
    writeFile(QStringLiteral("Data/Text/junk.lag"), "plain");
    // Both refusals give the file name followed by message 31 and leave the item cell blank.
    for (const QString &name : {QStringLiteral("two.lag"), QStringLiteral("junk.lag")}) {
        reporter.boxes.clear();
        answer = QStringLiteral("Data/Text/") + name;
        EXPECT_EQ(choice.ChooseContentFile(ftText, QString(), 1), ContentChoice::Outcome::Unreadable);
        ASSERT_EQ(reporter.boxes.size(), 1);
        EXPECT_EQ(reporter.boxes[0].text, "\r\n" + name + " " + language.message(31) + "\r\n");
        EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral(" "));
    }
    // No refused text reached the renderer.
    EXPECT_TRUE(rendered.isEmpty());
}

TEST_F(ContentChoiceTest, PageLimitCountsTheRowsAsTheyWere)
{
    // The existing pages: two.lag has 2 pages by its layout and the blank row counts as 1, 3 in
    // all.
    setup.LimitSchCnt = 3;
    writeText(QStringLiteral("Data/Text/big.lag"));
    writeLayout(QStringLiteral("big.rbc"), 9);
    writeText(QStringLiteral("Data/Text/two.lag"));
    writeLayout(QStringLiteral("two.rbc"), 2);
    setItems({QStringLiteral("two.lag"), QStringLiteral(" ")}); // 2 + 1 pages
    schedule.Grid.setCurrentRow(2);
    answer = QStringLiteral("Data/Text/big.lag");
    // Row 2 is the blank row being replaced. Its 3 pages already meet the limit of 3, so big.lag
    // is refused whatever its own 9 pages.
    EXPECT_EQ(choice.ChooseContentFile(ftText, QString(), 2), ContentChoice::Outcome::PageLimit);
    // The limit message puts the limit between messages 34 and 35 and appears both in the status
    // line and in a box.
    const QString limit = language.message(34) + QStringLiteral(" 3 ") + language.message(35);
    EXPECT_EQ(reporter.lastStatus(), limit);
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(reporter.boxes[0].text, "\r\n" + limit + "\r\n");
    EXPECT_EQ(schedule.Grid.text(1, 2), QStringLiteral(" "));

    // One page below the limit: accepted, whatever the new text's own pages.
    setup.LimitSchCnt = 4;
    // 3 pages against a limit of 4: the text is written, even though big.lag alone has 9 pages.
    EXPECT_EQ(choice.ChooseContentFile(ftText, QString(), 2), ContentChoice::Outcome::Written);
    EXPECT_EQ(schedule.Grid.text(1, 2), QStringLiteral("big.lag"));
    // Pictures take no page test.
    setup.LimitSchCnt = 1;
    writeFile(QStringLiteral("Data/Image/p.bmp"), "x");
    answer = QStringLiteral("Data/Image/p.bmp");
    EXPECT_EQ(choice.ChooseContentFile(ftImage, QString(), 2), ContentChoice::Outcome::Written);
}

TEST_F(ContentChoiceTest, NamesARecordCannotHoldAreRefused)
{
    // The name contains a character outside the Basic Multilingual Plane.
    const QString emoji = QString::fromUtf8("smile\xF0\x9F\x98\x80.bmp");
    const QString longName = QString(97, QLatin1Char('x')) + QStringLiteral(".bmp"); // 101 bytes
    const QString hangul = QStringLiteral("안내문.bmp");
    for (const QString &n : {emoji, longName, hangul})
        writeFile(QStringLiteral("Data/Image/") + n, "x");

    // The emoji name and the 101-byte name are each refused with one box, the first box naming the
    // file, and the cell stays blank.
    answer = QStringLiteral("Data/Image/") + emoji;
    EXPECT_EQ(choice.ChooseContentFile(ftImage, QString(), 1), ContentChoice::Outcome::BadName);
    answer = QStringLiteral("Data/Image/") + longName;
    EXPECT_EQ(choice.ChooseContentFile(ftImage, QString(), 1), ContentChoice::Outcome::BadName);
    EXPECT_EQ(reporter.boxes.size(), 2);
    EXPECT_TRUE(reporter.boxes[0].text.contains(emoji));
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral(" "));

    // A Hangul name is accepted, so non-ASCII text alone does not cause a refusal.
    answer = QStringLiteral("Data/Image/") + hangul;
    EXPECT_EQ(choice.ChooseContentFile(ftImage, QString(), 1), ContentChoice::Outcome::Written);
    EXPECT_EQ(schedule.Grid.text(1, 1), hangul);
}
