// Which sign a command reaches in multi-sign mode: three signs of the list
// (two over TCP, one over a pty) and the configured sign, each a simulated
// sign of its own. The emergency text, the control dialog's OK and its address
// change go to the configured sign whatever sign the last command went to.
#include "controltesthelpers.h"

#include "control/emergencytext.h"
#include "signlink/frames.h"

#include <QTcpServer>

namespace {

class SignRouting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        language.loadBuiltIn(false, QStringLiteral("1.0.0.0"));
        for (SimSign *s : {&configured, &signA, &signB, &signS})
            s->setTimeSource(&time);
        const quint16 portC = configured.listenTcp();
        const quint16 portA = signA.listenTcp();
        const quint16 portB = signB.listenTcp();
        const QString pty = signS.openPty();
        ASSERT_NE(portC, 0);
        ASSERT_NE(portA, 0);
        ASSERT_NE(portB, 0);
        ASSERT_FALSE(pty.isEmpty());

        setup.Multi = true;
        setup.ComKind = true;
        setup.IPAddress = QStringLiteral("127.0.0.1");
        setup.IPPort = portC;
        setup.Controler1 = 5;
        setup.ModuleWidth = 6;
        setup.ModuleHeight = 2;
        protocol.setTimeSource(&time);
        protocol.setReporter(&reporter);
        syncOptions();
        links = std::make_unique<SignLinks>(protocol, reporter, language, setup);

        auto tcp = [](const char *name, quint16 port) {
            _STSignBoard b;
            b.BoardName = QString::fromLatin1(name);
            b.LinkKind = lkLan;
            b.ComIP = QStringLiteral("127.0.0.1");
            b.BaudPort = QString::number(port);
            b.BoardSize = QStringLiteral("0206");
            return b;
        };
        _STSignBoard serial;
        serial.BoardName = QStringLiteral("Serial S");
        serial.LinkKind = lkSerial;
        serial.ComIP = pty;
        serial.BaudPort = QStringLiteral("9600");
        serial.BoardSize = QStringLiteral("0206");
        serial.BoardNo = QStringLiteral("SignBoard03");
        QByteArray file = tcp("Sign A", portA).serialize() + tcp("Sign B", portB).serialize() + serial.serialize();
        const QString path = dir.filePath(QStringLiteral("signs.Ssf"));
        ASSERT_TRUE(writeAll(path, file));
        ASSERT_EQ(signs.load(path), SignList::LoadResult::Ok);

        const ControlContext context{setup, signs, *links, protocol, reporter, language, param,
                                     dir.filePath(QStringLiteral("PARAM000.LMX"))};
        control = std::make_unique<SignControl>(context);
        emergency = std::make_unique<EmergencyTextSender>(context);
    }

    void syncOptions()
    {
        ProtocolOptions o;
        o.Controler1 = setup.Controler1;
        o.ComKind = setup.ComKind;
        o.Multi = setup.Multi;
        protocol.setOptions(o);
    }

    // The commands (and their first data byte) each sign received since the last call.
    QStringList take(SimSign &sign)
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

    EntSetInput text() const
    {
        EntSetInput in;
        in.emergency = true;
        in.text = QStringLiteral("FIRE");
        in.colors = QStringLiteral("1");
        return in;
    }

    QTemporaryDir dir;
    VirtualTimeSource time;
    SimSign configured, signA, signB, signS;
    _STSetup setup;
    FLanguage language;
    SignList signs;
    SignProtocol protocol;
    ControlReporter reporter;
    std::unique_ptr<SignLinks> links;
    _STParam param;
    std::unique_ptr<SignControl> control;
    std::unique_ptr<EmergencyTextSender> emergency;
};

} // namespace

TEST_F(SignRouting, EachSignGetsOnlyWhatIsMeantForIt)
{
    // Right after start-up nothing is connected: the text still reaches the configured sign.
    EXPECT_TRUE(emergency->sendText(text()));
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("T@5 0")});

    control->PowerLEDOn(1); // sign B
    EXPECT_EQ(take(signB), (QStringList{QStringLiteral("A@0 1"), QStringLiteral("E@0 1")}));

    // After a command to sign B the text goes to the configured sign, not to B.
    EXPECT_TRUE(emergency->sendText(text()));
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("T@5 0")});
    EXPECT_TRUE(take(signB).isEmpty());

    control->PowerLEDOn(2); // the serial sign, address 2
    EXPECT_EQ(take(signS), (QStringList{QStringLiteral("A@2 1"), QStringLiteral("E@2 1")}));
    control->Confirm(true); // the control dialog's OK
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("E@5 1")});

    control->ScreenTest(0, 3); // sign A
    EXPECT_EQ(take(signA), (QStringList{QStringLiteral("E@0 2"), QStringLiteral("B@0 1")}));
    // The address change goes to the configured sign; then OK returns sign A
    // from its test to normal display.
    EXPECT_TRUE(control->ChangeAddress(QStringLiteral("05"), QStringLiteral("0A")));
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("C@5 10")});
    EXPECT_EQ(setup.Controler1, 10);
    control->Confirm(false);
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("E@10 1")});
    EXPECT_EQ(take(signA), QStringList{QStringLiteral("E@0 1")});

    for (SimSign *other : {&signA, &signB, &signS})
        EXPECT_TRUE(take(*other).isEmpty());
    EXPECT_TRUE(reporter.boxes.isEmpty());
}

TEST_F(SignRouting, UnreachableConfiguredSignIsReportedAndNothingIsSent)
{
    // Nothing listens on the configured port any more.
    QTcpServer spare;
    ASSERT_TRUE(spare.listen(QHostAddress::LocalHost));
    setup.IPPort = spare.serverPort();
    spare.close();

    control->PowerLEDOn(0); // the links now point at sign A
    take(signA);
    reporter.clear();

    EXPECT_FALSE(emergency->sendText(text()));
    control->Confirm(true);
    EXPECT_TRUE(control->ChangeAddress(QStringLiteral("05"), QStringLiteral("06")));
    EXPECT_EQ(setup.Controler1, 5);
    for (SimSign *s : {&configured, &signA, &signB, &signS})
        EXPECT_TRUE(take(*s).isEmpty());

    const QString where = QStringLiteral("127.0.0.1:%1").arg(setup.IPPort);
    ASSERT_EQ(reporter.boxes.size(), 3);
    for (const MessageBoxRequest &box : std::as_const(reporter.boxes))
        EXPECT_TRUE(box.text.contains(QStringLiteral("The configured sign (%1) cannot be reached").arg(where)))
            << box.text.toStdString();
    ASSERT_EQ(reporter.ownLogs().size(), 3);
    EXPECT_TRUE(reporter.ownLogs().first().contains(where));
}

TEST_F(SignRouting, SilentConfiguredSignIsLoggedInMultiSignMode)
{
    configured.addFault({SimSign::Fault::NoReply, 1, Frames::CMD_EMERGENCY_MSG, 0x15, 0, {}});
    EXPECT_FALSE(emergency->sendText(text()));
    EXPECT_EQ(take(configured), QStringList{QStringLiteral("T@5 0")});
    EXPECT_EQ(reporter.ownLogs(),
              QStringList{QStringLiteral("Failed send of the emergency text (The configured sign does not answer.)")});
}
