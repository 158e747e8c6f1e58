/*
 * Checks the main window's preview against a saved schedule of a text, a picture and an animation
 * on the 6 x 2 board. The preview button plays the rows one after another on virtual time and
 * starts again at row 1. The board view follows whichever item a simulated sign reports, and a
 * screen reader's toggle starts the preview just as a click does. SetUp writes the program folder
 * and start() writes lumor.ini, builds TFormMain and puts its connection waits on waitTime and its
 * preview on time. Each test then moves time forward and reads pixels from the board image.
 */
#include "app/formmain.h"
#include "common/modalseam.h"
#include "common/virtualtimesource.h"
#include "content/formpreview.h"
#include "content/previewdriver.h"
#include "peers/linktraffic.h"
#include "peers/simsign.h"
#include "platform/clock.h"
#include "schedule/stschitem.h"
#include "schedule/sttextform.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>
#include <gtest/gtest.h>

#include "childcontrol.h"
#include "support/scratchfolder.h"
#include "support/testfiles.h"
#include "support/screenshot.h"

namespace {

// The parent folder is made first because QImage::save does not create folders, and a failed save
// stops the caller through ASSERT_TRUE.
void writeFlat(const QString &path, QColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(96, 32, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "BMP"));
}

QByteArray le16(int v)
{
    // Little-endian, low byte first: le16(0x0102) gives 02 01. Only the low 16 bits of v are kept.
    return QByteArray(1, char(v & 0xff)) + QByteArray(1, char(v >> 8));
}

// Two frames of the whole 6 x 2 board: green, then yellow.
QByteArray greenThenYellow()
{
    // p = 6 * 2 * 32 = 384 bytes, the size of each block in the file.
    const int p = 6 * 2 * 32;
    // The header is the 16-bit values 2, 6 and 2, then four zero bytes, then the value 1.
    QByteArray file = le16(2) + le16(6) + le16(2) + QByteArray(4, '\0') + le16(1);
    // The first frame is a zero block followed by a 0xff block. The second frame follows after two
    // zero bytes and is two 0xff blocks.
    file += QByteArray(p, '\0') + QByteArray(p, '\xff');
    file += QByteArray(2, '\0') + QByteArray(p, '\xff') + QByteArray(p, '\xff');
    return file;
}

_STSchItem record(int no, quint8 kind, const QString &name, quint8 effect, quint8 direct)
{
    // Each row has one part and one page, the given main effect and direction, 255 in every side
    // effect field, and Speed, Time and Extra set to 1.
    _STSchItem item;
    item.No = quint8(no);
    item.Send = 1;
    item.FileType = kind;
    item.FileName = name;
    item.PartCount = 1;
    item.PageCount = 1;
    item.MainEffect = effect;
    item.MainDirect = direct;
    item.LeftEffect = item.LeftDirect = item.RightEffect = item.RightDirect = 255;
    item.Speed = 1;
    item.Time = 1;
    item.Extra = 1;
    return item;
}

// A program folder with a saved schedule of a text (Wipe Down), a picture
// (Shift Left) and an animation (no effect), all on the 6 x 2 board.
class MainWindowPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); });
        // Every message box is recorded in asked and answered as closed, so no box blocks a test.
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            asked.append(r);
            return int(MbClosed);
        });
        writeAll(exeDir + "Data/Text/hello.lag", "{\\rtf1\\ansi hello}");
        // The text's board image is a flat yellow bitmap, which is the colour the tests expect
        // while the text shows.
        writeFlat(exeDir + "Data/Text/hello.bzp", Qt::yellow);
        _STTextForm layout;
        layout.FormCount = 1;
        layout.PartCount = 1;
        writeAll(exeDir + "Data/Text/hello.rbc", layout.serialize());
        writeFlat(exeDir + "Data/Image/pic.bmp", Qt::red);
        writeAll(exeDir + "Data/Movie/clip.lmx", greenThenYellow());
        schedulePath = exeDir + QStringLiteral("Data/Sch/Show.Sch");
        writeAll(schedulePath, record(1, ftText, "hello.lag", 2, 2).serialize()
                                   + record(2, ftImage, "pic.bmp", 1, 3).serialize()
                                   + record(3, ftFrame, "clip.lmx", 0, 0).serialize());
    }
    void TearDown() override
    {
        // The window is destroyed first, while the modal seam and the clock override are still in
        // place for anything it does on closing.
        main.reset();
        ModalSeam::reset();
        Clock::reset();
    }
    TFormMain &start(const QByteArray &moreSettings = {})
    {
        // FormWidth=1 is set, and LastSchName makes the window open the saved schedule.
        // moreSettings is appended after the CRLF, so each of its lines needs its own line ending.
        writeAll(exeDir + QStringLiteral("lumor.ini"), "[Main]\r\nFormWidth=1\r\nLastSchName="
                                                           + schedulePath.toUtf8() + "\r\n" + moreSettings);
        main = std::make_unique<TFormMain>(exeDir);
        main->session().protocol().setTimeSource(&waitTime); // the connection's settling wait on virtual time
        traffic.watch(main->session().protocol());
        main->FormCreate();
        // The preview clock is attached only after FormCreate, on a window that already exists.
        main->setPreviewTimeSource(time);
        return *main;
    }
    // This returns null whenever no preview form is a child of the window.
    TFormPreview *board() const { return main->findChild<TFormPreview *>(); }

    ScratchFolder dir;
    // exeDir is initialised from dir, and traffic from waitTime. Both depend on member order, so
    // dir and waitTime must stay declared above the members that use them.
    QString exeDir = dir.path();
    QString schedulePath;
    VirtualTimeSource waitTime;
    LinkTraffic traffic{waitTime};
    std::unique_ptr<TFormMain> main;
    QList<MessageBoxRequest> asked;
    VirtualPreviewTime time;
};

} // namespace

TEST_F(MainWindowPreviewTest, PreviewButtonPlaysTheSavedScheduleRowByRow)
{
    TFormMain &m = start();
    QToolButton *preview = ctl<QToolButton>(m, "SpeedButtonPreview");
    ASSERT_TRUE(preview->isEnabled());
    m.session().schedule().Grid.setCurrentRow(1); // the user picks the first row
    preview->click();
    TFormPreview *form = board();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget()->objectName(), "PanelBoard");
    EXPECT_FALSE(ctl<QWidget>(m, "StringGrid")->isEnabled());

    // Text, Wipe Down at speed 1 (7 ms steps, painted once a 1/60 s): the
    // first step shows its top row; step 32, due at 217 ms, ends it on its
    // own beat.
    const auto at = [&](qint64 ms) { time.advance(ms - time.now()); };
    EXPECT_EQ(form->board().pixel(10, 0), LedRgb::Yellow);
    EXPECT_EQ(form->board().pixel(10, 1), LedRgb::Black);
    at(216);
    EXPECT_EQ(form->board().pixel(10, 31), LedRgb::Black);
    at(217);
    EXPECT_EQ(form->board().pixel(10, 31), LedRgb::Yellow);
    // Held for 1.5 s, then the picture shifts in from the right: step 11 at 1787 ms.
    at(1787);
    EXPECT_EQ(m.session().schedule().Grid.currentRow(), 2);
    EXPECT_EQ(form->board().pixel(95, 5), LedRgb::Red);
    EXPECT_EQ(form->board().pixel(84, 5), LedRgb::Yellow);
    at(2389); // step 96, due at 2382
    EXPECT_EQ(form->board().pixel(0, 5), LedRgb::Red);
    // Held 0.5 s from 2382 ms; the animation starts black at 2882 ms, then green and yellow 10 ms apart.
    at(2895);
    EXPECT_EQ(m.session().schedule().Grid.currentRow(), 3);
    EXPECT_EQ(form->board().pixel(0, 5), LedRgb::Green);
    at(2905);
    EXPECT_EQ(form->board().pixel(0, 5), LedRgb::Yellow);
    // After the last row the preview starts again at row 1.
    at(3402);
    EXPECT_EQ(m.session().schedule().Grid.currentRow(), 1);
    EXPECT_EQ(form->board().pixel(10, 0), LedRgb::Yellow);
    EXPECT_EQ(form->board().pixel(10, 1), LedRgb::Yellow) << "the old picture below the wipe";

    preview->click();
    // The preview form goes away only once the posted DeferredDelete events are delivered, so this
    // flush must come before board() is checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(board(), nullptr);
    EXPECT_TRUE(ctl<QWidget>(m, "StringGrid")->isEnabled());
    // No preview timer is left running after the preview stops.
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST_F(MainWindowPreviewTest, BoardViewFollowsTheSimulatedSignsItem)
{
    SimSign sign;
    const quint16 port = sign.listenTcp();
    ASSERT_NE(port, 0);
    // Byte 4 of the board status is the item the sign shows, counted from 0: here 2 is the third
    // row, clip.lmx, and 1 later means the second row, pic.bmp.
    QByteArray status(9, '\0');
    status[4] = 2; // the animation
    sign.setBoardStatusReply(status);
    TFormMain &m = start("ComKind=1\r\nIPAddress=127.0.0.1\r\nIPPort=" + QByteArray::number(port)
                         + "\r\nBoardView=1\r\n");
    QToolButton *view = ctl<QToolButton>(m, "SpeedButtonLEDScreen");
    view->click();
    ASSERT_TRUE(m.preview().boardViewDown());
    TFormPreview *form = board();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Item().FileName, "clip.lmx");
    // The preview button stays disabled while the board view is on, and it is enabled again after
    // the view is switched off.
    EXPECT_FALSE(ctl<QWidget>(m, "SpeedButtonPreview")->isEnabled());
    ASSERT_FALSE(sign.frames().isEmpty());
    EXPECT_EQ(sign.frames().last().command, 'a');

    // The animation ends; the sign now shows item 1 (the picture).
    status[4] = 1;
    sign.setBoardStatusReply(status);
    // After preview time moves on by 531 ms, the window has picked up the new status and switched
    // the board to that item.
    time.advance(10 + 20 + 500 + 1);
    EXPECT_EQ(form->Item().FileName, "pic.bmp");
    EXPECT_EQ(m.preview().BoardStatus[4], 1);

    view->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(board(), nullptr);
    EXPECT_TRUE(ctl<QWidget>(m, "SpeedButtonPreview")->isEnabled());
}

TEST_F(MainWindowPreviewTest, DISABLED_Screenshot)
{
    // This is run only by hand: it saves the image without checking that the save worked.
    TFormMain &m = start();
    m.show();
    m.session().schedule().Grid.setCurrentRow(1);
    ctl<QToolButton>(m, "SpeedButtonPreview")->click();
    time.advance(1717 + 7 * 40); // the picture half way in over the text
    m.grab().save(screenshotFile(QStringLiteral("mainpreview.png")));
}

TEST_F(MainWindowPreviewTest, ScreenReaderToggleStartsThePreviewAsAClickDoes)
{
    TFormMain &m = start();
    QToolButton *preview = ctl<QToolButton>(m, "SpeedButtonPreview");
    ASSERT_TRUE(preview->isEnabled());
    m.session().schedule().Grid.setCurrentRow(1);
    // The button's accessible interface is fetched, and its toggle action is used in place of a
    // mouse click.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(preview);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(preview->isChecked());
    EXPECT_NE(board(), nullptr) << "the preview did not start";
    EXPECT_FALSE(ctl<QWidget>(m, "StringGrid")->isEnabled());
    // The accessible state reports the button as checked as well, as the widget itself does.
    EXPECT_TRUE(face->state().checked);
}
