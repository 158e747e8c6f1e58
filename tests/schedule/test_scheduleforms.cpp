// The time window dialog and the grid's editors on a real table view: keys,
// the in-cell list (only a pick writes), the date column's dialog and the
// item column's file choice.
#include "scheduletesthelpers.h"

#include "common/buttonaccessible.h"
#include "common/modalseam.h"
#include "platform/clock.h"
#include "schedule/formscheduletime.h"
#include "schedule/schedulecelldelegate.h"
#include "schedule/schedulecommands.h"
#include "schedule/schedulegrideditor.h"
#include "schedule/scheduletablemodel.h"
#include "support/screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Looks up a named descendant widget of type W. It uses a non-fatal EXPECT because gtest's fatal
// assertions work only in functions returning void. The missing name is logged and the test's
// later checks still run.
template <typename W>
W *child(QWidget *parent, const char *name)
{
    W *w = parent->findChild<W *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

// ---------------------------------------------------------------------------
// Time window dialog

class ScheduleTimeForm : public ::testing::Test
{
protected:
    // The captions are loaded before the form is built. The clock is pinned to 9 May 2026, 14:30,
    // so a new row's default day and hour are fixed.
    void SetUp() override
    {
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        Clock::setOverride([] { return QDateTime(QDate(2026, 5, 9), QTime(14, 30)); });
        // The form is constructed here, not as a plain member, so that it sees the language loaded
        // on the line before.
        owned = std::make_unique<TFormScheduleTime>(nullptr, language);
    }
    // Restores the real clock so the pinned time does not reach other tests.
    void TearDown() override { Clock::reset(); }

    // Reads the spin box's shown text rather than value(), because the checks compare the
    // two-digit form such as "05".
    QString text(const char *name) { return child<QSpinBox>(owned.get(), name)->text(); }

    FLanguage language;
    std::unique_ptr<TFormScheduleTime> owned; // made once the captions are loaded
};

TEST_F(ScheduleTimeForm, CaptionsAndLoadedWindow)
{
    EXPECT_EQ(owned->windowTitle(), QStringLiteral("Setup Schedule Time Window"));
    EXPECT_EQ(child<QCheckBox>(owned.get(), "CheckBox3")->text(), QStringLiteral("Wendes"));
    EXPECT_EQ(child<QPushButton>(owned.get(), "BitBtnOk")->text(), language.text(Caption::BtnApply));

    // A new row: today and the current hour; Saturday and Sunday not selected.
    owned->LoadWindow(96, 0, 0);
    // Checks CheckBox1 through CheckBox7: boxes 1 to 5 must be checked, 6 and 7 must not.
    for (int d = 1; d <= 7; ++d)
        EXPECT_EQ(child<QCheckBox>(owned.get(), QStringLiteral("CheckBox%1").arg(d).toLatin1())->isChecked(), d <= 5) << d;
    EXPECT_EQ(text("MaskEditOnMonth"), QStringLiteral("05"));
    EXPECT_EQ(text("MaskEditOnDate"), QStringLiteral("09"));
    // The pinned 14:30 shows as hour 02 with PM in the twelve-hour fields.
    EXPECT_EQ(text("MaskEditOnHour"), QStringLiteral("02"));
    EXPECT_EQ(child<QComboBox>(owned.get(), "ComboBoxOnAmPm")->currentText(), QStringLiteral("PM"));

    // The arguments to pack are month, day and hour, as the checks below bear out. Hour 12 shows
    // as "12" and hour 13 shows as "01" with PM.
    owned->LoadWindow(0, ScheduleTimeWindow::pack(3, 15, 12), ScheduleTimeWindow::pack(12, 31, 13));
    EXPECT_EQ(text("MaskEditOnMonth"), QStringLiteral("03"));
    EXPECT_EQ(text("MaskEditOnHour"), QStringLiteral("12"));
    EXPECT_EQ(text("MaskEditOffDate"), QStringLiteral("31"));
    EXPECT_EQ(text("MaskEditOffHour"), QStringLiteral("01"));
    EXPECT_EQ(child<QComboBox>(owned.get(), "ComboBoxOffAmPm")->currentText(), QStringLiteral("PM"));
    // Fields() holds twelve-hour values. fromTwelveHour turns them back into 12 and 13, so the
    // load round-trips.
    const ScheduleTimeWindow::Fields f = owned->Fields();
    EXPECT_EQ(ScheduleTimeWindow::fromTwelveHour(f.on.hour), 12);
    EXPECT_EQ(ScheduleTimeWindow::fromTwelveHour(f.off.hour), 13);
}

TEST_F(ScheduleTimeForm, FieldsWrapAndHoldOnlyWhatTheSignTakes)
{
    owned->LoadWindow(0, ScheduleTimeWindow::pack(12, 31, 12), 0);
    QSpinBox *day = child<QSpinBox>(owned.get(), "MaskEditOnDate");
    // The day field wraps: stepping up from 31 gives 01, and stepping down from 01 gives 31. The
    // month field likewise goes from 12 to 1.
    day->stepUp();
    EXPECT_EQ(day->text(), QStringLiteral("01"));
    day->stepDown();
    EXPECT_EQ(day->text(), QStringLiteral("31"));
    QSpinBox *month = child<QSpinBox>(owned.get(), "MaskEditOnMonth");
    month->stepUp();
    EXPECT_EQ(month->value(), 1);

    // "13" cannot be typed as an hour, nor "00".
    QSpinBox *hour = child<QSpinBox>(owned.get(), "MaskEditOnHour");
    hour->selectAll();
    // Typing "13" or "00" must leave a value in 1..12. Whatever the field keeps, Fields() must
    // still pass valid().
    QTest::keyClicks(hour, QStringLiteral("13"));
    hour->interpretText();
    EXPECT_GE(hour->value(), 1);
    EXPECT_LE(hour->value(), 12);
    hour->selectAll();
    QTest::keyClicks(hour, QStringLiteral("00"));
    hour->interpretText();
    EXPECT_GE(hour->value(), 1);
    EXPECT_TRUE(ScheduleTimeWindow::valid(owned->Fields()));
}

TEST_F(ScheduleTimeForm, DateButtonsTakeTheCalendarsDate)
{
    owned->LoadWindow(0, ScheduleTimeWindow::pack(3, 15, 8), ScheduleTimeWindow::pack(4, 1, 8));
    _STDateTime asked;
    bool confirm = true;
    // Stands in for the calendar popup. It records the date handed in, changes its month and day
    // to 7/4, and returns confirm as the popup's answer.
    owned->pickDate = [&](_STDateTime &r, const QPoint &) {
        asked = r;
        r.Month = 7;
        r.Day = 4;
        return confirm;
    };
    child<QAbstractButton>(owned.get(), "SpeedButtonPowerOnDate")->click();
    // The on date's fields, 3/15 at hour 8, are what the calendar is handed.
    EXPECT_EQ(asked.Month, 3);
    EXPECT_EQ(asked.Day, 15);
    EXPECT_EQ(asked.Hour, 8);
    EXPECT_EQ(text("MaskEditOnMonth"), QStringLiteral("07"));
    EXPECT_EQ(text("MaskEditOnDate"), QStringLiteral("04"));
    // Choosing the on date leaves the off fields alone.
    EXPECT_EQ(text("MaskEditOffMonth"), QStringLiteral("04"));

    // With the picker refusing, the off fields keep 04/01 even though the lambda changed the date
    // it was given.
    confirm = false;
    child<QAbstractButton>(owned.get(), "SpeedButtonPowerOffDate")->click();
    EXPECT_EQ(text("MaskEditOffMonth"), QStringLiteral("04"));
    EXPECT_EQ(text("MaskEditOffDate"), QStringLiteral("01"));
}

// The DISABLED_ prefix makes gtest skip this test unless disabled tests are asked for.
// processEvents lets the shown dialog lay out and paint before grab() takes the picture.
TEST_F(ScheduleTimeForm, DISABLED_Screenshot)
{
    owned->LoadWindow(96, ScheduleTimeWindow::pack(3, 15, 8), ScheduleTimeWindow::pack(12, 31, 23));
    owned->show();
    QApplication::processEvents();
    const QString dir = screenshotDir();
    EXPECT_TRUE(owned->grab().save(dir + QStringLiteral("/FormScheduleTime.png")));
}

// ---------------------------------------------------------------------------
// The grid's editors on a table view

class GridEditorTest : public ScheduleTest
{
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        ButtonAccessible::install(); // as the program does before any window
        setup.FileTypeCount = 5;
        // Starts a fresh schedule for the grid to show before the view and model are tied to it.
        commands.BNewClick();
        view = new QTableView(&window);
        other = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        layout->addWidget(other);
        view->setModel(&model);
        // The callback records each button name in clicked instead of pressing a real button. The
        // shortcut test reads that list.
        editor = new ScheduleGridEditor(view, schedule, [this](const QString &b) { clicked << b; }, &window);
        window.resize(800, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        // Key events reach the view only once the window is active. The ASSERT ends the test if
        // activation times out.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Columns of the two-zone layout: 1 item, 2/3 main, 4/5 left, 6 speed, 7 time.
        schedule.Grid.setCell(1, 1, QStringLiteral("a.bmp"));
    }
    // Clears any file answerer a test put on the modal seam.
    void TearDown() override { ModalSeam::reset(); }

    void focusCell(int column, int row = 1)
    {
        // The model counts rows from 0 and the grid from 1. For example, focusCell(6) selects
        // model.index(0, 6) and grid row 1.
        view->setCurrentIndex(model.index(row - 1, column));
        schedule.Grid.setCurrentRow(row); // the main window keeps the two in step
        view->setFocus();
    }

    // Opens the focus cell's list and waits until it has dropped down.
    QComboBox *openList()
    {
        // Return on the focus cell opens the delegate's list. A cell that is refused leaves
        // editor() null, and null is returned.
        QTest::keyClick(view, Qt::Key_Return);
        QComboBox *combo = editor->delegate()->editor();
        if (!combo)
            return nullptr;
        // The list drops down once the view has shown the editor.
        QApplication::processEvents();
        EXPECT_TRUE(combo->view()->isVisible());
        return combo;
    }

    // The key goes where a user's key would: the dropped-down list.
    void key(QComboBox *combo, int k)
    {
        // Once hidePopup() has closed the list, keys go to the combo box itself, as they would for
        // a user.
        QWidget *target = combo->view()->isVisible() ? static_cast<QWidget *>(combo->view()) : combo;
        QTest::keyClick(target, Qt::Key(k));
    }

    ScheduleCommands commands{schedule};
    ScheduleTableModel model{schedule.Grid};
    QWidget window;
    QTableView *view = nullptr;
    QLineEdit *other = nullptr;
    ScheduleGridEditor *editor = nullptr;
    QStringList clicked;
};

TEST_F(GridEditorTest, DownThenEnterWritesTheCell)
{
    focusCell(6);
    QComboBox *combo = openList();
    ASSERT_NE(combo, nullptr);
    // The speed column's list holds 24 entries.
    EXPECT_EQ(combo->count(), 24);
    key(combo, Qt::Key_Down); // from the cell's 20
    key(combo, Qt::Key_Down);
    key(combo, Qt::Key_Up);
    key(combo, Qt::Key_Return);
    // Starting from 20, Down, Down, Up ends one entry below 20, which is "30". Both the text and
    // the number are written, and the schedule is marked unsaved.
    EXPECT_EQ(schedule.Grid.text(6, 1), QStringLiteral("30"));
    EXPECT_EQ(schedule.Grid.number(6, 1), 30);
    QApplication::processEvents();
    // The editor is gone only after pending events run.
    EXPECT_EQ(editor->delegate()->editor(), nullptr);
    EXPECT_FALSE(schedule.SchSaved);

    focusCell(7); // 2
    combo = openList();
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < 4; ++i)
        key(combo, Qt::Key_Up); // not above the first
    key(combo, Qt::Key_Return);
    EXPECT_EQ(schedule.Grid.text(7, 1), QStringLiteral("0"));
}

// Each list opens on the entry its cell holds, so that Up and Down go on from
// there and a screen reader hears it: an item cell's by the file's kind.
TEST_F(GridEditorTest, EveryListOpensOnTheCellsEntry)
{
    // Column 2 is given effect 5's name and number, so its list must open on that entry.
    schedule.Grid.setCell(2, 1, schedule.Names.EffectNames.value(5), 5);
    const struct {
        int column;
        QString entry;
    } cases[] = {
        {1, schedule.Names.FileTypeNames.value(ftImage)},
        {2, schedule.Names.EffectNames.value(5)},
        {6, QStringLiteral("20")},
        {7, QStringLiteral("2")},
    };
    for (const auto &c : cases) {
        focusCell(c.column);
        QComboBox *combo = openList();
        ASSERT_NE(combo, nullptr) << c.column;
        EXPECT_EQ(combo->currentText(), c.entry) << c.column;
        const QModelIndex shown = combo->view()->currentIndex();
        EXPECT_TRUE(combo->view()->selectionModel()->isSelected(shown)) << c.column;
        EXPECT_EQ(shown.data().toString(), c.entry) << c.column;
        // A screen reader finds the open list after the grid's cells, named
        // by its column.
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view);
        // The open list is the grid's last accessible child, after all the cells.
        QAccessibleInterface *list = grid->child(grid->childCount() - 1);
        ASSERT_NE(list, nullptr) << c.column;
        EXPECT_EQ(list->object(), combo) << c.column;
        EXPECT_EQ(list->parent(), grid) << c.column;
        EXPECT_EQ(grid->indexOfChild(list), grid->childCount() - 1) << c.column;
        // simplified() folds the header's whitespace, such as line breaks, so it matches the
        // list's accessible name.
        EXPECT_EQ(list->text(QAccessible::Name), model.headerData(c.column, Qt::Horizontal).toString().simplified());
        key(combo, Qt::Key_Escape);
        QApplication::processEvents();
        // After Escape, the last child is a cell again, which has no widget object.
        EXPECT_EQ(grid->child(grid->childCount() - 1)->object(), nullptr) << "a cell, not the closed list";
    }
}

TEST_F(GridEditorTest, EscapeAndFocusLossWriteNothing)
{
    focusCell(6);
    QComboBox *combo = openList();
    ASSERT_NE(combo, nullptr);
    key(combo, Qt::Key_Down);
    key(combo, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(editor->delegate()->editor(), nullptr);
    EXPECT_EQ(schedule.Grid.text(6, 1), QStringLiteral("20"));

    // Focus loss: the list is closed up, then the user clicks elsewhere.
    focusCell(7);
    combo = openList();
    ASSERT_NE(combo, nullptr);
    key(combo, Qt::Key_Down);
    // The list is closed first, so this Down goes to the combo box. Then focus moves to the other
    // line edit, and neither step writes the cell.
    combo->hidePopup();
    key(combo, Qt::Key_Down);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(editor->delegate()->editor(), nullptr);
    EXPECT_EQ(schedule.Grid.text(7, 1), QStringLiteral("2"));

    // Enter with nothing highlighted (the cell holds no entry of the list)
    // closes without writing.
    schedule.Grid.setCell(6, 1, QStringLiteral("33"));
    focusCell(6);
    combo = openList();
    ASSERT_NE(combo, nullptr);
    // "33" is no entry of the speed list, so nothing is current and the cell's text shows as the
    // placeholder.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->placeholderText(), QStringLiteral("33"));
    key(combo, Qt::Key_Return);
    EXPECT_EQ(schedule.Grid.text(6, 1), QStringLiteral("33"));
}

TEST_F(GridEditorTest, AClickOnAnItemWritesIt)
{
    focusCell(6);
    QComboBox *combo = openList();
    ASSERT_NE(combo, nullptr);
    // What the list does with a click on its fourth item.
    emit combo->activated(3);
    // Entry 3 of the speed list is "3", and a click on it writes the cell at once.
    EXPECT_EQ(schedule.Grid.text(6, 1), QStringLiteral("3"));
}

TEST_F(GridEditorTest, EffectWritesItsDefaultDirectionAndArrowsMoveTheFocusCell)
{
    focusCell(2);
    QComboBox *combo = openList();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Shift"));
    key(combo, Qt::Key_Down); // from the cell's NoEffect
    key(combo, Qt::Key_Enter);
    EXPECT_EQ(schedule.Grid.text(2, 1), QStringLiteral("Shift"));
    // Choosing Shift also writes the direction column's default, "ClearLeft". Key_Enter picks an
    // entry just as Return does.
    EXPECT_EQ(schedule.Grid.text(3, 1), QStringLiteral("ClearLeft"));

    // Right closes the list and moves on, writing nothing.
    QApplication::processEvents();
    // Right, after a Down in the direction list, closes it without writing. The current cell moves
    // to column 4.
    focusCell(3);
    combo = openList();
    ASSERT_NE(combo, nullptr);
    key(combo, Qt::Key_Down);
    key(combo, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(view->currentIndex().column(), 4);
    EXPECT_EQ(schedule.Grid.text(3, 1), QStringLiteral("ClearLeft"));
    EXPECT_EQ(editor->delegate()->editor(), nullptr);
}

TEST_F(GridEditorTest, RefusedCellsOpenNothing)
{
    schedule.Grid.setCell(1, 1, QStringLiteral(" "));
    schedule.SchSaved = true;
    focusCell(2);
    // With the item cell holding " ", the effect cell opens no list and the saved flag stays set.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(editor->delegate()->editor(), nullptr);
    EXPECT_TRUE(schedule.SchSaved);
    // Return on column 0 opens nothing either, yet it clears the saved flag.
    focusCell(0);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(schedule.SchSaved);
    EXPECT_EQ(editor->delegate()->editor(), nullptr);
}

// Two adds give three rows. Focus is put on row 2, column 2.
TEST_F(GridEditorTest, ShortcutsClickButtonsAndLeaveTheFocusCellToThem)
{
    commands.BAddClick();
    commands.BAddClick();
    focusCell(2, 2);
    QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ControlModifier);
    // Ctrl+Insert is recorded as BDupe, Ctrl+Down as BDown, and Ctrl+PageUp as three BUp.
    EXPECT_EQ(clicked, (QStringList{"BDupe", "BDown", "BUp", "BUp", "BUp"}));
    // The buttons are not wired here, so nothing moved the focus cell.
    EXPECT_EQ(view->currentIndex(), model.index(1, 2));
    // Letters do not search the rows.
    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(view->currentIndex(), model.index(1, 2));
    // A plain Down still moves to the next row, model row 2.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex(), model.index(2, 2));
}

TEST_F(GridEditorTest, DoubleClickOnTheFocusCellOpensItsEditor)
{
    focusCell(6);
    const QPoint at = view->visualRect(model.index(0, 6)).center();
    // Each event is sent straight to the viewport at the cell's centre. The press, release, press,
    // double-click order is what Qt gives for a real double click.
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    ASSERT_NE(editor->delegate()->editor(), nullptr);
    // GridDblClicked is set by the double click and cleared by the release that follows it. The
    // list stays open after both.
    EXPECT_TRUE(editor->GridDblClicked);
    // The double-click's own release leaves the list open.
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_FALSE(editor->GridDblClicked);
    QApplication::processEvents();
    EXPECT_NE(editor->delegate()->editor(), nullptr);
}

TEST_F(GridEditorTest, DateColumnRunsTheTimeWindowDialog)
{
    setup.ScheduleTime = true;
    // NoSavePrompt lets BNewClick start again without asking, now with the date column that
    // ScheduleTime adds as column 8.
    schedule.NoSavePrompt = true;
    commands.BNewClick();
    schedule.Grid.setCell(1, 1, QStringLiteral("a.bmp"));
    schedule.Grid.setCell(8, 1, QStringLiteral("03/15-08 ~ 12/31-23_096"));
    int runs = 0;
    bool ok = true;
    // Stands in for running the dialog. It checks that the form was loaded from the cell's day 15,
    // and returns Rejected or Accepted according to ok.
    editor->runTimeDialog = [&](TFormScheduleTime &form) {
        ++runs;
        EXPECT_EQ(form.findChild<QSpinBox *>("MaskEditOnDate")->value(), 15);
        if (ok) {
            form.findChild<QCheckBox *>("CheckBox1")->setChecked(false);
            form.findChild<QComboBox *>("ComboBoxOnAmPm")->setCurrentIndex(1);
        }
        return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    focusCell(8);
    // A rejected dialog leaves the cell's text as it was. The record still takes the window read
    // from the cell.
    ok = false;
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(schedule.Grid.text(8, 1), QStringLiteral("03/15-08 ~ 12/31-23_096"));
    // The record holds the window read from the cell.
    EXPECT_EQ(schedule.SchItems[0].OnDay, 15);
    ok = true;
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(runs, 2);
    // Unchecking box 1 turns the trailing 096 into 097, and PM turns on-hour 08 into 20.
    EXPECT_EQ(schedule.Grid.text(8, 1), QStringLiteral("03/15-20 ~ 12/31-23_097"));
    EXPECT_EQ(schedule.SchItems[0].WeekMask, 97);
}

TEST_F(GridEditorTest, ItemColumnChoosesTheContentFile)
{
    writeFile(QStringLiteral("Data/Image/logo.bmp"), "x");
    // Stands in for the file dialog. It requires the Data/Image folder and answers with logo.bmp's
    // full path.
    ModalSeam::setFileAnswerer([this](const ModalSeam::FileRequest &r) {
        EXPECT_EQ(r.folder, path(QStringLiteral("Data/Image")));
        return path(QStringLiteral("Data/Image/logo.bmp"));
    });
    schedule.Grid.setCell(1, 1, QStringLiteral(" "));
    focusCell(1);
    QComboBox *combo = openList();
    ASSERT_NE(combo, nullptr);
    // An item cell holding " " opens on "Text File". Down picks the next kind, which asks for a
    // file.
    EXPECT_EQ(combo->currentText(), QStringLiteral("Text File"));
    key(combo, Qt::Key_Down);
    key(combo, Qt::Key_Return);
    // Only the file's name is written, not its folder. Column 7 gets "2".
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral("logo.bmp"));
    EXPECT_EQ(schedule.Grid.text(7, 1), QStringLiteral("2"));
}
