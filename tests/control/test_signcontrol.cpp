/*
 * Drives each SignControl command against the harness's simulated sign and checks the frames the
 * sign recorded, the reporter's log lines, boxes and status texts, the setup fields, and the
 * parameter block file. Every test runs twice through the Control fixture, with parameter 0
 * ("Dle") and 1 ("Stx"), and expected() picks the frame list for the framing in use. Failure paths
 * come from faults queued on the sign (no reply, or a reply with code 0x15), from DeadLocalPort
 * and FullListener for TCP signs that refuse or never connect, and from a missing device or a
 * plain file for serial signs. clear() runs between a table's rows, so one row's frames, faults
 * and messages do not count toward the next.
 */
#include "controltesthelpers.h"

#include <cerrno>
#include <cstring>
#include "support/deadport.h"

#include "control/controlpayloads.h"
#include "control/controltexts.h"
#include "peers/simmodem.h"
#include "signlink/frames.h"
#include "signlink/seriallink.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace {

// A loopback port whose accept queue is full: the kernel drops a further
// connection's SYN, so the connection never comes up and nothing refuses it.
class FullListener
{
public:
    // Listens on a system-chosen loopback port with a backlog of 0, then opens non-blocking
    // clients one at a time; a client that connects within 300 ms is kept open so it holds its
    // place in the queue, and the first one that does not sets the port. It makes at most eight
    // tries; if all eight connect, or socket, bind, listen or getsockname fails, the port stays 0.
    FullListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // bind with port 0 lets the system choose; getsockname writes the chosen port back into a,
        // which the clients then connect to.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::listen(m_listener, 0) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            return;
        // Fill the queue until a connection is left hanging.
        for (int i = 0; i < 8; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
            pollfd p{c, POLLOUT, 0};
            int error = 0;
            socklen_t len = sizeof error;
            // A client counts as connected only if poll reports it writable and SO_ERROR reads 0;
            // a writable socket with a pending error does not count.
            if (::poll(&p, 1, 300) == 1 && ::getsockopt(c, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) {
                m_clients.push_back(c);
                continue;
            }
            ::close(c);
            // The probe that did not connect is closed; the kept clients still fill the queue.
            m_port = ntohs(a.sin_port);
            return;
        }
    }
    // Closes the kept clients first, then the listener.
    ~FullListener()
    {
        for (int c : m_clients)
            ::close(c);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    // Copying would leave two objects that close the same descriptors.
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;
    // 0 when the queue could not be filled.
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    // Connected clients, held open for the object's life so the queue stays full.
    std::vector<int> m_clients;
    quint16 m_port = 0;
};

class Control : public ::testing::TestWithParam<int>
{
protected:
    // The parameter picks the framing: 0 runs as "Dle" and 1 as "Stx", as named at the end of the
    // file.
    void SetUp() override { h.start(GetParam()); }
    void TearDown() override { Clock::reset(); }

    // Adds a fault that leaves the n-th frame of this command unanswered.
    void noReplyTo(char command, int times = 1)
    {
        // With times = 1, only the first frame carrying this command letter goes unanswered.
        h.sign.addFault({SimSign::Fault::NoReply, times, command, 0x15, 0, {}});
    }
    QStringList expected(const QStringList &dle, const QStringList &stx) const { return GetParam() == 0 ? dle : stx; }
    // Clears the sign's frame log, its queued faults and the reporter, so a row starts with
    // nothing left over from the previous one.
    void clear()
    {
        h.sign.clearLog();
        h.sign.clearFaults();
        h.reporter.clear();
    }

    ControlHarness h;
};

// Records each preview hook in the order Reset calls it, so a test can check that the board view,
// the preview and the edit panels are all released, and in which order.
struct NoHooks : ResetPreviewHooks {
    QStringList calls;
    void endBoardView() override { calls << QStringLiteral("boardView"); }
    void stopPreview() override { calls << QStringLiteral("preview"); }
    void enableEditPanels() override { calls << QStringLiteral("panels"); }
};

// 24 zero bytes as spaced hex: the last four address/length pairs of the PLC frame, each 4 address
// bytes and 2 length bytes, all "00".
const QString Zeros24 = QStringLiteral("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

} // namespace

// Every command of the main window and the dialogs, to the configured sign
// (address 5 over TCP): the exact frames and the log line.
TEST_P(Control, EachCommandSendsItsFramesAndLogs)
{
    struct Row {
        const char *name;
        std::function<void(ControlHarness &)> run;
        QStringList dle;
        QStringList stx;
        QStringList logs;
    };
    // Shared with the reset row; the check after the loop expects the three hook calls once, from
    // that row alone.
    NoHooks hooks;
    // In both framings the length byte counts the command and its data: 03 for 'A' (0x41) with two
    // data bytes, 0e for brightness with its 13. DLE wraps the frame in 10 02 and 10 03 and puts
    // the length before the command; STX wraps it in 02 and 03 and puts the length after it.
    const Row rows[] = {
        {"power on", [](ControlHarness &c) { c.control->PowerLEDOn(-1); },
         {"10 02 05 00 03 41 01 00 10 03", "10 02 05 00 03 45 01 00 10 03"},
         {"02 05 00 41 00 03 01 00 03", "02 05 00 45 00 03 01 00 03"},
         {"Power On"}},
        {"power off", [](ControlHarness &c) { c.control->PowerLEDOff(-1); },
         {"10 02 05 00 03 45 00 00 10 03", "10 02 05 00 03 42 00 00 10 03", "10 02 05 00 03 41 00 00 10 03"},
         {"02 05 00 45 00 03 00 00 03", "02 05 00 42 00 03 00 00 03", "02 05 00 41 00 03 00 00 03"},
         {"Power Off"}},
        {"time sync on a Sunday",
         [](ControlHarness &c) {
             // 2009-03-01 is a Sunday, and its weekday byte is 07 after the date bytes 09 03 01;
             // the Monday row below gives 01. The date and time digits are written as hex digits,
             // so 19:45:30 goes out as 19 45 30.
             Clock::setOverride([] { return QDateTime(QDate(2009, 3, 1), QTime(19, 45, 30)); });
             c.control->SyncLED(-1);
         },
         {"10 02 05 00 08 47 09 03 01 07 19 45 30 10 03"},
         {"02 05 00 47 00 08 09 03 01 07 19 45 30 03"},
         {"Success setup Time"}},
        {"time sync on a Monday",
         [](ControlHarness &c) {
             Clock::setOverride([] { return QDateTime(QDate(2026, 12, 14), QTime(7, 5, 9)); });
             c.control->SyncLED(-1);
         },
         {"10 02 05 00 08 47 26 12 14 01 07 05 09 10 03"},
         {"02 05 00 47 00 08 26 12 14 01 07 05 09 03"},
         {"Success setup Time"}},
        {"reset", [&hooks](ControlHarness &c) { c.control->Reset(-1, hooks); },
         {"10 02 05 00 03 4b 00 00 10 03"},
         {"02 05 00 4b 00 03 00 00 03"},
         {}},
        {"bell", [](ControlHarness &c) { c.control->Sound(1, 3, {}); },
         {"10 02 05 00 03 4e 04 03 10 03"},
         {"02 05 00 4e 00 03 04 03 03"},
         {"Ring the bell"}},
        {"screen test yellow", [](ControlHarness &c) { c.control->ScreenTest(-1, 1); },
         {"10 02 05 00 03 45 02 00 10 03", "10 02 05 00 03 42 03 00 10 03"},
         {"02 05 00 45 00 03 02 00 03", "02 05 00 42 00 03 03 00 03"},
         {"Success setup Module Color"}},
        {"screen test without a colour", [](ControlHarness &c) { c.control->ScreenTest(-1, -1); },
         {"10 02 05 00 03 45 02 00 10 03"},
         {"02 05 00 45 00 03 02 00 03"},
         {"Failed setup Module Color"}},
        {"sensor read", [](ControlHarness &c) { c.control->ReadSensor(-1); },
         {"10 02 05 00 03 69 00 00 10 03"},
         {"02 05 00 69 00 03 00 00 03"},
         {"Success Upload CDS Value"}},
        {"brightness",
         [](ControlHarness &c) {
             BrightInput in;
             // Red 5 goes out as 0a, and 100, 200 and 255 as 64 c8 ff. The hours "6", "10", "18"
             // and "22" go out as 06 10 18 22, the digits of the text becoming the byte's hex
             // digits. Then come autoMode 01, cdsMin 01, cdsMax c8, brightLow 1e and brightHigh
             // f0; effectSpeed does not appear in the frame.
             in.red = {5, 100, 200, 255};
             in.times = {QStringLiteral("6"), QStringLiteral("10"), QStringLiteral("18"), QStringLiteral("22")};
             in.autoMode = true;
             in.cdsMin = 1;
             in.cdsMax = 200;
             in.brightLow = 30;
             in.brightHigh = 240;
             in.effectSpeed = QStringLiteral("3");
             EXPECT_TRUE(c.control->ApplyBright(-1, in));
         },
         {"10 02 05 00 0e 44 0a 64 c8 ff 06 10 18 22 01 01 c8 1e f0 10 03"},
         {"02 05 00 44 00 0e 0a 64 c8 ff 06 10 18 22 01 01 c8 1e f0 03"},
         {"Success setup Bright"}},
        {"on/off times",
         [](ControlHarness &c) {
             // StoreOnOffTimes keeps 07:30 AM and 10:00 PM; with mask 0x60 the frame carries 60 07
             // 30 22 00, the PM hour 10 turned into 22.
             ASSERT_TRUE(c.control->StoreOnOffTimes(true, {QStringLiteral("07"), 0, QStringLiteral("30")},
                                                    {QStringLiteral("10"), 1, QStringLiteral("00")}));
             EXPECT_TRUE(c.control->SendOnOffTime(-1, 0x60));
         },
         {"10 02 05 00 06 46 60 07 30 22 00 10 03"},
         {"02 05 00 46 00 06 60 07 30 22 00 03"},
         {"Success On/Off Time Seting"}},
        {"board size", [](ControlHarness &c) { EXPECT_TRUE(c.control->SendBoardSize(-1, 8, 2, false)); },
         {"10 02 05 00 03 4a 02 08 10 03", "10 02 05 00 03 4b 00 00 10 03"},
         {"02 05 00 4a 00 03 02 08 03", "02 05 00 4b 00 03 00 00 03"},
         {"Success Board Size"}},
        {"display type 8D", [](ControlHarness &c) { c.control->SendDisplayType(-1, 1); },
         {"10 02 05 00 03 43 09 00 10 03"},
         {"02 05 00 43 00 03 09 00 03"},
         {"Success setup Display Type"}},
        {"PLC",
         [](ControlHarness &c) {
             std::array<QString, 5> addr, len;
             addr.fill(QStringLiteral("00"));
             len.fill(QStringLiteral("00"));
             // "1A2B" fills the first address's four bytes as 00 00 1a 2b and "10" its two length
             // bytes as 00 10; the other four pairs stay zero, which is Zeros24.
             addr[0] = QStringLiteral("1A2B");
             len[0] = QStringLiteral("10");
             EXPECT_TRUE(c.control->SendPlc(-1, addr, len));
         },
         {QStringLiteral("10 02 05 00 1f 31 00 00 1a 2b 00 10 %1 10 03").arg(Zeros24)},
         {QStringLiteral("02 05 00 31 00 1f 00 00 1a 2b 00 10 %1 03").arg(Zeros24)},
         {"Success setup Bright"}},
        {"address change", [](ControlHarness &c) { EXPECT_TRUE(c.control->ChangeAddress("05", "0A ")); },
         {"10 02 05 00 03 43 0a 00 10 03"},
         {"02 05 00 43 00 03 0a 00 03"},
         {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        clear();
        // Reset to 5 before each row, because the address-change row moves Controler1 once the
        // sign answers, and later rows must still go to address 5.
        h.setup.Controler1 = 5;
        r.run(h);
        EXPECT_EQ(h.framesHex(), expected(r.dle, r.stx));
        EXPECT_EQ(h.reporter.logs, r.logs);
        EXPECT_TRUE(h.reporter.boxes.isEmpty());
        // A count of 0 means the simulated sign could parse every frame it received.
        EXPECT_EQ(h.sign.badFrameCount(), 0);
    }
    EXPECT_EQ(hooks.calls, (QStringList{"boardView", "preview", "panels"}));
}

// An unanswered frame at each step of the chains: what is still sent, what is logged.
TEST_P(Control, NoReplyAtEachStepOfTheChains)
{
    struct Row {
        const char *name;
        char silent;        // the command left unanswered
        std::function<void(ControlHarness &)> run;
        QByteArray commands; // the commands sent, in order
        QStringList logs;
        int boxes;           // failure boxes of the send-and-wait layer
    };
    // For example "power on, E": 'A' is answered, so 'E' still goes out, the log says success, and
    // one box from the send-and-wait layer reports the silent 'E'. "power off, B" goes on to 'A'.
    // An unanswered time sync logs its failure but shows no box.
    const Row rows[] = {
        {"power on, A", 'A', [](ControlHarness &c) { c.control->PowerLEDOn(-1); }, "A", {"Failed Power On"}, 1},
        {"power on, E", 'E', [](ControlHarness &c) { c.control->PowerLEDOn(-1); }, "AE", {"Power On"}, 1},
        {"power off, E", 'E', [](ControlHarness &c) { c.control->PowerLEDOff(-1); }, "E", {"Failed Power Off"}, 1},
        {"power off, B", 'B', [](ControlHarness &c) { c.control->PowerLEDOff(-1); }, "EBA", {"Power Off"}, 1},
        {"power off, A", 'A', [](ControlHarness &c) { c.control->PowerLEDOff(-1); }, "EBA", {"Failed Power Off"}, 1},
        {"time sync", 'G', [](ControlHarness &c) { c.control->SyncLED(-1); }, "G", {"Failed setup Time"}, 0},
        {"screen test, E", 'E', [](ControlHarness &c) { c.control->ScreenTest(-1, 3); }, "EB",
         {"Success setup Module Color"}, 1},
        {"screen test, B", 'B', [](ControlHarness &c) { c.control->ScreenTest(-1, 3); }, "EB",
         {"Failed setup Module Color"}, 1},
        {"sensor read", 'i', [](ControlHarness &c) { c.control->ReadSensor(-1); }, "i",
         {"Failed Upload CDS Value"}, 1},
        {"board size, J", 'J', [](ControlHarness &c) { c.control->SendBoardSize(-1, 8, 2, false); }, "J",
         {"Failed Board Size"}, 1},
        {"board size, K", 'K', [](ControlHarness &c) { c.control->SendBoardSize(-1, 8, 2, false); }, "JK",
         {"Success Board Size"}, 1},
        {"display type", 'C', [](ControlHarness &c) { c.control->SendDisplayType(-1, 0); }, "C",
         {"Failed setup Display Type"}, 1},
        {"bell", 'N', [](ControlHarness &c) { c.control->Sound(0, 1, {}); }, "N", {"Failed ring the bell"}, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        clear();
        // Each row silences only the first frame of its own command.
        noReplyTo(r.silent);
        r.run(h);
        QByteArray commands;
        for (const SimSign::Frame &f : h.sign.frames())
            commands.append(char(f.command));
        EXPECT_EQ(commands, r.commands);
        // withoutOutcome removes the outcome part, so only the failure or success text is
        // compared.
        EXPECT_EQ(withoutOutcome(h.reporter.logs), r.logs);
        EXPECT_EQ(h.reporter.boxes.size(), r.boxes);
    }
    // The board size is taken over whatever the sign said.
    EXPECT_EQ(h.setup.ModuleWidth, 8);
}

namespace {

// What a refused command must leave as it was: the settings the chains write.
QStringList storedState(const _STSetup &s)
{
    // Each numeric setting as a number string, then the band hours and the PLC fields, in a fixed
    // order, so one comparison covers them all and a failure shows which entry moved.
    QStringList out;
    for (int v : {s.BrightR1, s.BrightR2, s.BrightR3, s.BrightR4, s.BrightG1, s.EffectSpeed, s.CDSMin, s.CDSMax,
                  s.BrightLow, s.BrightHigh, int(s.BrightnessAuto), int(s.OnOffWeekMask), int(s.PowerBoot),
                  int(s.StartTime.Hour), int(s.StartTime.Minute), int(s.EndTime.Hour), int(s.EndTime.Minute),
                  s.ModuleWidth, s.ModuleHeight, int(s.Controler1), int(s.Reverse)})
        out << QString::number(v);
    out << s.btTime1 << s.btTime2 << s.btTime3 << s.btTime4;
    for (int n = 0; n < 5; ++n)
        out << s.PLCAddr[n] << s.PLCLen[n];
    return out;
}

} // namespace

// A sign that answers NAK at any step of a chain has refused it: the chain
// stops there, log and status bar say the sign refused it, and no setting and
// no byte of the parameter block changes.
TEST_P(Control, RefusalAtEachStepOfEachChainChangesNothing)
{
    struct Row {
        const char *name;
        std::function<void(ControlHarness &)> run;
        QByteArray chain;    // the commands of the chain, in order
        const char *failure; // the failure text of the log line
    };
    // ApplyBright still returns true when the sign refuses; the refusal shows only in the log and
    // the status bar.
    const auto bright = [](ControlHarness &c) {
        BrightInput in;
        in.red = {50, 60, 70, 80};
        in.times = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
        in.autoMode = true;
        in.cdsMin = 9;
        in.effectSpeed = QStringLiteral("9");
        EXPECT_TRUE(c.control->ApplyBright(-1, in));
    };
    // Every PLC field is "11" or "22", so any stored change would show in PLCAddr or PLCLen.
    const auto plc = [](ControlHarness &c) {
        std::array<QString, 5> addr, len;
        addr.fill(QStringLiteral("11"));
        len.fill(QStringLiteral("22"));
        c.control->SendPlc(-1, addr, len);
    };
    NoHooks hooks;
    const Row rows[] = {
        {"power on", [](ControlHarness &c) { c.control->PowerLEDOn(-1); }, "AE", "Failed Power On"},
        {"power off", [](ControlHarness &c) { c.control->PowerLEDOff(-1); }, "EBA", "Failed Power Off"},
        {"time sync", [](ControlHarness &c) { c.control->SyncLED(-1); }, "G", "Failed setup Time"},
        {"reset", [&hooks](ControlHarness &c) { c.control->Reset(-1, hooks); }, "K", "Failed reset"},
        {"bell", [](ControlHarness &c) { c.control->Sound(1, 3, {}); }, "N", "Failed ring the bell"},
        {"screen test", [](ControlHarness &c) { c.control->ScreenTest(-1, 1); }, "EB", "Failed setup Module Color"},
        {"brightness", bright, "D", "Failed setup Bright"},
        {"on/off times",
         [](ControlHarness &c) {
             EXPECT_FALSE(c.control->ApplyOnOffTimes(-1, false, {QStringLiteral("09"), 1, QStringLiteral("15")},
                                                     {QStringLiteral("11"), 1, QStringLiteral("45")}, 0x1F));
         },
         "F", "Failed On/Off Time Seting"},
        {"board size", [](ControlHarness &c) { c.control->SendBoardSize(-1, 9, 3, false); }, "JK", "Failed Board Size"},
        {"display type", [](ControlHarness &c) { c.control->SendDisplayType(-1, 2); }, "C",
         "Failed setup Display Type"},
        {"PLC", plc, "1", "Failed setup Bright"},
        {"address change", [](ControlHarness &c) { c.control->ChangeAddress("05", "0B"); }, "C",
         "Failed address change"},
        {"control dialog OK", [](ControlHarness &c) { c.control->Confirm(true); }, "E",
         "Failed return to normal display"},
    };
    // 31 bytes of 0x5A are written before each run; any write to the block would differ from them.
    const QByteArray param(31, char(0x5A));
    for (const Row &r : rows) {
        for (int step = 0; step < r.chain.size(); ++step) {
            SCOPED_TRACE(std::string(r.name) + ", NAK to step " + std::to_string(step + 1));
            clear();
            ASSERT_TRUE(writeAll(h.paramPath, param));
            h.setup.Controler1 = 5;
            const QStringList before = storedState(h.setup);
            const char refused = r.chain.at(step);
            // The second argument counts the earlier frames of the same command in the chain, so
            // the NAK falls on this step's frame; for the "EBA" chain at step 3 the count of 'A'
            // in "EB" is 0.
            h.sign.addFault({SimSign::Fault::ReplyCode, 1, refused, 0x15, 0, {}},
                            int(r.chain.left(step).count(refused)));
            r.run(h);
            QByteArray sent;
            for (const SimSign::Frame &f : h.sign.frames())
                sent.append(char(f.command));
            // For example, a NAK to 'B' in "EBA" expects "EB" sent and no 'A'.
            EXPECT_EQ(sent, r.chain.left(step + 1)); // nothing after the refusal
            // The failure, then the sign and why: it refused.
            ASSERT_EQ(h.reporter.logs.size(), 1);
            const QString line = h.reporter.logs.first();
            EXPECT_EQ(withoutOutcome(line), QString::fromLatin1(r.failure));
            EXPECT_EQ(outcomeOf(line), QStringLiteral("refused by the sign"));
            // Each status text is the log line with "1:" in front.
            EXPECT_TRUE(h.reporter.statuses.contains(QStringLiteral("1:") + line)) << h.reporter.statuses.join('|').toStdString();
            EXPECT_EQ(storedState(h.setup), before);
            EXPECT_EQ(h.fileBytes(h.paramPath), param);
        }
    }
}

// A parameter block that cannot be written is named, with the reason, in
// the log and the status bar.
// A port that refuses and a sign that is silent fail alike on the wire, but
// the box, the status bar and the log say which sign and why, in the language
// in use: the box keeps its own text first.
TEST_P(Control, FailedCommandSaysWhichSignAndWhy)
{
    // A local port that refuses connections; the test stops if none could be set up.
    const DeadLocalPort dead;
    const quint16 deadPort = dead.port();
    ASSERT_NE(deadPort, 0);
    const struct {
        const char *name;
        bool korean;
        bool refusing;
        QString why;
    } rows[] = {
        {"refused, English", false, true, QStringLiteral("the connection was refused")},
        {"silent, English", false, false, QStringLiteral("no answer in 5 s")},
        {"refused, Korean", true, true, QStringLiteral("연결이 거부됨")},
        {"silent, Korean", true, false, QStringLiteral("5초 안에 응답 없음")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        clear();
        h.language.loadBuiltIn(row.korean, QStringLiteral("1.0.0.0"));
        h.protocol.setLanguage(&h.language);
        // Refusing rows point the configured sign at the dead port; silent rows keep the sign's
        // own port and leave its 'A' unanswered.
        const quint16 port = row.refusing ? deadPort : h.port;
        h.setup.IPPort = port;
        // syncOptions hands the new port to the protocol, and ConnectSign opens the link to the
        // configured sign before the command runs.
        h.syncOptions();
        h.links->ConnectSign(SignLinkTarget::configuredSign(h.setup), false);
        if (!row.refusing)
            noReplyTo('A');
        // Messages from connecting are dropped, so only the command's own box, log and status are
        // counted.
        h.reporter.clear();
        h.control->PowerLEDOn(-1);
        // The sign is named by address 5 and host:port, in the language in use.
        const QString sign = row.korean ? QStringLiteral("전광판 (127.0.0.1:%1의 주소 5)").arg(port)
                                        : QStringLiteral("The sign (address 5 at 127.0.0.1:%1)").arg(port);
        const QString line = sign + QStringLiteral(": ") + row.why;
        ASSERT_EQ(h.reporter.boxes.size(), 1);
        const QString box = h.reporter.boxes.first().text;
        // The box starts with CRLF, message 44, another CRLF, and then the sign line with its
        // reason.
        EXPECT_TRUE(box.startsWith(QStringLiteral("\r\n") + h.language.message(44) + QStringLiteral("\r\n") + line))
            << box.toStdString();
        ASSERT_EQ(h.reporter.logs.size(), 1);
        EXPECT_TRUE(h.reporter.logs.first().startsWith(h.language.logMessage(8) + QStringLiteral(" (") + line))
            << h.reporter.logs.first().toStdString();
        EXPECT_EQ(h.reporter.statuses.last(), QStringLiteral("1:") + h.reporter.logs.first());
    }
    h.language.loadBuiltIn(false, QStringLiteral("1.0.0.0"));
}

// Multi-sign mode: every command to a sign it cannot reach logs the link
// layer's own line first (for a command that asks for it), then its own
// failure with the sign and why, once, in the language in use, and shows that
// on the status bar. Nothing reaches the sign.
TEST_P(Control, UnreachableSignFailsEveryCommandAndSaysWhy)
{
    const DeadLocalPort dead;
    const quint16 deadPort = dead.port();
    ASSERT_NE(deadPort, 0);
    FullListener full;
    ASSERT_NE(full.port(), 0);
    // A device path that does not exist, for the "missing device" serial sign.
    const QString missing = missingDevicePath();
    // A short name of its own, as for the missing device.
    QTemporaryFile file(QStringLiteral("/tmp/lumorXXXXXX"));
    ASSERT_TRUE(file.open());
    const QString plainFile = file.fileName();

    struct Sign {
        const char *name;
        bool overTcp;
        QString where; // port name, or TCP port
        const char *english;
        const char *korean;
    };
    // The "silent" sign uses FullListener's port, where the connect waits and never completes.
    const Sign signs[] = {
        {"refused", true, QString::number(deadPort), "the connection was refused", "연결이 거부됨"},
        {"silent", true, QString::number(full.port()), "no connection within the wait", "연결 응답 없음"},
        {"missing device", false, missing, "the port does not open (no such device)", "포트를 열 수 없음 (장치가 없음)"},
        {"no device", false, plainFile, "the port does not open (it is no serial device)",
         "포트를 열 수 없음 (직렬 장치가 아님)"},
    };
    struct Command {
        const char *name;
        std::function<void(SignControl &)> run;
        bool verbose; // the link layer logs its own line first
        std::function<QString(const FLanguage &)> failure;
    };
    // fixed gives the same Korean text in both languages; logText gives the language's own log
    // message n.
    const auto fixed = [](const char *text) {
        return [text](const FLanguage &) { return QString::fromUtf8(text); };
    };
    const auto logText = [](int n) { return [n](const FLanguage &l) { return l.logMessage(n); }; };
    NoHooks hooks;
    const std::array<QString, 5> plc{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                     QStringLiteral("0"), QStringLiteral("0")};
    BrightInput bright;
    bright.times = {QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("18")};
    const Command commands[] = {
        {"power on", [](SignControl &c) { c.PowerLEDOn(0); }, true, fixed("전광판 전원 켜기 실패")},
        {"power off", [](SignControl &c) { c.PowerLEDOff(0); }, true, fixed("전광판 전원을 끄기 실패")},
        {"clock", [](SignControl &c) { c.SyncLED(0); }, true, fixed("전광판 시간 셋팅 실패")},
        {"reset", [&hooks](SignControl &c) { c.Reset(0, hooks); }, true,
         [](const FLanguage &l) { return ControlTexts::resetFailed(l.isKorean()); }},
        {"bell", [](SignControl &c) { c.Sound(2, 4, {}); }, false, fixed("전광판 벨을 켜기 실패")},
        {"screen test", [](SignControl &c) { c.ScreenTest(0, 1); }, false, logText(18)},
        {"sensor", [](SignControl &c) { c.ReadSensor(0); }, false, logText(28)},
        {"brightness", [&bright](SignControl &c) { c.ApplyBright(0, bright); }, true, logText(20)},
        {"on/off times", [](SignControl &c) { c.SendOnOffTime(0, 0x7f); }, true, fixed("전광판 OnOff 시간 셋팅 실패")},
        {"board size", [](SignControl &c) { c.SendBoardSize(0, 6, 2, false); }, true, fixed("전광판 크기 조절 실패")},
        {"display type", [](SignControl &c) { c.SendDisplayType(0, 2); }, false, logText(30)},
        {"plc", [&plc](SignControl &c) { c.SendPlc(0, plc, plc); }, true, logText(20)},
    };

    for (const Sign &sign : signs) {
        // TCP signs carry their port in BaudPort and serial signs their device in ComIP.
        _STSignBoard board = sign.overTcp ? h.tcpSign(QStringLiteral("Far")) : h.serialSign(QStringLiteral("Far"), QStringLiteral("SignBoard02"));
        if (sign.overTcp)
            board.BaudPort = sign.where;
        else
            board.ComIP = sign.where;
        h.useSigns({board});
        for (const bool korean : {false, true}) {
            h.language.loadBuiltIn(korean, QStringLiteral("1.0.0.0"));
            h.protocol.setLanguage(&h.language);
            const QString why = QString::fromUtf8(korean ? sign.korean : sign.english);
            // The link layer's line: for TCP it is log message 12, and for serial it is the port
            // name, a blank and message 46, each after "Far : ".
            const QString linkLine = QStringLiteral("Far : ")
                                     + (sign.overTcp ? h.language.logMessage(12)
                                                     : sign.where + QLatin1Char(' ') + h.language.message(46));
            for (const Command &command : commands) {
                SCOPED_TRACE(std::string(sign.name) + ", " + command.name + (korean ? ", Korean" : ", English"));
                clear();
                command.run(*h.control);
                EXPECT_TRUE(h.sign.frames().isEmpty());
                EXPECT_TRUE(h.reporter.boxes.isEmpty());
                const QStringList logs = h.reporter.ownLogs();
                // Verbose commands log two lines, the link layer's first; the others log one.
                ASSERT_EQ(logs.size(), command.verbose ? 2 : 1) << logs.join(QLatin1Char('|')).toStdString();
                if (command.verbose) {
                    EXPECT_EQ(logs.first(), linkLine);
                }
                const QString line = logs.last();
                // The line reads "Far : ", the failure, then the sign and where it is, then the
                // reason: "Far : <failure> (Far (<where>): <why>)".
                EXPECT_TRUE(line.startsWith(QStringLiteral("Far : ") + command.failure(h.language) + QStringLiteral(" (Far (")))
                    << line.toStdString();
                EXPECT_TRUE(line.endsWith(QStringLiteral("): ") + why + QLatin1Char(')'))) << line.toStdString();
                // Said once: not our words and then the system's saying the same.
                EXPECT_EQ(line.count(why), 1) << line.toStdString();
                ASSERT_FALSE(h.reporter.statuses.isEmpty());
                EXPECT_EQ(h.reporter.statuses.last(), QStringLiteral("1:") + line);
            }
        }
    }
    h.language.loadBuiltIn(false, QStringLiteral("1.0.0.0"));
}

// Single-sign mode already said why a frame did not go out; now in the
// language in use and once, for a port that refuses and a missing device.
TEST_P(Control, SingleSignFailureSaysWhyOnceInTheLanguageInUse)
{
    const DeadLocalPort dead;
    const quint16 deadPort = dead.port();
    ASSERT_NE(deadPort, 0);
    const struct {
        const char *name;
        bool korean;
        bool overTcp;
        QString why;
    } rows[] = {
        {"refused, English", false, true, QStringLiteral("the connection was refused")},
        {"refused, Korean", true, true, QStringLiteral("연결이 거부됨")},
        {"missing, English", false, false, QStringLiteral("the port does not open (no such device)")},
        {"missing, Korean", true, false, QStringLiteral("포트를 열 수 없음 (장치가 없음)")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        clear();
        h.language.loadBuiltIn(row.korean, QStringLiteral("1.0.0.0"));
        h.protocol.setLanguage(&h.language);
        // ComKind picks the link. Both the TCP port and the serial device are set to failing ones,
        // so whichever link the row picks fails.
        h.setup.ComKind = row.overTcp;
        h.setup.IPPort = deadPort;
        h.setup.PortUse1 = missingDevicePath();
        h.syncOptions();
        h.links->ConnectSign(SignLinkTarget::configuredSign(h.setup), false);
        h.reporter.clear();
        h.control->PowerLEDOn(-1);
        ASSERT_EQ(h.reporter.boxes.size(), 1);
        ASSERT_EQ(h.reporter.logs.size(), 1);
        const QString line = h.reporter.logs.first();
        EXPECT_TRUE(line.startsWith(h.language.logMessage(8) + QStringLiteral(" ("))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral("): ") + row.why + QLatin1Char(')'))) << line.toStdString();
        // In the box the reason is followed by CRLF.
        EXPECT_TRUE(h.reporter.boxes.first().text.contains(row.why + QStringLiteral("\r\n")));
    }
    h.language.loadBuiltIn(false, QStringLiteral("1.0.0.0"));
}

// A serial port name with blanks around it is the device it names: the one
// the shared-bus rule counts it as.
TEST_P(Control, SerialNameWithBlanksOpensTheDeviceItNames)
{
    h.useSigns({h.serialSign(QStringLiteral("Gate"), QStringLiteral("SignBoard03"))});
    // The pty path padded with two blanks before and one after.
    h.signs.board(0).ComIP = QStringLiteral("  ") + h.ptyPath + QStringLiteral(" ");
    h.control->PowerLEDOn(0);
    // Power on's two frames, 'A' and 'E', both reach the sign over the pty.
    EXPECT_EQ(h.sign.frames().size(), 2);
    EXPECT_EQ(h.reporter.ownLogs(), QStringList{QStringLiteral("Gate : 전광판 전원을 켰습니다.")});
}

// The line names the file and the system's reason, both in the language in use.
TEST_P(Control, FailedParameterBlockWriteNamesTheFile)
{
    // The folder does not exist, so writing the block fails with ENOENT.
    h.paramPath = h.dir.filePath(QStringLiteral("no-folder/PARAM000.LMX"));
    // The English reason is the system's own strerror text; the Korean line has its own fixed
    // wording.
    const QString english = QString::fromLocal8Bit(std::strerror(ENOENT));
    for (const bool korean : {false, true}) {
        SCOPED_TRACE(korean ? "ko" : "en");
        h.language.loadBuiltIn(korean, QStringLiteral("1.0.0.0"));
        h.reporter.logs.clear();
        h.reporter.statuses.clear();
        // Rebuilt so the control is constructed with the new parameter path and the language just
        // loaded.
        h.control = std::make_unique<SignControl>(
            ControlContext{h.setup, h.signs, *h.links, h.protocol, h.reporter, h.language, h.param, h.paramPath});
        // The command still succeeds; two log lines follow, the write problem first and then the
        // command's own line.
        EXPECT_TRUE(h.control->SendOnOffTime(-1, 0x01));
        ASSERT_EQ(h.reporter.logs.size(), 2);
        EXPECT_EQ(h.reporter.logs.first(),
                  korean ? QStringLiteral("파일을 저장할 수 없습니다: %1 (그런 파일이나 폴더가 없습니다)").arg(h.paramPath)
                         : QStringLiteral("Unable to write %1 (%2)").arg(h.paramPath, english));
        EXPECT_TRUE(h.reporter.statuses.contains(QStringLiteral("1:") + h.reporter.logs.first()));
    }
}

TEST_P(Control, FailedTimeSyncShowsInTheStatusBar)
{
    noReplyTo('G');
    h.control->SyncLED(-1);
    EXPECT_EQ(withoutOutcome(h.reporter.logs), QStringList{"Failed setup Time"});
    // In this single-sign setup the outcome reads "no answer in 3 s".
    EXPECT_EQ(outcomeOf(h.reporter.logs.value(0)), QStringLiteral("no answer in 3 s"));
    EXPECT_EQ(h.reporter.statuses.last(), QStringLiteral("1:") + h.reporter.logs.value(0));
}

TEST_P(Control, DelayRunTimeSyncCountsOnlyARealReply)
{
    // DelayRun with DelayTime 20, handed to the protocol by syncOptions. The unanswered 'G' must
    // still count as a failure, and only the answered one that follows as success.
    h.setup.DelayRun = true;
    h.setup.DelayTime = 20;
    h.syncOptions();
    noReplyTo('G');
    h.control->SyncLED(-1);
    EXPECT_EQ(withoutOutcome(h.reporter.logs), QStringList{"Failed setup Time"});
    clear();
    h.control->SyncLED(-1);
    EXPECT_EQ(h.reporter.logs, QStringList{"Success setup Time"});
}

TEST_P(Control, BrightnessPatchesTheParameterBlockWhateverTheSignSaid)
{
    // Bytes 0xA0 to 0xBE, each different, so a write at the wrong offset shows.
    QByteArray old(31, '\0');
    for (int i = 0; i < 31; ++i)
        old[i] = char(0xA0 + i);
    {
        QFile f(h.paramPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    BrightInput in;
    in.red = {5, 100, 200, 255};
    in.green = {1, 2, 3, 4};
    in.times = {QStringLiteral("6"), QStringLiteral("10"), QStringLiteral("18"), QStringLiteral("22")};
    in.cdsMin = 1;
    in.cdsMax = 2;
    in.brightLow = 3;
    in.brightHigh = 4;
    in.effectSpeed = QStringLiteral("7 ");
    // 'D' goes unanswered, yet ApplyBright returns true and still patches the block and setup.
    noReplyTo('D');
    EXPECT_TRUE(h.control->ApplyBright(-1, in));
    EXPECT_EQ(withoutOutcome(h.reporter.logs), QStringList{"Failed setup Bright"});
    QByteArray expected = old;
    // Bytes 13 to 25 are red as set (05 64 c8 ff), the hours 06 10 18 22, autoMode 00 (not set
    // here), then cdsMin 01, cdsMax 02, brightLow 03 and brightHigh 04; green is not among these
    // bytes.
    expected.replace(13, 13, hex("05 64 c8 ff 06 10 18 22 00 01 02 03 04"));
    EXPECT_EQ(h.fileBytes(h.paramPath), expected);
    // The in-memory parameter block matches the file.
    EXPECT_EQ(h.param.serialize(), expected);
    EXPECT_EQ(h.setup.BrightR1, 5); // stored as set, sent as 10
    EXPECT_EQ(h.setup.BrightG4, 4);
    // "7 " is read as 7.
    EXPECT_EQ(h.setup.EffectSpeed, 7);
    EXPECT_EQ(h.setup.btTime2, QStringLiteral("10"));
}

TEST_P(Control, BadBandHourIsRefusedAndNothingIsStored)
{
    h.setup.btTime1 = QStringLiteral("6");
    h.setup.BrightR1 = 200;
    BrightInput in;
    in.red = {9, 9, 9, 9};
    in.times = {QStringLiteral("ab"), QStringLiteral("10"), QStringLiteral("18"), QStringLiteral("22")};
    // "24" is past 23, "" is empty, and "1a" is no decimal hour, even though hours go out in the
    // frame as hex digits.
    for (const char *bad : {"ab", "24", "", "1a"}) {
        clear();
        in.times[0] = QString::fromLatin1(bad);
        EXPECT_FALSE(h.control->ApplyBright(-1, in));
        ASSERT_EQ(h.reporter.boxes.size(), 1) << bad;
        EXPECT_TRUE(h.reporter.boxes[0].text.contains(QLatin1String("0 to 23")));
        EXPECT_TRUE(h.sign.frames().isEmpty());
    }
    EXPECT_EQ(h.setup.btTime1, QStringLiteral("6"));
    EXPECT_EQ(h.setup.BrightR1, 200);
    // No block file is created, so nothing was written.
    EXPECT_FALSE(QFile::exists(h.paramPath));
}

TEST_P(Control, OnOffTimesKeepTheWeekMaskOnlyWhenAnswered)
{
    // A block of 0x55 bytes, so any patch shows.
    QByteArray old(31, '\x55');
    {
        QFile f(h.paramPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    ASSERT_TRUE(h.control->StoreOnOffTimes(true, {QStringLiteral("07"), 0, QStringLiteral("30")},
                                           {QStringLiteral("10"), 1, QStringLiteral("00")}));
    noReplyTo('F');
    EXPECT_FALSE(h.control->SendOnOffTime(-1, 0x60));
    // With 'F' unanswered the week mask stays 0 and the file keeps its old bytes.
    EXPECT_EQ(h.setup.OnOffWeekMask, 0);
    EXPECT_EQ(h.fileBytes(h.paramPath), old);
    EXPECT_EQ(withoutOutcome(h.reporter.logs), QStringList{"Failed On/Off Time Seting"});

    clear();
    EXPECT_TRUE(h.control->SendOnOffTime(-1, 0x60));
    EXPECT_EQ(h.setup.OnOffWeekMask, 0x60);
    QByteArray expected = old;
    // Bytes 2 to 6: mask 60, on-time 07 30, off-time 22 00.
    expected.replace(2, 5, hex("60 07 30 22 00"));
    EXPECT_EQ(h.fileBytes(h.paramPath), expected);
}

// The 'F' frame for a few week masks and times as the dialog's rows give them.
TEST_P(Control, OnOffTimeFrames)
{
    // 12 AM goes out as 00 and 12 PM as 12; 05 PM becomes 17 and 11 PM 23; a one-digit minute "5"
    // goes out as 05.
    const struct {
        quint8 mask;
        OnOffRow on, off;
        const char *dle, *stx;
    } rows[] = {
        {0x00, {"12", 0, "00"}, {"12", 1, "59"}, "10 02 05 00 06 46 00 00 00 12 59 10 03",
         "02 05 00 46 00 06 00 00 00 12 59 03"},
        {0x7f, {"05", 1, "07"}, {"11", 1, "45"}, "10 02 05 00 06 46 7f 17 07 23 45 10 03",
         "02 05 00 46 00 06 7f 17 07 23 45 03"},
        {0x41, {"00", 0, "30"}, {"09", 0, "5"}, "10 02 05 00 06 46 41 00 30 09 05 10 03",
         "02 05 00 46 00 06 41 00 30 09 05 03"},
    };
    for (const auto &r : rows) {
        clear();
        ASSERT_TRUE(h.control->StoreOnOffTimes(true, r.on, r.off));
        EXPECT_TRUE(h.control->SendOnOffTime(-1, r.mask));
        EXPECT_EQ(h.framesHex(), QStringList{QString::fromLatin1(GetParam() == 0 ? r.dle : r.stx)});
        EXPECT_EQ(h.setup.OnOffWeekMask, r.mask);
    }
}

TEST_P(Control, BadOnOffTimesAreRefusedAndNothingIsStored)
{
    h.setup.StartTime.Hour = 6;
    h.setup.EndTime.Minute = 15;
    const struct {
        OnOffRow on, off;
    } rows[] = {
        {{QStringLiteral("13"), 1, QStringLiteral("00")}, {QStringLiteral("10"), 1, QStringLiteral("00")}},
        {{QStringLiteral("07"), 0, QStringLiteral("75")}, {QStringLiteral("10"), 1, QStringLiteral("00")}},
        {{QStringLiteral("07"), 0, QStringLiteral("30")}, {QString(), 1, QStringLiteral("00")}},
        {{QStringLiteral("07"), 0, QStringLiteral("30")}, {QStringLiteral("10"), 1, QStringLiteral("ab")}},
    };
    // The rows hold an hour of 13, a minute of 75, an empty hour and the minute "ab"; each call is
    // refused with one box.
    for (const auto &r : rows) {
        clear();
        EXPECT_FALSE(h.control->StoreOnOffTimes(false, r.on, r.off));
        EXPECT_EQ(h.reporter.boxes.size(), 1);
    }
    EXPECT_EQ(h.setup.StartTime.Hour, 6);
    EXPECT_EQ(h.setup.EndTime.Minute, 15);
    // PowerBoot stays false because every call so far was refused; the accepted call below, with
    // true as its first argument, sets it.
    EXPECT_FALSE(h.setup.PowerBoot);
    // 12 AM is midnight, 12 PM noon, 05 PM 17.
    ASSERT_TRUE(h.control->StoreOnOffTimes(true, {QStringLiteral("12"), 0, QStringLiteral("0")},
                                           {QStringLiteral("05"), 1, QStringLiteral("59")}));
    EXPECT_EQ(h.setup.StartTime.Hour, 0);
    EXPECT_EQ(h.setup.EndTime.Hour, 17);
    EXPECT_EQ(h.setup.EndTime.Minute, 59);
    EXPECT_TRUE(h.setup.PowerBoot);
}

TEST_P(Control, BoardSizeBeyondThePlanesIsRefused)
{
    // 40 x 9 is refused, and the width keeps the harness's 6.
    EXPECT_FALSE(h.control->SendBoardSize(-1, 40, 9, false));
    EXPECT_EQ(h.reporter.boxes.size(), 1);
    EXPECT_TRUE(h.sign.frames().isEmpty());
    EXPECT_EQ(h.setup.ModuleWidth, 6);
    // Only the program: nothing goes to the sign, the size is taken.
    EXPECT_TRUE(h.control->SendBoardSize(-1, 12, 4, true));
    EXPECT_TRUE(h.sign.frames().isEmpty());
    EXPECT_EQ(h.setup.ModuleWidth, 12);
    EXPECT_EQ(h.setup.ModuleHeight, 4);
}

TEST_P(Control, PlcFieldThatIsNotHexIsRefused)
{
    std::array<QString, 5> addr, len;
    addr.fill(QStringLiteral("00"));
    len.fill(QStringLiteral("00"));
    // A "0x" prefix is not accepted as hex; the box quotes the field as typed.
    len[2] = QStringLiteral("0x10");
    EXPECT_FALSE(h.control->SendPlc(-1, addr, len));
    ASSERT_EQ(h.reporter.boxes.size(), 1);
    EXPECT_TRUE(h.reporter.boxes[0].text.contains(QLatin1String("\"0x10\"")));
    EXPECT_TRUE(h.sign.frames().isEmpty());
    // Nothing is stored, so PLCLen[2] stays empty.
    EXPECT_EQ(h.setup.PLCLen[2], QString());
}

TEST_P(Control, CancelFlagLeftSetDoesNotFailTheNextCommand)
{
    // The flag is set before each of the three commands, and each must still log success.
    h.protocol.setCancelFlag(true);
    std::array<QString, 5> zeros;
    zeros.fill(QStringLiteral("00"));
    EXPECT_TRUE(h.control->SendPlc(-1, zeros, zeros));
    EXPECT_EQ(h.reporter.logs, QStringList{"Success setup Bright"});
    clear();
    h.protocol.setCancelFlag(true);
    EXPECT_TRUE(h.control->SendBoardSize(-1, 6, 2, false));
    EXPECT_EQ(h.reporter.logs, QStringList{"Success Board Size"});
    clear();
    h.protocol.setCancelFlag(true);
    h.control->SendDisplayType(-1, 2);
    EXPECT_EQ(h.reporter.logs, QStringList{"Success setup Display Type"});
}

TEST_P(Control, AddressChangesOnlyOnAnAnswer)
{
    // Unanswered, ChangeAddress still returns true but Controler1 stays 5; answered, it becomes
    // 10, the value of hex "0A".
    noReplyTo('C');
    EXPECT_TRUE(h.control->ChangeAddress(QStringLiteral("05"), QStringLiteral("0A")));
    EXPECT_EQ(h.setup.Controler1, 5);
    clear();
    EXPECT_TRUE(h.control->ChangeAddress(QStringLiteral("05"), QStringLiteral("0A")));
    EXPECT_EQ(h.setup.Controler1, 10);
    clear();
    // "xyz" is not hex: false, one box, nothing sent.
    EXPECT_FALSE(h.control->ChangeAddress(QStringLiteral("0A"), QStringLiteral("xyz")));
    EXPECT_EQ(h.reporter.boxes.size(), 1);
    EXPECT_TRUE(h.sign.frames().isEmpty());
    EXPECT_TRUE(h.control->ChangeAddress(QString(), QStringLiteral("01"))); // an empty field does nothing
    EXPECT_TRUE(h.sign.frames().isEmpty());
}

TEST_P(Control, SensorReplyReachesTheDialogValues)
{
    // The reply bytes 7b and 2a reach the signal as 123 and 42.
    h.sign.setLightSensorReply(hex("00 7b 2a"));
    QSignalSpy spy(&h.protocol, &SignProtocol::lightSensorValues);
    h.control->ReadSensor(-1);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 123);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 42);
}

TEST_P(Control, ScreenTestedSignsGetNormalDisplayBack)
{
    // Both tests go to the same configured sign, so restoring sends a single 'E' with 01 to it.
    h.control->ScreenTest(-1, 2);
    h.control->ScreenTest(-1, 3);
    clear();
    h.control->RestoreTestedSigns();
    EXPECT_EQ(h.framesHex(), expected({"10 02 05 00 03 45 01 00 10 03"}, {"02 05 00 45 00 03 01 00 03"}));
    clear();
    h.control->RestoreTestedSigns(); // once only
    EXPECT_TRUE(h.sign.frames().isEmpty());
    // OK stores Reverse and sends the normal display once to the configured sign.
    h.control->ScreenTest(-1, 1);
    clear();
    h.control->Confirm(true);
    EXPECT_TRUE(h.setup.Reverse);
    EXPECT_EQ(h.sign.frames().size(), 1);
}

// A CDMA sign is switched on and off by one SMS each through the modem; nothing
// goes to the sign link and nothing is logged.
TEST_P(Control, CdmaPowerGoesBySms)
{
    SimModem modem;
    // The simulated modem sits on a pty; a SerialLink opened on it becomes the protocol's modem
    // link.
    const QString path = modem.openPty();
    ASSERT_FALSE(path.isEmpty());
    SerialLink link;
    link.setPortName(path);
    ASSERT_TRUE(link.open());
    h.protocol.setModemLink(&link);
    h.setup.CDMAMode = true;
    // SendNum is each message's destination, and ModemNum in the protocol options is the modem
    // number each message carries.
    h.setup.SendNum = QStringLiteral("01012345678");
    ProtocolOptions o = h.protocol.options();
    o.ModemNum = QStringLiteral("01099998888");
    h.protocol.setOptions(o);

    h.control->PowerLEDOn(-1);
    h.control->PowerLEDOff(-1);
    ASSERT_EQ(modem.messages().size(), 2);
    for (const auto &m : modem.messages()) {
        EXPECT_EQ(m.destination, QByteArray("01012345678"));
        EXPECT_EQ(m.modemNumber, QByteArray("01099998888"));
    }
    EXPECT_EQ(modem.messages()[0].body, Frames::powerSmsBody(true));
    EXPECT_EQ(modem.messages()[1].body, Frames::powerSmsBody(false));
    EXPECT_TRUE(h.sign.frames().isEmpty());
    EXPECT_TRUE(h.reporter.ownLogs().isEmpty());
}

// A sign of the list whose number would not make a safe SMS command: the
// refusal names the sign, and the command does not wait for an SMS that
// never went.
TEST_P(Control, UnsafeSmsNumberIsLoggedUnderTheSign)
{
    _STSignBoard cdma = h.tcpSign(QStringLiteral("Pier"));
    // A CDMA sign whose BoardNo holds a comma.
    cdma.LinkKind = lkCdma;
    cdma.BoardNo = QStringLiteral("0101234,1");
    h.useSigns({cdma});
    const qint64 t0 = h.time.nowMs();
    h.control->PowerLEDOn(0);
    ASSERT_EQ(h.reporter.ownLogs().size(), 1);
    EXPECT_TRUE(h.reporter.ownLogs().first().startsWith(QStringLiteral("Pier : "))) << h.reporter.ownLogs().first().toStdString();
    EXPECT_TRUE(h.reporter.statuses.last().startsWith(QStringLiteral("1:Pier : ")));
    // Measured on the harness clock, the command must return within 2000 ms.
    EXPECT_LT(h.time.nowMs() - t0, 2000);
    EXPECT_TRUE(h.sign.frames().isEmpty());
}

// What the status bar shows is what the last command did: a refusal does not
// stay for a command after it that got no answer, and the configured sign's
// silence at an address change or the control dialog's OK is told (multi-sign
// mode, where the send shows no box of its own).
TEST_P(Control, StatusBarSpeaksOfTheLastCommand)
{
    h.setup.IPAddress = QStringLiteral("127.0.0.1");
    h.setup.IPPort = h.port;
    h.useSigns({h.tcpSign(QStringLiteral("Hall"))});
    // A NAK to 'A' gives a "refused by the sign" status.
    h.sign.addFault({SimSign::Fault::ReplyCode, 1, 'A', 0x15, 0, {}});
    h.control->PowerLEDOn(0);
    ASSERT_TRUE(h.reporter.statuses.last().contains(QStringLiteral("refused by the sign"))) << h.reporter.statuses.last().toStdString();
    // The next power on gets no answer, and its status must not keep the earlier refusal.
    noReplyTo('A');
    h.control->PowerLEDOn(0);
    EXPECT_FALSE(h.reporter.statuses.last().contains(QStringLiteral("refused by the sign")));

    struct Case {
        const char *name;
        std::function<void()> run;
        QString failure;
    };
    const Case cases[] = {
        {"address change", [&] { h.control->ChangeAddress(QStringLiteral("05"), QStringLiteral("07")); },
         QStringLiteral("Failed address change")},
        {"OK", [&] { h.control->Confirm(true); }, QStringLiteral("Failed return to normal display")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // A name starting with 'a' silences 'C' for the address change; the other silences 'E' for
        // OK.
        noReplyTo(c.name[0] == 'a' ? 'C' : 'E');
        c.run();
        const QString line = h.reporter.ownLogs().value(0);
        EXPECT_EQ(withoutOutcome(h.reporter.ownLogs()), QStringList{c.failure});
        EXPECT_EQ(outcomeOf(line), QStringLiteral("no answer in 5 s"));
        EXPECT_EQ(h.reporter.statuses.last(), QStringLiteral("1:") + line);
        EXPECT_TRUE(h.reporter.boxes.isEmpty());
    }
    // The unanswered address change leaves Controler1 at 5.
    EXPECT_EQ(h.setup.Controler1, 5);
}

// Multi-sign mode: the sign chosen in the sign box, its address, link and log prefix.
TEST_P(Control, MultiSignTargeting)
{
    // Gate is serial, with blanks after its board number; Hall is TCP; Bad has a BoardNo with no
    // number.
    h.useSigns({h.serialSign(QStringLiteral("Gate"), QStringLiteral("SignBoard03  ")), h.tcpSign(QStringLiteral("Hall")),
                h.serialSign(QStringLiteral("Bad"), QStringLiteral("SignBoardxx"))});

    h.control->PowerLEDOn(0);
    // Power on's two frames go over the pty to address 2.
    ASSERT_EQ(h.sign.frames().size(), 2);
    EXPECT_TRUE(h.sign.frames()[0].overPty);
    EXPECT_EQ(h.sign.frames()[0].address, 2);
    EXPECT_EQ(h.reporter.ownLogs(), QStringList{QStringLiteral("Gate : 전광판 전원을 켰습니다.")});

    clear();
    h.control->PowerLEDOff(1);
    // Power off's three frames go to Hall over TCP, at address 0.
    ASSERT_EQ(h.sign.frames().size(), 3);
    EXPECT_FALSE(h.sign.frames()[0].overPty);
    EXPECT_EQ(h.sign.frames()[0].address, 0);
    EXPECT_EQ(h.reporter.ownLogs(), QStringList{QStringLiteral("Hall : 전광판 전원을 껐습니다.")});

    // A first 'E' unanswered is logged in multi-sign mode, with no box.
    clear();
    noReplyTo('E');
    h.control->PowerLEDOff(1);
    EXPECT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(withoutOutcome(h.reporter.ownLogs()), QStringList{QStringLiteral("Hall : 전광판 전원을 끄기 실패")});
    EXPECT_EQ(outcomeOf(h.reporter.ownLogs().value(0)), QStringLiteral("no answer in 5 s"));
    EXPECT_TRUE(h.reporter.boxes.isEmpty());

    // A BoardNo without a number, or no sign chosen: a box, nothing sent.
    for (int index : {2, -1, 3}) {
        clear();
        h.control->SyncLED(index);
        h.control->PowerLEDOn(index);
        h.control->ScreenTest(index, 1);
        EXPECT_TRUE(h.sign.frames().isEmpty()) << index;
        EXPECT_EQ(h.reporter.boxes.size(), 3) << index;
        EXPECT_TRUE(h.reporter.ownLogs().isEmpty()) << index;
    }
    // After the last pass, index 3, the first box says no signboard is selected.
    EXPECT_EQ(h.reporter.boxes[0].text, QStringLiteral("\r\nNo signboard is selected.\r\n"));

    // The control dialog's texts are the language's, with the prefix.
    clear();
    // Display type logs in the language in use, English here, while on/off times logs its fixed
    // Korean text.
    h.control->SendDisplayType(0, 2);
    EXPECT_EQ(h.reporter.ownLogs(), QStringList{QStringLiteral("Gate : Success setup Display Type")});
    clear();
    ASSERT_TRUE(h.control->StoreOnOffTimes(true, {QStringLiteral("07"), 0, QStringLiteral("30")},
                                           {QStringLiteral("10"), 1, QStringLiteral("00")}));
    EXPECT_TRUE(h.control->SendOnOffTime(1, 0x7f));
    EXPECT_EQ(h.reporter.ownLogs(), QStringList{QStringLiteral("Hall : 전광판 OnOff 시간 셋팅 성공")});
}

TEST_P(Control, MultiSignResetWithoutLinkStillReleasesThePreview)
{
    _STSignBoard gone = h.tcpSign(QStringLiteral("Gone"));
    // Nothing listens on port 1, so the connection is refused.
    gone.BaudPort = QStringLiteral("1"); // nothing listens there
    h.useSigns({gone});
    NoHooks hooks;
    h.control->Reset(0, hooks);
    EXPECT_TRUE(h.sign.frames().isEmpty());
    // The preview hooks run even though no link came up.
    EXPECT_EQ(hooks.calls, (QStringList{"boardView", "preview", "panels"}));
    EXPECT_EQ(h.reporter.ownLogs(), (QStringList{QStringLiteral("Gone : Failed connect"),
                                            QStringLiteral("Gone : Failed reset (Gone (127.0.0.1:1): the connection was refused)")}));
}

TEST_P(Control, MultiSignBell)
{
    h.useSigns({h.serialSign(QStringLiteral("Gate"), QStringLiteral("SignBoard01")), h.tcpSign(QStringLiteral("Hall"))});
    // Cancel: nothing sent.
    h.reporter.boxResults = {MbThird};
    h.control->Sound(2, 4, {});
    EXPECT_TRUE(h.sign.frames().isEmpty());
    // All signs.
    h.reporter.boxResults = {MbFirst};
    h.control->Sound(2, 4, {});
    EXPECT_EQ(h.sign.frames().size(), 2);
    EXPECT_EQ(h.reporter.ownLogs(), (QStringList{QStringLiteral("Gate : 전광판 벨을 켰습니다."),
                                            QStringLiteral("Hall : 전광판 벨을 켰습니다.")}));
    // Chosen signs: only the ticked one; a cancelled choice sends nothing.
    clear();
    // MbSecond picks chosen signs. A selector returning false cancels the choice; returning true,
    // only boards whose Send flag is set get the bell, so only Hall once board 0 has Send = 0.
    h.reporter.boxResults = {MbSecond, MbSecond};
    h.control->Sound(2, 4, [] { return false; });
    EXPECT_TRUE(h.sign.frames().isEmpty());
    h.signs.board(0).Send = 0;
    h.control->Sound(2, 4, [] { return true; });
    ASSERT_EQ(h.sign.frames().size(), 1);
    // Sound(2, 4) goes out as the data bytes 05 04.
    EXPECT_EQ(h.sign.frames()[0].data, hex("05 04"));
    EXPECT_EQ(h.reporter.ownLogs(), QStringList{QStringLiteral("Hall : 전광판 벨을 켰습니다.")});
}

// Names the two instances "Dle" for parameter 0 and "Stx" for parameter 1.
INSTANTIATE_TEST_SUITE_P(Framings, Control, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param == 0 ? "Dle" : "Stx"; });
