#include "signlink/signlinks.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "signlink/linksettings.h"
#include "signlink/signprotocol.h"

namespace {
// Slices the connect event gets before an unreported connection counts as failed.
constexpr int ConnectSlices = 100;
} // namespace

SignLinks::SignLinks(SignProtocol &protocol, Reporter &reporter, const FLanguage &language,
                     const _STSetup &setup, QObject *parent)
    : QObject(parent)
    , m_protocol(protocol)
    , m_reporter(reporter)
    , m_language(language)
    , m_setup(setup)
{
    // the modem's lines are always up
    ComPort2.setLineControl(LinkSettings::DtrControl::Enable, LinkSettings::RtsControl::Enable);
    m_protocol.setSerialLink(&ComPort1);
    m_protocol.setTcpLink(&ClientSocket1);
    m_protocol.setModemLink(&ComPort2);
}

SignLinks::~SignLinks()
{
    if (m_protocol.serialLink() == &ComPort1)
        m_protocol.setSerialLink(nullptr);
    if (m_protocol.tcpLink() == &ClientSocket1)
        m_protocol.setTcpLink(nullptr);
    if (m_protocol.modemLink() == &ComPort2)
        m_protocol.setModemLink(nullptr);
}

bool SignLinks::multi() const
{
    return m_setup.Multi;
}

void SignLinks::showBox(const QString &message)
{
    MessageBoxRequest r;
    r.text = QStringLiteral("\r\n") + message + QStringLiteral("\r\n");
    r.button1 = m_language.messageButton(4);
    r.chars = int(message.size()) - 2;
    r.lines = 3;
    r.buttons = 1;
    m_reporter.showMessageBox(r);
}

void SignLinks::report(bool verbose, Report how, const QString &logPrefix, const QString &text)
{
    if (!verbose)
        return;
    switch (how) {
    case Report::Status:
        m_reporter.showStatus(text, 1);
        break;
    case Report::Log:
        m_reporter.addLogLine(logPrefix, text);
        break;
    case Report::Box:
        showBox(text);
        break;
    }
}

void SignLinks::setupSignPort(const QString &portName, int baudIndex, int dtrMode, int rtsMode)
{
    ComPort1.close();
    ComPort1.setPortName(portName);
    ComPort1.setBaudRate(LinkSettings::signBaudRate(baudIndex));
    ComPort1.setLineControl(LinkSettings::dtrControl(dtrMode), LinkSettings::rtsControl(rtsMode));
}

void SignLinks::setupModemPort(const QString &portName, int baudIndex)
{
    ComPort2.close();
    ComPort2.setPortName(portName);
    ComPort2.setBaudRate(LinkSettings::modemBaudRate(baudIndex));
    ComPort2.setLineControl(LinkSettings::DtrControl::Enable, LinkSettings::RtsControl::Enable);
}

bool SignLinks::openSerial(SerialLink &link, bool report, const QString &logPrefix)
{
    if (!link.open())
        return false;
    const int fresh = link.fallbacks() & ~m_fallbacksLogged;
    if (report && fresh) {
        if (fresh & SerialLink::DtrHandshakeFallback)
            m_reporter.addLogLine(logPrefix, link.portName()
                                                 + QStringLiteral(": DTR handshake is not available here; DTR is held on"));
        if (fresh & SerialLink::RtsToggleFallback)
            m_reporter.addLogLine(logPrefix, link.portName()
                                                 + QStringLiteral(": RTS toggle is not available on this port; RTS is held off"));
        m_fallbacksLogged |= fresh;
    }
    return true;
}

bool SignLinks::ConnectSign(quint8 linkKind, const QString &portName, quint8 baudIndex, quint8 dtrMode,
                            quint8 rtsMode, const QString &host, qint32 tcpPort, bool ddns, bool verbose,
                            const QString &logPrefix)
{
    const QString msg45 = m_language.message(45);
    if (linkKind == 0) {
        setupSignPort(portName, baudIndex, dtrMode, rtsMode);
        const QString rateText = LinkSettings::baudRateText(baudIndex);
        if (openSerial(ComPort1, verbose, logPrefix)) {
            report(verbose, Report::Status, logPrefix, portName + rateText + QLatin1Char(' ') + msg45);
            return true;
        }
        const QString msg46 = m_language.message(46);
        if (multi())
            report(verbose, Report::Log, logPrefix, portName + QLatin1Char(' ') + msg46);
        else
            report(verbose, Report::Status, logPrefix, portName + rateText + QLatin1Char(' ') + msg46);
        return false;
    }

    const Report failure = multi() ? Report::Log : Report::Box;
    const QString lookupFailed = m_language.logMessage(11);
    ClientSocket1.close();

    QString address = host;
    if (ddns) {
        m_protocol.SocketConnected = false;
        m_protocol.setReplyReceived(false);
        m_protocol.setCancelFlag(false);
        const DnsAnswer answer = m_resolver.lookup(host);
        if (answer.status == DnsAnswer::Failed) {
            ResolvedIP.clear();
            report(verbose, failure, logPrefix, lookupFailed);
            return false;
        }
        const QString found = answer.firstA();
        if (found.isEmpty()) {
            // No address for the name: the sign's data must not go to whatever
            // listens on this computer, so nothing is connected.
            report(verbose, failure, logPrefix, lookupFailed);
            return false;
        }
        ResolvedIP = found;
        address = found;
    }
    if (tcpPort < 1 || tcpPort > 65535) {
        report(verbose, failure, logPrefix, lookupFailed);
        return false;
    }
    ClientSocket1.setEndpoint(address, quint16(tcpPort));

    m_protocol.SocketConnected = false;
    m_protocol.setReplyReceived(false);
    m_protocol.setCancelFlag(false);
    if (ClientSocket1.open())
        m_protocol.WaitReply(ConnectSlices);
    if (!m_protocol.SocketConnected) {
        report(verbose, failure, logPrefix, multi() ? m_language.logMessage(12) : m_language.message(48));
        return false;
    }
    m_protocol.SocketConnected = false;
    if (multi())
        report(verbose, Report::Log, logPrefix, msg45);
    else
        report(verbose, Report::Status, logPrefix,
               ClientSocket1.host() + QStringLiteral(" / ") + QString::number(ClientSocket1.port()) + msg45);
    return true;
}

void SignLinks::OpenCDMAPort(const QString &portName, quint8 baudIndex, quint8, quint8, bool verbose,
                             const QString &logPrefix)
{
    ComPort1.close();
    setupModemPort(portName, baudIndex);
    if (openSerial(ComPort2, verbose, logPrefix)) {
        report(verbose, Report::Status, logPrefix, portName + QLatin1Char(' ') + m_language.message(45));
        return;
    }
    const QString text = portName + QLatin1Char(' ') + m_language.message(46);
    report(verbose, multi() ? Report::Log : Report::Status, logPrefix, text);
}

void SignLinks::closeAll()
{
    ClientSocket1.close();
    ComPort1.close();
    ComPort2.close();
}
