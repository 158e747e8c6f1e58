/*
 * Tests the layer that opens a sign's link over TCP, a serial port or a modem port, and reports
 * how it went. The Links fixture wires a SignProtocol to a recording reporter and a virtual clock,
 * builds SignLinks over them, and gives its resolver a temporary resolv.conf and a query hook
 * answered from a fixture field. Each test connects through a helper, then checks the LinkOutcome,
 * the status lines, log lines or message boxes recorded, and whether a simulated sign or modem on
 * a pty or local socket got the frames sent. The free tests check the rate and line-mode tables,
 * how targets are built from settings and sign records, and that a vanished serial device closes
 * its link.
 */
#include "protocoltesthelpers.h"

#include "common/setup.h"
#include "common/virtualtimesource.h"
#include "language/flanguage.h"
#include "peers/linktraffic.h"
#include "peers/ptypair.h"
#include "peers/simmodem.h"
#include "peers/simsign.h"
#include "signlink/frames.h"
#include "signlink/linksettings.h"
#include "signlink/seriallink.h"
#include "signlink/signlinks.h"
#include "signlink/signprotocol.h"
#include "support/deadport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// English report texts.
const QString Connected = QStringLiteral("Connded.");
// Expected report texts, compared character for character with what the reporter records.
const QString PortNotOpen = QStringLiteral("Port is not open");
const QString LanError = QStringLiteral("Error Conneted(Pls. check the LAN)");
const QString CantConnect = QStringLiteral("Can't connect");
const QString FailedConnect = QStringLiteral("Failed connect");


class Links : public ::testing::Test
{
protected:
    // The reporter and time source are set on the protocol before SignLinks is built over it. The
    // resolver is then pointed at a resolv.conf naming one server, and its query hook both records
    // each query and returns whatever dnsAnswer holds at call time, so a test steers DNS just by
    // changing dnsAnswer between connects.
    void SetUp() override
    {
        language.loadBuiltIn(false, QStringLiteral("1.0.0.0"));
        p.setReporter(&reporter);
        p.setTimeSource(&time);
        links = std::make_unique<SignLinks>(p, reporter, language, setup);
        traffic.watch(p);
        // A fatal failure inside SetUp ends it early, and gtest then skips the test body.
        ASSERT_TRUE(conf.isValid());
        writeResolvConf("nameserver 10.9.8.7\n");
        links->resolver().setResolvConfPath(conf.filePath(QStringLiteral("resolv.conf")));
        links->resolver().setQuery([this](const QString &host, const QString &server, int timeoutMs) {
            queries.append(host + QLatin1Char('@') + server + QLatin1Char('/') + QString::number(timeoutMs));
            return dnsAnswer;
        });
    }

    // Truncate makes each call replace the whole file. A failed ASSERT here only returns from this
    // helper, not from the calling test.
    void writeResolvConf(const QByteArray &text)
    {
        QFile f(conf.filePath(QStringLiteral("resolv.conf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // A LAN target still carries a port name, COM1 here. With verbose false nothing should be
    // reported at all; the prefix appears only in multi-sign log lines.
    LinkResult connectTcp(const QString &host, int port, bool ddns = false, bool verbose = true,
                           const QString &prefix = QString())
    {
        SignLinkTarget t;
        t.linkKind = lkLan;
        t.portName = QStringLiteral("COM1");
        t.host = host;
        t.tcpPort = port;
        t.ddns = ddns;
        t.logPrefix = prefix;
        return links->ConnectSign(t, verbose);
    }

    // No linkKind is set, so the target keeps its default kind; baudIndex, dtrMode and rtsMode are
    // the raw table indexes tested in LinkSettingsTables.
    LinkResult connectSerial(const QString &port, int baudIndex, int dtrMode, int rtsMode, bool verbose = true,
                              const QString &prefix = QString())
    {
        SignLinkTarget t;
        t.portName = port;
        t.baudIndex = quint8(baudIndex);
        t.dtrMode = quint8(dtrMode);
        t.rtsMode = quint8(rtsMode);
        t.logPrefix = prefix;
        return links->ConnectSign(t, verbose);
    }

    // Goes through OpenCDMAPort rather than ConnectSign and sets no DTR or RTS mode; the modem
    // test still expects both lines enabled.
    LinkResult openModem(const QString &port, int baudIndex, bool verbose, const QString &prefix)
    {
        SignLinkTarget t;
        t.linkKind = lkCdma;
        t.portName = port;
        t.baudIndex = quint8(baudIndex);
        t.logPrefix = prefix;
        return links->OpenCDMAPort(t, verbose);
    }

    // Checks for a single one-button box with the message wrapped in CRLF on both sides; chars is
    // the message length less two, so a 10-character message gives 8.
    void expectBox(const QString &message)
    {
        ASSERT_EQ(reporter.boxes.size(), 1);
        const MessageBoxRequest &b = reporter.boxes.first();
        EXPECT_EQ(b.text, QStringLiteral("\r\n") + message + QStringLiteral("\r\n"));
        EXPECT_EQ(b.button1, QStringLiteral("Confirm"));
        EXPECT_TRUE(b.button2.isEmpty());
        EXPECT_EQ(b.chars, message.size() - 2);
        EXPECT_EQ(b.lines, 3);
        EXPECT_EQ(b.buttons, 1);
    }

    FLanguage language;
    _STSetup setup;
    VirtualTimeSource time;
    SignProtocol p;
    RecordingReporter reporter;
    // Created in SetUp because it takes p, reporter, language and setup by reference; being
    // declared after them, it is destroyed before them.
    std::unique_ptr<SignLinks> links;
    // Initialised from time, which is declared earlier and so already constructed.
    LinkTraffic traffic{time};
    QTemporaryDir conf;
    // A default-constructed answer makes a look-up fail; the tests set status and records to model
    // an answer.
    DnsAnswer dnsAnswer;
    QStringList queries;
};

} // namespace

TEST(LinkSettingsTables, BaudDtrRtsAndNames)
{
    struct BaudRow {
        int index;
        qint32 sign;
        const char *text;
        qint32 modem;
    };
    // Indexes past 6, including 255 and -1, all fall back to a sign rate of 115200, the text " /
    // br115200" and a modem rate of 9600.
    const std::vector<BaudRow> bauds = {
        {0, 2400, " / 2400bps", 2400},       {1, 4800, " / 4800bps", 4800},
        {2, 9600, " / 9600bps", 9600},       {3, 19200, " / 19200bps", 19200},
        {4, 38400, " / 38400bps", 38400},    {5, 57600, " / 57600bps", 57600},
        {6, 115200, " / 115200bps", 115200}, {7, 115200, " / br115200", 9600},
        {9, 115200, " / br115200", 9600},    {255, 115200, " / br115200", 9600},
        {-1, 115200, " / br115200", 9600},
    };
    for (const BaudRow &r : bauds) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(LinkSettings::signBaudRate(r.index), r.sign);
        EXPECT_EQ(LinkSettings::baudRateText(r.index), QString::fromLatin1(r.text));
        EXPECT_EQ(LinkSettings::modemBaudRate(r.index), r.modem);
    }

    using D = LinkSettings::DtrControl;
    using R = LinkSettings::RtsControl;
    // Mode 3 is the only one that splits the lines: DTR off, RTS toggled. Modes from 4 up turn
    // both off.
    const std::vector<std::tuple<int, D, R>> modes = {
        {0, D::Disable, R::Disable}, {1, D::Enable, R::Enable},   {2, D::Handshake, R::Handshake},
        {3, D::Disable, R::Toggle},  {4, D::Disable, R::Disable}, {255, D::Disable, R::Disable},
    };
    for (const auto &[mode, dtr, rts] : modes) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(LinkSettings::dtrControl(mode), dtr);
        EXPECT_EQ(LinkSettings::rtsControl(mode), rts);
    }

    // Only an exact rate text matches; blanks, a prefix, a leading zero or an empty text all give
    // index 6.
    const std::vector<std::pair<const char *, int>> texts = {
        {"2400", 0}, {"4800", 1},  {"9600", 2},  {"19200", 3}, {"38400", 4}, {"57600", 5},
        {"115200", 6}, {"", 6}, {" 9600", 6}, {"9600 ", 6}, {"br9600", 6}, {"096", 6},
    };
    for (const auto &[text, index] : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LinkSettings::BaudRateIndex(QString::fromLatin1(text)), index);
    }

    // COMn maps to /dev/ttyS(n-1), so COM10 is ttyS9 and the match ignores case. COM0 and COMX get
    // no mapping and are only put under /dev; a path already under /dev is kept.
    const std::vector<std::pair<const char *, const char *>> names = {
        {"COM1", "/dev/ttyS0"},          {"COM10", "/dev/ttyS9"},   {"com3", "/dev/ttyS2"},
        {"ttyUSB0", "/dev/ttyUSB0"},     {"/dev/pts/7", "/dev/pts/7"}, {"COM0", "/dev/COM0"},
        {"COMX", "/dev/COMX"},
    };
    for (const auto &[name, path] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LinkSettings::serialDevicePath(QString::fromLatin1(name)), QString::fromLatin1(path));
    }
}

TEST(SignLinkTargets, FromSettingsAndSignRecords)
{
    _STSetup s;
    s.ComKind = true;
    s.PortUse1 = QStringLiteral("COM4");
    s.BaudRate1 = -1; // a typed rate stored as 255
    s.DTR1 = 2;
    s.RTS1 = 3;
    s.IPAddress = QStringLiteral("sign.example");
    s.IPPort = 5000;
    s.DDNS = true;
    // ComKind true yields a non-serial target, yet the serial fields are still copied across and
    // the rate stored as 255 stays 255.
    const SignLinkTarget sign = SignLinkTarget::configuredSign(s);
    EXPECT_FALSE(sign.isSerial());
    EXPECT_EQ(sign.portName, QStringLiteral("COM4"));
    EXPECT_EQ(sign.baudIndex, 255);
    EXPECT_EQ(sign.dtrMode, 2);
    EXPECT_EQ(sign.rtsMode, 3);
    EXPECT_EQ(sign.host, QStringLiteral("sign.example"));
    EXPECT_EQ(sign.tcpPort, 5000);
    EXPECT_TRUE(sign.ddns);
    EXPECT_TRUE(sign.logPrefix.isEmpty());

    // A record's rate-or-port text gives both the baud index and the TCP port.
    struct Row {
        quint8 kind;
        const char *baudPort;
        int baudIndex;
        int tcpPort;
        bool hasPort;
    };
    // A serial record takes a baud index from the text and its number as the port, so "115200"
    // gives index 6 and port 115200 but no valid port. Other kinds keep index 6; " 5000 " is
    // trimmed to 5000, "50a0" gives 0, and 70000 is stored yet not counted as a port.
    const Row rows[] = {
        {lkSerial, "9600", 2, 9600, true},  {lkSerial, "115200", 6, 115200, false}, {lkLan, "5000", 6, 5000, true},
        {lkLan, " 5000 ", 6, 5000, true},   {lkLan, "50a0", 6, 0, false},      {lkCdma, "", 6, 0, false},
        {lkLan, "70000", 6, 70000, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.baudPort);
        _STSignBoard b;
        b.LinkKind = r.kind;
        b.BoardName = QStringLiteral("  Gate 2  ");
        b.ComIP = QStringLiteral("10.0.0.7");
        b.BaudPort = QString::fromLatin1(r.baudPort);
        b.DDNS = 1;
        // DTR and RTS modes come from the arguments, not the record. ComIP serves as both port
        // name and host, and the prefix keeps the name's leading blanks but drops the trailing
        // ones: "  Gate 2  " becomes "  Gate 2 : ".
        const SignLinkTarget t = SignLinkTarget::fromSignBoard(b, 1, 2);
        EXPECT_EQ(t.isSerial(), r.kind == lkSerial);
        EXPECT_EQ(t.portName, QStringLiteral("10.0.0.7"));
        EXPECT_EQ(t.host, QStringLiteral("10.0.0.7"));
        EXPECT_EQ(t.baudIndex, r.baudIndex);
        EXPECT_EQ(t.tcpPort, r.tcpPort);
        EXPECT_EQ(t.hasTcpPort(), r.hasPort);
        EXPECT_EQ(t.dtrMode, 1);
        EXPECT_EQ(t.rtsMode, 2);
        EXPECT_TRUE(t.ddns);
        EXPECT_EQ(t.logPrefix, QStringLiteral("  Gate 2 : "));
    }
}

TEST_F(Links, TcpConnectThenCommandAnswered)
{
    SimSign sign;
    const quint16 port = sign.listenTcp();
    ASSERT_NE(port, 0);
    EXPECT_EQ(connectTcp(QStringLiteral("127.0.0.1"), port), LinkOutcome::Connected);
    EXPECT_FALSE(p.SocketConnected); // one-shot: cleared once tested
    EXPECT_TRUE(links->ClientSocket1().isConnected());
    // The TCP status joins the port number straight onto the report text with no space, unlike the
    // serial status.
    EXPECT_EQ(reporter.statuses, QStringList{QStringLiteral("1:127.0.0.1 / %1%2").arg(port).arg(Connected)});
    EXPECT_TRUE(reporter.boxes.isEmpty());
    EXPECT_TRUE(queries.isEmpty());
    // The command goes to TCP target 0; the last frame the sign saw must carry command byte 'A'.
    EXPECT_TRUE(p.SendCommandWait(SignTarget::tcp(0), 1, Frames::CMD_POWER));
    ASSERT_FALSE(sign.frames().isEmpty());
    EXPECT_EQ(sign.frames().last().command, quint8('A'));

    // multi-sign mode: one log line with the prefix, the status bar untouched
    reporter.clear();
    // Multi-sign mode is read from the shared setup at connect time, so flipping it between calls
    // changes how the outcome is reported.
    setup.Multi = true;
    EXPECT_EQ(connectTcp(QStringLiteral("127.0.0.1"), port, false, true, QStringLiteral("Hall : ")), LinkOutcome::Connected);
    EXPECT_EQ(reporter.logs, QStringList{QStringLiteral("Hall : ") + Connected});
    EXPECT_TRUE(reporter.statuses.isEmpty());
}

TEST_F(Links, TcpRefusedAndBadPort)
{
    // Supplies a local port with nothing listening, so a connect is refused rather than left to
    // time out.
    const DeadLocalPort dead;
    const quint16 port = dead.port();
    ASSERT_NE(port, 0);
    EXPECT_EQ(connectTcp(QStringLiteral("127.0.0.1"), port), LinkOutcome::Refused);
    // In single mode a refusal shows the LAN box and leaves the status bar alone; in multi mode it
    // logs "Failed connect" instead and shows no box.
    expectBox(LanError);
    EXPECT_TRUE(reporter.statuses.isEmpty());

    reporter.clear();
    setup.Multi = true;
    EXPECT_EQ(connectTcp(QStringLiteral("127.0.0.1"), port, false, true, QStringLiteral("Hall : ")), LinkOutcome::Refused);
    EXPECT_EQ(reporter.logs, QStringList{QStringLiteral("Hall : ") + FailedConnect});
    EXPECT_TRUE(reporter.boxes.isEmpty());

    // a port no socket can have is an addressing error
    for (int bad : {0, -5, 65536, 70000}) {
        SCOPED_TRACE(bad);
        reporter.clear();
        EXPECT_EQ(connectTcp(QStringLiteral("127.0.0.1"), bad, false, true, QStringLiteral("Hall : ")), LinkOutcome::BadAddress);
        EXPECT_EQ(reporter.logs, QStringList{QStringLiteral("Hall : ") + CantConnect});
        EXPECT_FALSE(links->ClientSocket1().isOpen());
    }
}

TEST_F(Links, SerialOverPtyReopensAndAnswers)
{
    SimSign sign;
    const QString pty = sign.openPty();
    ASSERT_FALSE(pty.isEmpty());
    // index 9 from a hand-edited file: 115200 and the odd rate text; the
    // handshake and toggle modes a pty cannot do must not fail the open
    EXPECT_EQ(connectSerial(pty, 9, 2, 3), LinkOutcome::Connected);
    EXPECT_TRUE(links->ComPort1().isOpen());
    EXPECT_EQ(links->ComPort1().baudRate(), 115200);
    // Index 9 shows the fall-back rate text " / br115200" followed by a space before the report
    // text.
    EXPECT_EQ(reporter.statuses, QStringList{QStringLiteral("1:") + pty + QStringLiteral(" / br115200 ") + Connected});
    // each fall-back is noted once
    ASSERT_EQ(reporter.logs.size(), 2);
    EXPECT_TRUE(reporter.logs.at(0).contains(QStringLiteral("DTR handshake")));
    EXPECT_TRUE(reporter.logs.at(1).contains(QStringLiteral("RTS toggle")));

    EXPECT_TRUE(p.SendCommandWait(SignTarget::serial(0), 0, Frames::CMD_RESET));

    // the second call closes the open port and opens it again
    reporter.clear();
    int closes = 0;
    // Hooked up before the second connect, so the count shows it closed the already-open port
    // exactly once.
    QObject::connect(&links->ComPort1(), &SignLink::disconnected, [&closes] { ++closes; });
    // RTS handshake becomes hardware flow control
    EXPECT_EQ(connectSerial(pty, 5, 2, 2), LinkOutcome::Connected);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(links->ComPort1().port()->flowControl(), QSerialPort::HardwareControl);
    // The reopen takes the new rate from index 5, 57600.
    EXPECT_EQ(links->ComPort1().baudRate(), 57600);
    EXPECT_EQ(reporter.statuses, QStringList{QStringLiteral("1:") + pty + QStringLiteral(" / 57600bps ") + Connected});
    // With DTR and RTS both in mode 2, no fall-back is logged.
    EXPECT_TRUE(reporter.logs.isEmpty());
    EXPECT_TRUE(p.SendCommandWait(SignTarget::serial(0), 0, Frames::CMD_RESET));
    // One frame from each connection's reset command.
    EXPECT_EQ(sign.frames().size(), 2);
    // the serial path leaves the TCP link alone
    EXPECT_FALSE(links->ClientSocket1().isOpen());
}

TEST_F(Links, SerialPortMissing)
{
    const QString name = QStringLiteral("/dev/lumor-no-such-port");
    EXPECT_EQ(connectSerial(name, 3, 1, 1), LinkOutcome::PortNotOpen);
    // Index 3 puts " / 19200bps " into the status even though the port never opened.
    EXPECT_EQ(reporter.statuses, QStringList{QStringLiteral("1:") + name + QStringLiteral(" / 19200bps ") + PortNotOpen});
    EXPECT_FALSE(links->ComPort1().isOpen());

    reporter.clear();
    setup.Multi = true;
    EXPECT_EQ(connectSerial(name, 3, 1, 1, true, QStringLiteral("Gate : ")), LinkOutcome::PortNotOpen);
    // In multi mode the log line is prefix, port name, a space and the report text.
    EXPECT_EQ(reporter.logs, QStringList{QStringLiteral("Gate : ") + name + QLatin1Char(' ') + PortNotOpen});
    EXPECT_TRUE(reporter.statuses.isEmpty());
}

TEST_F(Links, ModemPortOpensAndSmsAnswered)
{
    SimModem modem;
    const QString pty = modem.openPty();
    ASSERT_FALSE(pty.isEmpty());
    SimSign sign;
    const QString signPty = sign.openPty();
    // The sign's serial port is opened quietly first so the test can show that opening the modem
    // closes it.
    ASSERT_EQ(connectSerial(signPty, 2, 0, 0, false), LinkOutcome::Connected);
    reporter.clear();

    // Index 9 is outside the table, so the modem runs at the fall-back rate 9600.
    EXPECT_EQ(openModem(pty, 9, true, QString()), LinkOutcome::Connected);
    EXPECT_TRUE(links->ComPort2().isOpen());
    EXPECT_FALSE(links->ComPort1().isOpen()); // the sign's serial port is closed
    EXPECT_EQ(links->ComPort2().baudRate(), 9600);
    EXPECT_EQ(links->ComPort2().dtrControl(), LinkSettings::DtrControl::Enable);
    EXPECT_EQ(links->ComPort2().rtsControl(), LinkSettings::RtsControl::Enable);
    // A modem status carries no rate text.
    EXPECT_EQ(reporter.statuses, QStringList{QStringLiteral("1:") + pty + QLatin1Char(' ') + Connected});

    ProtocolOptions o;
    o.ModemNum = QStringLiteral("01099998888");
    p.setOptions(o);
    p.SmsBody = Frames::powerSmsBody(true);
    // The reply flag is cleared first so that only an answer to this SMS can set it again.
    p.setReplyReceived(false);
    ASSERT_TRUE(p.SendCDMASMS(0, QStringLiteral("01012345678")));
    p.WaitReply(1000);
    EXPECT_TRUE(p.ReplyReceived());
    ASSERT_EQ(modem.messages().size(), 1);
    EXPECT_EQ(modem.messages().first().destination, QByteArray("01012345678"));

    reporter.clear();
    const QString missing = QStringLiteral("/dev/lumor-no-modem");
    // In single mode the prefix goes unused and the failure shows in the status bar.
    EXPECT_EQ(openModem(missing, 2, true, QStringLiteral("M : ")), LinkOutcome::PortNotOpen);
    EXPECT_FALSE(links->ComPort2().isOpen());
    EXPECT_EQ(reporter.statuses, QStringList{QStringLiteral("1:") + missing + QLatin1Char(' ') + PortNotOpen});
    reporter.clear();
    setup.Multi = true;
    EXPECT_EQ(openModem(missing, 2, true, QStringLiteral("M : ")), LinkOutcome::PortNotOpen);
    EXPECT_EQ(reporter.logs, QStringList{QStringLiteral("M : ") + missing + QLatin1Char(' ') + PortNotOpen});
}

TEST_F(Links, NothingReportedWithoutVerbose)
{
    SimSign sign;
    const quint16 port = sign.listenTcp();
    const QString pty = sign.openPty();
    // Every outcome, successful or not, is tried in both modes with verbose off, and nothing may
    // reach status, log or box.
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        setup.Multi = multi;
        EXPECT_EQ(connectTcp(QStringLiteral("127.0.0.1"), port, false, false), LinkOutcome::Connected);
        const DeadLocalPort dead;
        EXPECT_EQ(connectTcp(QStringLiteral("127.0.0.1"), dead.port(), false, false), LinkOutcome::Refused);
        EXPECT_EQ(connectTcp(QStringLiteral("127.0.0.1"), 0, false, false), LinkOutcome::BadAddress);
        EXPECT_EQ(connectSerial(pty, 9, 2, 3, false), LinkOutcome::Connected);
        EXPECT_EQ(connectSerial(QStringLiteral("/dev/lumor-none"), 2, 0, 0, false), LinkOutcome::PortNotOpen);
        EXPECT_EQ(openModem(QStringLiteral("/dev/lumor-none"), 2, false, QString()), LinkOutcome::PortNotOpen);
        // A default answer makes the look-up fail (NotResolved); an answer with no records gives
        // NoAddress.
        dnsAnswer = DnsAnswer{};
        EXPECT_EQ(connectTcp(QStringLiteral("sign.example"), port, true, false), LinkOutcome::NotResolved);
        dnsAnswer.status = DnsAnswer::Answered;
        EXPECT_EQ(connectTcp(QStringLiteral("sign.example"), port, true, false), LinkOutcome::NoAddress);
    }
    EXPECT_TRUE(reporter.statuses.isEmpty());
    EXPECT_TRUE(reporter.logs.isEmpty());
    EXPECT_TRUE(reporter.boxes.isEmpty());
}

TEST_F(Links, DynamicDnsFoundNotFoundAndNoServer)
{
    SimSign sign;
    const quint16 port = sign.listenTcp();
    ASSERT_NE(port, 0);

    // found: the first A record in answer order is taken
    dnsAnswer.status = DnsAnswer::Answered;
    dnsAnswer.records = {{DnsRecord::CNAME, QString()},
                         {DnsRecord::A, QStringLiteral("127.0.0.1")},
                         {DnsRecord::A, QStringLiteral("127.0.0.2")}};
    EXPECT_EQ(connectTcp(QStringLiteral("sign.example"), port, true), LinkOutcome::Connected);
    // One query, sent to the resolv.conf server with a 4000 ms timeout.
    EXPECT_EQ(queries, QStringList{QStringLiteral("sign.example@10.9.8.7/4000")});
    EXPECT_EQ(links->ResolvedIP(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(p.SocketConnected);
    EXPECT_EQ(reporter.statuses, QStringList{QStringLiteral("1:127.0.0.1 / %1%2").arg(port).arg(Connected)});
    EXPECT_EQ(sign.connectionCount(), 1);

    // answered without an A record: no connection at all (never a local fall-back),
    // the earlier address is kept
    reporter.clear();
    // An AAAA-only answer counts as no address: a "Can't connect" box, no socket, and the earlier
    // resolved address kept.
    dnsAnswer.records = {{DnsRecord::AAAA, QStringLiteral("::1")}};
    EXPECT_EQ(connectTcp(QStringLiteral("gone.example"), port, true), LinkOutcome::NoAddress);
    expectBox(CantConnect);
    EXPECT_EQ(links->ResolvedIP(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(links->ClientSocket1().isOpen());

    // the look-up fails: address forgotten, nothing connected; multi-sign mode logs
    reporter.clear();
    setup.Multi = true;
    // Set beforehand so the test can see a failed look-up clear it.
    p.SocketConnected = true;
    dnsAnswer = DnsAnswer{};
    EXPECT_EQ(connectTcp(QStringLiteral("sign.example"), port, true, true, QStringLiteral("Park : ")), LinkOutcome::NotResolved);
    EXPECT_EQ(reporter.logs, QStringList{QStringLiteral("Park : ") + CantConnect});
    EXPECT_TRUE(links->ResolvedIP().isEmpty());
    EXPECT_FALSE(p.SocketConnected);

    // no name server configured: nobody is asked
    reporter.clear();
    queries.clear();
    // A resolv.conf with no nameserver line means no server is asked, and the connect fails as
    // unresolved.
    writeResolvConf("# nothing here\nsearch example\n");
    dnsAnswer.status = DnsAnswer::Answered;
    dnsAnswer.records = {{DnsRecord::A, QStringLiteral("127.0.0.1")}};
    EXPECT_EQ(connectTcp(QStringLiteral("sign.example"), port, true, true, QStringLiteral("Park : ")), LinkOutcome::NotResolved);
    EXPECT_TRUE(queries.isEmpty());
    EXPECT_EQ(reporter.logs, QStringList{QStringLiteral("Park : ") + CantConnect});

    // without the flag the host is used as it is, whatever the setting says
    setup.DDNS = true;
    EXPECT_EQ(connectTcp(QStringLiteral("127.0.0.1"), port, false), LinkOutcome::Connected);
    EXPECT_TRUE(queries.isEmpty());

    // two connections in all: none for a name that gave no address
    time.settle();
    EXPECT_EQ(sign.connectionCount(), 2);
}

namespace {

// A serial device that goes away under an open port (a USB adapter pulled, the
// peer of a pty gone) closes the link instead of leaving the event loop spinning
// on a descriptor that is ready for ever.
TEST(SerialLinkLost, DeviceThatGoesAwayClosesTheLink)
{
    PtyPair pty;
    ASSERT_TRUE(pty.open());
    SerialLink link;
    link.setPortName(pty.portPath());
    ASSERT_TRUE(link.open());
    int disconnects = 0;
    QObject::connect(&link, &SignLink::disconnected, [&] { ++disconnects; });

    // Closing the pair takes the device away under the still-open link.
    pty.close();
    QElapsedTimer spent;
    spent.start();
    while (link.isOpen() && spent.elapsed() < 30000) // a bound for a machine that runs us late, not a measure
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(link.isOpen());
    // The link must close on its own and report disconnected exactly once.
    EXPECT_EQ(disconnects, 1);
}

} // namespace
