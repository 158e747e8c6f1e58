/*
 * Tests ScheduleCommands, SignSelector and ScheduleControls against the schedule, setup, reporter
 * and language objects from ScheduleTest. CommandsTest swaps the modal seams for lambdas: file
 * choosers are logged and answered from a queue, and build, window and preview calls are counted.
 * The reporter gives queued message-box answers and logs boxes and status text. Most tests set
 * NoSavePrompt and call BNewClick first, so New starts a fresh one-row grid without asking to
 * save. SelectorTest adds a SignList loaded from a written Sys.Ssf and a SignSelector built over
 * the same schedule and commands.
 */
#include "scheduletesthelpers.h"

#include "schedule/schedulecells.h"
#include "schedule/schedulecommands.h"
#include "schedule/signselector.h"
#include "signlink/signlist.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Serializes one enabled schedule record with the given type and name, so a test can write a
// one-row .Sch file; the save tests show a record takes 273 bytes.
QByteArray oneRecordFile(int kind, const QString &name)
{
    _STSchItem it;
    it.No = 1;
    it.Send = 1;
    it.FileType = quint8(kind);
    it.FileName = name;
    it.Speed = 20;
    it.Time = 2;
    it.LeftEffect = it.LeftDirect = 255;
    it.Extra = 1;
    return it.serialize();
}

// Each file chooser call is appended to requests and answered from the front of fileAnswers; an
// empty queue yields an empty path, which the commands treat as a cancelled dialog.
class CommandsTest : public ScheduleTest
{
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        commands.seams.chooseFile = [this](const ModalSeam::FileRequest &r) {
            requests.append(r);
            if (fileAnswers.empty())
                return QString();
            const QString a = fileAnswers.front();
            fileAnswers.pop_front();
            return a;
        };
        // built, windowStates and previewResets log the side effects of a completed save.
        commands.seams.buildSignData = [this](const QString &p) { built.append(p); };
        commands.seams.setWindowEnabled = [this](bool e) { windowStates.append(e); };
        commands.seams.resetPreviewStart = [this] { ++previewResets; };
    }

    bool enabled(const char *name) const { return schedule.Controls.isEnabled(QString::fromLatin1(name)); }
    // Starts at row 1 because every test addresses data rows from 1, with column 0 holding the row
    // number.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 1; r < schedule.Grid.RowCount(); ++r)
            out << schedule.Grid.text(c, r);
        return out;
    }

    // Built on the fixture's schedule, so the commands change the same grid, controls and flags
    // the tests inspect.
    ScheduleCommands commands{schedule};
    QList<ModalSeam::FileRequest> requests;
    std::deque<QString> fileAnswers;
    QStringList built;
    QList<bool> windowStates;
    int previewResets = 0;
};

} // namespace


// New with NoSavePrompt set asks nothing and clears the flag; Close on an edited grid asks once,
// and after No it drops the rows, hides the grid and sets NoSavePrompt again.
TEST_F(CommandsTest, NewAndCloseStates)
{
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    EXPECT_EQ(schedule.Controls.title(), QStringLiteral("[Schedule - Lumor.Sch]"));
    EXPECT_TRUE(schedule.Controls.gridVisible());
    EXPECT_EQ(schedule.Grid.RowCount(), 2);
    EXPECT_EQ(schedule.Grid.text(0, 1), QStringLiteral("1"));
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral(" "));
    EXPECT_FALSE(schedule.SchSaved);
    EXPECT_FALSE(schedule.NoSavePrompt);
    for (const char *on : {"BNew", "BOpen", "BSave", "BSaveAs", "BAdd", "BDupe", "BModify", "PAdd", "PSave",
                           "PSaveAs", "PClose", "SpeedButtonSchTransfer", "SpeedButtonFileTransfer",
                           "SpeedButtonPreview"})
        EXPECT_TRUE(enabled(on)) << on;
    for (const char *off : {"BUp", "BDown", "BDelete", "PUp", "PDown", "PDelete"})
        EXPECT_FALSE(enabled(off)) << off;

    schedule.Grid.setCell(1, 1, QStringLiteral("a.bmp"));
    // MbSecond answers the save question with No, so the rows are dropped without writing.
    reporter.answers = {MbSecond};
    commands.BCloseClick();
    EXPECT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(schedule.Controls.title(), QStringLiteral("[Schedule - None]"));
    EXPECT_FALSE(schedule.Controls.gridVisible());
    EXPECT_EQ(schedule.Grid.text(1, 1), QString());
    EXPECT_TRUE(schedule.NoSavePrompt);
    for (const char *on : {"BNew", "BOpen"})
        EXPECT_TRUE(enabled(on)) << on;
    for (const char *off : {"BSave", "BAdd", "BClose", "SpeedButtonSchTransfer", "SpeedButtonPreview", "PAdd"})
        EXPECT_FALSE(enabled(off)) << off;

    // After Close, New asks nothing.
    commands.BNewClick();
    EXPECT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(schedule.Controls.gridVisible());
}

TEST_F(CommandsTest, SaveQuestionWithEachAnswer)
{
    const QString named = path(QStringLiteral("Data/Sch/Named.Sch"));
    // unsavedRows puts an item in row 1. defaultName keeps the name New gave, so saving must go
    // through save-as. boxAnswers and files feed the box and the chooser. expected is the result
    // of AskSaveSchedule, and written says whether the named file exists afterwards.
    struct Case {
        const char *what;
        bool unsavedRows;
        bool defaultName;
        std::deque<int> boxAnswers;
        std::deque<QString> files;
        bool expected;
        bool written;
    };
    const Case cases[] = {
        {"nothing in row 1", false, false, {}, {}, true, false},
        {"yes, saved under its name", true, false, {MbFirst}, {}, true, true},
        {"yes, save-as dialog cancelled", true, true, {MbFirst}, {}, false, false},
        {"yes, saved through save-as", true, true, {MbFirst}, {named}, true, true},
        {"no", true, false, {MbSecond}, {}, true, false},
        {"cancel", true, false, {MbThird}, {}, false, false},
        {"box closed", true, false, {MbClosed}, {}, false, false},
    };
    for (const Case &c : cases) {
        // Removed first, so written reflects only the current case.
        QFile::remove(named);
        schedule.NoSavePrompt = true;
        commands.BNewClick();
        setup.LastSchName = named;
        if (!c.defaultName)
            schedule.CurSchName = named;
        if (c.unsavedRows)
            schedule.Grid.setCell(1, 1, QStringLiteral("Message1"));
        reporter.boxes.clear();
        reporter.answers = c.boxAnswers;
        fileAnswers = c.files;
        // True lets the caller go on: no rows, a completed save, or No; Cancel, a closed box or a
        // cancelled save-as give false.
        EXPECT_EQ(commands.AskSaveSchedule(), c.expected) << c.what;
        EXPECT_EQ(QFileInfo::exists(named), c.written) << c.what;
        EXPECT_EQ(reporter.boxes.size(), c.unsavedRows ? 1 : 0) << c.what;
        if (c.unsavedRows) {
            const MessageBoxRequest &box = reporter.boxes[0];
            // The question has three buttons, whose first and third captions come from the
            // language table.
            EXPECT_EQ(box.text, QStringLiteral("\r\nSave?\r\n"));
            EXPECT_EQ(box.buttons, 3);
            EXPECT_EQ(box.button1, language.messageButton(1));
            EXPECT_EQ(box.button3, language.messageButton(3));
            EXPECT_EQ(box.chars, 3);
        }
    }
    // A saved schedule is not asked about.
    schedule.SchSaved = true;
    reporter.boxes.clear();
    EXPECT_TRUE(commands.AskSaveSchedule());
    EXPECT_TRUE(reporter.boxes.isEmpty());
}

// Yes and then an empty chooser answer cancels save-as, so AskSaveSchedule fails and New keeps the
// rows; Close keeps them and the grid too.
TEST_F(CommandsTest, NewKeepsTheRowsWhenTheSaveDidNotHappen)
{
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    schedule.Grid.setCell(1, 1, QStringLiteral("Message1"));
    reporter.answers = {MbFirst}; // Yes, then Cancel in the save-as dialog
    commands.BNewClick();
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("Message1"));
    commands.BCloseClick();
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("Message1"));
    EXPECT_TRUE(schedule.Controls.gridVisible());
}

// A schedule still named by New has no file, so Save opens the save-as chooser in Data/Sch;
// cancelling changes nothing and builds no sign data.
TEST_F(CommandsTest, SaveOfANewScheduleGoesThroughSaveAs)
{
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    schedule.Grid.setCell(1, 1, QStringLiteral("Message2"));
    commands.BSaveClick();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].suggestedName, QStringLiteral("2x6-"));
    EXPECT_EQ(requests[0].title, QStringLiteral("Schedule File Save"));
    EXPECT_EQ(requests[0].folder, exeDir + QStringLiteral("Data/Sch"));
    EXPECT_FALSE(schedule.SchSaved);
    EXPECT_TRUE(built.isEmpty());

    // The answer has no extension; the save adds .Sch, as the expected path shows.
    fileAnswers = {path(QStringLiteral("Data/Sch/Week"))};
    commands.BSaveClick();
    const QString week = path(QStringLiteral("Data/Sch/Week.Sch"));
    // One data row gives 273 bytes, one serialized record.
    EXPECT_EQ(readFile(QStringLiteral("Data/Sch/Week.Sch")).size(), 273);
    EXPECT_TRUE(schedule.SchSaved);
    EXPECT_EQ(setup.LastSchName, week);
    EXPECT_EQ(schedule.CurSchName, week);
    EXPECT_EQ(built, QStringList{week});
    EXPECT_EQ(schedule.Controls.title(), QStringLiteral("[Schedule - Week.Sch]"));
    // A completed save resets the preview start, builds sign data for the new file and leaves the
    // window enabled.
    EXPECT_GE(previewResets, 1);
    ASSERT_FALSE(windowStates.isEmpty());
    EXPECT_TRUE(windowStates.last()) << "the window is enabled again";

    // Save again: under its name, the old file becomes the backup.
    schedule.Grid.setCell(1, 1, QStringLiteral("Message3"));
    schedule.SchSaved = false;
    // The name is now known, so no chooser opens and requests stays at 2.
    commands.BSaveClick();
    EXPECT_EQ(requests.size(), 2);
    // Before overwriting, the previous file is kept as .~Sch, still the 273 bytes of the earlier
    // save.
    EXPECT_EQ(readFile(QStringLiteral("Data/Sch/Week.~Sch")).size(), 273);
    // One byte of the rewritten record shows the new row's content reached the file rather than
    // the old one.
    EXPECT_EQ(quint8(readFile(QStringLiteral("Data/Sch/Week.Sch"))[10]), 7);
    EXPECT_TRUE(schedule.SchSaved);
}

TEST_F(CommandsTest, SaveRefusals)
{
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    // Row without an item.
    commands.BSaveClick();
    // Status message 37 reports a row with no item, and the save stops before any chooser opens.
    EXPECT_EQ(reporter.lastStatus(), language.message(37));
    EXPECT_TRUE(requests.isEmpty());

    // A name too long for the record's field.
    schedule.Grid.setCell(1, 1, QStringLiteral("Message2"));
    fileAnswers = {path(QStringLiteral("Data/Sch/") + QString(101, QLatin1Char('w')) + QStringLiteral(".Sch"))};
    // The chooser's answer is taken, but the save stops with status message 38.
    commands.BSaveAsClick();
    EXPECT_EQ(reporter.lastStatus(), language.message(38));

    // A failed write is reported and the schedule keeps its old name.
    const QString before = schedule.CurSchName;
    // A non-numeric speed cell makes the save fail: one box, no file, and neither the name, the
    // saved flag nor the sign data change.
    schedule.Grid.setCell(schedule.Grid.column(ColumnRole::Speed), 1, QStringLiteral("XXXX"));
    fileAnswers = {path(QStringLiteral("Data/Sch/Bad.Sch"))};
    reporter.boxes.clear();
    commands.BSaveAsClick();
    EXPECT_EQ(reporter.boxes.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Data/Sch/Bad.Sch"))));
    EXPECT_EQ(schedule.CurSchName, before);
    EXPECT_FALSE(schedule.SchSaved);
    EXPECT_TRUE(built.isEmpty());
}

TEST_F(CommandsTest, OpenReadsTheChosenFile)
{
    // An empty .Sch cannot be opened: the status names the file with message 31, and the open
    // schedule stays.
    writeFile(QStringLiteral("Data/Sch/Empty.Sch"), QByteArray());
    // The picture the record names has to exist in Data/Image; the CDMA test shows a missing item
    // makes reading fail.
    writeFile(QStringLiteral("Data/Image/a.bmp"), "BM");
    writeFile(QStringLiteral("Data/Sch/One.Sch"), oneRecordFile(ftImage, QStringLiteral("a.bmp")));
    schedule.NoSavePrompt = true;
    commands.BNewClick();

    // With no answer queued, the chooser returns an empty path and nothing opens.
    commands.BOpenClick(); // cancelled
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests[0].save);
    EXPECT_EQ(requests[0].title, QStringLiteral("Open Schedule File"));

    fileAnswers = {path(QStringLiteral("Data/Sch/Empty.Sch"))};
    commands.BOpenClick();
    EXPECT_EQ(reporter.lastStatus(), QStringLiteral("Empty.Sch ") + language.message(31));
    EXPECT_EQ(schedule.Controls.title(), QStringLiteral("[Schedule - Lumor.Sch]"));

    fileAnswers = {path(QStringLiteral("Data/Sch/One.Sch"))};
    commands.BOpenClick();
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("a.bmp"));
    EXPECT_TRUE(schedule.SchSaved);
    EXPECT_EQ(setup.LastSchName, path(QStringLiteral("Data/Sch/One.Sch")));
    EXPECT_EQ(schedule.Controls.title(), QStringLiteral("[Schedule - One.Sch]"));
    EXPECT_TRUE(enabled("SpeedButtonSchTransfer"));

    // Start-up opens the last schedule the same way.
    newGrid();
    EXPECT_TRUE(commands.openLastSchedule());
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("a.bmp"));
    EXPECT_TRUE(schedule.SchSaved);
    // A missing last file returns false and disables schedule transfer, but the grid stays shown.
    setup.LastSchName = path(QStringLiteral("Data/Sch/Gone.Sch"));
    EXPECT_FALSE(commands.openLastSchedule());
    EXPECT_FALSE(enabled("SpeedButtonSchTransfer"));
    EXPECT_TRUE(schedule.Controls.gridVisible());
}

TEST_F(CommandsTest, UpDownDeleteDuplicate)
{
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    schedule.Grid.setCell(1, 1, QStringLiteral("a.lag"));
    // Each Add appends a row and makes it current, so row 3 is current when Up is pressed and
    // c.mid moves to row 2.
    commands.BAddClick();
    schedule.Grid.setCell(1, 2, QStringLiteral("b.bmp"));
    commands.BAddClick();
    schedule.Grid.setCell(1, 3, QStringLiteral("c.mid"));
    EXPECT_TRUE(enabled("BUp"));

    commands.BUpClick();
    // The items swap while column 0 keeps numbering rows 1 to 3.
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(1), (QStringList{"a.lag", "c.mid", "b.bmp"}));
    EXPECT_EQ(schedule.Grid.currentRow(), 2);

    commands.BDownClick();
    EXPECT_EQ(column(1), (QStringList{"a.lag", "b.bmp", "c.mid"}));
    EXPECT_EQ(schedule.Grid.currentRow(), 3);
    commands.BDownClick(); // last row: nothing
    EXPECT_EQ(schedule.Grid.currentRow(), 3);

    schedule.Grid.setCurrentRow(1);
    schedule.SchSaved = true;
    // Row 1 cannot move up: status message 36, and SchSaved stays true since nothing changed.
    commands.BUpClick();
    EXPECT_EQ(reporter.lastStatus(), language.message(36));
    EXPECT_TRUE(schedule.SchSaved);

    // Duplicate inserts a copy below the current row, renumbers, makes the copy current and marks
    // the schedule unsaved.
    commands.BDupeClick();
    EXPECT_EQ(column(1), (QStringList{"a.lag", "a.lag", "b.bmp", "c.mid"}));
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(schedule.Grid.currentRow(), 2);
    EXPECT_FALSE(schedule.SchSaved);

    commands.BDeleteClick();
    EXPECT_EQ(column(1), (QStringList{"a.lag", "b.bmp", "c.mid"}));
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));
    schedule.Grid.setCurrentRow(3);
    // Deleting the last row makes the new last row current, so Down is disabled.
    commands.BDeleteClick();
    EXPECT_EQ(schedule.Grid.currentRow(), 2);
    EXPECT_FALSE(enabled("BDown"));
    commands.BDeleteClick();
    EXPECT_EQ(column(1), QStringList{"a.lag"});
    EXPECT_FALSE(enabled("BDelete"));
    EXPECT_FALSE(enabled("BUp"));

    // The only row is never deleted, but the schedule counts as changed.
    schedule.SchSaved = true;
    commands.BDeleteClick();
    EXPECT_EQ(column(1), QStringList{"a.lag"});
    EXPECT_FALSE(schedule.SchSaved);
}

// With LimitSchCnt 60, New's row plus 59 adds reach the limit. Add and Duplicate then add nothing
// and Add is disabled, until one delete frees a slot that Duplicate fills again.
TEST_F(CommandsTest, PageLimitStopsAddAndDuplicateUntilADelete)
{
    setup.LimitSchCnt = 60;
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    for (int i = 1; i < 60; ++i)
        ASSERT_TRUE(schedule.AddScheduleRow()) << i;
    EXPECT_FALSE(schedule.AddScheduleRow());
    commands.BDupeClick();
    EXPECT_EQ(schedule.Grid.dataRowCount(), 60);
    EXPECT_FALSE(enabled("BAdd"));
    commands.BDeleteClick();
    EXPECT_TRUE(enabled("BAdd"));
    commands.BDupeClick();
    EXPECT_EQ(schedule.Grid.dataRowCount(), 60);
}

TEST_F(CommandsTest, ModifyTextWritesOnlyTheZonesTheLayoutHas)
{
    writeFile(QStringLiteral("Data/Text/t.lag"), "{\\rtf1}");
    writeLayout(QStringLiteral("t2.rbc"), 1, 1);
    writeFile(QStringLiteral("Data/Text/t2.bzp"), "x");
    // Records which editor was asked for and on which path, then reports the text as applied under
    // t2.lag.
    ItemEditor asked{};
    QString askedPath;
    commands.seams.editItem = [&](ItemEditor e, const QString &p) {
        asked = e;
        askedPath = p;
        return ItemEditResult{ItemEditResult::Applied, path(QStringLiteral("Data/Text/t2.lag"))};
    };
    // Each form width is tried; the LeftEffect column is checked only for widths of 2 and up.
    for (int formWidth : {1, 2, 3}) {
        setup.FormWidth = formWidth;
        setup.ScheduleTime = true;
        schedule.NoSavePrompt = true;
        commands.BNewClick();
        schedule.Grid.setCell(1, 1, QStringLiteral("t.lag"));
        // The third argument stores a number with the cell text, which number() reads back.
        schedule.Grid.setCell(2, 1, schedule.Names.EffectNames[3], 3);
        schedule.Grid.setCell(3, 1, schedule.Names.DirNames[2], 2);
        schedule.SchSaved = true;
        commands.BModifyClick();
        EXPECT_EQ(asked, ItemEditor::Text);
        EXPECT_EQ(askedPath, path(QStringLiteral("Data/Text/t.lag")));
        const auto &g = schedule.Grid;
        EXPECT_EQ(g.text(1, 1), QStringLiteral("t2.lag"));
        // The row keeps the effect and direction it had.
        EXPECT_EQ(g.number(2, 1), 3) << formWidth;
        EXPECT_EQ(g.text(2, 1), schedule.Names.EffectNames[3]) << formWidth;
        EXPECT_EQ(g.number(3, 1), 2) << formWidth;
        EXPECT_EQ(g.text(g.column(ColumnRole::Speed), 1), QStringLiteral("20")) << formWidth;
        EXPECT_EQ(g.text(g.column(ColumnRole::Time), 1), QStringLiteral("2")) << formWidth;
        EXPECT_EQ(g.text(g.column(ColumnRole::Date), 1), ScheduleCells::EmptyDate) << formWidth;
        if (formWidth >= 2) {
            EXPECT_EQ(g.number(g.column(ColumnRole::LeftEffect), 1), 255);
        }
        EXPECT_FALSE(schedule.SchSaved);
        // The converted record proves the rewritten cells are valid, not just shown.
        const auto records = schedule.recordsFromGrid();
        ASSERT_TRUE(records);
        EXPECT_EQ(records->at(0).Speed, 20);
    }

    // The editor could not load the text: reported, nothing changes.
    commands.seams.editItem = [](ItemEditor, const QString &) { return ItemEditResult{ItemEditResult::NotLoaded, {}}; };
    schedule.Grid.setCell(1, 1, QStringLiteral("t.lag"));
    reporter.boxes.clear();
    commands.BModifyClick();
    ASSERT_EQ(reporter.boxes.size(), 1);
    // Box texts are wrapped in CR LF pairs, with the item name before message 31.
    EXPECT_EQ(reporter.boxes[0].text, QStringLiteral("\r\nt.lag ") + language.message(31) + QStringLiteral("\r\n"));
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("t.lag"));

    // No item: the box says so.
    schedule.Grid.setCell(1, 1, QStringLiteral(" "));
    commands.BModifyClick();
    EXPECT_EQ(reporter.boxes.last().text, QStringLiteral("\r\n") + language.message(37) + QStringLiteral("\r\n"));
}

// Whichever editor applied, the row's effect and direction are the user's.
TEST_F(CommandsTest, ApplyFromTheFrameAndCdmaEditorsKeepsTheRowsEffect)
{
    struct Case {
        const char *item;
        const char *applied;
        ItemEditor editor;
    };
    // A .lmx item asks for the frame editor and a .cdm item for the CDMA editor; the applied
    // file's name replaces the item while effect 4 and direction 1 stay.
    for (const Case &c : {Case{"a.lmx", "Data/Movie/b.lmx", ItemEditor::Frame},
                          Case{"a.cdm", "Data/Text/b.cdm", ItemEditor::Cdma}}) {
        writeFile(QString::fromLatin1(c.applied), "x");
        schedule.NoSavePrompt = true;
        commands.BNewClick();
        schedule.Grid.setCell(1, 1, QString::fromLatin1(c.item));
        schedule.Grid.setCell(2, 1, schedule.Names.EffectNames[4], 4);
        schedule.Grid.setCell(3, 1, schedule.Names.DirNames[1], 1);
        ItemEditor asked{};
        commands.seams.editItem = [&](ItemEditor e, const QString &) {
            asked = e;
            return ItemEditResult{ItemEditResult::Applied, path(QString::fromLatin1(c.applied))};
        };
        commands.BModifyClick();
        EXPECT_EQ(asked, c.editor) << c.item;
        // The expected name is the item with its first letter changed to b, as in the applied
        // file.
        EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("b") + QString::fromLatin1(c.item).mid(1)) << c.item;
        EXPECT_EQ(schedule.Grid.number(2, 1), 4) << c.item;
        EXPECT_EQ(schedule.Grid.number(3, 1), 1) << c.item;
        EXPECT_FALSE(schedule.SchSaved) << c.item;
    }
}

// A picture whose name has a blank is renamed on disk and in the row to the underscore form before
// it is painted, when that name is free. If the name is taken, both files and the row stay and the
// original path is painted. A missing picture opens no editor and shows message 31.
TEST_F(CommandsTest, ModifyPictureRenamesBlanksOnlyToAFreeName)
{
    writeFile(QStringLiteral("Data/Image/my pic.bmp"), "BM");
    writeFile(QStringLiteral("Data/Image/old one.bmp"), "BM1");
    writeFile(QStringLiteral("Data/Image/old_one.bmp"), "BM2");
    QStringList painted;
    commands.seams.editItem = [&](ItemEditor e, const QString &p) {
        EXPECT_EQ(e, ItemEditor::Picture);
        painted << p;
        // A default result is returned; only the renaming and the painted path are checked.
        return ItemEditResult{};
    };
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    schedule.Grid.setCell(1, 1, QStringLiteral("my pic.bmp"));
    commands.BModifyClick();
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("my_pic.bmp"));
    EXPECT_EQ(schedule.SchItems[0].FileName, QStringLiteral("my_pic.bmp"));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Data/Image/my_pic.bmp"))));
    EXPECT_EQ(painted.last(), path(QStringLiteral("Data/Image/my_pic.bmp")));

    schedule.Grid.setCell(1, 1, QStringLiteral("old one.bmp"));
    commands.BModifyClick();
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("old one.bmp"));
    EXPECT_EQ(readFile(QStringLiteral("Data/Image/old_one.bmp")), QByteArray("BM2"));
    EXPECT_EQ(painted.last(), path(QStringLiteral("Data/Image/old one.bmp")));

    schedule.Grid.setCell(1, 1, QStringLiteral("gone.jpg"));
    commands.BModifyClick();
    EXPECT_EQ(painted.size(), 2);
    EXPECT_EQ(reporter.boxes.last().text, QStringLiteral("\r\ngone.jpg ") + language.message(31) + QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------------------
// Sign selector

class SelectorTest : public CommandsTest
{
protected:
    // Multi is turned on, and every board-size change reported by the selector counts in layouts.
    void SetUp() override
    {
        CommandsTest::SetUp();
        setup.Multi = true;
        selector.boardSizeChanged = [this] { ++layouts; };
    }

    // Writes each (name, (schedule file, board size)) entry as a serialized sign record into
    // Sys.Ssf and fails the test if the list does not load.
    void loadSigns(const QList<std::pair<QString, std::pair<QString, QString>>> &signs)
    {
        QByteArray bytes;
        for (const auto &s : signs) {
            _STSignBoard b;
            b.BoardName = s.first;
            b.SchFileName = s.second.first;
            b.BoardSize = s.second.second;
            bytes += b.serialize();
        }
        writeFile(QStringLiteral("Sys.Ssf"), bytes);
        ASSERT_EQ(list.load(path(QStringLiteral("Sys.Ssf"))), SignList::LoadResult::Ok);
    }

    SignList list;
    SignSelector selector{schedule, commands, list};
    int layouts = 0;
};

// Every sign name is listed. The given index is kept when its entry has the given name, as with
// Gate at 2; otherwise another match is chosen (Hall gives 1), and -1 means no match.
TEST_F(SelectorTest, DropDownKeepsTheChosenIndexAmongEqualNames)
{
    loadSigns({{QStringLiteral("Gate"), {}}, {QStringLiteral("Hall"), {}}, {QStringLiteral("Gate"), {}}});
    SignSelector::Items items = selector.cbSignDropDown(QStringLiteral("Gate"), 2);
    EXPECT_EQ(items.names, (QStringList{"Gate", "Hall", "Gate"}));
    EXPECT_EQ(items.selected, 2);
    EXPECT_EQ(selector.cbSignDropDown(QStringLiteral("Hall"), 0).selected, 1);
    EXPECT_EQ(selector.cbSignDropDown(QStringLiteral("Gone"), 0).selected, -1);
}

TEST_F(SelectorTest, PickOpensTheSignsScheduleAndTakesItsSize)
{
    writeFile(QStringLiteral("Data/Sch/Gate.Sch"), oneRecordFile(ftMessage1, QStringLiteral("Message1")));
    // The board size string holds height then width in two digits each: 0208 gives 2 by 8, and
    // 0312 gives 3 by 12.
    loadSigns({{QStringLiteral("Gate"), {QStringLiteral("Gate.Sch"), QStringLiteral("0208")}},
               {QStringLiteral("Hall"), {QString(), QStringLiteral("0312")}}});
    schedule.NoSavePrompt = true;
    commands.BNewClick();

    EXPECT_EQ(selector.cbSignClick(0, QStringLiteral("Gate")), SignSelector::Pick::Opened);
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("Message1"));
    EXPECT_EQ(setup.ModuleHeight, 2);
    EXPECT_EQ(setup.ModuleWidth, 8);
    EXPECT_EQ(setup.LastSignBoardName, QStringLiteral("Gate"));
    EXPECT_EQ(setup.LastSchName, path(QStringLiteral("Data/Sch/Gate.Sch")));
    EXPECT_EQ(schedule.Controls.title(), QStringLiteral("[Schedule - Gate.Sch]"));
    EXPECT_TRUE(schedule.SchSaved);
    EXPECT_EQ(layouts, 1);

    // No schedule yet: reported, the schedule stays, the size is still taken.
    EXPECT_EQ(selector.cbSignClick(1, QStringLiteral("Hall")), SignSelector::Pick::NoSchedule);
    EXPECT_EQ(reporter.lastStatus(), QStringLiteral(" ") + language.message(6));
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("Message1"));
    EXPECT_EQ(setup.LastSignBoardName, QStringLiteral("Gate"));
    EXPECT_EQ(setup.ModuleHeight, 3);
    EXPECT_EQ(setup.ModuleWidth, 12);
    // Index -1 means no sign is chosen.
    EXPECT_EQ(selector.cbSignClick(-1, QString()), SignSelector::Pick::NoSign);
}

// Cancel on the save question leaves the edited row and New's module width of 6; No then drops the
// edit and opens the sign's schedule.
TEST_F(SelectorTest, UnsavedEditsAreAskedAbout)
{
    writeFile(QStringLiteral("Data/Sch/Gate.Sch"), oneRecordFile(ftMessage1, QStringLiteral("Message1")));
    loadSigns({{QStringLiteral("Gate"), {QStringLiteral("Gate.Sch"), QStringLiteral("0208")}}});
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    schedule.Grid.setCell(1, 1, QStringLiteral("Message5"));
    reporter.answers = {MbThird};
    EXPECT_EQ(selector.cbSignClick(0, QStringLiteral("Gate")), SignSelector::Pick::Cancelled);
    EXPECT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("Message5"));
    EXPECT_EQ(setup.ModuleWidth, 6);

    reporter.answers = {MbSecond};
    EXPECT_EQ(selector.cbSignClick(0, QStringLiteral("Gate")), SignSelector::Pick::Opened);
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("Message1"));
}

TEST_F(SelectorTest, BadBoardSizesAndFolderNamesAreRefused)
{
    // Refused: a zero height or width, non-digits, a wrong length, a height that is too large, and
    // a sign.
    for (const char *size : {"0008", "0200", "ab08", "02", "", "2020", "9999", "-108"}) {
        EXPECT_FALSE(SignSelector::parseBoardSize(QString::fromLatin1(size))) << size;
    }
    const auto ok = SignSelector::parseBoardSize(QStringLiteral("0420"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->height, 4);
    EXPECT_EQ(ok->width, 20);

    writeFile(QStringLiteral("Data/Gate.Sch"), oneRecordFile(ftMessage1, QStringLiteral("Message1")));
    // The sign has both a zero size and a path that leaves Data/Sch. The pick ends Unreadable with
    // message 55, and the grid, the 2 by 6 module size and the layout count stay as they were.
    loadSigns({{QStringLiteral("Gate"), {QStringLiteral("../Gate.Sch"), QStringLiteral("0000")}}});
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    EXPECT_EQ(selector.cbSignClick(0, QStringLiteral("Gate")), SignSelector::Pick::Unreadable);
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral(" "));
    EXPECT_EQ(setup.ModuleHeight, 2);
    EXPECT_EQ(setup.ModuleWidth, 6);
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(reporter.lastStatus(), QStringLiteral("Gate ") + language.message(55));
}

// The window mirrors every state on each notice, so a group changes with one
// notice, and a change that changes nothing sends none.
TEST(ScheduleControlsTest, OneNoticePerChangeOfAGroup)
{
    ScheduleControls controls;
    int notices = 0;
    QObject::connect(&controls, &ScheduleControls::changed, [&] { ++notices; });

    // Turning on the whole panel group sends a single notice.
    controls.setEnabled(ScheduleControls::panelButtons(), true);
    EXPECT_EQ(notices, 1);
    for (const QString &b : ScheduleControls::panelButtons())
        EXPECT_TRUE(controls.isEnabled(b)) << b.toStdString();

    controls.setEnabled({"BUp", "BDown", "PAdd"}, false);
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(controls.isEnabled(QStringLiteral("BUp")));
    EXPECT_FALSE(controls.isEnabled(QStringLiteral("PAdd")));
    EXPECT_TRUE(controls.isEnabled(QStringLiteral("BNew")));

    controls.setEnabled({"BUp", "BDown"}, false);
    controls.setEnabled(QStringLiteral("BNew"), true);
    EXPECT_EQ(notices, 2);
    controls.setEnabled(QStringLiteral("BNew"), false);
    EXPECT_EQ(notices, 3);
}

// A row naming a CDMA text survives saving and reopening, and Modify opens
// the file the row names (in the text folder), not one of that name elsewhere.
TEST_F(CommandsTest, CdmaRowSurvivesReopenAndModifyOpensItsFile)
{
    writeFile(QStringLiteral("Data/Text/news.cdm"), "{\\rtf1}");
    writeFile(QStringLiteral("news.cdm"), "{\\rtf1 other}"); // a namesake in the program folder
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    schedule.Grid.setCell(1, 1, QStringLiteral("news.cdm"));
    const QString file = path(QStringLiteral("Data/Sch/cdma.Sch"));
    // Written and read straight through the schedule, with no chooser.
    ASSERT_TRUE(schedule.WriteScheduleFile(file));
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    EXPECT_TRUE(schedule.ReadScheduleFile(file));
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("news.cdm"));
    const auto records = schedule.recordsFromGrid();
    ASSERT_TRUE(records);
    EXPECT_EQ(records->at(0).FileType, 255); // still nothing the sign plays

    QString asked;
    commands.seams.editItem = [&](ItemEditor, const QString &p) {
        asked = p;
        // The editor reports the path it was given as applied, so the item name stays.
        return ItemEditResult{ItemEditResult::Applied, p};
    };
    commands.BModifyClick();
    EXPECT_EQ(asked, path(QStringLiteral("Data/Text/news.cdm")));
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("news.cdm"));

    // A text applied from a folder the row cannot lead back to is refused.
    commands.seams.editItem = [&](ItemEditor, const QString &) {
        return ItemEditResult{ItemEditResult::Applied, path(QStringLiteral("Data/Image/news2.cdm"))};
    };
    writeFile(QStringLiteral("Data/Image/news2.cdm"), "{\\rtf1}");
    reporter.boxes.clear();
    commands.BModifyClick();
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(language.message(39)));
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("news.cdm"));

    // Gone from the disk: the reopened row says so, like any missing content.
    QFile::remove(path(QStringLiteral("Data/Text/news.cdm")));
    QFile::remove(path(QStringLiteral("news.cdm")));
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    EXPECT_FALSE(schedule.ReadScheduleFile(file));
}

namespace {

// A record of a message page as a stored schedule holds it.
_STSchItem messagePage(int no)
{
    _STSchItem it;
    it.No = quint8(no);
    it.Send = 1;
    it.FileType = 5;
    it.FileName = QStringLiteral("Message1");
    it.PageCount = 1;
    it.Speed = 20;
    it.Time = 2;
    it.Extra = 1;
    return it;
}

} // namespace

// A file of more records than the grid takes: a box says so, and a plain
// Save over it asks before it drops the rest.
TEST_F(CommandsTest, SaveAsksBeforeDroppingRecordsTheGridDoesNotHold)
{
    setup.LimitSchCnt = 1000;
    QByteArray bytes;
    for (int i = 1; i <= 258; ++i)
        bytes += messagePage(i).serialize();
    writeFile(QStringLiteral("Data/Sch/Big.Sch"), bytes);
    reporter.boxes.clear();
    ASSERT_TRUE(commands.openScheduleFile(path(QStringLiteral("Data/Sch/Big.Sch"))));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(QStringLiteral("Big.Sch")));
    EXPECT_EQ(schedule.DroppedRecords, 2);

    // No on the two-button question leaves all 258 records on disk; Yes writes the 256 the grid
    // holds and clears DroppedRecords.
    reporter.answers = {MbSecond};
    commands.BSaveClick();
    ASSERT_EQ(reporter.boxes.size(), 2);
    EXPECT_EQ(reporter.boxes[1].buttons, 2);
    EXPECT_EQ(readFile(QStringLiteral("Data/Sch/Big.Sch")).size(), 258 * 273); // kept whole
    reporter.answers = {MbFirst};
    commands.BSaveClick();
    EXPECT_EQ(readFile(QStringLiteral("Data/Sch/Big.Sch")).size(), 256 * 273);
    EXPECT_EQ(schedule.DroppedRecords, 0);
}

// Date windows the date dialog cannot show are reported when read; a cell
// that cannot be read back is reported when it is saved empty.
TEST_F(CommandsTest, DateWindowsTheDialogCannotShowAreReported)
{
    setup.ScheduleTime = true;
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    QByteArray bytes;
    // Row 2's month 13 and row 3's day 200 are both listed, as "2, 3", in the single box shown on
    // open.
    for (int i = 1; i <= 3; ++i) {
        _STSchItem it = messagePage(i);
        it.OnMonth = 3;
        it.OnDay = 1;
        it.OffMonth = 3;
        it.OffDay = 31;
        if (i == 2)
            it.OnMonth = 13; // shown in the cell, but no month the dialog has
        if (i == 3)
            it.OffDay = 200; // does not even fit the cell
        bytes += it.serialize();
    }
    writeFile(QStringLiteral("Data/Sch/Dates.Sch"), bytes);
    reporter.boxes.clear();
    ASSERT_TRUE(commands.openScheduleFile(path(QStringLiteral("Data/Sch/Dates.Sch"))));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(QStringLiteral("2, 3"))) << reporter.boxes[0].text.toStdString();

    reporter.boxes.clear();
    commands.BSaveClick();
    ASSERT_EQ(reporter.boxes.size(), 1);
    // Row 3 is named with either the English or the Korean row label.
    EXPECT_TRUE(reporter.boxes[0].text.contains(QStringLiteral("3:")) || reporter.boxes[0].text.contains(QStringLiteral("3행")))
        << reporter.boxes[0].text.toStdString();
    const QByteArray saved = readFile(QStringLiteral("Data/Sch/Dates.Sch"));
    // Records are 273 bytes, so record 2 starts at byte 273 and record 3 at byte 546.
    EXPECT_EQ(_STSchItem::parse(saved.mid(273, 273)).OnMonth, 13); // told, and kept as the file had it
    EXPECT_EQ(_STSchItem::parse(saved.mid(546, 273)).OffDay, 0);  // told, and stored empty
}
