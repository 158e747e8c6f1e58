/*
 * Tests the sign list window TFormUserSet and its sign editor TFormSignInput over a SignList.
 * FakeHost stands in for the program: it supplies settings, port names and one of two languages,
 * records selector fills, statuses, boxes, logs, connects and sends, and answers boxes from a
 * queue. Most tests copy a three-sign fixture in as the last list, which the window loads when
 * built. The grid keeps edits apart from the list until a save, so checks compare grid rows, list
 * records and the selector separately. editorRunner and ModalSeam stand in for the modal windows.
 */
#include "common/buttonaccessible.h"
#include "common/modalseam.h"
#include "platform/atomicfile.h"
#include "platform/systemerror.h"
#include "signlink/formsigninput.h"
#include "signlink/formuserset.h"
#include "signlink/signlist.h"
#include "signlink/signlisthost.h"
#include "support/screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

#include <cerrno>
#include <unistd.h>

namespace {

// Three signs: "정문 전광판" on serial COM1 as SignBoard01, Hall on LAN, and Parking on serial COM3, as
// the later tests read them.
const QString Fixture = QStringLiteral(LUMOR_FIXTURES_DIR "/signlist/three.Ssf");

class FakeHost : public SignListHost
{
public:
    SignListSettings settings;
    QStringList selectorNames;
    // Stays -2 until the window fills the selector, so a fill with -1, nothing selected, can be
    // told from no fill at all.
    int selectorIndex = -2;
    int selectorFills = 0;
    QStringList statuses;
    QList<MessageBoxRequest> boxes;
    // Not in text order; the editor still shows ttyS0 as its first port.
    QStringList ports{QStringLiteral("ttyS1"), QStringLiteral("ttyS0")};

    struct Sent {
        bool overTcp;
        quint8 address;
        QByteArray data;
        Frames::Command command;
    };
    QList<SignLinkTarget> connects;
    QList<Sent> sends;
    int cancelClears = 0;
    // By default every connect and every send succeeds; tests replace these to make chosen signs
    // fail.
    std::function<bool(const SignLinkTarget &)> onConnect = [](const SignLinkTarget &) { return true; };
    std::function<bool(const Sent &)> onSend = [](const Sent &) { return true; };

    SignListSettings signListSettings() const override { return settings; }
    void setLastMultiFile(const QString &fileName) override { settings.LastMultiFile = fileName; }
    void fillSignSelector(const QStringList &names, int selected) override
    {
        selectorNames = names;
        selectorIndex = selected;
        ++selectorFills;
    }
    QString selectedSignName() const override
    {
        return selectorIndex >= 0 && selectorIndex < selectorNames.size() ? selectorNames.at(selectorIndex) : QString();
    }
    bool connectSign(const SignLinkTarget &target) override
    {
        connects << target;
        return onConnect(target);
    }
    void clearCancelFlag() override { ++cancelClears; }
    SignOutcome sendDataWait(const SignTarget &to, const QByteArray &data, Frames::Command command) override
    {
        sends << Sent{to.overTcp(), to.address, data, command};
        // A send that onSend refuses comes back as no answer, with 5000.
        return onSend(sends.last()) ? SignOutcome::sent() : SignOutcome::noAnswer(5000);
    }
    const FLanguage &language() const override
    {
        // Both languages are built once and shared by every FakeHost; inKorean picks one on each
        // call.
        static const FLanguage english = [] {
            FLanguage l;
            l.loadBuiltIn(false, QString());
            return l;
        }();
        static const FLanguage korean = [] {
            FLanguage l;
            l.loadBuiltIn(true, QString());
            return l;
        }();
        return inKorean ? korean : english;
    }
    bool inKorean = false;
    QStringList serialPortNames() const override { return ports; }

    void showStatus(const QString &text, int panel) override { statuses << QStringLiteral("%1:%2").arg(panel).arg(text); }
    void addLogLine(const QString &, const QString &text) override { logs << text; }
    QStringList logs;
    int showMessageBox(const MessageBoxRequest &request) override
    {
        boxes << request;
        // Queued answers are used in order; once the queue is empty, every box gets its first
        // button.
        return answers.isEmpty() ? MbFirst : answers.takeFirst();
    }
    QList<int> answers;
};

class FormUserSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The program folder and the last list both live in the temporary folder, so the tests
        // read and write nothing outside it.
        host.settings.programFolder = dir.path();
        host.settings.LastMultiFile = dir.filePath(QStringLiteral("Sys/Lumor.Ssf"));
        QDir(dir.path()).mkpath(QStringLiteral("Sys"));
    }
    void TearDown() override { ModalSeam::reset(); }

    void installFixture(const QString &target)
    {
        // QFile::copy does not overwrite, so any earlier file is removed first.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(Fixture, target));
        // Owner read and write, so the copy can be saved over whatever permissions the fixture
        // file carries.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    QStringList gridColumn(const TFormUserSet &form, int column) const
    {
        QStringList texts;
        for (int r = 0; r < form.UserGrid->rowCount(); ++r)
            texts << form.UserGrid->item(r, column)->text();
        return texts;
    }

    QTemporaryDir dir;
    FakeHost host;
    SignList list;
};

} // namespace

TEST_F(FormUserSetTest, StartsWithTheDefaultSignWhenNoFileExists)
{
    TFormUserSet form(list, host);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Program Set Information Window"));
    ASSERT_EQ(form.UserGrid->rowCount(), 1);
    // The default row's texts in column order, compared for SignList::ColumnCount columns.
    const QStringList row{"1", "", "Test Board1", "DisConnect", "COM1", "115200", "FALSE", "02 X 08", "SignBoard01", "Test Board"};
    for (int c = 0; c < SignList::ColumnCount; ++c)
        EXPECT_EQ(form.UserGrid->item(0, c)->text(), row[c]) << c;
    EXPECT_EQ(form.UserGrid->horizontalHeaderItem(2)->text(), QStringLiteral("BoardName"));
    // 10 * 40 - 12 gives 388 pixels for the last column.
    EXPECT_EQ(form.UserGrid->columnWidth(9), 10 * 40 - 12);
    // The default row exists only in the grid; the list holds no sign until a file is loaded or
    // saved.
    EXPECT_EQ(list.SignCount(), 0);
    EXPECT_TRUE(host.selectorNames.isEmpty());
    // The selector is filled, with no names and -1 selected, rather than left untouched at -2.
    EXPECT_EQ(host.selectorIndex, -1);
    EXPECT_TRUE(host.statuses.isEmpty()); // a missing file is not reported at start
}

TEST_F(FormUserSetTest, StartsWithTheLastListAndSelectsTheLastSign)
{
    installFixture(host.settings.LastMultiFile);
    // Hall is the second name, so its index is 1; a name not in the list falls back to the first
    // sign.
    for (const auto &[name, index] : {std::pair{QStringLiteral("Hall"), 1}, std::pair{QStringLiteral("Gone"), 0}}) {
        host.settings.LastSignBoardName = name;
        // A fresh list on each pass, so the second window loads the file again instead of seeing
        // records left by the first.
        SignList fresh;
        TFormUserSet form(fresh, host);
        EXPECT_EQ(fresh.SignCount(), 3);
        EXPECT_EQ(host.selectorNames, QStringList({QStringLiteral("정문 전광판"), "Hall", "Parking"}));
        EXPECT_EQ(host.selectorIndex, index) << name.toStdString();
        EXPECT_EQ(gridColumn(form, SignList::ColNo), QStringList({"1", "2", "3"}));
    }
}

TEST_F(FormUserSetTest, LoadReportsMissingAndUnreadableFiles)
{
    TFormUserSet form(list, host);
    EXPECT_FALSE(form.LoadSignFile(dir.filePath(QStringLiteral("none.Ssf"))));
    QFile empty(dir.filePath(QStringLiteral("empty.Ssf")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_FALSE(form.LoadSignFile(empty.fileName()));
    // The status names only the file, not its folder, and gives the reason after it.
    EXPECT_EQ(host.statuses, QStringList({"1:none.Ssf No file found.", "1:empty.Ssf Can't read file."}));
    // A failed load leaves the grid on its single default row.
    EXPECT_EQ(form.UserGrid->rowCount(), 1);
}

TEST_F(FormUserSetTest, SaveRefusedOnAnEmptyCellSaysWhy)
{
    TFormUserSet form(list, host);
    // editorRunner takes the place of the modal editor run; here the new row is applied with an
    // empty description.
    form.editorRunner = [](TFormSignInput &editor) {
        editor.Edit6->clear(); // no description
        editor.BApplyClick();
    };
    form.btnAddClick();
    const QString path = dir.filePath(QStringLiteral("out.Ssf"));
    QString reason;
    // Cells are checked before the file is opened, so nothing is created.
    EXPECT_FALSE(form.SaveSignFile(path, &reason));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(reason.contains(QStringLiteral("Empty a Board Seting")));
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0].text, QStringLiteral("\r\nEmpty a Board Seting\r\n"));
    EXPECT_EQ(host.boxes[0].button1, QStringLiteral("Confirm"));
    EXPECT_EQ(host.boxes[0].chars, 18);
    // The text splits on CR LF into three lines: empty, the message, empty.
    EXPECT_EQ(host.boxes[0].lines, 3);
    EXPECT_EQ(host.boxes[0].buttons, 1);
    // A refused save leaves the list without records.
    EXPECT_EQ(list.SignCount(), 0);

    EXPECT_FALSE(form.SaveSignFile(dir.filePath(QStringLiteral("no/such/dir/x.Ssf")), &reason));
}

TEST_F(FormUserSetTest, UnwritableFileIsReportedInTheStatusBar)
{
    TFormUserSet form(list, host);
    QString reason;
    EXPECT_FALSE(form.SaveSignFile(dir.filePath(QStringLiteral("no/such/x.Ssf")), &reason));
    // Why, and that there was no file to keep.
    EXPECT_EQ(host.statuses, QStringList({"1:x.Ssf Can't save file. (" + systemError(ENOENT) + ". Nothing was written.)"}));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("x.Ssf Can't save file.")));
    EXPECT_EQ(list.SignCount(), 0);
}

// A Save the user asked for that the disk refuses: the status bar, the box
// and the log say why in the language in use and what became of the file:
// the old list is kept, byte for byte; a list saved under a new name was
// never there, and they say nothing was written instead.
TEST_F(FormUserSetTest, AFailedSaveSaysWhyAndWhatBecameOfTheFile)
{
    const QString sys = dir.filePath(QStringLiteral("Sys"));
    const QString path = host.settings.LastMultiFile;
    installFixture(path);
    // The fixture's bytes before any save, to compare against after each failure.
    const QByteArray old = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(old.isEmpty());
    TFormUserSet form(list, host);
    ASSERT_EQ(list.SignCount(), 3);
    const QString fresh = QDir(sys).filePath(QStringLiteral("New.Ssf"));

    struct Row {
        const char *name;
        bool readOnlyFolder; // else the seam stands in for a full disk
    };
    // Each failure kind runs in both languages, once over the existing list and once under a new
    // name: eight cases in all.
    for (const Row &row : {Row{"read-only folder", true}, Row{"full disk", false}}) {
        for (bool korean : {false, true}) {
            for (bool there : {true, false}) {
                SCOPED_TRACE(std::string(row.name) + (korean ? " ko" : " en") + (there ? " old file" : " new name"));
                host.inKorean = korean;
                host.boxes.clear();
                host.logs.clear();
                host.statuses.clear();
                int code = ENOSPC;
                if (row.readOnlyFolder) {
                    // Owner read and search only, so creating or replacing files in Sys should be
                    // refused.
                    ASSERT_TRUE(QFile::setPermissions(sys, QFile::ReadOwner | QFile::ExeOwner));
                    // When the process may still write there, as root can, EROFS is injected
                    // through the seam. Otherwise the real refusal gives EACCES and no seam is
                    // set.
                    code = ::access(sys.toLocal8Bit().constData(), W_OK) == 0 ? EROFS : EACCES; // root is not refused
                }
                if (code != EACCES)
                    setDiskFault([code](DiskStep step, const QString &) { return step == DiskStep::Write ? code : 0; });
                const bool saved = form.SaveSignFile(there ? path : fresh);
                setDiskFault(nullptr);
                // Permissions are restored before the checks, so a failing ASSERT does not leave
                // the folder locked for the next case or for clean-up.
                QFile::setPermissions(sys, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

                EXPECT_FALSE(saved);
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                // The old list is unchanged, byte for byte, whichever name the save went to.
                EXPECT_EQ(f.readAll(), old);
                // A failed save under a new name leaves no file at that path.
                EXPECT_FALSE(QFileInfo::exists(fresh));
                const QString name = there ? QStringLiteral("Lumor.Ssf") : QStringLiteral("New.Ssf");
                const QString failed = name + (korean ? QStringLiteral(" 파일을 저장 할 수 없습니다.")
                                                      : QStringLiteral(" Can't save file."));
                const QString kept = korean ? QStringLiteral("디스크의 파일은 그대로 둡니다.")
                                            : QStringLiteral("The file on the disk is left as it was.");
                const QString none = korean ? QStringLiteral("아무것도 쓰지 않았습니다.")
                                            : QStringLiteral("Nothing was written.");
                // The reason is the same systemError text, in the language in use.
                const QString why = systemError(code, korean);
                ASSERT_FALSE(why.isEmpty());
                // For an existing file the outcome reads "reason. kept"; for a new name it reads
                // "reason. none".
                const QString outcome = why + QStringLiteral(". ") + (there ? kept : none);
                EXPECT_EQ(host.statuses, QStringList{QStringLiteral("1:") + failed + QStringLiteral(" (") + outcome
                                                     + QLatin1Char(')')});
                ASSERT_EQ(host.boxes.size(), 1);
                // In the box the failed line and the outcome are on separate lines, while the
                // status and the log put the outcome in brackets.
                EXPECT_TRUE(host.boxes[0].text.contains(failed + QStringLiteral("\r\n") + outcome))
                    << host.boxes[0].text.toStdString();
                ASSERT_EQ(host.logs.size(), 1);
                EXPECT_EQ(host.logs[0], failed + QStringLiteral(" (") + outcome + QLatin1Char(')'));
                // The list in memory keeps its three signs after every failure.
                EXPECT_EQ(list.SignCount(), 3);
            }
        }
    }
    host.inKorean = false;
    // What the words rest on is asked when they are made: a list another
    // program takes away while the save fails is not said to be kept.
    host.statuses.clear();
    const QString gone = QDir(sys).filePath(QStringLiteral("Gone.Ssf"));
    installFixture(gone);
    setDiskFault([gone](DiskStep step, const QString &) {
        if (step != DiskStep::Write)
            return 0;
        // The file is removed during the failed write, so it is already gone when the message is
        // made. The outcome therefore says "Nothing was written." though the file existed when the
        // save began.
        QFile::remove(gone);
        return ENOSPC;
    });
    EXPECT_FALSE(form.SaveSignFile(gone));
    setDiskFault(nullptr);
    EXPECT_EQ(host.statuses, QStringList{QStringLiteral("1:Gone.Ssf Can't save file. (") + systemError(ENOSPC)
                                         + QStringLiteral(". Nothing was written.)")});
    // The other side: the same Save on a writable disk goes through, with no box.
    host.boxes.clear();
    // With the seam cleared and permissions restored, saving over the old list succeeds without a
    // box.
    EXPECT_TRUE(form.SaveSignFile(path));
    EXPECT_TRUE(host.boxes.isEmpty());
}

TEST_F(FormUserSetTest, DeleteRenumbersAndTheSelectorFollowsTheSavedList)
{
    installFixture(host.settings.LastMultiFile);
    host.settings.LastSignBoardName = QStringLiteral("Parking");
    TFormUserSet form(list, host);
    // Row 0 is "정문 전광판"; deleting it renumbers the remaining rows from 1.
    form.UserGrid->setCurrentCell(0, SignList::ColName);
    form.btnDeleteClick();
    EXPECT_EQ(gridColumn(form, SignList::ColNo), QStringList({"1", "2"}));
    EXPECT_EQ(gridColumn(form, SignList::ColName), QStringList({"Hall", "Parking"}));
    // Not saved yet: item k of the selector is still record k.
    EXPECT_EQ(host.selectorNames.size(), 3);
    // Until a save, the selector keeps the three record names, so item k still means record k.
    EXPECT_EQ(list.signNames(), host.selectorNames);

    const QString saved = dir.filePath(QStringLiteral("Sys/two.Ssf"));
    ModalSeam::setFileAnswerer([&](const ModalSeam::FileRequest &r) {
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.title, QStringLiteral("Save SignBoard Setup File"));
        // Offered under the name of the list in use.
        EXPECT_EQ(r.suggestedName, QStringLiteral("Lumor.Ssf"));
        EXPECT_EQ(QDir(r.folder), QDir(dir.filePath(QStringLiteral("Sys"))));
        // Returned without an extension.
        return dir.filePath(QStringLiteral("Sys/two"));
    });
    form.btnSaveClick();
    EXPECT_EQ(host.settings.LastMultiFile, saved); // default extension added
    // Two records of 168 bytes each, so the file holds exactly the two remaining signs.
    EXPECT_EQ(QFileInfo(saved).size(), 2 * 168);
    EXPECT_EQ(host.selectorNames, QStringList({"Hall", "Parking"}));
    // Parking was selected at the start; after the save it is index 1 of the shorter selector.
    EXPECT_EQ(host.selectorIndex, 1); // still the sign that was selected
    EXPECT_EQ(list.SignCount(), 2);
    // The list now holds the saved rows, so its first record is Hall, a LAN sign.
    EXPECT_EQ(list.board(0).LinkKind, lkLan);
}

TEST_F(FormUserSetTest, SaveButtonRefusesALongFileName)
{
    TFormUserSet form(list, host);
    ModalSeam::setFileAnswerer([&](const ModalSeam::FileRequest &) {
        // A 101-character name, one past the limit the box states.
        return dir.filePath(QString(101, QLatin1Char('a')));
    });
    const QString before = host.settings.LastMultiFile;
    form.btnSaveClick();
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0].text, QStringLiteral("\r\nLong size filename.\r\n\r\nwrite filename less than 100 words.\r\n"));
    // Five lines: empty, the first sentence, empty, the second sentence, empty.
    EXPECT_EQ(host.boxes[0].lines, 5);
    // The refused name is not remembered.
    EXPECT_EQ(host.settings.LastMultiFile, before);
}

TEST_F(FormUserSetTest, OpenButtonLoadsAndRemembersTheFile)
{
    TFormUserSet form(list, host);
    const QString other = dir.filePath(QStringLiteral("Sys/other.Ssf"));
    installFixture(other);
    ModalSeam::setFileAnswerer([&](const ModalSeam::FileRequest &r) {
        EXPECT_FALSE(r.save);
        // The open dialog starts in the Sys folder of the program folder.
        EXPECT_TRUE(r.folder.endsWith(QStringLiteral("/Sys")));
        return other;
    });
    form.btnOpenClick();
    EXPECT_EQ(list.SignCount(), 3);
    EXPECT_EQ(host.settings.LastMultiFile, other);
    EXPECT_EQ(host.selectorNames.size(), 3);
}

// Moving onto a tick (a click elsewhere, the arrow keys) changes nothing; a
// click in its cell or Space on it flips it, and the cell reads as a check box
// with its state.
TEST_F(FormUserSetTest, TheTickFlipsOnAClickOrSpaceNeverByMovingOntoIt)
{
    ButtonAccessible::install(); // as the program does at start
    installFixture(host.settings.LastMultiFile);
    TFormUserSet form(list, host);
    form.show();
    QApplication::setActiveWindow(&form);
    QTableWidget *grid = form.UserGrid;
    grid->setFocus();
    // The Send flags of the list's records as one string, "111" when all three are ticked.
    const auto sends = [&] {
        QString flags;
        for (int i = 0; i < list.SignCount(); ++i)
            flags += QString::number(list.board(i).Send);
        return flags;
    };
    ASSERT_EQ(sends(), QStringLiteral("111"));

    // Making the tick cell current and then leaving it must not flip it.
    grid->setCurrentCell(1, SignList::ColSend);
    grid->setCurrentCell(0, SignList::ColName);
    // The arrow keys move the current cell around and across the tick column.
    for (int key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up})
        QTest::keyClick(grid, Qt::Key(key));
    EXPECT_EQ(sends(), QStringLiteral("111")) << "moving over the tick column changed a tick";

    grid->setCurrentCell(1, SignList::ColSend);
    // Space on the current tick flips row 1 and nothing else.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(sends(), QStringLiteral("101"));
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    QAccessibleInterface *cell = table->tableInterface()->cellAt(1, SignList::ColSend);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->state().checkable);
    // The cell reports itself as checkable and, after the flip, as not checked.
    EXPECT_FALSE(cell->state().checked);

    // The centre of row 2's tick cell, in viewport coordinates.
    const QPoint centre = grid->visualRect(grid->model()->index(2, SignList::ColSend)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(sends(), QStringLiteral("100"));
    // A second click flips it back, so each click toggles exactly once.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(sends(), QStringLiteral("101"));
    EXPECT_TRUE(table->tableInterface()->cellAt(2, SignList::ColSend)->state().checked);

    // A screen reader's Toggle on the tick changes it, and only it.
    QAccessibleInterface *tick = table->tableInterface()->cellAt(2, SignList::ColSend);
    ASSERT_NE(tick->actionInterface(), nullptr);
    // The toggle action turns row 2 off and then on again, leaving the other rows alone.
    tick->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(sends(), QStringLiteral("100"));
    EXPECT_FALSE(tick->state().checked);
    tick->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(sends(), QStringLiteral("101"));
    // The table reads as Qt reads one: headings first, each row after its own heading.
    EXPECT_EQ(table->role(), QAccessible::Table);
    // Children go row by row: first the heading row, then each row with its own heading before its
    // cells. Row 2 has (2 + 1) rows of ColumnCount + 1 children before it, plus its heading and
    // ColSend cells.
    EXPECT_EQ(table->indexOfChild(tick), (2 + 1) * (SignList::ColumnCount + 1) + SignList::ColSend + 1);
    // Child ColSend + 1 sits in the heading row after the corner, so its name is the column's
    // heading.
    EXPECT_EQ(table->child(SignList::ColSend + 1)->text(QAccessible::Name),
              grid->horizontalHeaderItem(SignList::ColSend)->text());

    // btnCheckClick ticks every sign, and the grid item shows Checked as well.
    form.btnCheckClick();
    EXPECT_EQ(sends(), QStringLiteral("111"));
    EXPECT_EQ(grid->item(1, SignList::ColSend)->checkState(), Qt::Checked);

    // Tab leaves the grid for the buttons below it.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_FALSE(grid->hasFocus());
    // Tab changes no tick on its way out.
    EXPECT_EQ(sends(), QStringLiteral("111"));
}

// Every heading shows whole ("Connected" was cut at the designed widths).
TEST_F(FormUserSetTest, ColumnsAreAsWideAsTheirHeadings)
{
    TFormUserSet form(list, host);
    QHeaderView *header = form.UserGrid->horizontalHeader();
    // sectionSizeHint is the width the heading's text needs.
    for (int c = 0; c < SignList::ColumnCount; ++c)
        EXPECT_GE(form.UserGrid->columnWidth(c), header->sectionSizeHint(c))
            << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
}

// The grid is wider than a small screen: the window still fits, and the grid scrolls.
TEST_F(FormUserSetTest, WindowFitsTheScreen)
{
    installFixture(host.settings.LastMultiFile);
    TFormUserSet form(list, host);
    form.show();
    const QRect room = form.screen()->availableGeometry();
    // Fails, rather than passing trivially, when the screen is wide enough for the whole grid.
    ASSERT_LT(room.width(), 1100) << "the test screen is large enough for the whole grid";
    // The whole window lies inside the screen's available area.
    EXPECT_TRUE(room.contains(form.geometry())) << form.width() << "x" << form.height();
    EXPECT_TRUE(form.btnCancel->isVisible());
    // Cancel, at the bottom, is on the screen too.
    EXPECT_TRUE(room.contains(QRect(form.btnCancel->mapToGlobal(QPoint()), form.btnCancel->size())));
}

// The list is disabled while its signs are tried: the keyboard's place is
// kept, not moved to the first control when the window comes back.
TEST_F(FormUserSetTest, ConnectionTestKeepsTheFocusOnItsButton)
{
    installFixture(host.settings.LastMultiFile);
    TFormUserSet form(list, host);
    form.show();
    QApplication::setActiveWindow(&form);
    form.btnConnect->setFocus(Qt::TabFocusReason);
    // Space on the focused button starts the connection test, as a keyboard user would.
    QTest::keyClick(form.btnConnect, Qt::Key_Space);
    EXPECT_EQ(host.connects.size(), 3);
    EXPECT_TRUE(form.isEnabled());
    // Once the window is enabled again, the focus is back on the button.
    EXPECT_EQ(QApplication::focusWidget(), form.btnConnect);
}

TEST_F(FormUserSetTest, ConnectionTestMarksAnsweringAndSilentSigns)
{
    installFixture(host.settings.LastMultiFile);
    // Controler1 is the address used for LAN signs, DTR1 and RTS1 go to serial connects, and
    // BrightR with btTime makes up the data sent.
    host.settings.Controler1 = 7;
    host.settings.DTR1 = 1;
    host.settings.RTS1 = 2;
    host.settings.BrightR = {200, 5, 100, 255};
    host.settings.btTime = {QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("x"), QStringLiteral("24 ")};
    TFormUserSet form(list, host);
    form.show();
    // Sign 1 ("정문 전광판", serial, SignBoard01) answers; sign 2 (Hall, LAN)
    // connects but stays silent; sign 3 (Parking, serial) cannot be connected.
    bool disabledDuringTest = true;
    bool noticeDuringTest = true;
    // Parking is the sign on COM3, so only its connect fails.
    host.onConnect = [&](const SignLinkTarget &t) { return t.portName != QStringLiteral("COM3"); };
    host.onSend = [&](const FakeHost::Sent &s) {
        // Sampled on every send, so each flag stays true only if it held for all of them.
        disabledDuringTest = disabledDuringTest && !form.isEnabled();
        noticeDuringTest = noticeDuringTest && form.waitNotice() && form.waitNotice()->isVisible();
        // Only serial signs answer; Hall, over TCP, stays silent.
        return !s.overTcp;
    };
    form.btnConnectClick();

    EXPECT_TRUE(disabledDuringTest);
    EXPECT_TRUE(noticeDuringTest);
    EXPECT_TRUE(form.isEnabled());
    // After the test the waiting notice is deleted, not only hidden.
    EXPECT_EQ(form.waitNotice(), nullptr);
    // The cancel flag is cleared once per run, not once per sign.
    EXPECT_EQ(host.cancelClears, 1);

    ASSERT_EQ(host.connects.size(), 3);
    EXPECT_EQ(host.connects[0].linkKind, lkSerial);
    EXPECT_EQ(host.connects[0].portName, QStringLiteral("COM1"));
    EXPECT_EQ(host.connects[0].baudIndex, 6);
    EXPECT_EQ(host.connects[0].dtrMode, 1);
    EXPECT_EQ(host.connects[0].rtsMode, 2);
    // Each connect's log prefix is the sign's name followed by " : ".
    EXPECT_EQ(host.connects[0].logPrefix, QStringLiteral("정문 전광판 : "));
    EXPECT_EQ(host.connects[1].linkKind, lkLan);
    EXPECT_EQ(host.connects[1].host, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(host.connects[1].tcpPort, 5000);
    EXPECT_TRUE(host.connects[1].ddns);
    EXPECT_EQ(host.connects[1].logPrefix, QStringLiteral("Hall : "));

    // Parking was not connected, so it gets no send; Hall gets one even though it will not answer.
    ASSERT_EQ(host.sends.size(), 2);
    // The same brightness data, built from BrightR and btTime, goes to every sign.
    const QByteArray expectedData = QByteArray::fromHex("C80A64FF060C1218");
    EXPECT_FALSE(host.sends[0].overTcp);
    EXPECT_EQ(host.sends[0].address, 0);             // SignBoard01
    EXPECT_EQ(host.sends[0].command, Frames::CMD_BRIGHT);
    EXPECT_EQ(host.sends[0].data.toHex(), expectedData.toHex());
    EXPECT_TRUE(host.sends[1].overTcp);
    EXPECT_EQ(host.sends[1].address, 7);             // LAN signs use Controler1
    EXPECT_EQ(host.sends[1].data.toHex(), expectedData.toHex());

    // Only the answering sign shows Connect. The silent sign and the unconnected one both show
    // DisConnect, and the records agree.
    EXPECT_EQ(gridColumn(form, SignList::ColConnected), QStringList({"Connect", "DisConnect", "DisConnect"}));
    EXPECT_EQ(list.board(0).Connected, 1);
    EXPECT_EQ(list.board(1).Connected, 0);
    EXPECT_EQ(list.board(2).Connected, 0);
}

TEST_F(FormUserSetTest, ConnectionTestAddressesBoard12As11AndSkipsBadNumbers)
{
    QFile f(host.settings.LastMultiFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two records written straight into the last list file, both stored as connected.
    _STSignBoard a;
    a.BoardName = QStringLiteral("A");
    a.BoardNo = QStringLiteral("SignBoardxx"); // not a number: cannot be addressed
    a.Connected = 1;
    _STSignBoard b = a;
    b.BoardName = QStringLiteral("B");
    b.BoardNo = QStringLiteral("SignBoard12");
    // The serialized records are simply concatenated.
    f.write(a.serialize() + b.serialize());
    f.close();
    TFormUserSet form(list, host);
    form.btnConnectClick();
    ASSERT_EQ(host.sends.size(), 1);
    // Only B gets a send; its number 12 gives address 11, just as SignBoard01 gives address 0
    // above.
    EXPECT_EQ(host.sends[0].address, 11);
    // A cannot be addressed, so it is marked not connected though it was stored as connected.
    EXPECT_EQ(list.board(0).Connected, 0);
    EXPECT_EQ(list.board(1).Connected, 1);
}

TEST_F(FormUserSetTest, ConnectionTestRestoresTheWindowWhenTheLinkThrows)
{
    installFixture(host.settings.LastMultiFile);
    TFormUserSet form(list, host);
    // Every connect throws.
    host.onConnect = [](const SignLinkTarget &) -> bool { throw std::runtime_error("port gone"); };
    form.btnConnectClick();
    // The exception does not escape btnConnectClick; the window is enabled again and the notice is
    // gone.
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(form.waitNotice(), nullptr);
}

// ---- sign editor ----

class SignInputTest : public FormUserSetTest
{
protected:
    void SetUp() override
    {
        FormUserSetTest::SetUp();
        // Every editor test starts from the three-sign fixture.
        installFixture(host.settings.LastMultiFile);
    }
};

TEST_F(SignInputTest, BoardNumberAndSizeFormats)
{
    TFormUserSet form(list, host);
    list.setCurrent(0);
    SignList::SignEdit e;
    e.name = QStringLiteral("Serial");
    e.comIP = QStringLiteral("ttyS1");
    e.baudPort = QStringLiteral("9600");
    e.boardNo = QStringLiteral("SignBoard07");
    e.sizeCell = QStringLiteral("02 X 08");
    e.notice = QStringLiteral("n");
    // Row 0 becomes a serial sign numbered 7 with size 2 by 8, which the editor must show.
    list.applyEdit(0, e);

    // The runner checks and drives the editor in place of a person; it runs during btnModifyClick
    // below.
    form.editorRunner = [&](TFormSignInput &editor) {
        EXPECT_EQ(editor.Label7->text(), QStringLiteral("1th Contents"));
        EXPECT_TRUE(editor.rbSerial->isChecked());
        EXPECT_EQ(editor.UpDownSignNo->value(), 7);
        EXPECT_EQ(editor.ComBox1->currentText(), QStringLiteral("ttyS1"));
        EXPECT_EQ(editor.BaudBox1->currentText(), QStringLiteral("9600"));
        EXPECT_EQ(editor.Edit4->value(), 2);
        EXPECT_EQ(editor.Edit5->value(), 8);
        // Height first, as the list keeps it: each box says which it is, on
        // screen and to a screen reader.
        EXPECT_EQ(editor.lbHeight->text(), QStringLiteral("Height"));
        EXPECT_EQ(editor.lbWidth->text(), QStringLiteral("Width"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(editor.Edit4)->text(QAccessible::Name),
                  QStringLiteral("SignBoard Size Height"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(editor.Edit5)->text(QAccessible::Name),
                  QStringLiteral("SignBoard Size Width"));

        struct Case {
            int number, height, width;
            const char *boardNo, *size;
        } cases[] = {{12, 12, 3, "SignBoard12", "12 X 03"}, {3, 2, 8, "SignBoard03", "02 X 08"}};
        for (const Case &c : cases) {
            editor.UpDownSignNo->setValue(c.number);
            editor.Edit4->setValue(c.height);
            editor.Edit5->setValue(c.width);
            editor.BApplyClick();
            // Each apply reaches the grid row at once.
            EXPECT_EQ(form.UserGrid->item(0, SignList::ColBoardNo)->text(), QString::fromLatin1(c.boardNo));
            EXPECT_EQ(form.UserGrid->item(0, SignList::ColSize)->text(), QString::fromLatin1(c.size));
        }
    };
    form.btnModifyClick();
}

TEST_F(SignInputTest, LanApplyKeepsTheBoardNumberAndChangesOnlyTheRow)
{
    TFormUserSet form(list, host);
    list.setCurrent(0);
    form.editorRunner = [&](TFormSignInput &editor) {
        // Choosing LAN enables the address box and disables the port box.
        editor.rbLAN->setChecked(true);
        EXPECT_TRUE(editor.Edit2->isEnabled());
        EXPECT_FALSE(editor.ComBox1->isEnabled());
        editor.Edit1->setText(QStringLiteral("Front"));
        editor.Edit2->setText(QStringLiteral("10.1.1.1"));
        editor.Edit3->setText(QStringLiteral("5001"));
        editor.cbDDNS->setChecked(true);
        editor.BApplyClick();
    };
    form.btnModifyClick();
    EXPECT_EQ(list.rowLinkKind(0), lkLan);
    // The board number is kept though the link changed.
    EXPECT_EQ(list.cell(0, SignList::ColBoardNo), QStringLiteral("SignBoard01"));
    EXPECT_EQ(list.cell(0, SignList::ColDDNS), QStringLiteral("TRUE"));
    EXPECT_EQ(form.UserGrid->item(0, SignList::ColName)->text(), QStringLiteral("Front"));
    // The sign the program uses keeps its link until the list is saved.
    EXPECT_EQ(list.board(0).LinkKind, lkSerial);
    EXPECT_EQ(list.board(0).ComIP, QStringLiteral("COM1"));
}

TEST_F(SignInputTest, NavigationEnablingAndDroppedEdits)
{
    TFormUserSet form(list, host);
    list.setCurrent(2);
    form.editorRunner = [&](TFormSignInput &editor) {
        // Row 2 is the last row, so only the buttons toward the start are enabled.
        EXPECT_TRUE(editor.BFirst->isEnabled());
        EXPECT_TRUE(editor.BRev->isEnabled());
        EXPECT_FALSE(editor.BNext->isEnabled());
        EXPECT_FALSE(editor.BLast->isEnabled());

        editor.BFirstClick();
        EXPECT_EQ(list.current(), 0);
        // The grid's current row follows the editor.
        EXPECT_EQ(form.UserGrid->currentRow(), 0);
        EXPECT_FALSE(editor.BFirst->isEnabled());
        EXPECT_FALSE(editor.BRev->isEnabled());
        EXPECT_TRUE(editor.BNext->isEnabled());

        // A change not applied is asked about before the row is left:
        // Cancel stays with it, No drops it, Yes applies it.
        editor.Edit6->setText(QStringLiteral("changed, not applied"));
        host.boxes.clear();
        // MbThird, the third button, is Cancel.
        host.answers = {MbThird};
        editor.BNextClick();
        EXPECT_EQ(list.current(), 0);
        EXPECT_EQ(editor.Edit6->text(), QStringLiteral("changed, not applied"));
        ASSERT_EQ(host.boxes.size(), 1);
        EXPECT_TRUE(host.boxes[0].text.contains(QStringLiteral("not applied yet"))) << host.boxes[0].text.toStdString();
        EXPECT_EQ(host.boxes[0].buttons, 3);
        // MbSecond, No: the change is dropped and the editor moves on.
        host.answers = {MbSecond};
        editor.BNextClick();
        EXPECT_EQ(host.boxes.size(), 2);
        EXPECT_EQ(list.current(), 1);
        EXPECT_TRUE(editor.BNext->isEnabled());
        // Row 1, Hall, is shown with its LAN link.
        EXPECT_TRUE(editor.rbLAN->isChecked());
        EXPECT_EQ(editor.Edit1->text(), QStringLiteral("Hall"));
        editor.BRevClick();
        // Row 0 shows its stored notice, not the dropped text.
        EXPECT_EQ(editor.Edit6->text(), QStringLiteral("정문 안내"));
        EXPECT_FALSE(editor.BRev->isEnabled());
        editor.BRevClick(); // no row above: stays
        EXPECT_EQ(list.current(), 0);

        editor.BLastClick();
        EXPECT_EQ(list.current(), 2);
        EXPECT_FALSE(editor.BNext->isEnabled());
        EXPECT_FALSE(editor.BLast->isEnabled());
        // At the last row, Next does nothing.
        editor.BNextClick();
        EXPECT_EQ(list.current(), 2);
        EXPECT_EQ(form.UserGrid->currentRow(), 2);

        editor.Edit6->setText(QStringLiteral("applied on the way"));
        // MbFirst, Yes: the change is applied to row 2 before the move.
        host.answers = {MbFirst};
        editor.BFirstClick();
        EXPECT_EQ(list.current(), 0);
        EXPECT_EQ(list.cell(2, SignList::ColNotice).trimmed(), QStringLiteral("applied on the way"));
        EXPECT_EQ(host.boxes.size(), 3); // moving over rows left as they were asks nothing
    };
    form.btnModifyClick();

    // One sign: nowhere to go.
    SignList single;
    // A list of its own with one default row.
    single.makeDefaultTable();
    TFormSignInput lone(single, host);
    for (QPushButton *b : {lone.BFirst, lone.BRev, lone.BNext, lone.BLast})
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(SignInputTest, CdmaRowAndEmptyPortRow)
{
    TFormUserSet form(list, host);
    SignList::SignEdit e;
    // A modem row, whose number shows in Edit9.
    e.linkKind = lkCdma;
    e.name = QStringLiteral("Remote");
    e.comIP = QStringLiteral("ttyS3");
    e.baudPort = QStringLiteral("9600");
    e.boardNo = QStringLiteral("0101234567");
    e.sizeCell = QStringLiteral("02 X 08");
    e.notice = QStringLiteral("n");
    list.applyEdit(1, e);
    list.setCurrent(1);
    {
        TFormSignInput editor(list, host, &form);
        // A modem row checks neither the serial nor the LAN button, and their fields, Edit10 among
        // them, stay disabled.
        EXPECT_FALSE(editor.rbSerial->isChecked());
        EXPECT_FALSE(editor.rbLAN->isChecked());
        for (QWidget *w : std::initializer_list<QWidget *>{editor.Edit10, editor.ComBox1, editor.BaudBox1,
                                                           editor.Edit1, editor.Edit2, editor.Edit3, editor.cbDDNS})
            EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(editor.Edit9->text(), QStringLiteral("0101234567"));
        editor.rbSerial->setChecked(true);
        // Switching to serial enables the port box and disables the modem number.
        EXPECT_TRUE(editor.ComBox1->isEnabled());
        EXPECT_FALSE(editor.Edit9->isEnabled());
    }

    // A serial row with no port shows the first port and 115200.
    e.linkKind = lkSerial;
    e.comIP = QString();
    list.applyEdit(1, e);
    TFormSignInput editor(list, host, &form);
    // ttyS0 comes first after sorting, though the host lists ttyS1 first.
    EXPECT_EQ(editor.ComBox1->currentText(), QStringLiteral("ttyS0"));
    EXPECT_EQ(editor.BaudBox1->currentText(), QStringLiteral("115200"));
}

TEST_F(SignInputTest, TypedPortAndRateStayTextsNotListEntries)
{
    TFormUserSet form(list, host);
    list.setCurrent(0);
    TFormSignInput editor(list, host, &form);
    const int ports = editor.ComBox1->count();
    // Return in an editable combo box can add the text as an entry; the counts below show that
    // neither box gains one.
    editor.BaudBox1->lineEdit()->setText(QStringLiteral("1234"));
    emit editor.BaudBox1->lineEdit()->returnPressed();
    editor.ComBox1->lineEdit()->setText(QStringLiteral("ttyUSB9"));
    emit editor.ComBox1->lineEdit()->returnPressed();
    // Still only the seven listed rates.
    EXPECT_EQ(editor.BaudBox1->count(), 7);
    EXPECT_EQ(editor.ComBox1->count(), ports);
    editor.BApplyClick();
    // On apply, the typed texts are stored as they are.
    EXPECT_EQ(list.cell(0, SignList::ColBaudPort), QStringLiteral("1234"));
    EXPECT_EQ(list.cell(0, SignList::ColComIP), QStringLiteral("ttyUSB9"));
    // Shown again, a rate that is not one of the seven leaves the box without a selection.
    editor.ShowRow(0);
    EXPECT_EQ(editor.BaudBox1->currentIndex(), -1);
    EXPECT_EQ(editor.BaudBox1->currentText(), QString());
    EXPECT_EQ(editor.ComBox1->currentText(), QStringLiteral("ttyUSB9"));
    // The sign's port is then the current entry, offered though this computer does not list it.
    ASSERT_GE(editor.ComBox1->currentIndex(), 0);
    EXPECT_EQ(editor.ComBox1->itemText(editor.ComBox1->currentIndex()), QStringLiteral("ttyUSB9"));
    EXPECT_EQ(editor.ComBox1->count(), ports + 1);
}

TEST_F(SignInputTest, NameFieldTakesNoMoreThanTheRecordHolds)
{
    TFormUserSet form(list, host);
    TFormSignInput editor(list, host, &form);
    QLineEdit *name = editor.Edit10;
    name->clear();
    // U+D55C is a Hangul syllable; the limit counts the record's bytes rather than characters.
    name->insert(QString(10, QChar(0xD55C))); // 20 bytes: fits
    EXPECT_EQ(name->text().size(), 10);
    name->insert(QStringLiteral("a"));        // 21 bytes: refused
    // The refused insert leaves the text whole; nothing is cut to fit.
    EXPECT_EQ(name->text().size(), 10);
}

TEST_F(SignInputTest, AddOpensTheEditorOnTheNewRow)
{
    TFormUserSet form(list, host);
    int shownRow = -1;
    form.editorRunner = [&](TFormSignInput &editor) {
        shownRow = list.current();
        // The new row, index 3, is offered number 4.
        EXPECT_EQ(editor.UpDownSignNo->value(), 4);
        editor.Edit10->setText(QStringLiteral("새 전광판"));
        editor.BApplyClick();
    };
    form.btnAddClick();
    EXPECT_EQ(shownRow, 3);
    EXPECT_EQ(form.UserGrid->rowCount(), 4);
    EXPECT_EQ(form.UserGrid->item(3, SignList::ColName)->text(), QStringLiteral("새 전광판"));
    // The board number follows the offered number.
    EXPECT_EQ(form.UserGrid->item(3, SignList::ColBoardNo)->text(), QStringLiteral("SignBoard04"));
    // The new row is only in the grid; the list keeps its three records until a save.
    EXPECT_EQ(list.SignCount(), 3);
}

// Renders the two windows for a visual check: run with
// --gtest_also_run_disabled_tests --gtest_filter=*Screenshot* under a real display.
TEST_F(SignInputTest, DISABLED_Screenshot)
{
    TFormUserSet form(list, host);
    form.PrepareForMenu();
    form.show();
    form.UserGrid->setCurrentCell(1, SignList::ColName);
    form.grab().save(screenshotFile(QStringLiteral("signlist.png")));
    TFormSignInput editor(list, host, &form);
    editor.show();
    editor.grab().save(screenshotFile(QStringLiteral("signeditor.png")));
}
