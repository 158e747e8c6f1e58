// Which sign a command reaches in multi-sign mode: three signs of the list
// (two over TCP, one over a pty) and the configured sign, each a simulated
// sign of its own. The emergency text, the control dialog's OK and its address
// change go to the configured sign whatever sign the last command went to.
#include "controltesthelpers.h"

#include "control/emergencytext.h"
#include "signlink/frames.h"
#include "support/deadport.h"

#include <QTcpServer>

namespace {

class SignRouting : public ::testing::Test
{
protected:
    // The harness's own simulated sign is sign A of the list; the configured
    // sign, sign B and the serial sign S are simulated signs of their own.
    void SetUp() override
    {
        h.start(0);
        for (SimSign *s : {&configured, &signB, &signS})
            s->setTimeSource(&h.time);
        const quint16 portC = configured.listenTcp();
        const quint16 portB = signB.listenTcp();
        const QString pty = signS.openPty();
        ASSERT_NE(portC, 0);
        ASSERT_NE(portB, 0);
        ASSERT_FALSE(pty.isEmpty());

        h.setup.IPAddress = QStringLiteral("127.0.0.1");
        h.setup.IPPort = portC;
        _STSignBoard b = h.tcpSign(QStringLiteral("Sign B"));
        b.BaudPort = QString::number(portB);
        _STSignBoard serial = h.serialSign(QStringLiteral("Serial S"), QStringLiteral("SignBoard03"));
        serial.ComIP = pty;
        h.useSigns({h.tcpSign(QStringLiteral("Sign A")), b, serial});
        emergency = std::make_unique<EmergencyTextSender>(
            ControlContext{h.setup, h.signs, *h.links, h.protocol, h.reporter, h.language, h.param, h.paramPath});
    }

    // The commands (and their first data byte) each sign received since the last call.
    static QStringList take(SimSign &sign)
    {
        QStringList out;
        for (const SimSign::Frame &f : sign.frames())
            out << QStringLiteral("%1@%2 %3")
                       .arg(QChar(f.command))
                       .arg(f.address)
                       .arg(f.data.isEmpty() ? 0 : quint8(f.data.at(0)));
        sign.clearLog();
        return out;
    }

    static EntSetInput text()
    {
        EntSetInput in;
        in.emergency = true;
        in.text = QStringLiteral("FIRE");
        in.colors = QStringLiteral("1");
        return in;
    }

    ControlHarness h;
    SimSign configured, signB, signS;
    SimSign &signA = h.sign;
    std::unique_ptr<EmergencyTextSender> emergency;
};

} // namespace

TEST_F(SignRouting, EachSignGetsOnlyWhatIsMeantForIt)
{
    // Right after start-up nothing is connected: the text still reaches the configured sign.
    EXPECT_TRUE(emergency->sendText(text()));
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("T@5 0")});

    h.control->PowerLEDOn(1); // sign B
    EXPECT_EQ(take(signB), (QStringList{QStringLiteral("A@0 1"), QStringLiteral("E@0 1")}));

    // After a command to sign B the text goes to the configured sign, not to B.
    EXPECT_TRUE(emergency->sendText(text()));
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("T@5 0")});
    EXPECT_TRUE(take(signB).isEmpty());

    h.control->PowerLEDOn(2); // the serial sign, address 2
    EXPECT_EQ(take(signS), (QStringList{QStringLiteral("A@2 1"), QStringLiteral("E@2 1")}));
    h.control->Confirm(true); // the control dialog's OK
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("E@5 1")});

    h.control->ScreenTest(0, 3); // sign A
    EXPECT_EQ(take(signA), (QStringList{QStringLiteral("E@0 2"), QStringLiteral("B@0 1")}));
    // The address change goes to the configured sign; then OK returns sign A
    // from its test to normal display.
    EXPECT_TRUE(h.control->ChangeAddress(QStringLiteral("05"), QStringLiteral("0A")));
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("C@5 10")});
    EXPECT_EQ(h.setup.Controler1, 10);
    h.control->Confirm(false);
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("E@10 1")});
    EXPECT_EQ(take(signA), QStringList{QStringLiteral("E@0 1")});

    for (SimSign *other : {&signA, &signB, &signS})
        EXPECT_TRUE(take(*other).isEmpty());
    EXPECT_TRUE(h.reporter.boxes.isEmpty());
}

TEST_F(SignRouting, UnreachableConfiguredSignIsReportedAndNothingIsSent)
{
    // Nothing listens on the configured port.
    const DeadLocalPort dead;
    ASSERT_NE(dead.port(), 0);
    h.setup.IPPort = dead.port();

    h.control->PowerLEDOn(0); // the links now point at sign A
    take(signA);
    h.reporter.clear();

    EXPECT_FALSE(emergency->sendText(text()));
    h.control->Confirm(true);
    EXPECT_TRUE(h.control->ChangeAddress(QStringLiteral("05"), QStringLiteral("06")));
    EXPECT_EQ(h.setup.Controler1, 5);
    for (SimSign *s : {&configured, &signA, &signB, &signS})
        EXPECT_TRUE(take(*s).isEmpty());

    const QString where = QStringLiteral("127.0.0.1:%1").arg(h.setup.IPPort);
    ASSERT_EQ(h.reporter.boxes.size(), 3);
    for (const MessageBoxRequest &box : std::as_const(h.reporter.boxes))
        EXPECT_TRUE(box.text.contains(QStringLiteral("The configured sign (%1) cannot be reached").arg(where)))
            << box.text.toStdString();
    ASSERT_EQ(h.reporter.ownLogs().size(), 3);
    EXPECT_TRUE(h.reporter.ownLogs().first().contains(where));
}

TEST_F(SignRouting, SilentConfiguredSignIsLoggedInMultiSignMode)
{
    configured.addFault({SimSign::Fault::NoReply, 1, Frames::CMD_EMERGENCY_MSG, 0x15, 0, {}});
    EXPECT_FALSE(emergency->sendText(text()));
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("T@5 0")});
    // Which sign (the configured one, by its address and endpoint) and why.
    EXPECT_EQ(withoutOutcome(h.reporter.ownLogs()), QStringList{QStringLiteral("Failed send of the emergency text")});
    EXPECT_TRUE(h.reporter.ownLogs().value(0).contains(QStringLiteral("(The sign (address 5 at 127.0.0.1:")));
    EXPECT_EQ(outcomeOf(h.reporter.ownLogs().value(0)), QStringLiteral("no answer in 5 s"));
}
