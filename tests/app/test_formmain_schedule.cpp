#include "app/formmain.h"
#include "common/accessiblenamer.h"
#include "common/modalseam.h"
#include "platform/clock.h"
#include "schedule/schedulecelldelegate.h"
#include "platform/foldernames.h"
#include "platform/shownname.h"
#include "platform/systemerror.h"
#include "schedule/stschitem.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <gtest/gtest.h>

#include "childcontrol.h"
#include "handmadeschedule.h"
#include "mainwindowfixture.h"
#include "support/scratchfolder.h"
#include "support/testfiles.h"
#include "support/screenshot.h"

namespace {

// The main window's fixture, with a saved two-item schedule that the settings name.
class MainWindowScheduleTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        schedulePath = exeDir + QStringLiteral("Data/Sch/Week.Sch");
        writeAll(exeDir + QStringLiteral("Data/Image/pic.bmp"), "BM");
        writeAll(schedulePath, handMadeSchedule());
        writeAll(exeDir + QStringLiteral("lumor.ini"),
                 "[Main]\r\nFormWidth=2\r\nLastSchName=" + schedulePath.toUtf8() + "\r\n");
    }

    QString schedulePath;
};

} // namespace

// With a schedule ready to transfer, the window still opens on the text editor's button.
TEST_F(MainWindowScheduleTest, StartUpFocusIsOnTextWithAScheduleLoaded)
{
    TFormMain &m = start();
    ASSERT_TRUE(ctl<QToolButton>(m, "SpeedButtonSchTransfer")->isEnabled());
    m.show();
    QApplication::setActiveWindow(&m);
    EXPECT_EQ(QApplication::focusWidget(), ctl<QWidget>(m, "BitBtnText"));
}

// The picture folder cannot be read (mode 000 to this user): at start the
// row keeps its picture's name and the status bar names the folder; Save's
// sign data build says the same in its box, never "No file found.".
TEST_F(MainWindowScheduleTest, APictureFolderThatCannotBeReadIsNamedAtStartAndAtSave)
{
    const QString images = exeDir + QStringLiteral("Data/Image");
    FolderNames::setReadFailure([images](const QString &read) { return QDir(read) == QDir(images) ? EACCES : 0; });
    // As the program starts: the window, the sign list, the first show.
    TFormMain &m = start();
    m.loadSignList();
    m.show();
    QCoreApplication::processEvents();
    const QString said = QStringLiteral("Data/Image cannot be read: ") + systemError(EACCES);
    EXPECT_EQ(m.statusText(1), said);
    QTableView *view = ctl<QTableView>(m, "StringGrid");
    EXPECT_EQ(view->model()->index(0, 1).data().toString(), QStringLiteral("pic.bmp"));
    EXPECT_TRUE(m.scheduleSaved());
    asked.clear();
    QTest::mouseClick(ctl<QPushButton>(m, "BSave"), Qt::LeftButton);
    FolderNames::setReadFailure(nullptr);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text.trimmed(), said);
}

TEST_F(MainWindowScheduleTest, LastScheduleShowsAtStartupAndSavesWithABackup)
{
    TFormMain &m = start();
    QTableView *view = ctl<QTableView>(m, "StringGrid");
    ASSERT_EQ(view->model()->rowCount(), 2);
    ASSERT_EQ(view->model()->columnCount(), 8);
    const FLanguage &L = m.session().language();
    const QString none = L.text(Caption::NoEffect);
    const QStringList row1{"1", "pic.bmp", L.effectType(6), L.dirType(4), none, none, "30", "5"};
    const QStringList row2{"2", "Message2", L.effectType(1), L.dirType(1), none, none, "20", "2"};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(view->model()->index(0, c).data().toString(), row1[c]) << c;
        EXPECT_EQ(view->model()->index(1, c).data().toString(), row2[c]) << c;
    }
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), L.text(Caption::FormMainGrid1));
    EXPECT_EQ(ctl<QLabel>(m, "PanelSchName")->text(), QStringLiteral("[") + L.text(Caption::PanelName6)
                                                          + QStringLiteral(" - Week.Sch]"));
    EXPECT_TRUE(m.scheduleSaved());
    EXPECT_TRUE(ctl<QToolButton>(m, "SpeedButtonSchTransfer")->isEnabled());
    EXPECT_TRUE(ctl<QPushButton>(m, "BDelete")->isEnabled());

    // Save: the file is written again from the grid, the old one is the backup.
    m.show();
    QTest::mouseClick(ctl<QPushButton>(m, "BSave"), Qt::LeftButton);
    EXPECT_EQ(readAll(exeDir + QStringLiteral("Data/Sch/Week.~Sch")), handMadeSchedule());
    EXPECT_EQ(readAll(schedulePath), handMadeSchedule());
    EXPECT_EQ(m.statusText(1).toStdString(), "Week.Sch saved."); // said where the user looks
    EXPECT_TRUE(m.isEnabled());
    for (const MessageBoxRequest &box : asked) // the sign data build may report the picture
        EXPECT_FALSE(box.text.contains(m.session().language().message(1)));
}

TEST_F(MainWindowScheduleTest, ButtonsRunTheCommandsOnTheViewsCurrentRow)
{
    TFormMain &m = start();
    m.show();
    QTableView *view = ctl<QTableView>(m, "StringGrid");
    view->setCurrentIndex(view->model()->index(0, 1));
    EXPECT_EQ(m.session().schedule().Grid.currentRow(), 1);

    QTest::mouseClick(ctl<QPushButton>(m, "BAdd"), Qt::LeftButton);
    ASSERT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_EQ(view->model()->index(2, 1).data().toString(), QStringLiteral("Message2"));
    EXPECT_FALSE(m.scheduleSaved());

    QTest::mouseClick(ctl<QPushButton>(m, "BDelete"), Qt::LeftButton);
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_FALSE(ctl<QPushButton>(m, "BDown")->isEnabled()); // the last row
    QTest::mouseClick(ctl<QPushButton>(m, "BUp"), Qt::LeftButton);
    EXPECT_EQ(view->model()->index(0, 1).data().toString(), QStringLiteral("Message2"));
    EXPECT_EQ(view->model()->index(1, 1).data().toString(), QStringLiteral("pic.bmp"));
    EXPECT_EQ(view->currentIndex().row(), 0);

    // Save As under a new name; the dialog is answered here.
    fileAnswers = {exeDir + QStringLiteral("Data/Sch/Other.Sch")};
    QTest::mouseClick(ctl<QPushButton>(m, "BSaveAs"), Qt::LeftButton);
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(fileRequests[0].suggestedName, QStringLiteral("2x6-"));
    EXPECT_EQ(readAll(exeDir + QStringLiteral("Data/Sch/Other.Sch")).size(), 2 * 273);
    EXPECT_EQ(m.session().setup().LastSchName, exeDir + QStringLiteral("Data/Sch/Other.Sch"));

    // Close leaves only New and Open.
    QTest::mouseClick(ctl<QPushButton>(m, "BClose"), Qt::LeftButton);
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(ctl<QPushButton>(m, "BSave")->isEnabled());
    EXPECT_TRUE(ctl<QPushButton>(m, "BNew")->isEnabled());
}

// A schedule saved under a name with a carriage return, a line feed, a tab,
// a direction override and markup: the status bar and the schedule heading
// name it on one line, escaped, as text, the name reading back as itself.
TEST_F(MainWindowScheduleTest, ASaveUnderANameWithLineBreaksNamesItEscaped)
{
    TFormMain &m = start();
    m.show();
    const QString path = exeDir + QString::fromUtf16(u"Data/Sch/a\rb\nc\\td\t<b>x\u202Ehcs.Sch");
    fileAnswers = {path};
    QTest::mouseClick(ctl<QPushButton>(m, "BSaveAs"), Qt::LeftButton);
    ASSERT_EQ(readAll(path).size(), 2 * 273);
    const QString shown = QStringLiteral("a\\rb\\nc\\\\td\\t<b>x\\u202ehcs.Sch");
    EXPECT_EQ(m.statusText(1), shown + QStringLiteral(" saved."));
    const QString heading = QStringLiteral("[") + m.session().language().text(Caption::PanelName6)
                            + QStringLiteral(" - ") + shown + QStringLiteral("]");
    auto *panel = ctl<QLabel>(m, "PanelSchName");
    EXPECT_EQ(panel->text(), heading);
    EXPECT_EQ(panel->textFormat(), Qt::PlainText);
    EXPECT_EQ(ctl<QTableView>(m, "StringGrid")->accessibleName(), heading);
}

// A schedule saved under any name is the one the next start opens: its name
// goes through the settings file unchanged. A name that needs nothing
// special stands there as earlier versions wrote it, for them to read.
TEST_F(MainWindowScheduleTest, AScheduleSavedUnderAnyNameIsOpenedAtTheNextStart)
{
    const struct {
        const char16_t *typed;    // in the save dialog
        const char16_t *fileName; // the file saved
    } rows[] = {
        {u"a\nb", u"a\nb.Sch"},          {u"a\rb", u"a\rb.Sch"},         {u"a\r\nb", u"a\r\nb.Sch"},
        {u"a\tb", u"a\tb.Sch"},          {u"a\\b", u"a\\b.Sch"},        {u"a\\", u"a\\.Sch"},
        {u"b.Sch\\", u"b.Sch\\"},       {u"a=b", u"a=b.Sch"},           {u";a;b", u";a;b.Sch"},
        {u" a ", u" a .Sch"},            {u"a.Sch  ", u"a.Sch  "},       {u"50%0A\n", u"50%0A\n.Sch"},
        {u"\"a\"", u"\"a\".Sch"},        {u"주간 일정", u"주간 일정.Sch"},
    };
    for (const auto &row : rows) {
        const QString saved = exeDir + QStringLiteral("Data/Sch/") + QString::fromUtf16(row.fileName);
        SCOPED_TRACE(shownName(saved).toStdString());
        TFormMain &m = start();
        m.show();
        fileAnswers = {exeDir + QStringLiteral("Data/Sch/") + QString::fromUtf16(row.typed)};
        QTest::mouseClick(ctl<QPushButton>(m, "BSaveAs"), Qt::LeftButton);
        ASSERT_EQ(readAll(saved).size(), 2 * 273);
        answers = {MbFirst}; // Exit? Yes
        ASSERT_TRUE(m.close());
        main.reset();

        const QByteArray settings = readAll(exeDir + QStringLiteral("lumor.ini"));
        EXPECT_EQ(settings.count("\r\n[Main]\r\n") + settings.startsWith("[Main]\r\n"), 1);
        EXPECT_EQ(settings.count("\n"), settings.count("\r\n"));
        TFormMain &next = start();
        EXPECT_EQ(next.session().setup().LastSchName, saved);
        EXPECT_EQ(next.session().schedule().CurSchName, saved);
        EXPECT_EQ(next.gridCell(1, 1), QStringLiteral("pic.bmp"));
        EXPECT_EQ(next.gridCell(1, 2), QStringLiteral("Message2"));
        EXPECT_TRUE(next.scheduleSaved());
        EXPECT_EQ(ctl<QLabel>(next, "PanelSchName")->text(),
                  QStringLiteral("[") + next.session().language().text(Caption::PanelName6) + QStringLiteral(" - ")
                      + shownName(QFileInfo(saved).fileName()) + QStringLiteral("]"));
        main.reset();
    }
    // The last name needs nothing special: its line is as it always was.
    const QString plain = exeDir + QString::fromUtf16(u"Data/Sch/주간 일정.Sch");
    EXPECT_TRUE(readAll(exeDir + QStringLiteral("lumor.ini")).contains(("\r\nLastSchName=" + plain + "\r\n").toUtf8()));
}

// A settings file an earlier version wrote reads as it did: a '\' is a
// separator, and a '%' in a name written without quotes is the name's own.
TEST_F(MainWindowScheduleTest, AScheduleNamedByAnEarlierVersionIsOpened)
{
    const QString named = exeDir + QStringLiteral("Data/Sch/50%0A off.Sch");
    ASSERT_TRUE(QFile::copy(schedulePath, named));
    for (const QByteArray &stored : {named.toUtf8(), QByteArray(named.toUtf8()).replace('/', '\\')}) {
        SCOPED_TRACE(stored.toStdString());
        writeAll(exeDir + QStringLiteral("lumor.ini"), "[Main]\r\nFormWidth=2\r\nLastSchName=" + stored + "\r\n");
        TFormMain &m = start();
        EXPECT_EQ(m.session().schedule().CurSchName, named);
        EXPECT_EQ(m.gridCell(1, 1), QStringLiteral("pic.bmp"));
        main.reset();
    }
}

TEST_F(MainWindowScheduleTest, GridKeysAndListsEditTheOpenSchedule)
{
    TFormMain &m = start();
    m.show();
    QApplication::setActiveWindow(&m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    QTableView *view = ctl<QTableView>(m, "StringGrid");
    const FLanguage &L = m.session().language();
    view->setCurrentIndex(view->model()->index(0, 2));
    view->setFocus();

    // Ctrl+Down runs Down: the row moves and the focus cell goes with it, once.
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(view->model()->index(1, 1).data().toString(), QStringLiteral("pic.bmp"));
    EXPECT_EQ(view->currentIndex(), view->model()->index(1, 2));
    EXPECT_FALSE(ctl<QPushButton>(m, "BDown")->isEnabled());

    // Enter opens the effect list on the cell's Blink; Up four times and
    // Enter choose Shift, which brings its default direction.
    QTest::keyClick(view, Qt::Key_Return);
    QComboBox *list = m.findChild<QComboBox *>(QStringLiteral("CellComboBox"));
    ASSERT_NE(list, nullptr);
    QApplication::processEvents();
    QWidget *target = list->view()->isVisible() ? static_cast<QWidget *>(list->view()) : list;
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(target, Qt::Key_Up);
    QTest::keyClick(target, Qt::Key_Return);
    EXPECT_EQ(m.gridCell(2, 2), L.effectType(2));
    EXPECT_EQ(m.gridCell(3, 2), L.dirType(8));
    EXPECT_FALSE(m.scheduleSaved());

    // Ctrl+Shift+S does nothing; Insert adds a row, but not while a transfer runs.
    QApplication::processEvents();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(fileRequests.isEmpty());
    EXPECT_EQ(readAll(schedulePath), handMadeSchedule());
    ctl<QToolButton>(m, "SpeedButtonSchTransfer")->setCheckable(true);
    ctl<QToolButton>(m, "SpeedButtonSchTransfer")->setChecked(true);
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(view->model()->rowCount(), 2);
    ctl<QToolButton>(m, "SpeedButtonSchTransfer")->setChecked(false);
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(view->model()->rowCount(), 3);

    // Ctrl+S saves; the grid keeps the focus for the next key.
    ASSERT_EQ(view->currentIndex().row(), 2); // the new row goes again
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(readAll(schedulePath), handMadeSchedule());
    EXPECT_EQ(readAll(schedulePath).size(), 2 * 273);
    EXPECT_EQ(QApplication::focusWidget(), view);
}

TEST_F(MainWindowScheduleTest, SignSelectorOpensTheSignsSchedule)
{
    _STSignBoard gate;
    gate.BoardName = QStringLiteral("Gate");
    gate.SchFileName = QStringLiteral("Week.Sch");
    gate.BoardSize = QStringLiteral("0208");
    _STSignBoard hall;
    hall.BoardName = QStringLiteral("Hall");
    hall.BoardSize = QStringLiteral("0000");
    writeAll(exeDir + QStringLiteral("Sys/Lumor.Ssf"), gate.serialize() + hall.serialize());
    writeAll(exeDir + QStringLiteral("lumor.ini"), "[Main]\r\nMulti=1\r\nLastMultiFile=" + exeDir.toUtf8()
                                                       + "Sys/Lumor.Ssf\r\nLastSignBoardName=Hall\r\n");
    TFormMain &m = start();
    m.loadSignList();
    QComboBox *box = ctl<QComboBox>(m, "cbSign");
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("Hall"));
    EXPECT_EQ(m.gridCell(1, 1), QStringLiteral(" "));

    m.cbSignDropDown();
    m.cbSignClick(0);
    EXPECT_EQ(m.gridCell(1, 1), QStringLiteral("pic.bmp"));
    EXPECT_EQ(m.session().setup().ModuleWidth, 8);
    EXPECT_EQ(m.session().setup().ModuleHeight, 2);
    EXPECT_EQ(ctl<QWidget>(m, "PanelPreMain")->width(), 128);
    EXPECT_EQ(m.session().setup().LastSignBoardName, QStringLiteral("Gate"));

    // A sign without a schedule and with a board size of zero changes nothing.
    m.cbSignClick(1);
    EXPECT_EQ(m.gridCell(1, 1), QStringLiteral("pic.bmp"));
    EXPECT_EQ(m.session().setup().ModuleWidth, 8);
    EXPECT_TRUE(m.statusText(1).endsWith(m.session().language().message(55)));
}

// Looks at the main window with the hand-made schedule open:
// xvfb-run ./test_app_forms --gtest_also_run_disabled_tests --gtest_filter='*ScheduleScreenshot*'
TEST_F(MainWindowScheduleTest, DISABLED_ScheduleScreenshot)
{
    TFormMain &m = start();
    m.resize(1100, 760);
    m.show();
    QTest::qWait(50);
    EXPECT_TRUE(m.grab().save(screenshotFile(QStringLiteral("schedule.png"))));
    for (const char *name : {"BSave", "BitBtnPClose", "BAdd"}) {
        QWidget *w = ctl<QWidget>(m, name);
        const QPoint c = w->mapTo(&m, w->rect().center());
        std::printf("%s %d %d\n", name, c.x(), c.y());
    }
}

// With the date column on, neither the date nor the file kind is clipped at
// any window size that leaves the grid room for them.
TEST_F(MainWindowScheduleTest, DateAndFileKindAreNotClipped)
{
    for (const char *formWidth : {"1", "2", "3"}) {
        SCOPED_TRACE(formWidth);
        writeAll(exeDir + QStringLiteral("lumor.ini"), "[Main]\r\nScheduleTime=1\r\nFormWidth=" + QByteArray(formWidth)
                                                           + "\r\nLastSchName=" + schedulePath.toUtf8() + "\r\n");
        TFormMain &m = start();
        m.show();
        QTableView *view = ctl<QTableView>(m, "StringGrid");
        ASSERT_FALSE(view->isHidden());
        const int last = view->model()->columnCount() - 1;
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1100)}) {
            m.resize(size);
            QCoreApplication::processEvents();
            for (int column : {1, last}) {
                const int needed = qMax(static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column), view->horizontalHeader()->sectionSizeHint(column));
                EXPECT_GE(view->columnWidth(column), needed) << "column " << column << " at " << size.width();
            }
        }
        main.reset();
    }
}

// A site keeps the sign's card at SD_Memory, as a link to the card's folder:
// Save puts the sign data on the card, the card keeps its own file and
// folder, and a restart keeps all of it.
TEST_F(MainWindowScheduleTest, SaveWritesOntoACardLinkedAsSdMemoryAndARestartKeepsIt)
{
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(exeDir + QStringLiteral("Data/Image/pic.bmp"), "BMP"));
    QTemporaryDir elsewhere;
    const QString card = elsewhere.filePath(QStringLiteral("card"));
    writeAll(card + QStringLiteral("/notes.txt"), "the card's own file");
    writeAll(card + QStringLiteral("/DCIM/photo.jpg"), "a folder of the card");
    ASSERT_TRUE(QFile::link(card, exeDir + QStringLiteral("SD_Memory")));
    auto cardKept = [&] {
        EXPECT_TRUE(QFileInfo(exeDir + QStringLiteral("SD_Memory")).isSymLink());
        EXPECT_EQ(readAll(card + QStringLiteral("/notes.txt")), "the card's own file");
        EXPECT_EQ(readAll(card + QStringLiteral("/DCIM/photo.jpg")), "a folder of the card");
        EXPECT_FALSE(readAll(card + QStringLiteral("/FRAME000.LMX")).isEmpty());
        EXPECT_EQ(readAll(card + QStringLiteral("/PARAM000.LMX")).size(), 31);
        EXPECT_EQ(QDir(exeDir).entryList({QStringLiteral("SD_Memory*")}, QDir::AllEntries),
                  QStringList{"SD_Memory"});
    };

    TFormMain &m = start();
    m.show();
    QTest::mouseClick(ctl<QPushButton>(m, "BSave"), Qt::LeftButton);
    EXPECT_EQ(m.statusText(1).toStdString(), "Week.Sch saved.");
    cardKept();
    main.reset();
    start();
    cardKept();
}

// The zones' direction columns share their heading: each list is read with
// the effect column of its zone.
TEST_F(MainWindowScheduleTest, EachZonesDirectionListIsReadWithItsZone)
{
    TFormMain &m = start();
    m.show();
    QApplication::setActiveWindow(&m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    QTableView *view = ctl<QTableView>(m, "StringGrid");
    const FLanguage &L = m.session().language();
    for (int column : {3, 5})
        ASSERT_EQ(view->model()->headerData(column, Qt::Horizontal).toString(), L.text(Caption::FormMainGrid3));
    // The main zone's list as it opens (the side zone's opens once its effect is set).
    view->setCurrentIndex(view->model()->index(0, 3));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QComboBox *list = m.findChild<QComboBox *>(QStringLiteral("CellComboBox"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(AccessibleNamer::spokenName(list),
              L.text(Caption::FormMainGrid2) + QLatin1Char(' ') + L.text(Caption::FormMainGrid3));
    EXPECT_EQ(ScheduleCellDelegate::columnName(*view->model(), 5),
              L.text(Caption::FormMainGrid4) + QLatin1Char(' ') + L.text(Caption::FormMainGrid5));
    EXPECT_EQ(ScheduleCellDelegate::columnName(*view->model(), 2), L.text(Caption::FormMainGrid2));
}
