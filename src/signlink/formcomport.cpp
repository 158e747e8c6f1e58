/*
 * Builds and runs the link settings dialog over a live _STSetup and the program's SignLinks.
 * buildControls creates the serial, TCP, hidden option and hidden CDMA groups and wires their
 * buttons. FormCreate copies the settings into the controls and fills the port lists last. Each
 * Apply or Close handler runs inside the protocol runner's Command hold: it writes its group's
 * fields into m_setup, closes the other links and opens or closes its own. BSaveClick writes the
 * serial, option and CDMA fields back and accepts. Every handler changes the caller's settings in
 * place, even when the dialog is later rejected.
 */
#include "signlink/formcomport.h"

#include "common/comboentrykeeper.h"

#include "common/formmessage.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "platform/trim.h"
#include "signlink/linksettings.h"
#include "signlink/signlinks.h"
#include "signlink/signprotocol.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace {

// Position of the shown text among the items; a typed text that is no item gives -1.
int comboIndex(const QComboBox *box)
{
    // The match is exact and case-sensitive. A typed "9600 " or "enable" therefore gives -1, which
    // the callers store as a byte.
    return box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// Editable with NoInsert, so pressing Enter on a typed text leaves it as the edit text without
// adding it to the items. The box may thus show a text that has no index.
QComboBox *makeCombo(QWidget *parent, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    return box;
}

} // namespace

TFormComPort::TFormComPort(QWidget *owner, _STSetup &setup, SignLinks &links, const FLanguage &language,
                           Reporter &reporter)
    : QDialog(owner)
    , m_setup(setup)
    , m_links(links)
    , m_language(language)
    , m_reporter(reporter)
{
    buildControls();
    FormCreate();
}

void TFormComPort::buildControls()
{
    setWindowTitle(m_language.text(Caption::FormComportCaption));
    auto *root = new QVBoxLayout(this);

    // serial
    rbSerial = new QRadioButton(m_language.text(Caption::FormComportrbSerial), this);
    gbSerial = new QGroupBox(this);
    auto *serial = new QGridLayout(gbSerial);
    Label1 = new QLabel(m_language.text(Caption::FormComportLabel1), gbSerial);
    ComBox1 = makeCombo(gbSerial, {});
    Label2 = new QLabel(m_language.text(Caption::FormComportLabel2), gbSerial);
    BaudBox1 = makeCombo(gbSerial, LinkSettings::baudRateTexts());
    Label3 = new QLabel(m_language.text(Caption::FormComportLabel3), gbSerial);
    // The stored DTR1 and RTS1 are positions in these lists. Reordering or inserting items changes
    // what every saved setting means.
    cbDTR = makeCombo(gbSerial, {QStringLiteral("Disable"), QStringLiteral("Enable"), QStringLiteral("Handshake")});
    Label4 = new QLabel(m_language.text(Caption::FormComportLabel4), gbSerial);
    // Only RTS has the fourth mode, Toggle (index 3).
    cbRTS = makeCombo(gbSerial, {QStringLiteral("Disable"), QStringLiteral("Enable"), QStringLiteral("Handshake"),
                                 QStringLiteral("Toggle")});
    BPortClose = new QPushButton(m_language.text(Caption::FormComportBtnPortClose), gbSerial);
    BPortCon = new QPushButton(m_language.text(Caption::BtnApply), gbSerial);
    serial->addWidget(Label1, 0, 0);
    serial->addWidget(ComBox1, 0, 1);
    serial->addWidget(Label2, 1, 0);
    serial->addWidget(BaudBox1, 1, 1);
    serial->addWidget(Label3, 2, 0);
    serial->addWidget(cbDTR, 2, 1);
    serial->addWidget(Label4, 3, 0);
    serial->addWidget(cbRTS, 3, 1);
    auto *serialButtons = new QHBoxLayout;
    serialButtons->addStretch();
    serialButtons->addWidget(BPortClose);
    serialButtons->addWidget(BPortCon);
    serial->addLayout(serialButtons, 4, 0, 1, 2);
    root->addWidget(rbSerial);
    root->addWidget(gbSerial);

    // TCP
    rbLAN = new QRadioButton(m_language.text(Caption::FormComportrbLAN), this);
    gbLAN = new QGroupBox(this);
    auto *lan = new QGridLayout(gbLAN);
    Label5 = new QLabel(m_language.text(Caption::FormComportLabel5), gbLAN);
    Edit3 = new QLineEdit(gbLAN);
    Edit3->setAlignment(Qt::AlignCenter);
    Label6 = new QLabel(m_language.text(Caption::FormComportLabel6), gbLAN);
    Edit4 = new QLineEdit(gbLAN);
    Edit4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbDDNS = new QCheckBox(m_language.text(Caption::FormComportcbDDNS), gbLAN);
    BtnApply = new QPushButton(m_language.text(Caption::BtnApply), gbLAN);
    lan->addWidget(Label5, 0, 0);
    lan->addWidget(Edit3, 0, 1);
    lan->addWidget(Label6, 1, 0);
    lan->addWidget(Edit4, 1, 1);
    auto *lanButtons = new QHBoxLayout;
    lanButtons->addWidget(cbDDNS);
    lanButtons->addStretch();
    lanButtons->addWidget(BtnApply);
    lan->addLayout(lanButtons, 2, 0, 1, 2);
    root->addWidget(rbLAN);
    root->addWidget(gbLAN);
    // The untitled groups are named by their choices: a screen reader tells
    // the two Apply buttons apart by them.
    gbSerial->setAccessibleName(rbSerial->text());
    gbLAN->setAccessibleName(rbLAN->text());

    // mirrors Multi; never shown
    rgOption = new QGroupBox(QStringLiteral("통신 옵션"), this);
    auto *option = new QHBoxLayout(rgOption);
    rgOptionSingle = new QRadioButton(QStringLiteral("Single통신"), rgOption);
    rgOptionMulti = new QRadioButton(QStringLiteral("Multi통신"), rgOption);
    option->addWidget(rgOptionSingle);
    option->addWidget(rgOptionMulti);
    rgOption->hide();
    root->addWidget(rgOption);

    // CDMA modem, shown by the service keys only
    rbCDMA = new QRadioButton(QStringLiteral("CDMA 통신"), this);
    GroupBox1 = new QGroupBox(QStringLiteral("GroupBox1"), this);
    auto *cdma = new QGridLayout(GroupBox1);
    Label7 = new QLabel(QStringLiteral("CDMA포트 설정 :"), GroupBox1);
    CDMAComBox = makeCombo(GroupBox1, {});
    Label8 = new QLabel(QStringLiteral("CDMA속도 설정 :"), GroupBox1);
    CDMABaudBox = makeCombo(GroupBox1, LinkSettings::baudRateTexts());
    Label9 = new QLabel(QStringLiteral("모뎀번호 :"), GroupBox1);
    eModemNum = new QLineEdit(GroupBox1);
    Label10 = new QLabel(QStringLiteral("전송번호 :"), GroupBox1);
    eSendNum = new QLineEdit(GroupBox1);
    BCDMAClose = new QPushButton(QStringLiteral("포트닫기(&C)"), GroupBox1);
    BCDMAApply = new QPushButton(QStringLiteral("적용(&P)"), GroupBox1);
    cdma->addWidget(Label7, 0, 0);
    cdma->addWidget(CDMAComBox, 0, 1);
    cdma->addWidget(Label8, 1, 0);
    cdma->addWidget(CDMABaudBox, 1, 1);
    cdma->addWidget(Label9, 2, 0);
    cdma->addWidget(eModemNum, 2, 1);
    cdma->addWidget(Label10, 3, 0);
    cdma->addWidget(eSendNum, 3, 1);
    auto *cdmaButtons = new QHBoxLayout;
    cdmaButtons->addStretch();
    cdmaButtons->addWidget(BCDMAClose);
    cdmaButtons->addWidget(BCDMAApply);
    cdma->addLayout(cdmaButtons, 4, 0, 1, 2);
    root->addWidget(rbCDMA);
    root->addWidget(GroupBox1);
    // Both stay hidden until showCdmaControls(true). A CDMAMode setting still checks rbCDMA while
    // it is invisible.
    rbCDMA->hide();
    GroupBox1->hide();

    // Because it is the default button, Enter in a line edit presses OK, which stores the settings
    // and closes the dialog.
    BSave = new QPushButton(m_language.text(Caption::BtnCon), this);
    BSave->setDefault(true);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BSave);
    root->addLayout(bottom);

    // One exclusive group over all three choices. Checking rbCDMA in FormCreate therefore unchecks
    // the serial or LAN choice picked just before.
    m_linkKinds = new QButtonGroup(this);
    m_linkKinds->addButton(rbSerial);
    m_linkKinds->addButton(rbLAN);
    m_linkKinds->addButton(rbCDMA);

    // Connected to clicked, not toggled, so the setChecked calls in FormCreate do not run
    // rbLANClick. FormCreate calls it itself once the choice is final.
    for (QRadioButton *rb : {rbSerial, rbLAN, rbCDMA})
        connect(rb, &QRadioButton::clicked, this, &TFormComPort::rbLANClick);
    connect(cbDDNS, &QCheckBox::clicked, this, &TFormComPort::cbDDNSClick);
    connect(BPortCon, &QPushButton::clicked, this, &TFormComPort::BPortConClick);
    connect(BPortClose, &QPushButton::clicked, this, &TFormComPort::BPortCloseClick);
    connect(BtnApply, &QPushButton::clicked, this, &TFormComPort::BtnApplyClick);
    connect(BCDMAApply, &QPushButton::clicked, this, &TFormComPort::BCDMAApplyClick);
    connect(BCDMAClose, &QPushButton::clicked, this, &TFormComPort::BCDMACloseClick);
    connect(BSave, &QPushButton::clicked, this, &TFormComPort::BSaveClick);
}

// The order matters. ComKind first picks LAN or serial, then CDMAMode overrides both. rbLANClick
// then enables the group of the final choice. A stored index of -1 (from a typed rate) gives
// setCurrentIndex(-1), which leaves that box empty.
void TFormComPort::FormCreate()
{
    // Set before the port lists are filled. FillPortLists keeps the current text, so the stored
    // port survives the list being replaced.
    ComBox1->setEditText(m_setup.PortUse1);
    BaudBox1->setCurrentIndex(m_setup.BaudRate1);
    cbDTR->setCurrentIndex(m_setup.DTR1);
    cbRTS->setCurrentIndex(m_setup.RTS1);
    CDMAComBox->setEditText(m_setup.PortUse2);
    CDMABaudBox->setCurrentIndex(m_setup.BaudRate2);
    cbDDNS->setChecked(m_setup.DDNS);
    if (m_setup.ComKind)
        rbLAN->setChecked(true);
    else
        rbSerial->setChecked(true);
    Edit3->setText(m_setup.IPAddress);
    Edit4->setText(QString::number(m_setup.IPPort));
    (m_setup.Multi ? rgOptionMulti : rgOptionSingle)->setChecked(true);
    if (m_setup.CDMAMode)
        rbCDMA->setChecked(true);
    rbLANClick();
    eModemNum->setText(m_setup.ModemNum);
    eSendNum->setText(m_setup.SendNum);
    FillPortLists(systemPortNames());
}

// portName is the system name without any device path, such as "ttyUSB0" rather than
// "/dev/ttyUSB0".
QStringList TFormComPort::systemPortNames()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

void TFormComPort::FillPortLists(const QStringList &portNames)
{
    // Sorting is plain case-sensitive text order, so "COM10" comes before "COM2".
    QStringList sorted = portNames;
    sorted.sort(Qt::CaseSensitive);
    for (QComboBox *box : {ComBox1, CDMAComBox}) {
        // The port the box showed stays, as the current entry: one this
        // computer does not list (a setting's "COM1") joins the list.
        const QString text = box->currentText();
        // clear() also empties the edit text, which is why the text is read before the list is
        // replaced.
        box->clear();
        box->addItems(sorted);
        ComboEntryKeeper::offer(box, text);
    }
}

void TFormComPort::showCdmaControls(bool show)
{
    GroupBox1->setVisible(show);
    rbCDMA->setVisible(show);
}

// Enables only the controls of the checked choice. The LAN group is switched as a whole, but the
// serial and CDMA groups stay enabled while their children are switched one by one. With no choice
// checked, all three sets are disabled.
void TFormComPort::rbLANClick()
{
    const bool lan = rbLAN->isChecked();
    const bool serial = rbSerial->isChecked();
    const bool cdma = rbCDMA->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{gbLAN, Label5, Edit3, Label6, Edit4, cbDDNS, BtnApply})
        w->setEnabled(lan);
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, Label2, Label3, Label4, ComBox1, BaudBox1, cbDTR,
                                                       cbRTS, BPortClose, BPortCon})
        w->setEnabled(serial);
    for (QWidget *w : std::initializer_list<QWidget *>{Label7, Label8, Label9, Label10, CDMAComBox, CDMABaudBox,
                                                       eModemNum, eSendNum, BCDMAClose, BCDMAApply})
        w->setEnabled(cdma);
}

void TFormComPort::showStatus(const QString &text)
{
    m_reporter.showStatus(text, 1);
}

void TFormComPort::showBox(const QString &message)
{
    ShowMessageBox(this, oneButtonBox(message, m_language.messageButton(4)), m_language.text(Caption::MessageCaption));
}

// The rate index is also kept as BaudText for the status line. For example, a typed rate gives
// comboIndex -1, which the target holds as quint8 255 and the settings as qint8 -1. The settings
// are written before any port is opened, so they stay even when the open fails.
SignLinkTarget TFormComPort::ApplySerialSettings()
{
    const int baud = comboIndex(BaudBox1);
    const int dtr = comboIndex(cbDTR);
    const int rts = comboIndex(cbRTS);
    // an index outside a table (a typed text) keeps the byte the settings store: 255
    SignLinkTarget target;
    target.linkKind = lkSerial;
    target.portName = ComBox1->currentText();
    target.baudIndex = quint8(baud);
    target.dtrMode = quint8(dtr);
    target.rtsMode = quint8(rts);
    BaudText = LinkSettings::baudRateText(target.baudIndex);
    m_setup.PortUse1 = target.portName;
    m_setup.BaudRate1 = qint8(baud);
    m_setup.DTR1 = qint8(dtr);
    m_setup.RTS1 = qint8(rts);
    m_setup.ComKind = rbLAN->isChecked();
    return target;
}

// The modem and TCP links are closed before the serial port opens, leaving only the serial link.
// The status line reads port, rate and then message 45 on Connected or 46 otherwise.
void TFormComPort::BPortConClick()
{
    // Not while a command or a feed waits on the link it would reopen.
    m_links.protocol().runner().run(SignProtocol::HoldKind::Command, [&] {
        const SignLinkTarget target = ApplySerialSettings();
        m_links.closeModem();
        m_links.closeTcp();
        const bool open = m_links.openSerial(target, true) == LinkOutcome::Connected;
        showStatus(target.portName + BaudText + QLatin1Char(' ') + m_language.message(open ? 45 : 46));
    });
}

void TFormComPort::BPortCloseClick()
{
    // Not while a command or a feed waits on the link it would reopen.
    m_links.protocol().runner().run(SignProtocol::HoldKind::Command, [&] {
        m_links.closeSerial();
    });
}

// The button is disabled during the attempt and enabled again afterwards, so the handler cannot be
// started twice for one click while the connect is in progress. The serial link is closed as well,
// leaving the TCP link alone.
void TFormComPort::BtnApplyClick()
{
    // Not while a command or a feed waits on the link it would reopen.
    m_links.protocol().runner().run(SignProtocol::HoldKind::Command, [&] {
        BtnApply->setEnabled(false);
        m_links.closeTcp();
        m_links.closeSerial();

        SignLinkTarget target;
        target.linkKind = lkLan;
        target.host = trimRight(Edit3->text());
        target.ddns = cbDDNS->isChecked();
        bool portOk = false;
        // toInt with base 10 fails on text such as "80a" or "". The target then gets port 0, and
        // portOk becomes whatever hasTcpPort reports for that target.
        const int port = trimRight(Edit4->text()).toInt(&portOk, 10);
        target.tcpPort = portOk ? port : 0;
        portOk = target.hasTcpPort();

        // A name or address that cannot be used shows message 47. Every failure to reach the host
        // shows message 48. On success the status line shows the host the socket reports, not the
        // typed text.
        switch (m_links.openTcp(target).outcome) {
        case LinkOutcome::Connected:
            showStatus(m_links.ClientSocket1().host() + QStringLiteral(" / ") + QString::number(target.tcpPort)
                       + m_language.message(45));
            break;
        case LinkOutcome::NotResolved:
        case LinkOutcome::BadAddress:
            showBox(m_language.message(47));
            break;
        case LinkOutcome::NoAddress:
        case LinkOutcome::PortNotOpen:
        case LinkOutcome::Refused:
        case LinkOutcome::TimedOut:
        case LinkOutcome::Failed:
            showBox(m_language.message(48));
            break;
        }

        BtnApply->setEnabled(true);
        m_setup.ComKind = rbLAN->isChecked();
        // The typed host is stored whatever the outcome.
        m_setup.IPAddress = target.host;
        // a port that is no port leaves the stored port (and the look-up flag) as they were
        if (portOk) {
            m_setup.IPPort = target.tcpPort;
            m_setup.DDNS = target.ddns;
        }
    });
}

// Port and rate are stored before the modem is opened. Only TCP is closed first, so a serial link
// stays open beside the modem.
void TFormComPort::BCDMAApplyClick()
{
    // Not while a command or a feed waits on the link it would reopen.
    m_links.protocol().runner().run(SignProtocol::HoldKind::Command, [&] {
        const int baud = comboIndex(CDMABaudBox);
        SignLinkTarget target;
        target.linkKind = lkCdma;
        target.portName = CDMAComBox->currentText();
        target.baudIndex = quint8(baud);
        m_setup.PortUse2 = target.portName;
        m_setup.BaudRate2 = qint8(baud);
        m_links.closeTcp();
        const bool open = m_links.openModem(target, true) == LinkOutcome::Connected;
        showStatus(target.portName + QLatin1Char(' ') + m_language.message(open ? 45 : 46));
    });
}

void TFormComPort::BCDMACloseClick()
{
    // Not while a command or a feed waits on the link it would reopen.
    m_links.protocol().runner().run(SignProtocol::HoldKind::Command, [&] {
        m_links.closeModem();
    });
}

// The TCP address, port and DDNS flag are not written here; only BtnApplyClick stores them. The
// modem and send numbers lose trailing blanks, while the port texts are stored as shown.
void TFormComPort::BSaveClick()
{
    m_setup.PortUse1 = ComBox1->currentText();
    m_setup.BaudRate1 = qint8(comboIndex(BaudBox1));
    m_setup.DTR1 = qint8(comboIndex(cbDTR));
    m_setup.RTS1 = qint8(comboIndex(cbRTS));
    m_setup.ComKind = rbLAN->isChecked();
    m_setup.Multi = rgOptionMulti->isChecked();
    m_setup.CDMAMode = rbCDMA->isChecked();
    m_setup.PortUse2 = CDMAComBox->currentText();
    m_setup.BaudRate2 = qint8(comboIndex(CDMABaudBox));
    m_setup.ModemNum = trimRight(eModemNum->text());
    m_setup.SendNum = trimRight(eSendNum->text());
    accept();
}
