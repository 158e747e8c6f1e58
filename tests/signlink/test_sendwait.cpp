#include "protocoltesthelpers.h"

#include "common/virtualtimesource.h"
#include "language/flanguage.h"
#include "peers/linktraffic.h"
#include "peers/simmodem.h"
#include "peers/simsign.h"
#include "signlink/seriallink.h"
#include "signlink/signprotocol.h"
#include "signlink/tcplink.h"
#include "support/deadport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

const QString Failed = QStringLiteral("Failed Transfer.");

// Runs the call and returns the virtual milliseconds it took.
template <typename F>
qint64 virtualMs(const VirtualTimeSource &time, F &&f)
{
    const qint64 start = time.nowMs();
    f();
    return time.nowMs() - start;
}

// The simulated sign on both a loopback port and a pty, and the protocol layer
// with its 10 ms slices, both on virtual time: a send-and-wait nobody answers
// takes 5000 virtual ms and a moment of real time; time stands still while
// bytes are on their way between the two.
class SendWait : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        port = sign.listenTcp();
        ASSERT_NE(port, 0);
        ptyPath = sign.openPty();
        ASSERT_FALSE(ptyPath.isEmpty());
        tcp.setEndpoint(QStringLiteral("127.0.0.1"), port);
        serial.setPortName(ptyPath);
        ASSERT_TRUE(serial.open()) << qPrintable(serial.errorString());
        p.setTcpLink(&tcp);
        p.setSerialLink(&serial);
        p.setReporter(&reporter);
        p.setTimeSource(&time);
        sign.setTimeSource(&time);
        traffic.watch(p);
        setOptions([](ProtocolOptions &) {});
    }

    void setOptions(const std::function<void(ProtocolOptions &)> &change)
    {
        ProtocolOptions o = p.options();
        o.ProtocolKind = GetParam();
        sign.setProtocolKind(GetParam());
        change(o);
        p.setOptions(o);
    }

    template <typename F>
    qint64 timed(F &&f)
    {
        return virtualMs(time, std::forward<F>(f));
    }

    VirtualTimeSource time;
    SimSign sign;
    quint16 port = 0;
    QString ptyPath;
    TcpLink tcp;
    SerialLink serial;
    SignProtocol p;
    RecordingReporter reporter;
    LinkTraffic traffic{time};
};

} // namespace

TEST_P(SendWait, AnsweredOverTcpAndPty)
{
    for (bool lan : {true, false}) {
        SCOPED_TRACE(lan ? "tcp" : "pty");
        sign.clearLog();
        reporter.clear();
        EXPECT_TRUE(p.SendCommandWait(lan ? SignTarget::tcp(3) : SignTarget::serial(3), 1, Frames::CMD_POWER));
        ASSERT_EQ(sign.frames().size(), 1);
        EXPECT_EQ(sign.frames().first().overPty, !lan);
        EXPECT_EQ(sign.frames().first().command, 'A');
        EXPECT_EQ(sign.frames().first().address, 3);
        EXPECT_EQ(reporter.statuses, QStringList{"1:[ACK][65] Power : Action"});
        EXPECT_TRUE(reporter.boxes.isEmpty());
        EXPECT_EQ(sign.badFrameCount(), 0);
    }
}

TEST_P(SendWait, EveryOperationIsAnsweredOverBothLinks)
{
    const QByteArray block = QByteArray(1024, '\x10');
    p.EmgMsgHeader.Command = 'T';
    p.NormMsgHeader.Command = 'S';
    p.DataFileLen = 4;
    for (bool lan : {true, false}) {
        SCOPED_TRACE(lan ? "tcp" : "pty");
        sign.clearLog();
        EXPECT_TRUE(p.SendDataWait(lan ? SignTarget::tcp(1) : SignTarget::serial(1), "\x02\x03", 2, Frames::CMD_SOUND, true));
        EXPECT_TRUE(p.SendBlockWait(lan ? SignTarget::tcp(1) : SignTarget::serial(1), Frames::CMD_DATA, block, 0, 1, 0, 0));
        EXPECT_TRUE(p.SendBlockWait(lan ? SignTarget::tcp(1) : SignTarget::serial(1), Frames::CMD_NORMAL_MSG_DATA, block, 3, 2, 1, 0));
        EXPECT_TRUE(p.SendScheduleBlockWait(lan ? SignTarget::tcp(1) : SignTarget::serial(1), Frames::CMD_SCHEDULE, "\x10\x03\x02", 3, 0));
        EXPECT_TRUE(p.SendTextMessageWait(lan ? SignTarget::tcp(1) : SignTarget::serial(1), 1, 5, true));
        EXPECT_TRUE(p.SendTextMessageWait(lan ? SignTarget::tcp(1) : SignTarget::serial(1), 2, 5, true));
        EXPECT_TRUE(p.SendInfoDataWait(lan ? SignTarget::tcp(1) : SignTarget::serial(1), "weather", 7));
        EXPECT_TRUE(p.SendRecordWait(lan ? SignTarget::tcp(1) : SignTarget::serial(1), Frames::CMD_INFO_SETUP, 0, 0, 1));
        QByteArray commands;
        for (const SimSign::Frame &f : sign.frames()) {
            commands.append(char(f.command));
            // the colour table is DLE framed whatever the setting
            EXPECT_EQ(f.stx, f.command != 'V' && GetParam() != 0) << char(f.command);
        }
        EXPECT_EQ(commands, QByteArray("NRWQTSUV"));
        // 'W' carries the movie head (total 3, file blocks 2, index 1, file 0), 'R' the block number 1
        ASSERT_EQ(sign.frames().size(), 8);
        EXPECT_EQ(sign.frames().at(1).data.size(), 2 + 1024);
        EXPECT_EQ(sign.frames().at(1).data.left(2).toHex(' '), hex("00 01").toHex(' '));
        EXPECT_EQ(sign.frames().at(2).data.size(), 7 + 1024);
        EXPECT_EQ(sign.frames().at(2).data.left(7).toHex(' '), hex("00 03 00 02 00 01 00").toHex(' '));
        EXPECT_EQ(sign.badFrameCount(), 0);
        EXPECT_EQ(sign.frames().at(3).trailingZeros, 3);
    }
}

// A loaded machine may run the pty's far end long after the program wrote:
// the wait is for the answer, not for a quiet moment. And the other side: a
// sign that answers nothing is still timed out at once, and one that never
// takes the bytes ends the wait as unanswered within the hold limit.
TEST_P(SendWait, ASignTheSystemRunsLateIsWaitedForAndASilentOneIsNot)
{
    time.setHoldLimitMs(3000);
    const qint64 onTime = timed([&] { EXPECT_TRUE(p.SendCommandWait(SignTarget::serial(1), 1, Frames::CMD_POWER)); });
    sign.stallPty(300);
    const qint64 stalled = timed([&] { EXPECT_TRUE(p.SendCommandWait(SignTarget::serial(1), 1, Frames::CMD_POWER)); });
    EXPECT_EQ(stalled, onTime);
    EXPECT_EQ(sign.frames().size(), 2);

    for (bool lan : {true, false}) {
        SCOPED_TRACE(lan ? "tcp" : "pty");
        sign.addFault({SimSign::Fault::NoReply, 1, -1, 0, 0, {}});
        const qint64 silent = timed([&] {
            EXPECT_FALSE(p.SendCommandWait(lan ? SignTarget::tcp(1) : SignTarget::serial(1), 1, Frames::CMD_POWER));
        });
        EXPECT_GE(silent, 5000);
        EXPECT_EQ(time.holdsGivenUp(), 0);
    }

    time.setHoldLimitMs(200);
    sign.stallPty(60000);
    const qint64 never = timed([&] { EXPECT_FALSE(p.SendCommandWait(SignTarget::serial(1), 1, Frames::CMD_POWER)); });
    EXPECT_GE(never, 5000);
    EXPECT_EQ(time.holdsGivenUp(), 1);
    EXPECT_EQ(sign.frames().size(), 4);
}

// The hold knows the port by the device it has open, under every name the
// link opens it by: the pair's own name, the device itself, a link to it, a
// path with "./" in it, blanks around the name, and a name that came to lead
// to another pty while the program ran. Under each, a sign the system runs
// late is waited for, and a silent one still costs its five seconds and no hold.
TEST_P(SendWait, ALateSignIsWaitedForUnderEveryNameOfItsPort)
{
    time.setHoldLimitMs(3000);
    const qint64 onTime = timed([&] { EXPECT_TRUE(p.SendCommandWait(SignTarget::serial(1), 1, Frames::CMD_POWER)); });
    QTemporaryDir names(QStringLiteral("/tmp/lw-XXXXXX"));
    ASSERT_TRUE(names.isValid());
    const QString link = names.filePath(QStringLiteral("tty"));
    ASSERT_TRUE(QFile::link(ptyPath, link));
    const QString device = sign.ptyDevicePath();
    const QString dotted = QFileInfo(device).path() + QStringLiteral("/./") + QFileInfo(device).fileName();
    const QString moved = names.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QFile::link(ptyPath, moved));
    SimSign elsewhere;
    elsewhere.setProtocolKind(GetParam());
    elsewhere.setTimeSource(&time);
    const QString other = elsewhere.openPty();
    ASSERT_FALSE(other.isEmpty());

    const struct {
        const char *name;
        QString port;
        SimSign *sign;
    } rows[] = {
        {"the pair's name", ptyPath, &sign},
        {"the device", device, &sign},
        {"a link", link, &sign},
        {"a dotted path", dotted, &sign},
        {"a dotted link", names.path() + QStringLiteral("/./tty"), &sign},
        {"blanks around", QStringLiteral("  ") + ptyPath + QStringLiteral(" "), &sign},
        {"the same name", moved, &sign},
        {"the same name, now another pty", moved, &elsewhere},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.sign == &elsewhere) {
            ASSERT_TRUE(QFile::remove(moved));
            ASSERT_TRUE(QFile::link(other, moved));
        }
        serial.close();
        serial.setPortName(row.port);
        ASSERT_TRUE(serial.open()) << serial.errorString().toStdString();
        const qsizetype before = row.sign->frames().size();
        row.sign->stallPty(300);
        EXPECT_EQ(timed([&] { EXPECT_TRUE(p.SendCommandWait(SignTarget::serial(1), 1, Frames::CMD_POWER)); }), onTime);
        row.sign->addFault({SimSign::Fault::NoReply, 1, -1, 0, 0, {}});
        EXPECT_GE(timed([&] { EXPECT_FALSE(p.SendCommandWait(SignTarget::serial(1), 1, Frames::CMD_POWER)); }), 5000);
        EXPECT_EQ(row.sign->frames().size(), before + 2);
        EXPECT_EQ(time.holdsGivenUp(), 0);
    }
}

TEST_P(SendWait, BlocksShareOneConnectionSingleCommandsOpenANewOne)
{
    const QByteArray block(1024, 'b');
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(p.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, block, 0, quint16(i), 0, 0));
    EXPECT_EQ(sign.connectionCount(), 1);
    EXPECT_TRUE(p.SendCommandWait(SignTarget::tcp(0), 1, Frames::CMD_DISPLAY));
    EXPECT_TRUE(p.SendCommandWait(SignTarget::tcp(0), 1, Frames::CMD_DISPLAY));
    EXPECT_EQ(sign.connectionCount(), 3);
    EXPECT_EQ(sign.frames().size(), 7);
}

TEST_P(SendWait, SerialCommandDropsAnOpenTcpConnection)
{
    ASSERT_TRUE(p.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, {}, 0, 0, 0, 0));
    ASSERT_TRUE(tcp.isConnected());
    EXPECT_TRUE(p.SendCommandWait(SignTarget::serial(0), 0, Frames::CMD_RESET));
    EXPECT_FALSE(tcp.isOpen());
}

TEST_P(SendWait, TimeoutReports)
{
    struct Row {
        const char *name;
        std::function<SignOutcome(SignProtocol &)> call;
        bool box;
        bool status;
        // The reply wait: 500 slices, after the settling time of a new TCP
        // connection, or after the frame's time on a 9600 baud line in whole slices.
        qint64 ms;
    };
    const std::vector<Row> rows = {
        {"command", [](SignProtocol &q) { return q.SendCommandWait(SignTarget::tcp(0), 1, Frames::CMD_POWER); }, true, false, 6000},
        {"data shown", [](SignProtocol &q) { return q.SendDataWait(SignTarget::tcp(0), "x", 1, Frames::CMD_SOUND, true); }, true, false, 6000},
        {"data quiet", [](SignProtocol &q) { return q.SendDataWait(SignTarget::tcp(0), "x", 1, Frames::CMD_SOUND, false); }, false, false, 6000},
        {"block", [](SignProtocol &q) { return q.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, {}, 0, 0, 0, 0); }, false, true, 5000},
        {"schedule", [](SignProtocol &q) { return q.SendScheduleBlockWait(SignTarget::tcp(0), Frames::CMD_SCHEDULE, "x", 1, 0); }, false, true, 5000},
        {"text shown", [](SignProtocol &q) { return q.SendTextMessageWait(SignTarget::tcp(0), 1, 2, true); }, true, false, 6000},
        {"text quiet", [](SignProtocol &q) { return q.SendTextMessageWait(SignTarget::serial(0), 2, 2, false); }, false, false, 5030},
        {"info", [](SignProtocol &q) { return q.SendInfoDataWait(SignTarget::serial(0), "x", 1); }, true, false, 5010},
        {"record", [](SignProtocol &q) { return q.SendRecordWait(SignTarget::serial(0), Frames::CMD_INFO_SETUP, 0, 0, 1); }, false, false, 5120},
    };
    const QString Silent = QStringLiteral("The sign (address 0): no answer in 5 s");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reporter.clear();
        sign.addFault({SimSign::Fault::NoReply, 1, -1, 0, 0, {}});
        SignOutcome result = SignOutcome::sent();
        EXPECT_EQ(timed([&] { result = row.call(p); }), row.ms);
        EXPECT_EQ(result.kind(), SignOutcome::Kind::NoAnswer);
        EXPECT_EQ(reporter.boxes.size(), row.box ? 1 : 0);
        if (row.box && !reporter.boxes.isEmpty()) {
            // The failure first, then which sign and why.
            const MessageBoxRequest &b = reporter.boxes.first();
            EXPECT_EQ(b.text, "\r\n" + Failed + "\r\n" + Silent + "\r\n");
            EXPECT_EQ(b.button1, QStringLiteral("Confirm"));
            EXPECT_EQ(b.chars, Silent.size() - 2);
            EXPECT_EQ(b.lines, 4);
            EXPECT_EQ(b.buttons, 1);
        }
        // The status bar says the same.
        const QStringList statuses = row.status ? QStringList{"1:" + Failed + " " + Silent}
                                     : row.box  ? QStringList{"1:" + Silent}
                                                : QStringList{};
        EXPECT_EQ(reporter.statuses, statuses);
    }
}

TEST_P(SendWait, MultiSignModeReportsNothing)
{
    setOptions([](ProtocolOptions &o) { o.Multi = true; });
    sign.addFault({SimSign::Fault::NoReply, 2, -1, 0, 0, {}});
    EXPECT_FALSE(p.SendCommandWait(SignTarget::tcp(0), 1, Frames::CMD_POWER));
    EXPECT_FALSE(p.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, {}, 0, 0, 0, 0));
    EXPECT_TRUE(reporter.boxes.isEmpty());
    EXPECT_TRUE(reporter.statuses.isEmpty());
}

TEST_P(SendWait, NakAndOtherCodesCountAsAnswered)
{
    sign.addFault({SimSign::Fault::ReplyCode, 1, -1, 0x15, 0, {}});
    sign.addFault({SimSign::Fault::ReplyCode, 1, -1, 0x09, 0, {}});
    EXPECT_TRUE(p.SendCommandWait(SignTarget::serial(0), 1, Frames::CMD_POWER));
    EXPECT_TRUE(p.SendCommandWait(SignTarget::serial(0), 1, Frames::CMD_POWER));
    EXPECT_EQ(reporter.statuses, (QStringList{"1:[NAK][65] Power : Action", "1:[ACK?][65] Power : Action"}));
}

TEST_P(SendWait, LateDribbledMalformedAndDroppedReplies)
{
    sign.setDribbleIntervalMs(2);
    sign.addFault({SimSign::Fault::Late, 1, -1, 0, 100, {}});
    sign.addFault({SimSign::Fault::Dribble, 1, -1, 0, 0, {}});
    EXPECT_TRUE(p.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, {}, 0, 0, 0, 0));
    EXPECT_TRUE(p.SendBlockWait(SignTarget::serial(0), Frames::CMD_DATA, {}, 0, 1, 0, 0));

    sign.addFault({SimSign::Fault::Malformed, 1, -1, 0, 0, {}});
    EXPECT_FALSE(p.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, {}, 0, 2, 0, 0));
    EXPECT_TRUE(p.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, {}, 0, 2, 0, 0)); // resend after garbage

    sign.addFault({SimSign::Fault::Drop, 1, -1, 0, 0, {}});
    EXPECT_FALSE(p.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, {}, 0, 3, 0, 0));
    EXPECT_TRUE(p.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, {}, 0, 3, 0, 0)); // connects again on demand
    EXPECT_EQ(sign.connectionCount(), 2);
}

// A link that goes down while its frame waits for the answer ends the wait at
// once and says how, in the language in use; the other link going down does not.
TEST_P(SendWait, ALinkThatGoesDownEndsTheWaitAndSaysHow)
{
    struct Row {
        const char *name;
        SimSign::Fault::Kind fault;
        bool overTcp;
        const char *english;
        const char *korean;
    };
    const Row rows[] = {
        {"close", SimSign::Fault::Drop, true, "the sign closed the connection", "전광판이 연결을 닫음"},
        {"reset", SimSign::Fault::Reset, true, "the sign closed the connection", "전광판이 연결을 닫음"},
        {"half-close", SimSign::Fault::HalfClose, true, "the sign closed the connection", "전광판이 연결을 닫음"},
        {"hang-up", SimSign::Fault::Hangup, false, "the device went away", "장치가 끊어짐"},
    };
    for (const bool korean : {false, true}) {
        FLanguage language;
        language.loadBuiltIn(korean, QStringLiteral("1.0.0.0"));
        p.setLanguage(&language);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (korean ? " korean" : " english"));
            reporter.clear();
            if (!row.overTcp && !serial.isOpen()) {
                serial.setPortName(sign.openPty());
                ASSERT_TRUE(serial.open());
            }
            sign.addFault({row.fault, 1, -1, 0, 0, {}});
            const SignTarget to = row.overTcp ? SignTarget::tcp(0) : SignTarget::serial(0);
            SignOutcome result = SignOutcome::sent();
            // A new TCP connection settles for a second before its frame goes out.
            const qint64 ms = timed([&] { result = p.SendCommandWait(to, 1, Frames::CMD_POWER); });
            EXPECT_LE(ms, row.overTcp ? 1100 : 100);
            EXPECT_EQ(result.kind(), SignOutcome::Kind::NotReached);
            const QString why = QString::fromUtf8(korean ? row.korean : row.english);
            EXPECT_EQ(result.text(language), why);
            ASSERT_EQ(reporter.boxes.size(), 1);
            EXPECT_TRUE(reporter.boxes.first().text.contains(QStringLiteral("): ") + why + QStringLiteral("\r\n")))
                << qPrintable(reporter.boxes.first().text);
            if (row.overTcp) { // the next frame connects again
                EXPECT_TRUE(p.SendCommandWait(to, 1, Frames::CMD_POWER).isSent());
            }
        }
    }
    p.setLanguage(nullptr);

    // A frame waiting on the pty is not answered by the TCP link going down.
    serial.setPortName(sign.openPty());
    ASSERT_TRUE(serial.open());
    ASSERT_TRUE(p.SendCommandWait(SignTarget::tcp(0), 1, Frames::CMD_POWER).isSent());
    sign.addFault({SimSign::Fault::NoReply, 1, -1, 0, 0, {}});
    time.callAfter(100, &sign, [this] { sign.dropConnections(); });
    SignOutcome result = SignOutcome::sent();
    EXPECT_GE(timed([&] { result = p.SendCommandWait(SignTarget::serial(0), 1, Frames::CMD_POWER); }), 5000);
    EXPECT_EQ(result.kind(), SignOutcome::Kind::NoAnswer);
}

// With Qt's own Korean words loaded, as the program loads them, a refused
// connection is said once: not our words and then Qt's saying the same.
TEST_P(SendWait, RefusedConnectionIsSaidOnceWithQtsKoreanLoaded)
{
    QTranslator qtKorean;
    if (!qtKorean.load(QStringLiteral("qtbase_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "Qt's Korean translation is not installed";
    QCoreApplication::installTranslator(&qtKorean);
    FLanguage korean;
    korean.loadBuiltIn(true, QStringLiteral("1.0.0.0"));
    p.setLanguage(&korean);
    const DeadLocalPort nobody;
    ASSERT_NE(nobody.port(), 0);
    tcp.setEndpoint(QStringLiteral("127.0.0.1"), nobody.port());
    const SignOutcome result = p.SendCommandWait(SignTarget::tcp(0), 1, Frames::CMD_POWER);
    QCoreApplication::removeTranslator(&qtKorean);
    p.setLanguage(nullptr);
    EXPECT_EQ(result.kind(), SignOutcome::Kind::NotReached);
    EXPECT_EQ(result.text(korean), QStringLiteral("연결이 거부됨"));
}

TEST_P(SendWait, NoReplyKTimesThenAnswered)
{
    sign.addFault({SimSign::Fault::NoReply, 3, 'R', 0, 0, {}});
    int attempts = 0;
    bool ok = false;
    while (!ok && attempts < 4) {
        ++attempts;
        ok = bool(p.SendBlockWait(SignTarget::serial(0), Frames::CMD_DATA, {}, 0, 9, 0, 0));
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(attempts, 4);
    EXPECT_EQ(sign.frames().size(), 4);
}

TEST_P(SendWait, CancelEndsTheWaitWithoutMessage)
{
    sign.addFault({SimSign::Fault::NoReply, -1, -1, 0, 0, {}});
    time.callAfter(20, &p, [this] { p.setCancelFlag(true); });
    bool result = true;
    EXPECT_EQ(timed([&] { result = bool(p.SendCommandWait(SignTarget::serial(0), 1, Frames::CMD_POWER)); }), 20);
    EXPECT_FALSE(result);
    EXPECT_TRUE(reporter.boxes.isEmpty());

    // A cancel left set ends the next wait at once, after its frame went out...
    const int before = int(sign.frames().size());
    EXPECT_EQ(timed([&] { result = bool(p.SendBlockWait(SignTarget::serial(0), Frames::CMD_DATA, {}, 0, 0, 0, 0)); }), 0);
    EXPECT_FALSE(result);
    // ...unless the builder had to open the TCP connection, which clears it.
    sign.clearFaults();
    EXPECT_TRUE(p.SendCommandWait(SignTarget::tcp(0), 1, Frames::CMD_POWER));
    time.settle(); // the frame of the cancelled wait may still be on its way
    EXPECT_EQ(int(sign.frames().size()), before + 2);
}

TEST_P(SendWait, DelayRunPausesInsteadOfWaiting)
{
    sign.addFault({SimSign::Fault::NoReply, -1, -1, 0, 0, {}});
    setOptions([](ProtocolOptions &o) {
        o.DelayRun = true;
        o.DelayTime = 60;
    });
    bool result = false;
    EXPECT_EQ(timed([&] { result = bool(p.SendBlockWait(SignTarget::serial(0), Frames::CMD_DATA, {}, 0, 0, 0, 0)); }), 600);
    EXPECT_TRUE(result);

    setOptions([](ProtocolOptions &o) { o.DelayTime = 0; });
    EXPECT_EQ(timed([&] { result = bool(p.SendCommandWait(SignTarget::serial(0), 1, Frames::CMD_POWER)); }), 0);
    EXPECT_TRUE(result);

    setOptions([](ProtocolOptions &o) { o.DelayTime = 100000; });
    time.callAfter(20, &p, [this] { p.setCancelFlag(true); });
    EXPECT_EQ(timed([&] { result = bool(p.SendCommandWait(SignTarget::serial(0), 1, Frames::CMD_POWER)); }), 20);
    EXPECT_TRUE(result); // a cancelled pause still counts as answered
    EXPECT_TRUE(reporter.boxes.isEmpty());
}

TEST_P(SendWait, WaitReplySlices)
{
    EXPECT_EQ(timed([&] { p.WaitReply(0); }), 0);
    EXPECT_EQ(timed([&] { p.WaitReply(30); }), 300);
    p.setReplyReceived(true);
    EXPECT_EQ(timed([&] { p.WaitReply(100000); }), 0);
    p.setReplyReceived(false);
    // a reply in the middle of the wait ends it there
    time.callAfter(70, &p, [this] { p.setReplyReceived(true); });
    EXPECT_EQ(timed([&] { p.WaitReply(100000); }), 70);
}

TEST_P(SendWait, RecordModeZeroSendsTheEmergencyTextToTheConfiguredSign)
{
    setOptions([](ProtocolOptions &o) {
        o.ComKind = false;
        o.Controler1 = 4;
    });
    p.EmgMsgHeader.Command = 'T';
    p.EmgMsgHeader.TextPlane = "HELLO";
    p.DataFileLen = 5;
    EXPECT_TRUE(p.SendRecordWait(SignTarget::tcp(9), Frames::CMD_INFO_SETUP, 7, 0, 0));
    ASSERT_EQ(sign.frames().size(), 1);
    const SimSign::Frame &f = sign.frames().first();
    EXPECT_TRUE(f.overPty);
    EXPECT_EQ(f.command, 'T');
    EXPECT_EQ(f.address, 4);
    EXPECT_EQ(f.data.size(), 11 + 2 * 5);
    EXPECT_EQ(f.data.right(5), QByteArray("HELLO"));
}

TEST_P(SendWait, OnDemandConnectToNobodyDropsTheFrame)
{
    serial.close(); // a serial port whose pty is gone keeps the event loop busy
    sign.close();
    const DeadLocalPort nobody;
    ASSERT_NE(nobody.port(), 0);
    tcp.setEndpoint(QStringLiteral("127.0.0.1"), nobody.port());
    bool result = true;
    // the refused connection ends the settling time at once; the reply wait runs out
    EXPECT_EQ(timed([&] { result = bool(p.SendCommandWait(SignTarget::tcp(0), 1, Frames::CMD_POWER)); }), 5000);
    EXPECT_FALSE(result);
    EXPECT_EQ(reporter.boxes.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Framings, SendWait, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &i) { return i.param ? "Stx" : "Dle"; });

TEST(TcpLink, ConnectingSocketDoesNotQueueAFrame)
{
    SimSign sign;
    const quint16 port = sign.listenTcp();
    TcpLink link;
    link.setEndpoint(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(link.open());
    EXPECT_FALSE(link.isConnected());
    EXPECT_FALSE(link.write(QByteArray::fromHex("10020000024106 1003")));
    VirtualTimeSource().settle(); // the connection comes up; no frame follows it
    EXPECT_EQ(sign.connectionCount(), 1);
    EXPECT_TRUE(sign.frames().isEmpty());
}

TEST(CdmaModem, PowerSmsAnsweredRefusedAndUnanswered)
{
    SimModem modem;
    const QString path = modem.openPty();
    ASSERT_FALSE(path.isEmpty());
    SerialLink link;
    link.setPortName(path);
    ASSERT_TRUE(link.open());
    VirtualTimeSource time;
    SignProtocol p;
    RecordingReporter reporter;
    p.setReporter(&reporter);
    p.setModemLink(&link);
    p.setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(p);
    ProtocolOptions o;
    o.ModemNum = QStringLiteral("01099998888");
    p.setOptions(o);

    struct Row {
        const char *name;
        SimModem::Mode mode;
        bool answered;
        QStringList statuses;
    };
    const std::vector<Row> rows = {
        {"ok and sent", SimModem::OkAndSent, true, {"1:CMDA Send Success", "1:CMDA SMS Send Success"}},
        {"error", SimModem::Error, false, {"1:ERROR"}},
        {"silent", SimModem::Silent, false, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        modem.setMode(row.mode);
        reporter.clear();
        p.SmsBody = Frames::powerSmsBody(true);
        p.setReplyReceived(false);
        ASSERT_TRUE(p.SendCDMASMS(0, QStringLiteral("01012345678")));
        p.WaitReply(row.answered ? 1000 : 150);
        EXPECT_EQ(p.ReplyReceived(), row.answered);
        EXPECT_EQ(reporter.statuses, row.statuses);
        ASSERT_FALSE(modem.messages().isEmpty());
        EXPECT_EQ(modem.messages().last().destination, QByteArray("01012345678"));
        EXPECT_EQ(modem.messages().last().modemNumber, QByteArray("01099998888"));
        EXPECT_EQ(modem.messages().last().body, Frames::powerSmsBody(true));
    }

    // A number that would change the modem command is refused before anything is written.
    reporter.clear();
    const int sent = int(modem.messages().size());
    EXPECT_FALSE(p.SendCDMASMS(0, QStringLiteral("0101234,1\r")));
    p.WaitReply(50);
    EXPECT_EQ(modem.messages().size(), sent);
    EXPECT_TRUE(modem.otherLines().isEmpty());
    ASSERT_EQ(reporter.statuses.size(), 1);
    EXPECT_TRUE(reporter.statuses.first().contains(QStringLiteral("destination number")));
}
