/*
 * Tests the main window buttons that open editors or start outside programs. SetUp sends message
 * boxes, file dialogs and program launches to recorders that log each request and answer from
 * queued lists. It also writes a settings file that names a paint program and a last schedule.
 * Each test calls start, clicks a button, and then checks the recorded launches and boxes.
 * whenShown lets a test act inside a modal editor, which the click keeps open until it closes.
 */
#include "app/formmain.h"
#include "common/modalseam.h"
#include "content/cdmatext.h"
#include "content/formcdmatext.h"
#include "content/formframe.h"
#include "platform/launcher.h"
#include "schedule/schedulecells.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "childcontrol.h"
#include "support/scratchfolder.h"
#include "support/testfiles.h"

namespace {

// Runs fn on the modal dialog of type T as soon as it is shown.
template <typename T>
void whenShown(std::function<void(T &)> fn)
{
    // The click that opens a modal dialog blocks in that dialog's event loop, so a timer firing
    // inside that loop is the only way to reach it; the timer polls every 5 ms and frees itself
    // with deleteLater once it finds the dialog.
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, fn] {
        // The active modal widget is checked by type, so a box of another type shown first is
        // passed over until a T comes up.
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopping before fn runs means later ticks, which fn's own event processing may
            // deliver, cannot call fn a second time for the same dialog.
            poll->stop();
            poll->deleteLater();
            fn(*dialog);
        }
    });
    poll->start();
}

class MainWindowEditorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every box is logged in asked, and its answer is the next queued one, or MbFirst once the
        // queue is empty.
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            asked.append(r);
            return answers.isEmpty() ? int(MbFirst) : answers.takeFirst();
        });
        // A file dialog returns the next queued path, or an empty string once the queue is empty.
        ModalSeam::setFileAnswerer([this](const ModalSeam::FileRequest &) {
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        });
        // Launches are only recorded, never run, and are reported as started.
        Launcher::setRecorder([this](const Launcher::Call &c) {
            launches.append(c);
            return true;
        });
        // The schedule named by LastSchName is never written, and the paint program path is the
        // one the launch tests expect.
        writeAll(exeDir + QStringLiteral("lumor.ini"),
                 "[Main]\r\nConverter=1\r\nPaintProgram=/usr/local/bin/mypaint\r\nLastSchName=" + exeDir.toUtf8()
                     + "Data/Sch/none.Sch\r\n");
    }
    void TearDown() override
    {
        // The window is destroyed before the seams are reset, while the lambdas that capture this
        // test are still installed.
        main.reset();
        ModalSeam::reset();
        Launcher::setRecorder({});
    }
    TFormMain &start()
    {
        // FormCreate must run after construction and before any control is used.
        main = std::make_unique<TFormMain>(exeDir);
        main->FormCreate();
        return *main;
    }
    // A one-row schedule whose item is the given file.
    void oneRow(TFormMain &m, const QString &item)
    {
        // BNewClick starts a fresh schedule; row 1 is then made current, so BModify acts on the
        // given item.
        m.session().scheduleCommands().BNewClick();
        ScheduleGrid &grid = m.session().schedule().Grid;
        grid.setCell(grid.column(ColumnRole::Item), 1, item);
        grid.setCurrentRow(1);
    }

    ScratchFolder dir;
    // dir is declared before exeDir, so it already exists when exeDir takes its path.
    QString exeDir = dir.path();
    std::unique_ptr<TFormMain> main;
    QList<int> answers;
    QList<MessageBoxRequest> asked;
    QStringList fileAnswers;
    QList<Launcher::Call> launches;
};

} // namespace

TEST_F(MainWindowEditorsTest, GraphicButtonStartsThePaintProgramOnABlankBoard)
{
    TFormMain &m = start();
    // Clearing asked drops any boxes raised during start-up, so only the click's boxes are
    // checked.
    asked.clear();
    QTest::mouseClick(ctl<QPushButton>(m, "BtnGrapic"), Qt::LeftButton);
    const QString blank = exeDir + QStringLiteral("Data/Image/NoTile.bmp");
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].program, QStringLiteral("/usr/local/bin/mypaint"));
    EXPECT_EQ(launches[0].arguments, QStringList{blank});
    EXPECT_EQ(launches[0].workingFolder, exeDir + QStringLiteral("Data/Image/"));
    const QImage image(blank);
    EXPECT_EQ(image.size(), QSize(96, 32));
    EXPECT_EQ(image.depth(), 32); // loaded as RGB32 from a 24-bit file
    // Byte 28 of a BMP header is the bits-per-pixel field, so this shows the file on disk is
    // 24-bit.
    EXPECT_EQ(readAll(blank).at(28), char(24));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(MainWindowEditorsTest, GraphicButtonWithoutAPaintProgramNamesTheSetting)
{
    // Replacing the recorder after SetUp makes every launch report failure.
    Launcher::setRecorder([](const Launcher::Call &) { return false; }); // nothing could be started
    TFormMain &m = start();
    asked.clear();
    QTest::mouseClick(ctl<QPushButton>(m, "BtnGrapic"), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains(QLatin1String("PaintProgram")));
    EXPECT_TRUE(asked[0].text.contains(QLatin1String("/usr/local/bin/mypaint")));
}

TEST_F(MainWindowEditorsTest, ConverterButtonWithoutAConverterSaysSo)
{
    TFormMain &m = start();
    QPushButton *button = ctl<QPushButton>(m, "BtnFrame");
    // The window must be shown for isVisible to say anything about the button.
    m.show();
    EXPECT_TRUE(button->isVisible());
    asked.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(launches.isEmpty());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text.trimmed(), m.session().language().text(Caption::Message41));
}

TEST_F(MainWindowEditorsTest, ModifyOnAPictureOpensItInThePaintProgram)
{
    TFormMain &m = start();
    writeAll(exeDir + QStringLiteral("Data/Image/pic.bmp"), "BM");
    oneRow(m, QStringLiteral("pic.bmp"));
    QTest::mouseClick(ctl<QPushButton>(m, "BModify"), Qt::LeftButton);
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].arguments, QStringList{exeDir + QStringLiteral("Data/Image/pic.bmp")});
}

TEST_F(MainWindowEditorsTest, ModifyOnAFrameListShowsItInTheFrameEditor)
{
    TFormMain &m = start();
    QImage frame(96, 32, QImage::Format_RGB32);
    frame.fill(Qt::red);
    QDir().mkpath(exeDir + QStringLiteral("Data/Image"));
    ASSERT_TRUE(frame.save(exeDir + QStringLiteral("Data/Image/f1.bmp"), "BMP"));
    writeAll(exeDir + QStringLiteral("Data/Movie/clip.lmx"), "clip.lmx\r\n\tData/Image/f1.bmp\r\n");
    oneRow(m, QStringLiteral("clip.lmx"));

    QStringList seen;
    // The handler is set up before the click because the click does not return until the editor
    // closes; btnCancelClick ends it. The list holds the header line, then each frame path joined
    // to exeDir.
    whenShown<TFormFrame>([&](TFormFrame &editor) {
        seen = editor.list().lines;
        editor.btnCancelClick();
    });
    QTest::mouseClick(ctl<QPushButton>(m, "BModify"), Qt::LeftButton);
    EXPECT_EQ(seen, (QStringList{"clip.lmx", exeDir + QStringLiteral("Data/Image/f1.bmp")}));

    // An animation of ready frames is no frame list: the editor says so, in the
    // language in use, and stays shut.
    writeAll(exeDir + QStringLiteral("Data/Movie/ready.lmx"), QByteArray("\x01\x00\x02\x00", 4));
    // Binary content where text lines should be gives one box naming the file, and no editor.
    oneRow(m, QStringLiteral("ready.lmx"));
    asked.clear();
    QTest::mouseClick(ctl<QPushButton>(m, "BModify"), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text.trimmed(), QStringLiteral("ready.lmx is no frame file."));
}

TEST_F(MainWindowEditorsTest, ModifyOnACdmaRowEditsTheTextAndTakesItsName)
{
    TFormMain &m = start();
    QTextDocument one, empty;
    one.setPlainText(QStringLiteral("hello"));
    const QString cdm = exeDir + QStringLiteral("Sale.cdm");
    ASSERT_TRUE(CdmaText::save({&one, &empty, &empty, &empty}, cdm, 6, 2, exeDir));
    // Removing the fourth line's file makes the editor report it as missing before it opens.
    ASSERT_TRUE(QFile::remove(exeDir + QStringLiteral("Sale.cdm4")));
    oneRow(m, QStringLiteral("Sale.cdm"));
    // Setting SchSaved to true lets the last check show that taking the name marks the schedule
    // changed.
    m.session().schedule().SchSaved = true;

    // The missing fourth line is reported; the editor opens on the others,
    // the user types, saves with Apply and the row takes the name.
    QString title;
    QString first;
    int width = 0;
    whenShown<TFormCDMAText>([&](TFormCDMAText &editor) {
        title = editor.windowTitle();
        first = editor.line(0)->toPlainText();
        width = editor.line(0)->width();
        QTest::keyClicks(editor.line(1), QStringLiteral("world"));
        // This answer is queued from inside the editor, so it answers the save question raised by
        // Apply.
        answers << MbFirst; // save? yes
        editor.ToolButtonApplyClick();
    });
    asked.clear();
    QTest::mouseClick(ctl<QPushButton>(m, "BModify"), Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Text editor - Sale.cdm")); // in the language in use
    EXPECT_EQ(first, QStringLiteral("hello"));
    // A loaded text's line is 96 wide, while a new text's line is 98 wide in the next test.
    EXPECT_EQ(width, 96);
    ASSERT_GE(asked.size(), 1);
    EXPECT_EQ(asked[0].text.trimmed(), QStringLiteral("Sale.cdm ") + m.session().language().message(31));
    QTextDocument back;
    ASSERT_TRUE(CdmaText::loadLine(exeDir + QStringLiteral("Sale.cdm2"), &back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("world"));
    EXPECT_TRUE(QFile::exists(exeDir + QStringLiteral("Sale.cdm4")));
    EXPECT_EQ(m.session().schedule().Grid.text(m.session().schedule().Grid.column(ColumnRole::Item), 1),
              QStringLiteral("Sale.cdm"));
    EXPECT_FALSE(m.session().schedule().SchSaved);
}

TEST_F(MainWindowEditorsTest, CdmaButtonOpensANewText)
{
    TFormMain &m = start();
    QString title;
    int width = 0;
    bool applyShown = true;
    whenShown<TFormCDMAText>([&](TFormCDMAText &editor) {
        title = editor.windowTitle();
        width = editor.line(0)->width();
        // For a new text, Apply is hidden, since there is no row to take the name.
        applyShown = editor.findChild<QWidget *>(QStringLiteral("ToolButtonApply"))->isVisible();
        editor.NExitClick();
    });
    ctl<QPushButton>(m, "BitBtnCDMA")->click();
    EXPECT_EQ(title, QStringLiteral("Text editor"));
    EXPECT_EQ(width, 98);
    EXPECT_FALSE(applyShown);
}
