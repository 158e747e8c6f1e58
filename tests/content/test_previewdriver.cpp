/*
 * Drives PreviewDriver against fake panels whose windows log creation, items and start/stop calls
 * to one shared list. A virtual time source paces the protocol's waits, and a simulated sign is
 * reached over local TCP. Preview mode plays grid rows in the main panel and wraps to row 1. Board
 * view asks the sign which item it shows, plays that item and asks again after each one. take()
 * returns the log and clears it, so each expectation sees only the calls since the previous take.
 */
#include "common/virtualtimesource.h"
#include "content/previewdriver.h"
#include "content/previewloader.h"
#include "schedule/scheduletesthelpers.h"
#include "peers/linktraffic.h"
#include "peers/simsign.h"
#include "signlink/signlinks.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

const char *panelName(PreviewPanels::Panel panel)
{
    // Any panel other than main or mid is named "small".
    return panel == PreviewPanels::MainBoard ? "main" : panel == PreviewPanels::MidBoard ? "mid" : "small";
}

// A preview window that writes what it is told into the shared log.
class FakeWindow : public PreviewWindow
{
public:
    // Every window writes into the panels' own log, so creations, items and starts appear in the
    // order they happened.
    FakeWindow(QStringList &log, const char *name) : m_log(log), m_name(name) {}
    void SetItem(const _STSchItem &item) override
    {
        this->item = item;
        // The logged line has the form "<panel> set <FileType> <FileName>".
        m_log << QStringLiteral("%1 set %2 %3").arg(m_name).arg(item.FileType).arg(item.FileName);
    }
    void StartItem(bool start, bool smallBoard, int mode) override
    {
        // The logged line has the form "<panel> start|stop <smallBoard as 0/1> <mode>".
        m_log << QStringLiteral("%1 %2 %3 %4").arg(m_name, start ? "start" : "stop").arg(smallBoard).arg(mode);
    }
    _STSchItem item;

private:
    QStringList &m_log;
    QString m_name;
};

class FakePanels : public PreviewPanels
{
public:
    PreviewWindow *createPreview(Panel panel) override
    {
        log << QStringLiteral("create %1").arg(panelName(panel));
        // Replaces any window already in that slot without logging a free.
        windows[panel] = std::make_unique<FakeWindow>(log, panelName(panel));
        return windows[panel].get();
    }
    void freePreview(Panel panel) override
    {
        // A free is logged only when a window exists, so freeing an empty panel leaves the log as
        // it was.
        if (windows[panel])
            log << QStringLiteral("free %1").arg(panelName(panel));
        windows[panel].reset();
    }
    PreviewWindow *preview(Panel panel) const override
    {
        auto it = windows.find(panel);
        return it == windows.end() ? nullptr : it->second.get();
    }
    void showBoards(bool midAndSmall) override { this->midAndSmall = midAndSmall; }
    void setControlEnabled(Control control, bool enabled) override { this->enabled[control] = enabled; }
    bool controlEnabled(Control control) const override
    {
        auto it = enabled.find(control);
        // A control that was never set counts as enabled.
        return it == enabled.end() || it->second;
    }
    void setToggleDown(Control control, bool down) override { toggles[control] = down; }
    void showModeName(bool boardView) override { boardViewName = boardView; }
    void layOut() override { ++layOuts; }
    bool gridShown() const override { return true; }
    int selectedSign() const override { return sign; }

    QStringList log;
    std::map<Panel, std::unique_ptr<FakeWindow>> windows;
    std::map<Control, bool> enabled;
    std::map<Control, bool> toggles;
    bool midAndSmall = false;
    bool boardViewName = false;
    int layOuts = 0;
    // -1 stands for no sign selected, as the multi-sign test uses it.
    int sign = -1;
};

class PreviewDriverTest : public ScheduleTest
{
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        // The protocol gets the virtual clock before the links are built and before traffic
        // watches it. The driver comes last because it takes all the others by reference.
        protocol.setTimeSource(&waitTime);
        links = std::make_unique<SignLinks>(protocol, reporter, language, setup);
        traffic.watch(protocol);
        driver = std::make_unique<PreviewDriver>(schedule, setup, language, reporter, protocol, *links, signs, panels);
    }
    // The log since the last call.
    QStringList take()
    {
        QStringList out = panels.log;
        panels.log.clear();
        return out;
    }

    // Declared first because protocol waits and traffic use it; driver is declared last and so is
    // destroyed first.
    VirtualTimeSource waitTime;
    SignProtocol protocol;
    std::unique_ptr<SignLinks> links;
    LinkTraffic traffic{waitTime};
    SignList signs;
    FakePanels panels;
    std::unique_ptr<PreviewDriver> driver;
};

} // namespace

TEST_F(PreviewDriverTest, PreviewPlaysTheRowsAndWrapsRoundToRowOne)
{
    setItems({QStringLiteral("a.bmp"), QStringLiteral("b.jpg"), QStringLiteral("c.lmx")});
    schedule.Grid.setCurrentRow(2);
    driver->SpeedButtonPreviewClick(true);
    // Starting the preview creates the main window and starts the current row, b.jpg, with
    // FileType 3 and mode 0. PreviewIndex is the row minus 1.
    EXPECT_EQ(take(), (QStringList{"create main", "main set 3 b.jpg", "main start 0 0"}));
    // The grid and the board-view button stay disabled while the preview runs.
    EXPECT_FALSE(panels.enabled[PreviewPanels::Grid]);
    EXPECT_FALSE(panels.enabled[PreviewPanels::LEDScreenButton]);
    EXPECT_EQ(driver->PreviewIndex, 1);

    driver->WMPreviewNext(0);
    // Each step re-sets the finished item, stops it, then starts the next row with mode 1, and the
    // grid follows to row 3.
    EXPECT_EQ(take(), (QStringList{"main set 3 b.jpg", "main stop 0 0", "main set 4 c.lmx", "main start 0 1"}));
    EXPECT_EQ(schedule.Grid.currentRow(), 3);
    // Set to 3 before the wrap; after the wrap the driver expects it back at 1.
    driver->RepeatNo = 3;
    driver->WMPreviewNext(0);
    EXPECT_EQ(take(), (QStringList{"main set 4 c.lmx", "main stop 0 0", "main set 3 a.bmp", "main start 0 1"}));
    EXPECT_EQ(schedule.Grid.currentRow(), 1);
    EXPECT_EQ(driver->PreviewIndex, 0);
    EXPECT_EQ(driver->RepeatNo, 1);
    EXPECT_EQ(driver->BoardStatus[4], 0);

    // Stopping frees the main window and enables the grid again.
    driver->SpeedButtonPreviewClick(false);
    EXPECT_EQ(take().last(), "free main");
    EXPECT_TRUE(panels.enabled[PreviewPanels::Grid]);
}

// An item's picture is converted once for a run of the preview; the run's
// end lets go of it.
TEST_F(PreviewDriverTest, PicturesAreKeptForOneRunOfThePreview)
{
    // Starts from an empty cache so no picture from an earlier test is served.
    PreviewLoader::forgetPictures();
    QImage red(32, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path(QStringLiteral("Data/Image/a.bmp")), "BMP"));
    PreviewLoadRequest request;
    request.item.Kind = PreviewKind::Image;
    request.fileName = QStringLiteral("a.bmp");
    request.board = QSize(32, 16);
    // cacheKey identifies the image data, so equal keys mean the same converted picture was
    // returned.
    const auto shown = [&] { return PreviewLoader::load(request, driver->previewFolders()).source.cacheKey(); };

    setItems({QStringLiteral("a.bmp")});
    driver->SpeedButtonPreviewClick(true);
    const qint64 first = shown();
    EXPECT_EQ(shown(), first);
    driver->SpeedButtonPreviewClick(false);
    // After the run ends, the same request converts the picture anew.
    EXPECT_NE(shown(), first);
    // Leaves the cache empty for later tests.
    PreviewLoader::forgetPictures();
}

TEST_F(PreviewDriverTest, PlayStopsAfterOneItemButASingleRowRepeats)
{
    setItems({QStringLiteral("a.bmp"), QStringLiteral("b.bmp")});
    driver->SpeedButtonPreviewClick(true);
    driver->SpeedButtonPlayClick(true);
    take();
    driver->WMPreviewNext(0);
    // With two rows, Play stops after the current item and starts nothing.
    EXPECT_EQ(take(), (QStringList{"main set 3 a.bmp", "main stop 0 0"}));

    setItems({QStringLiteral("only.bmp")});
    driver->WMPreviewNext(0);
    // With a single row, the same item starts again with mode 1.
    EXPECT_EQ(take(), (QStringList{"main set 3 only.bmp", "main stop 0 0", "main set 3 only.bmp", "main start 0 1"}));
}

TEST_F(PreviewDriverTest, ItemRecordFromAGridRow)
{
    // The layout's counts, 3, 2 and 1, come back as PageCount, PartCount and SideFormSize of the
    // t.lag row.
    writeLayout(QStringLiteral("t.rbc"), 3, 2, 1);
    setItems({QStringLiteral("t.lag"), QStringLiteral(" "), QStringLiteral("Message2"), QStringLiteral("x.JPG"),
              QStringLiteral("x.Mid"), QStringLiteral("x.SML"), QStringLiteral("x.lmx"), QStringLiteral("x.doc"),
              QStringLiteral("x.bzp")});
    struct Row {
        int row;
        int fileType;
        int sideFileType;
        QString name;
    };
    // Expected types follow the extension: .lag and .bzp give 0, .JPG gives 3, .Mid gives 1, .lmx
    // gives 4, .SML gives 0 with SideFileType 2, and Message2 gives 6. A blank name becomes 255
    // with the name "dummy", and an unknown .doc becomes 255.
    const Row rows[] = {{1, 0, 0, "t.lag"},      {2, 255, 0, "dummy"}, {3, 6, 0, "Message2"},
                        {4, 3, 0, "x.JPG"},      {5, 1, 0, "x.Mid"}, {6, 0, 2, "x.SML"},
                        {7, 4, 0, "x.lmx"},      {8, 255, 0, "x.doc"}, {9, 0, 0, "x.bzp"}};
    for (const Row &row : rows) {
        _STSchItem item;
        ASSERT_TRUE(driver->itemFromRow(row.row, item)) << row.row;
        EXPECT_EQ(item.FileType, row.fileType) << row.row;
        EXPECT_EQ(item.SideFileType, row.sideFileType) << row.row;
        EXPECT_EQ(item.FileName, row.name) << row.row;
        EXPECT_EQ(item.Extra, 1);
        EXPECT_EQ(item.Speed, Schedule::DefaultSpeed.toInt());
        EXPECT_EQ(item.Time, Schedule::DefaultTime.toInt());
        // Building an item also moves PreviewIndex to that row.
        EXPECT_EQ(driver->PreviewIndex, row.row - 1);
    }
    _STSchItem text;
    driver->itemFromRow(1, text);
    EXPECT_EQ(text.PageCount, 3);
    EXPECT_EQ(text.PartCount, 2);
    EXPECT_EQ(text.SideFormSize, 1);
    EXPECT_EQ(text.MainEffect, 0);
    EXPECT_EQ(text.LeftEffect, 255); // the default row leaves the side zone unused

    // A speed that is not a whole number starts nothing.
    schedule.Grid.setCell(schedule.Grid.column(ColumnRole::Speed), 4, QStringLiteral("fast"));
    _STSchItem bad;
    EXPECT_FALSE(driver->itemFromRow(4, bad));
    // The message box quotes the bad value.
    ASSERT_FALSE(reporter.boxes.isEmpty());
    EXPECT_TRUE(reporter.boxes.last().text.contains("fast"));
}

TEST_F(PreviewDriverTest, StoredIndexPastTheLoadedRecordsIsAnEmptyItem)
{
    // The main window is made directly, and take() then drops its "create main" line.
    panels.createPreview(PreviewPanels::MainBoard);
    schedule.SchItemCount = 2;
    schedule.SchItems[0].FileName = QStringLiteral("a.bmp");
    schedule.SchItems[0].FileType = 3;
    take();
    // Index 200 is past SchItemCount 2; item 1 is a default record, which is logged as "set 255"
    // with an empty name.
    driver->BoardStatus[4] = 200;
    driver->WMPreview(1, 2);
    EXPECT_EQ(take(), (QStringList{"main set 255 ", "main start 0 2"}));
    // Without lParam 2 an index past the records goes back to 0.
    driver->WMPreview(1, 0);
    EXPECT_EQ(driver->BoardStatus[4], 0);
    EXPECT_EQ(take(), (QStringList{"main set 3 a.bmp", "main start 0 0"}));
}

namespace {

SignLinkTarget tcpTarget(quint16 port)
{
    // A LAN target on loopback at the simulated sign's port.
    SignLinkTarget target;
    target.linkKind = lkLan;
    target.host = QStringLiteral("127.0.0.1");
    target.tcpPort = port;
    return target;
}

// A schedule file of four image rows, 0.bmp .. 3.bmp, as the sign's schedule.
void writeSignSchedule(ScheduleTest &test, Schedule &schedule, _STSetup &setup)
{
    (void)test;
    // Row 0 is the header. Rows 1 to 4 get their number, a default row and a file name, so row 1
    // names 0.bmp. The file is written to LastSchName.
    schedule.Grid.setRowCount(5);
    for (int r = 1; r <= 4; ++r) {
        schedule.Grid.setCell(0, r, QString::number(r), r);
        schedule.fillDefaultRow(r);
        schedule.Grid.setCell(1, r, QStringLiteral("%1.bmp").arg(r - 1));
    }
    ASSERT_TRUE(schedule.WriteScheduleFile(setup.LastSchName));
}

} // namespace

TEST_F(PreviewDriverTest, BoardViewShowsTheItemTheSignReports)
{
    writeSignSchedule(*this, schedule, setup);
    for (const char *name : {"0.bmp", "1.bmp", "2.bmp", "3.bmp"})
        writeFile(QStringLiteral("Data/Image/") + name, "BM");
    SimSign sign;
    sign.setTimeSource(&waitTime);
    const quint16 port = sign.listenTcp();
    ASSERT_NE(port, 0);
    QByteArray status(9, '\0');
    // Byte 4 of the reply becomes BoardStatus[4], the item shown, so 3 selects 3.bmp.
    status[4] = 3;
    sign.setBoardStatusReply(status);
    setup.ComKind = true;
    // The status request carries this address (checked below as 5).
    setup.Controler1 = 5;
    ASSERT_EQ(links->openTcp(tcpTarget(port)), LinkOutcome::Connected);

    // Board view names its mode, disables the preview button, keeps its own button enabled, loads
    // the 4-row schedule and sends 'a' to the sign.
    driver->SpeedButtonLEDScreenClick(true);
    EXPECT_TRUE(panels.boardViewName);
    EXPECT_FALSE(panels.enabled[PreviewPanels::PreviewButton]);
    EXPECT_TRUE(panels.enabled[PreviewPanels::LEDScreenButton]);
    EXPECT_EQ(schedule.SchItemCount, 4);
    ASSERT_FALSE(sign.frames().isEmpty());
    EXPECT_EQ(sign.frames().last().command, 'a');
    EXPECT_EQ(sign.frames().last().address, 5);
    EXPECT_EQ(driver->BoardStatus[4], 3);
    // The reply arrived during the wait; the item starts once, after it.
    EXPECT_EQ(take(), (QStringList{"create main", "main set 3 3.bmp", "main stop 0 2", "main set 3 3.bmp",
                                   "main start 0 2"}));

    // The item finished: the sign is asked again and now reports item 1.
    status[4] = 1;
    sign.setBoardStatusReply(status);
    driver->WMPreviewNext(2);
    // Mode 2 asks the sign again and shows item 1.
    EXPECT_EQ(take(), (QStringList{"main set 3 3.bmp", "main stop 0 2", "main set 3 1.bmp", "main start 0 2"}));
    EXPECT_TRUE(panels.enabled[PreviewPanels::LEDScreenButton]);

    // No answer: the item at the unchanged index shows again.
    SimSign::Fault silent;
    silent.kind = SimSign::Fault::NoReply;
    silent.times = -1;
    sign.addFault(silent);
    protocol.setCancelFlag(false);
    waitTime.callAfter(20, nullptr, [&] { protocol.setCancelFlag(true); });
    driver->WMPreviewNext(2);
    EXPECT_EQ(take(), (QStringList{"main set 3 1.bmp", "main stop 0 2", "main set 3 1.bmp", "main start 0 2"}));

    driver->SpeedButtonLEDScreenClick(false);
    // Leaving board view stops and frees the main window and releases BoardViewDown.
    EXPECT_EQ(take(), (QStringList{"main set 3 1.bmp", "main stop 0 2", "free main"}));
    EXPECT_FALSE(protocol.BoardViewDown);
}

TEST_F(PreviewDriverTest, ResetDuringBoardViewsWaitStartsNothingAfterIt)
{
    writeSignSchedule(*this, schedule, setup);
    SimSign sign;
    sign.setTimeSource(&waitTime);
    const quint16 port = sign.listenTcp();
    setup.ComKind = true;
    ASSERT_EQ(links->openTcp(tcpTarget(port)), LinkOutcome::Connected);
    driver->SpeedButtonLEDScreenClick(true);
    take();

    // The 'a' reply is delayed 50 ms, so endBoardView at 5 ms runs inside the wait. No start may
    // follow, the main window is freed, and the toggle is up with the preview button enabled
    // again.
    SimSign::Fault late;
    late.kind = SimSign::Fault::Late;
    late.command = 'a';
    late.delayMs = 50;
    sign.addFault(late);
    // The reset command arrives while the driver waits for the answer.
    waitTime.callAfter(5, nullptr, [&] { driver->endBoardView(); });
    driver->WMPreviewNext(2);
    const QStringList log = take();
    // No log line may contain "start".
    EXPECT_FALSE(log.filter("start").size() > 0) << log.join(" | ").toStdString();
    EXPECT_TRUE(log.contains("free main"));
    EXPECT_FALSE(driver->boardViewDown());
    EXPECT_EQ(panels.toggles[PreviewPanels::LEDScreenButton], false);
    EXPECT_TRUE(panels.enabled[PreviewPanels::PreviewButton]);
}

TEST_F(PreviewDriverTest, MultiSignBoardViewRefusesAMissingSignOrABadNumber)
{
    SimSign sign;
    sign.setTimeSource(&waitTime);
    sign.listenTcp();
    // With several signs and none selected, board view shows one message box with message 33 and
    // sends nothing.
    setup.Multi = true;
    panels.sign = -1; // an empty sign selector
    driver->SpeedButtonLEDScreenClick(true);
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes.last().text.contains(language.message(33)));
    driver->SpeedButtonLEDScreenClick(false);
    // Neither turning board view on nor turning it off sent a frame to the sign.
    EXPECT_TRUE(sign.frames().isEmpty());
}
