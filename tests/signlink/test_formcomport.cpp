/*
 * Drives the setup dialog TFormComPort, with its serial, LAN and modem links, against real
 * SignLinks. Serial and modem applies open pseudo-terminals served by SimSign or SimModem, and LAN
 * applies connect to a SimSign TCP listener. Dynamic DNS goes through the links' resolver with its
 * query function replaced. The fixture fills _STSetup and builds the dialog lazily, so each test
 * sets what the dialog reads first. Boxes are answered through ModalSeam and their texts
 * collected, status lines come from RecordingReporter, and each test checks links, statuses, boxes
 * and the settings stored back.
 */
#include "protocoltesthelpers.h"

#include "common/modalseam.h"
#include "common/setup.h"
#include "common/virtualtimesource.h"
#include "language/flanguage.h"
#include "peers/linktraffic.h"
#include "peers/simmodem.h"
#include "peers/simsign.h"
#include "signlink/formcomport.h"
#include "signlink/signlinks.h"
#include "signlink/signprotocol.h"
#include "support/deadport.h"
#include "support/markedentry.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Status and box texts exactly as the dialog shows them, compared character for character.
const QString Connected = QStringLiteral("Connded.");
const QString PortNotOpen = QStringLiteral("Port is not open");
const QString CantConnected = QStringLiteral("Can't Conneted");
const QString LanError = QStringLiteral("Error Conneted(Pls. check the LAN)");

// Entry texts of a combo box, in list order.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

class ComPortDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        language.loadBuiltIn(false, QStringLiteral("1.0.0.0"));
        setup.PortUse1 = QStringLiteral("COM7");
        // Rate index 6 shows as 115200, DTR1 1 as Enable and RTS1 3 as Toggle, as the first test
        // checks.
        setup.BaudRate1 = 6;
        setup.DTR1 = 1;
        setup.RTS1 = 3;
        setup.IPAddress = QStringLiteral("127.0.0.1");
        setup.IPPort = 1470;
        p.setTimeSource(&time);
        p.setReporter(&reporter);
        // Made only after p has its time source and reporter, and before the dialog that uses it.
        links = std::make_unique<SignLinks>(p, reporter, language, setup);
        traffic.watch(p);
        ASSERT_TRUE(conf.isValid());
        QFile f(conf.filePath(QStringLiteral("resolv.conf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A server must be configured, or the resolver never calls the query function.
        f.write("nameserver 10.9.8.7\n");
        f.close();
        links->resolver().setResolvConfPath(f.fileName());
        // Every look-up records its host and returns dnsAnswer, so a test sets dnsAnswer before it
        // clicks Apply.
        links->resolver().setQuery([this](const QString &host, const QString &, int) {
            queries << host;
            return dnsAnswer;
        });
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            // Box texts are framed by a CR LF pair on each side, and mid(2, size - 4) keeps what
            // is between them: "\r\nPort is not open\r\n" is stored as "Port is not open". Each
            // box is answered with its first button.
            boxes << r.text.mid(2, r.text.size() - 4);
            return int(MbFirst);
        });
    }
    // Resets the seam so the answerer, which captures this fixture, is not called once the fixture
    // is gone.
    void TearDown() override { ModalSeam::reset(); }

    // The status texts shown, without the empty one each action starts with.
    QStringList statusTexts() const
    {
        QStringList out = reporter.statuses;
        // Each action first clears panel 1, which is recorded as "1:"; removing those leaves only
        // the messages.
        out.removeAll(QStringLiteral("1:"));
        return out;
    }

    TFormComPort &dialog()
    {
        // Built on first use, so a test can change setup before the dialog reads it.
        if (!form)
            form = std::make_unique<TFormComPort>(nullptr, setup, *links, language, reporter);
        return *form;
    }

    FLanguage language;
    _STSetup setup;
    VirtualTimeSource time;
    SignProtocol p;
    RecordingReporter reporter;
    std::unique_ptr<SignLinks> links;
    // Built from time, which is declared above it; members are initialised in declaration order.
    LinkTraffic traffic{time};
    // Declared after links, so the dialog is destroyed before the links it refers to.
    std::unique_ptr<TFormComPort> form;
    QTemporaryDir conf;
    DnsAnswer dnsAnswer;
    QStringList queries;
    QStringList boxes;
};

} // namespace

TEST_F(ComPortDialog, BuiltFromSettingsWithCdmaGroupHidden)
{
    // ComKind true chooses the LAN link, as the checked rbLAN below shows.
    setup.ComKind = true;
    setup.DDNS = true;
    setup.Multi = true;
    setup.ModemNum = QStringLiteral("0101111");
    TFormComPort &d = dialog();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Setup SignBoard ComPort Window"));
    EXPECT_EQ(d.rbSerial->text(), QStringLiteral("Serial Com"));
    EXPECT_EQ(d.Label2->text(), QStringLiteral("BuadRate   :"));
    EXPECT_EQ(d.BPortClose->text(), QStringLiteral("Port Close"));
    EXPECT_EQ(d.BPortCon->text(), QStringLiteral("Apply"));
    EXPECT_EQ(d.BSave->text(), QStringLiteral("Confirm"));
    EXPECT_EQ(items(d.cbRTS), (QStringList{"Disable", "Enable", "Handshake", "Toggle"}));

    // The modem group starts hidden whatever the settings, and showCdmaControls shows and hides it
    // together with its radio button.
    EXPECT_TRUE(d.GroupBox1->isHidden());
    EXPECT_TRUE(d.rbCDMA->isHidden());
    EXPECT_TRUE(d.rgOption->isHidden());
    d.showCdmaControls(true);
    EXPECT_FALSE(d.GroupBox1->isHidden());
    EXPECT_FALSE(d.rbCDMA->isHidden());
    d.showCdmaControls(false);
    EXPECT_TRUE(d.GroupBox1->isHidden());
    EXPECT_TRUE(d.rbCDMA->isHidden());

    EXPECT_EQ(d.ComBox1->currentText(), QStringLiteral("COM7"));
    EXPECT_EQ(d.BaudBox1->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(d.cbDTR->currentText(), QStringLiteral("Enable"));
    EXPECT_EQ(d.cbRTS->currentText(), QStringLiteral("Toggle"));
    EXPECT_EQ(d.Edit3->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(d.Edit4->text(), QStringLiteral("1470"));
    EXPECT_TRUE(d.Edit4->alignment() & Qt::AlignRight);
    EXPECT_TRUE(d.cbDDNS->isChecked());
    EXPECT_TRUE(d.rbLAN->isChecked());
    EXPECT_TRUE(d.rgOptionMulti->isChecked());
    EXPECT_EQ(d.eModemNum->text(), QStringLiteral("0101111"));

    // enabling follows the chosen link
    EXPECT_TRUE(d.Edit3->isEnabled());
    EXPECT_FALSE(d.ComBox1->isEnabled());
    EXPECT_FALSE(d.BCDMAApply->isEnabled());
    EXPECT_TRUE(d.gbSerial->isEnabled());
    d.rbSerial->click();
    EXPECT_TRUE(d.ComBox1->isEnabled());
    EXPECT_TRUE(d.BPortCon->isEnabled());
    EXPECT_FALSE(d.Edit3->isEnabled());
    EXPECT_FALSE(d.BtnApply->isEnabled());
    // setChecked does not emit clicked, so the handler is called by hand to redo the enabling for
    // the modem link.
    d.rbCDMA->setChecked(true);
    d.rbLANClick();
    EXPECT_TRUE(d.CDMAComBox->isEnabled());
    EXPECT_FALSE(d.ComBox1->isEnabled());
}

// The ports sorted as text; the port each box showed stays its current entry,
// joining the list in its sorted place where this computer does not list it,
// so the shown text, the current entry and the list's marked entry agree.
TEST_F(ComPortDialog, PortListsSortedAsTextKeepTheShownPortAsTheirEntry)
{
    setup.PortUse2 = QStringLiteral("ttyUSB4");
    ButtonAccessible::install(); // as the program does at start
    TFormComPort &d = dialog();
    d.FillPortLists({QStringLiteral("COM3"), QStringLiteral("COM10"), QStringLiteral("COM1")});
    // Sorted as text, "COM10" comes before "COM3"; COM7, from PortUse1, joins in its sorted place
    // at the end.
    EXPECT_EQ(items(d.ComBox1), (QStringList{"COM1", "COM10", "COM3", "COM7"}));
    EXPECT_EQ(items(d.CDMAComBox), (QStringList{"COM1", "COM10", "COM3", "ttyUSB4"}));
    for (const auto &[box, port] : {std::pair{d.ComBox1, QStringLiteral("COM7")},
                                    std::pair{d.CDMAComBox, QStringLiteral("ttyUSB4")}}) {
        SCOPED_TRACE(port.toStdString());
        EXPECT_EQ(box->currentText(), port);
        EXPECT_EQ(box->itemText(box->currentIndex()), port);
        EXPECT_EQ(markedEntry(box), port);
    }
    // A port the computer lists is not listed twice.
    d.FillPortLists({QStringLiteral("COM7"), QStringLiteral("COM2")});
    EXPECT_EQ(items(d.ComBox1), (QStringList{"COM2", "COM7"}));
    EXPECT_EQ(d.ComBox1->currentIndex(), 1);
}

TEST_F(ComPortDialog, SerialApplyOverPtyAndTypedRate)
{
    SimSign sign;
    const QString pty = sign.openPty();
    ASSERT_FALSE(pty.isEmpty());
    TFormComPort &d = dialog();
    // The device path is typed, not chosen from the list.
    d.ComBox1->setEditText(pty); // a typed device path
    // A typed rate that is not one of the listed rates.
    d.BaudBox1->setEditText(QStringLiteral("12345"));
    d.cbDTR->setCurrentIndex(2);
    d.cbRTS->setCurrentIndex(0);
    d.BPortCon->click();
    EXPECT_TRUE(links->ComPort1().isOpen());
    // The typed 12345 is not used: the port opens at 115200, and BaudText records that rate.
    EXPECT_EQ(links->ComPort1().baudRate(), 115200);
    EXPECT_EQ(d.BaudText, QStringLiteral(" / br115200"));
    EXPECT_EQ(statusTexts().value(0), QStringLiteral("1:") + pty + QStringLiteral(" / br115200 ") + Connected);
    EXPECT_EQ(setup.PortUse1, pty);
    // The typed rate is stored as 255 when read as a byte. The chosen port, DTR and RTS indexes
    // are stored as given, and ComKind is cleared for the serial link.
    EXPECT_EQ(quint8(setup.BaudRate1), 255);
    EXPECT_EQ(setup.DTR1, 2);
    EXPECT_EQ(setup.RTS1, 0);
    EXPECT_FALSE(setup.ComKind);
    // The simulated sign on the pty answers a reset sent to serial address 0, so the opened port
    // really carries frames.
    EXPECT_TRUE(p.SendCommandWait(SignTarget::serial(0), 0, Frames::CMD_RESET));

    d.BPortClose->click();
    EXPECT_FALSE(links->ComPort1().isOpen());

    reporter.clear();
    d.ComBox1->setEditText(QStringLiteral("/dev/lumor-no-port"));
    d.BaudBox1->setCurrentIndex(2);
    // Opening a device that does not exist fails. The port and rate index 2, shown as 9600bps in
    // the status, are still stored.
    d.BPortCon->click();
    EXPECT_EQ(statusTexts(),
              QStringList{QStringLiteral("1:/dev/lumor-no-port / 9600bps ") + PortNotOpen});
    EXPECT_EQ(setup.PortUse1, QStringLiteral("/dev/lumor-no-port"));
    EXPECT_EQ(setup.BaudRate1, 2);
}

TEST_F(ComPortDialog, TcpApplyConnectsRefusesAndStores)
{
    SimSign sign;
    const quint16 port = sign.listenTcp();
    ASSERT_NE(port, 0);
    setup.ComKind = true;
    TFormComPort &d = dialog();
    // Trailing blanks in the address and port are trimmed both for connecting and for storing.
    d.Edit3->setText(QStringLiteral("127.0.0.1  "));
    d.Edit4->setText(QString::number(port) + QStringLiteral(" "));
    d.BtnApply->click();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(statusTexts(), QStringList{QStringLiteral("1:127.0.0.1 / %1%2").arg(port).arg(Connected)});
    EXPECT_TRUE(links->ClientSocket1().isConnected());
    // The dialog connects ClientSocket1 without setting the protocol's SocketConnected flag.
    EXPECT_FALSE(p.SocketConnected);
    EXPECT_TRUE(d.BtnApply->isEnabled());
    EXPECT_TRUE(setup.ComKind);
    EXPECT_EQ(setup.IPAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(setup.IPPort, port);
    // A plain address stores DDNS as false.
    EXPECT_FALSE(setup.DDNS);

    // nobody listening
    const DeadLocalPort closed;
    ASSERT_NE(closed.port(), 0);
    d.Edit4->setText(QString::number(closed.port()));
    d.BtnApply->click();
    // A refused connection shows the LAN error box, not CantConnected.
    EXPECT_EQ(boxes, QStringList{LanError});

    // an empty address fails at once
    boxes.clear();
    d.Edit3->setText(QString());
    d.BtnApply->click();
    EXPECT_EQ(boxes, QStringList{LanError});

    // OK keeps what the apply stored and opens nothing
    d.Edit3->setText(QStringLiteral("10.0.0.9"));
    d.Edit4->setText(QStringLiteral("99"));
    d.eModemNum->setText(QStringLiteral("0109999  "));
    d.BSave->click();
    EXPECT_EQ(setup.IPAddress, QString());
    EXPECT_EQ(setup.IPPort, closed.port());
    EXPECT_EQ(setup.ModemNum, QStringLiteral("0109999"));
    EXPECT_TRUE(setup.ComKind);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
}

TEST_F(ComPortDialog, TcpPortThatIsNoPortIsRefused)
{
    SimSign sign;
    ASSERT_NE(sign.listenTcp(), 0);
    setup.ComKind = true;
    setup.IPPort = 1470;
    TFormComPort &d = dialog();
    // Port texts that are empty, zero, negative, above 65535, overflowing or only partly numeric
    // are all refused.
    for (const char *text : {"abc", "", "0", "-1", "65536", "99999999999", "12a"}) {
        SCOPED_TRACE(text);
        boxes.clear();
        d.Edit3->setText(QStringLiteral("10.1.1.1"));
        d.Edit4->setText(QString::fromLatin1(text));
        // DDNS is on and the answer would lead to the listening sign, so only the port check can
        // stop the connection.
        d.cbDDNS->setChecked(true);
        dnsAnswer.status = DnsAnswer::Answered;
        dnsAnswer.records = {{DnsRecord::A, QStringLiteral("127.0.0.1")}};
        d.BtnApply->click();
        EXPECT_EQ(boxes, QStringList{CantConnected});
        EXPECT_EQ(setup.IPPort, 1470);
        EXPECT_FALSE(setup.DDNS);
        // The address is stored even though the port is refused; the port keeps 1470 and DDNS is
        // stored as false.
        EXPECT_EQ(setup.IPAddress, QStringLiteral("10.1.1.1"));
        EXPECT_TRUE(d.BtnApply->isEnabled());
    }
    // No case reached the sign.
    EXPECT_EQ(sign.connectionCount(), 0);
}

TEST_F(ComPortDialog, TcpApplyWithDynamicDns)
{
    SimSign sign;
    const quint16 port = sign.listenTcp();
    setup.ComKind = true;
    TFormComPort &d = dialog();
    d.cbDDNS->setChecked(true);
    d.Edit3->setText(QStringLiteral("sign.example "));
    d.Edit4->setText(QString::number(port));

    // found
    dnsAnswer.status = DnsAnswer::Answered;
    // The CNAME record is passed over and the first A record is used.
    dnsAnswer.records = {{DnsRecord::CNAME, QString()}, {DnsRecord::A, QStringLiteral("127.0.0.1")}};
    d.BtnApply->click();
    // The query gets the name with its trailing blank trimmed.
    EXPECT_EQ(queries, QStringList{QStringLiteral("sign.example")});
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(links->ResolvedIP(), QStringLiteral("127.0.0.1"));
    // The status shows the resolved address, while the setting keeps the name and DDNS is stored
    // as true.
    EXPECT_EQ(statusTexts(), QStringList{QStringLiteral("1:127.0.0.1 / %1%2").arg(port).arg(Connected)});
    EXPECT_EQ(setup.IPAddress, QStringLiteral("sign.example"));
    EXPECT_TRUE(setup.DDNS);

    // no A record: the address of the earlier look-up is not used
    dnsAnswer.records.clear();
    d.BtnApply->click();
    EXPECT_EQ(boxes, QStringList{LanError});
    // With no A record, the earlier address stays in ResolvedIP but nothing connects to it.
    EXPECT_EQ(links->ResolvedIP(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(links->ClientSocket1().isOpen());

    // the look-up fails: the earlier address stays, the settings are stored
    boxes.clear();
    // A default answer stands for the failed look-up here.
    dnsAnswer = DnsAnswer{};
    d.Edit4->setText(QStringLiteral("2000"));
    d.BtnApply->click();
    EXPECT_EQ(boxes, QStringList{CantConnected});
    EXPECT_EQ(links->ResolvedIP(), QStringLiteral("127.0.0.1"));
    // Though the look-up failed, the new port is stored.
    EXPECT_EQ(setup.IPPort, 2000);
    EXPECT_FALSE(links->ClientSocket1().isOpen());
    // Only the first apply in this test reached the sign.
    EXPECT_EQ(sign.connectionCount(), 1);
}

TEST_F(ComPortDialog, ModemApplyAndOk)
{
    SimModem modem;
    const QString pty = modem.openPty();
    ASSERT_FALSE(pty.isEmpty());
    TFormComPort &d = dialog();
    d.showCdmaControls(true);
    d.rbCDMA->click(); // the modem group works only while its link is chosen
    d.FillPortLists({QStringLiteral("ttyS0"), QStringLiteral("ttyS1")});
    d.CDMAComBox->setEditText(pty);
    // A rate text that is not a number at all.
    d.CDMABaudBox->setEditText(QStringLiteral("fast"));
    d.BCDMAApply->click();
    EXPECT_TRUE(links->ComPort2().isOpen());
    // The modem port opens at 9600 for the unusable rate, and BaudRate2 stores 255 when read as a
    // byte.
    EXPECT_EQ(links->ComPort2().baudRate(), 9600);
    // Unlike the serial status, the modem status carries no rate.
    EXPECT_EQ(statusTexts(), QStringList{QStringLiteral("1:") + pty + QLatin1Char(' ') + Connected});
    EXPECT_EQ(setup.PortUse2, pty);
    EXPECT_EQ(quint8(setup.BaudRate2), 255);
    d.BCDMAClose->click();
    EXPECT_FALSE(links->ComPort2().isOpen());

    reporter.clear();
    d.CDMAComBox->setEditText(QStringLiteral("/dev/lumor-no-modem"));
    d.CDMABaudBox->setCurrentIndex(3);
    d.BCDMAApply->click();
    EXPECT_EQ(statusTexts(), QStringList{QStringLiteral("1:/dev/lumor-no-modem ") + PortNotOpen});
    // Rate index 3 is stored even though the port failed to open.
    EXPECT_EQ(setup.BaudRate2, 3);

    d.eSendNum->setText(QStringLiteral("01012345678 "));
    // OK with the modem link chosen sets CDMAMode, clears ComKind and Multi, and trims the send
    // number. The serial settings from SetUp are left as they were.
    d.BSave->click();
    EXPECT_TRUE(setup.CDMAMode);
    EXPECT_FALSE(setup.ComKind);
    EXPECT_FALSE(setup.Multi);
    EXPECT_EQ(setup.SendNum, QStringLiteral("01012345678"));
    EXPECT_EQ(setup.PortUse1, QStringLiteral("COM7"));
    EXPECT_EQ(setup.BaudRate1, 6);
}

// Picture of the dialog with the modem group shown, for a person to look at:
// xvfb-run ./test_signlink --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
TEST_F(ComPortDialog, DISABLED_Screenshot)
{
    TFormComPort &d = dialog();
    d.FillPortLists({QStringLiteral("ttyS0"), QStringLiteral("ttyS1"), QStringLiteral("ttyUSB0")});
    d.showCdmaControls(true);
    d.show();
    d.adjustSize();
    EXPECT_TRUE(d.grab().save(screenshotFile(QStringLiteral("comport.png"))));
}
