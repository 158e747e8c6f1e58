/*
 * Owns the sign's serial port, its TCP socket and the modem's serial port, and hands all three to
 * the protocol for as long as this object lives. ConnectSign and OpenCDMAPort configure and open
 * the right link for a target. They then report the outcome as a status line, a log line or a
 * message box, depending on the multi-sign setup and the verbose flag. A TCP open may first look
 * up its host, then waits in the protocol's reply loop for the connect flag.
 */
#include "signlink/signlinks.h"

#include "common/messageboxrequest.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "signlink/linksettings.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

SignLinks::SignLinks(SignProtocol &protocol, Reporter &reporter, const FLanguage &language,
                     const _STSetup &setup, QObject *parent)
    : QObject(parent)
    , m_protocol(protocol)
    , m_reporter(reporter)
    , m_language(language)
    , m_setup(setup)
{
    // the modem's lines are always up
    m_comPort2.setLineControl(LinkSettings::DtrControl::Enable, LinkSettings::RtsControl::Enable);
    // The protocol writes through these members, which die with this object, so the destructor
    // takes them back.
    m_protocol.setSerialLink(&m_comPort1);
    m_protocol.setTcpLink(&m_clientSocket1);
    m_protocol.setModemLink(&m_comPort2);
}

SignLinks::~SignLinks()
{
    // Cleared only where the protocol still points at these members; a link set on it elsewhere is
    // left as it is.
    if (m_protocol.serialLink() == &m_comPort1)
        m_protocol.setSerialLink(nullptr);
    if (m_protocol.tcpLink() == &m_clientSocket1)
        m_protocol.setTcpLink(nullptr);
    if (m_protocol.modemLink() == &m_comPort2)
        m_protocol.setModemLink(nullptr);
}

bool SignLinks::multi() const
{
    return m_setup.Multi;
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
        m_reporter.showMessageBox(oneButtonBox(text, m_language.messageButton(4)));
        break;
    }
}

void SignLinks::clearWaitFlags()
{
    // Reset before a wait so that a flag left over from an earlier exchange is not read as news of
    // this one.
    m_protocol.SocketConnected = false;
    m_protocol.setReplyReceived(false);
    m_protocol.setCancelFlag(false);
}

// ---------------------------------------------------------------- opening

QList<quint8> SignLinks::otherSignAddresses(const SignLinkTarget &target) const
{
    QList<quint8> out;
    // Without multi-sign setup or a sign list, no other addresses are collected.
    if (!multi() || !m_signs)
        return out;
    const LinkIdentity line = identityOf(target);
    // The target's own address answers for it even where another sign has it too.
    quint8 own = m_setup.Controler1;
    // Example: the target is sign 2 with command address 5. Sign 0, also at 5, is skipped even on
    // the same line, while sign 1 at 7 on that port is listed once.
    quint8 listed = 0;
    if (target.signIndex >= 0 && target.signIndex < m_signs->SignCount()
        && m_signs->board(target.signIndex).commandAddress(listed))
        own = listed;
    for (int i = 0; i < m_signs->SignCount(); ++i) {
        if (i == target.signIndex)
            continue;
        const _STSignBoard &board = m_signs->board(i);
        quint8 address = 0;
        if (!board.commandAddress(address) || address == own || out.contains(address))
            continue;
        // Each other sign is compared by the identity of its own line, built with setup's
        // DTR1/RTS1, so only signs on the target's port or host and port are listed.
        if (identityOf(SignLinkTarget::fromSignBoard(board, m_setup.DTR1, m_setup.RTS1)) == line)
            out.append(address);
    }
    return out;
}

LinkIdentity SignLinks::identityOf(const SignLinkTarget &target) const
{
    if (target.isSerial())
        return LinkIdentity::serial(target.portName);
    // For a target with ddns set, the identity includes the last look-up's address for its host,
    // keyed by trimmed lowercase host, or an empty string if it was never looked up.
    const QString resolved = target.ddns ? m_resolvedNames.value(target.host.trimmed().toLower()) : QString();
    return LinkIdentity::tcp(target.host, target.tcpPort, resolved);
}

LinkResult SignLinks::openSerialLink(SerialLink &link, bool noteFallbacks, const QString &logPrefix)
{
    if (!link.open())
        return {LinkOutcome::PortNotOpen, link.lastFault()};
    // Only fallbacks not yet logged by this object are logged, and then remembered, so a reopen
    // that falls back the same way adds nothing; e.g. logged 1, now 3, gives fresh 2.
    const int fresh = link.fallbacks() & ~m_fallbacksLogged;
    if (noteFallbacks && fresh) {
        if (fresh & SerialLink::DtrHandshakeFallback)
            m_reporter.addLogLine(logPrefix, link.portName() + QStringLiteral(": ")
                                                 + m_language.either("DTR handshake is not available here; DTR is held on",
                                                                     "여기서는 DTR 핸드셰이크를 쓸 수 없어 DTR을 켜 둡니다"));
        if (fresh & SerialLink::RtsToggleFallback)
            m_reporter.addLogLine(logPrefix, link.portName() + QStringLiteral(": ")
                                                 + m_language.either("RTS toggle is not available on this port; RTS is held off",
                                                                     "이 포트에서는 RTS 토글을 쓸 수 없어 RTS를 꺼 둡니다"));
        m_fallbacksLogged |= fresh;
    }
    return {};
}

LinkResult SignLinks::openSerial(const SignLinkTarget &target, bool noteFallbacks)
{
    // Closed first so the new name, rate and line control take effect on the open below.
    m_comPort1.close();
    m_comPort1.setPortName(target.portName);
    m_comPort1.setBaudRate(LinkSettings::signBaudRate(target.baudIndex));
    m_comPort1.setLineControl(LinkSettings::dtrControl(target.dtrMode), LinkSettings::rtsControl(target.rtsMode));
    m_protocol.setOtherSignAddresses(&m_comPort1, otherSignAddresses(target));
    return openSerialLink(m_comPort1, noteFallbacks, target.logPrefix);
}

LinkResult SignLinks::openModem(const SignLinkTarget &target, bool noteFallbacks)
{
    m_comPort1.close();
    m_comPort2.close();
    m_comPort2.setPortName(target.portName);
    m_comPort2.setBaudRate(LinkSettings::modemBaudRate(target.baudIndex));
    m_comPort2.setLineControl(LinkSettings::DtrControl::Enable, LinkSettings::RtsControl::Enable);
    return openSerialLink(m_comPort2, noteFallbacks, target.logPrefix);
}

LinkResult SignLinks::openTcp(const SignLinkTarget &target)
{
    m_clientSocket1.close();
    m_protocol.setOtherSignAddresses(&m_clientSocket1, otherSignAddresses(target));

    QString address = target.host;
    bool noAddress = false;
    if (target.ddns) {
        // the look-up borrows the connect flag to mark an address found
        clearWaitFlags();
        const DnsAnswer answer = m_resolver.lookup(target.host);
        if (answer.status == DnsAnswer::Failed)
            return {LinkOutcome::NotResolved, {}};
        // An answer without an address connects nowhere: the sign's data must
        // not go to whatever listens on this computer, nor to the address of
        // an earlier look-up.
        const QString found = answer.firstA();
        if (found.isEmpty())
            noAddress = true;
        else
            m_resolvedIP = found;
        // Remembered even when empty, so identityOf for this host stops matching an older address.
        m_resolvedNames.insert(target.host.trimmed().toLower(), found);
        address = found;
    }
    // A missing port is checked before the empty answer, so with both the outcome is BadAddress.
    if (!target.hasTcpPort())
        return {LinkOutcome::BadAddress, {}};
    if (noAddress)
        return {LinkOutcome::NoAddress, {}};
    m_clientSocket1.setEndpoint(address, quint16(target.tcpPort));

    // Cleared again right before the open: the connect flag must come from this socket, not from
    // the look-up.
    clearWaitFlags();
    if (!m_clientSocket1.open())
        return {LinkOutcome::Refused, {}};
    bool failed = false;
    // An error during the wait tells a refusal or failure apart from a plain timeout.
    const QMetaObject::Connection watch =
        connect(&m_clientSocket1, &SignLink::errorOccurred, this, [&failed] { failed = true; });
    // Waits ConnectSlices for the protocol to set SocketConnected; the watch is dropped right
    // after so it never outlives the local flag it writes.
    m_protocol.WaitReply(SignProtocol::ConnectSlices);
    disconnect(watch);
    if (!m_protocol.SocketConnected) {
        if (!failed)
            return {LinkOutcome::TimedOut, {}};
        const LinkFault &fault = m_clientSocket1.lastFault();
        return {fault.kind == LinkFault::Kind::Refused ? LinkOutcome::Refused : LinkOutcome::Failed, fault};
    }
    // Cleared after use so a later wait does not see this connect.
    m_protocol.SocketConnected = false;
    return {};
}

void SignLinks::closeSerial()
{
    m_comPort1.close();
}

void SignLinks::closeTcp()
{
    m_clientSocket1.close();
}

void SignLinks::closeModem()
{
    m_comPort2.close();
}

void SignLinks::closeSignLinks()
{
    m_comPort1.close();
    m_clientSocket1.close();
}

// ---------------------------------------------------------------- reporting

LinkResult SignLinks::ConnectSign(const SignLinkTarget &target, bool verbose)
{
    const QString &prefix = target.logPrefix;
    const QString msg45 = m_language.message(45);
    // Serial failures are a log line in multi-sign setup and a status line otherwise; only status
    // lines carry the rate text.
    if (target.isSerial()) {
        const LinkResult outcome = openSerial(target, verbose);
        const QString rateText = LinkSettings::baudRateText(target.baudIndex);
        if (outcome == LinkOutcome::Connected)
            report(verbose, Report::Status, prefix, target.portName + rateText + QLatin1Char(' ') + msg45);
        else if (multi())
            report(verbose, Report::Log, prefix, target.portName + QLatin1Char(' ') + m_language.message(46));
        else
            report(verbose, Report::Status, prefix,
                   target.portName + rateText + QLatin1Char(' ') + m_language.message(46));
        return outcome;
    }

    const LinkResult outcome = openTcp(target);
    const Report failure = multi() ? Report::Log : Report::Box;
    switch (outcome.outcome) {
    case LinkOutcome::Connected:
        if (multi())
            report(verbose, Report::Log, prefix, msg45);
        else
            report(verbose, Report::Status, prefix,
                   m_clientSocket1.host() + QStringLiteral(" / ") + QString::number(m_clientSocket1.port()) + msg45);
        break;
    case LinkOutcome::NotResolved:
        // Only a failed look-up forgets the last resolved address; an empty answer keeps it.
        m_resolvedIP.clear();
        report(verbose, failure, prefix, m_language.logMessage(11));
        break;
    case LinkOutcome::NoAddress:
    case LinkOutcome::BadAddress:
        report(verbose, failure, prefix, m_language.logMessage(11));
        break;
    case LinkOutcome::PortNotOpen:
    case LinkOutcome::Refused:
    case LinkOutcome::TimedOut:
    case LinkOutcome::Failed:
        // All connection failures share one text: the log set in multi-sign setup, the message set
        // otherwise.
        report(verbose, failure, prefix, multi() ? m_language.logMessage(12) : m_language.message(48));
        break;
    }
    return outcome;
}

LinkResult SignLinks::OpenCDMAPort(const SignLinkTarget &target, bool verbose)
{
    const LinkResult outcome = openModem(target, verbose);
    if (outcome == LinkOutcome::Connected) {
        report(verbose, Report::Status, target.logPrefix, target.portName + QLatin1Char(' ') + m_language.message(45));
    } else {
        report(verbose, multi() ? Report::Log : Report::Status, target.logPrefix,
               target.portName + QLatin1Char(' ') + m_language.message(46));
    }
    return outcome;
}
