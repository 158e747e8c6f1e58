/*
 * Sends frames to signs over a TCP link, a serial link or a CDMA modem, waits in 10 ms slices for
 * a reply, and turns the result into a SignOutcome. writeFrame picks the link from the target,
 * opens TCP on demand, and records whether the frame went out and, if not, why. Each Send...Wait
 * method clears the reply flag, writes, and calls waitForAnswer. That wait ends on whichever flag
 * its mask names (reply, cancel, connect-over, drop), turns the flags into an outcome, and reports
 * a failure as the caller asked. Link signals feed bytes to the reply parser, whose finished
 * frames set the reply and refusal flags. While intruding() is true, every sender returns at once
 * with the busy text and touches nothing.
 */
#include "signlink/signprotocol.h"

#include "common/reporter.h"
#include "signlink/signlink.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace {
// Slices of a send-and-wait operation.
constexpr int ReplySlices = 500;
// The length of a wait slice, which wire times are counted in too.
constexpr int SliceMs = 10;
} // namespace

SignProtocol::SignProtocol(QObject *parent)
    : QObject(parent)
{
}

// Without a set language, a built-in record is made on first use and kept in m_builtIn for every
// later call, so texts can still be worded.
const FLanguage &SignProtocol::language() const
{
    if (m_language)
        return *m_language;
    if (!m_builtIn) {
        m_builtIn = std::make_unique<FLanguage>();
        m_builtIn->loadBuiltIn(false, QString());
    }
    return *m_builtIn;
}

SignProtocol::~SignProtocol()
{
    // Leave no wait running on a dead object.
    m_dying = true;
    // recheck makes a running waitFor test its predicate again; the predicate sees m_dying and
    // ends the wait.
    if (m_waitDepth > 0)
        m_time->recheck();
}

// Only this object's connections to the old link are cut, so a replaced link no longer feeds
// replies or wakes waits; a null link leaves the protocol without TCP.
void SignProtocol::setTcpLink(SignLink *link)
{
    if (m_tcp)
        disconnect(m_tcp, nullptr, this, nullptr);
    m_tcp = link;
    if (!link)
        return;
    // Each reply carries the link it came from, so strayReply can drop answers that arrive on the
    // other link.
    connect(link, &SignLink::bytesReceived, this, [this, link](const QByteArray &bytes) { parseReplyFrom(link, bytes); });
    // A sign gets the whole settling time after its connection comes up before
    // the first frame; only a failed connection ends the wait early.
    connect(link, &SignLink::connected, this, [this] { SocketConnected = true; m_parser.reset(); });
    connect(link, &SignLink::errorOccurred, this, [this] {
        // a refused or failed connect need not hold the frame for a second
        m_connectWaitOver = true;
        wakeWaits();
    });
    connect(link, &SignLink::lost, this, [this, link] { linkLost(link); });
}

// The serial link gets no errorOccurred handler: a port that is not open is found by isOpen in
// writeFrame instead.
void SignProtocol::setSerialLink(SignLink *link)
{
    if (m_serial)
        disconnect(m_serial, nullptr, this, nullptr);
    m_serial = link;
    if (link)
        connect(link, &SignLink::bytesReceived, this,
                [this, link](const QByteArray &bytes) { parseReplyFrom(link, bytes); });
    if (link) { // a reply cut off by the last close must not run into the next one
        connect(link, &SignLink::connected, this, [this] { m_parser.reset(); });
        connect(link, &SignLink::lost, this, [this, link] { linkLost(link); });
    }
}

void SignProtocol::linkLost(const SignLink *link)
{
    // Only the link the waiting frame went out on: the other one going down
    // says nothing about this sign.
    if (!m_lastWritten || link != m_sentTo || m_replyReceived)
        return;
    // The fault is stored before the wake so that outcomeOfWait can word the drop with it.
    m_dropped = true;
    m_dropFault = link->lastFault();
    wakeWaits();
}

void SignProtocol::setModemLink(SignLink *link)
{
    if (m_modem)
        disconnect(m_modem, nullptr, this, nullptr);
    m_modem = link;
    // Modem bytes go to the modem scanner, never to the sign reply parser.
    if (link)
        connect(link, &SignLink::bytesReceived, this, &SignProtocol::parseModemBytes);
}

// Only setting a flag wakes the waits, so a wait whose flag turns true ends without spending its
// remaining slices; clearing wakes nothing.
void SignProtocol::setReplyReceived(bool on)
{
    m_replyReceived = on;
    if (on)
        wakeWaits();
}

void SignProtocol::setCancelFlag(bool on)
{
    m_cancelFlag = on;
    if (on)
        wakeWaits();
}

void SignProtocol::showStatus(const QString &text)
{
    if (m_reporter)
        m_reporter->showStatus(text, 1);
}

// ---------------------------------------------------------------- one command at a time

QString SignProtocol::linkBusyText() const
{
    return language().either("Another command is still waiting for a sign; try again when it has ended.",
                             "다른 명령이 전광판의 응답을 기다리는 중입니다. 끝난 뒤에 다시 하십시오.");
}

// ---------------------------------------------------------------- waiting

bool SignProtocol::woken(int mask) const
{
    // The mask picks which flags end a wait: WaitReply passes reply and cancel, so a dropped link
    // does not end it, while waitForAnswer also passes WakeDrop.
    return ((mask & WakeReply) && m_replyReceived) || ((mask & WakeCancel) && m_cancelFlag)
           || ((mask & WakeConnect) && m_connectWaitOver) || ((mask & WakeDrop) && m_dropped);
}

void SignProtocol::wakeWaits()
{
    m_time->recheck();
}

// A wait lasts slices × 10 ms, for example 500 slices = 5000 ms, unless a flag in the mask ends it
// early. Waits can nest through the events they run; m_waitDepth counts them, and waitsEnded is
// emitted only when the outermost one ends.
void SignProtocol::runSlices(int slices, int mask)
{
    if (slices <= 0)
        return;
    if (woken(mask)) {
        // Already answered: let pending events run once, but spend no idle slice.
        QCoreApplication::processEvents();
        return;
    }
    // The guard lets both the predicate and the code after the wait tell whether the object was
    // destroyed while events ran.
    const QPointer<SignProtocol> guard(this);
    ++m_waitDepth;
    m_time->waitFor(qint64(slices) * SliceMs,
                    [guard, mask] { return !guard || guard->m_dying || guard->woken(mask); });
    // Destroyed during the wait: no member may be touched any more.
    if (!guard)
        return;
    if (--m_waitDepth == 0)
        emit waitsEnded();
}

void SignProtocol::WaitReply(int slices)
{
    runSlices(slices, WakeReply | WakeCancel);
}

// ---------------------------------------------------------------- writing

void SignProtocol::connectOnDemand()
{
    // The flags are cleared so that only this connect's events can end its wait. The connected
    // signal does not wake the wait, so a good connection waits the full ConnectSlices, while an
    // error ends it early through m_connectWaitOver.
    SocketConnected = false;
    setReplyReceived(false);
    setCancelFlag(false);
    m_connectWaitOver = false;
    if (m_tcp->open())
        runSlices(ConnectSlices, WakeReply | WakeCancel | WakeConnect);
    SocketConnected = false;
}

void SignProtocol::writeFrame(const SignTarget &to, const QByteArray &frame, bool closeTcpFirst)
{
    // Every writeFrame result field is reset below except in this branch, which sets only the two
    // that outcomeOfWait and unsentReason read.
    if (intruding()) {
        // Neither the link nor the running exchange is touched.
        m_lastWritten = false;
        m_unsent = Unsent::Busy;
        return;
    }
    if (closeTcpFirst && m_tcp)
        m_tcp->close();
    m_wireSlices = 0;
    m_lastWritten = false;
    m_dropped = false;
    // NoLink stays when no link fits the target, such as a TCP target with no TCP link, or a
    // serial target with no serial link.
    m_unsent = Unsent::NoLink;
    if (frame.isEmpty()) {
        m_unsent = Unsent::TooLong;
        return; // too long for the length field: sending a wrapped length would garble it
    }
    if (to.overTcp()) {
        ComCloseCnt = 0;
        if (!m_tcp)
            return;
        bool connectFailed = false;
        if (!m_tcp->isConnected()) {
            connectOnDemand();
            // True only when an error signal ended the connect wait.
            connectFailed = m_connectWaitOver;
        }
        if (m_tcp && m_tcp->isConnected()) {
            m_lastWritten = m_tcp->write(frame);
        } else {
            m_unsent = Unsent::Link;
            // With no error, or with the TCP link removed while the connect wait ran events, a
            // link that is still down counts as a time-out.
            if (!connectFailed || !m_tcp) {
                m_unsentLink = {LinkOutcome::TimedOut, {}};
            } else {
                const LinkFault &fault = m_tcp->lastFault();
                // A refusal keeps its own outcome; any other fault counts as Failed and is kept so
                // that its system words can be added.
                m_unsentLink = {fault.kind == LinkFault::Kind::Refused ? LinkOutcome::Refused : LinkOutcome::Failed,
                                fault};
            }
        }
        if (m_lastWritten)
            m_sentTo = m_tcp;
    } else if (m_serial && m_serial->isOpen()) {
        m_lastWritten = m_serial->write(frame);
        if (m_lastWritten) {
            m_sentTo = m_serial;
            // The wire time is rounded up to whole slices: 95 ms gives (95+9)/10 = 10 slices,
            // which waitForAnswer adds to the reply wait.
            m_wireSlices = int((m_serial->wireTimeMs(frame.size()) + SliceMs - 1) / SliceMs);
        }
    } else if (m_serial) {
        // A serial link exists but is closed: PortNotOpen, with the link's last fault for the
        // wording.
        m_unsent = Unsent::Link;
        m_unsentLink = {LinkOutcome::PortNotOpen, m_serial->lastFault()};
    }
    if (m_lastWritten)
        m_sentAddress = Frames::frameAddress(frame);
}

void SignProtocol::SendCommand(const SignTarget &to, quint8 parameter, Frames::Command command)
{
    // Command and data frames close TCP first; block, schedule and record frames keep the link
    // open between their frames.
    writeFrame(to, Frames::commandFrame(m_options.ProtocolKind, to.address, parameter, command), true);
}

void SignProtocol::SendData(const SignTarget &to, const QByteArray &data, int count, Frames::Command command)
{
    // A negative count is taken as 0, and the data is cut or zero-padded to exactly count bytes: 3
    // bytes with a count of 5 gives those 3 bytes and two '\0'.
    const int n = std::max(count, 0);
    QByteArray bytes = data.left(n);
    if (bytes.size() < n)
        bytes.append(n - bytes.size(), '\0');
    writeFrame(to, Frames::frame(m_options.ProtocolKind, to.address, command, bytes), true);
}

void SignProtocol::SendScheduleBlock(const SignTarget &to, Frames::Command command, const QByteArray &data,
                                     int count, quint8 blockIndex)
{
    writeFrame(to, Frames::scheduleBlockFrame(m_options.ProtocolKind, to.address, command, data, count, blockIndex),
               false);
}

void SignProtocol::SendBlock(const SignTarget &to, Frames::Command command, const QByteArray &block, quint16,
                             quint16 word2, quint16, quint8)
{
    // Of the block words, only word2 goes into a plain block frame; the rest are taken and
    // ignored.
    writeFrame(to,
               Frames::blockFrame(m_options.ProtocolKind, m_options.PacketKind, to.address, command, word2, block),
               false);
}

void SignProtocol::SendMovieBlock(const SignTarget &to, Frames::Command command, const QByteArray &block,
                                  quint16 word1, quint16 word2, quint16 word3, quint8 byte4)
{
    writeFrame(to,
               Frames::movieBlockFrame(m_options.ProtocolKind, m_options.PacketKind, to.address, command, word1,
                                       word2, word3, byte4, block),
               false);
}

void SignProtocol::SendInfoData(const SignTarget &to, const QByteArray &data, int count)
{
    SendData(to, data, count, Frames::CMD_INFO_DATA);
}

void SignProtocol::SendEmergencyMessage(const SignTarget &to, int planeLength)
{
    // TCP is closed here rather than through writeFrame's flag, and left alone while another
    // exchange holds the link.
    if (m_tcp && !intruding())
        m_tcp->close();
    writeFrame(to, Frames::textFrame(m_options.ProtocolKind, to.address, EmgMsgHeader, planeLength), false);
}

void SignProtocol::SendNormalMessage(const SignTarget &to, int planeLength)
{
    if (m_tcp && !intruding())
        m_tcp->close();
    writeFrame(to, Frames::textFrame(m_options.ProtocolKind, to.address, NormMsgHeader, planeLength), false);
}

void SignProtocol::SendRecord(const SignTarget &to, Frames::Command command, quint16 value)
{
    // ColorFrame is completed in place, then its bytes are put into a QByteArray for the write.
    Frames::completeColorFrame(ColorFrame, to.address, command, value);
    writeFrame(to, QByteArray(reinterpret_cast<const char *>(ColorFrame.data()), int(ColorFrame.size())),
               false);
}

void SignProtocol::SendTimeSync(const SignTarget &to, const std::array<quint8, 7> &time)
{
    SendData(to, QByteArray(reinterpret_cast<const char *>(time.data()), 7), 7,
             Frames::CMD_TIME_SYNC);
}

void SignProtocol::SendOnOffTime(const SignTarget &to, const std::array<quint8, 5> &onOff)
{
    SendData(to, QByteArray(reinterpret_cast<const char *>(onOff.data()), 5), 5,
             Frames::CMD_ONOFF_TIME);
}

bool SignProtocol::SendCDMASMS(int, const QString &destination, const QString &logPrefix)
{
    // The first argument is not used. A message that cannot be built is shown and logged even when
    // the modem is closed.
    const Frames::SmsCommand sms = Frames::smsCommand(destination, m_options.ModemNum, SmsBody, language().isKorean());
    if (sms.bytes.isEmpty()) {
        showStatus(logPrefix + sms.error);
        if (m_reporter)
            m_reporter->addLogLine(logPrefix, sms.error);
        return false;
    }
    if (!m_modem || !m_modem->isOpen() || intruding())
        return false;
    // True only when the modem took the bytes. The modem's own confirmation arrives later through
    // parseModemBytes.
    return m_modem->write(sms.bytes);
}

// ---------------------------------------------------------------- send-and-wait

QString SignProtocol::unsentReason() const
{
    switch (m_unsent) {
    case Unsent::Busy:
        return linkBusyText();
    case Unsent::TooLong:
        return language().either("the frame is too long to send", "프레임이 너무 길어 보낼 수 없음");
    case Unsent::NoLink:
        return language().either("no link is open", "열린 연결이 없음");
    case Unsent::Link:
        // A link that would not come up is worded from the outcome and fault that writeFrame
        // stored.
        return SignOutcome::linkText(m_unsentLink, language());
    }
    return QString();
}

SignOutcome SignProtocol::outcomeOfWait(int waitedMs) const
{
    // The order decides: a reply wins even if a cancel or a drop was also flagged, and a cancel
    // wins over an unsent frame. waitedMs is the planned wait, which only a wait that ran to its
    // end can lead to.
    if (m_replyReceived)
        return m_lastRefused ? SignOutcome::refused() : SignOutcome::sent();
    if (m_cancelFlag)
        return SignOutcome::cancelled();
    if (!m_lastWritten)
        return SignOutcome::notReached(unsentReason());
    if (m_dropped)
        return SignOutcome::notReached(SignOutcome::faultText(m_dropFault, language()));
    return SignOutcome::noAnswer(waitedMs);
}

SignOutcome SignProtocol::WaitAnswer(int slices)
{
    runSlices(slices, WakeReply | WakeCancel | WakeDrop);
    return outcomeOfWait(slices * SliceMs);
}

SignTarget SignProtocol::configuredTarget() const
{
    // A nonzero ComKind means TCP; either way the address is Controler1.
    SignTarget t = m_options.ComKind ? SignTarget::tcp(m_options.Controler1) : SignTarget::serial(m_options.Controler1);
    t.link = m_options.ConfiguredLink;
    return t;
}

void SignProtocol::reportFailure(const SignTarget &to, const SignOutcome &outcome, Timeout report)
{
    // Silent reports nothing. Status gives one status line with the caption text in front.
    // MessageBox gives the sign's line in the status bar and then a box with both lines.
    if (report == Timeout::Silent)
        return;
    const QString text = caption(Caption::Message44);
    const QString line = outcome.line(to.describe(language()), language());
    if (report == Timeout::Status) {
        showStatus(text + QLatin1Char(' ') + line);
        return;
    }
    showStatus(line);
    if (!m_reporter)
        return;
    // The box's own text first, then which sign and why.
    m_reporter->showMessageBox(twoLineBox(text, line, caption(Caption::MessageButton04)));
}

SignOutcome SignProtocol::waitForAnswer(const SignTarget &to, Timeout report)
{
    // At a low rate a long block is still on the line when the write returns:
    // the sign's time to answer starts once it is out.
    const int wire = std::exchange(m_wireSlices, 0);
    if (m_options.DelayRun) {
        // Replies are not looked at: the pause ends only early on a cancel,
        // and counts as taken either way.
        runSlices(m_options.DelayTime, WakeCancel);
        return SignOutcome::sent();
    }
    // For example, 500 slices plus 10 wire slices is a wait of 5100 ms, which a NoAnswer words as
    // "no answer in 5 s".
    runSlices(ReplySlices + wire, WakeReply | WakeCancel | WakeDrop);
    const SignOutcome outcome = outcomeOfWait((ReplySlices + wire) * SliceMs);
    // Nothing is reported here on an answer, on a cancel, or in multi-sign mode; there the caller
    // gets the outcome to handle.
    if (outcome.answered() || outcome.kind() == SignOutcome::Kind::Cancelled || m_options.Multi)
        return outcome;
    reportFailure(to, outcome, report);
    return outcome;
}

SignOutcome SignProtocol::unsentBlock(const SignTarget &to)
{
    // A block that never left (the link is down and would not come up) gets
    // no answer: its sender learns that now instead of after five seconds.
    m_wireSlices = 0;
    // Running events once lets a pending cancel be seen before the failure is reported.
    QCoreApplication::processEvents();
    if (m_cancelFlag)
        return SignOutcome::cancelled();
    const SignOutcome outcome = SignOutcome::notReached(unsentReason());
    if (!m_options.Multi)
        reportFailure(to, outcome, Timeout::Status);
    return outcome;
}

SignOutcome SignProtocol::SendCommandWait(const SignTarget &to, quint8 parameter, Frames::Command command)
{
    // Each wait method checks intruding() first, so a busy link is neither written nor has its
    // flags cleared.
    if (intruding())
        return SignOutcome::notReached(linkBusyText());
    SendCommand(to, parameter, command);
    setReplyReceived(false);
    return waitForAnswer(to, Timeout::MessageBox);
}

SignOutcome SignProtocol::SendDataWait(const SignTarget &to, const QByteArray &data, int count,
                                       Frames::Command command, bool showError)
{
    if (intruding())
        return SignOutcome::notReached(linkBusyText());
    SendData(to, data, count, command);
    setReplyReceived(false);
    return waitForAnswer(to, showError ? Timeout::MessageBox : Timeout::Silent);
}

SignOutcome SignProtocol::SendBlockWait(const SignTarget &to, Frames::Command command, const QByteArray &block,
                                        quint16 word1, quint16 word2, quint16 word3, quint8 byte4)
{
    if (intruding())
        return SignOutcome::notReached(linkBusyText());
    setReplyReceived(false);
    if (command == Frames::CMD_NORMAL_MSG_DATA)
        SendMovieBlock(to, command, block, word1, word2, word3, byte4);
    else
        SendBlock(to, command, block, word1, word2, word3, byte4);
    // A block that did not go out is answered at once; in DelayRun mode the pause still runs, as
    // waitForAnswer does.
    if (!m_lastWritten && !m_options.DelayRun)
        return unsentBlock(to);
    return waitForAnswer(to, Timeout::Status);
}

SignOutcome SignProtocol::SendScheduleBlockWait(const SignTarget &to, Frames::Command command, const QByteArray &data,
                                                int count, quint8 blockIndex)
{
    if (intruding())
        return SignOutcome::notReached(linkBusyText());
    setReplyReceived(false);
    SendScheduleBlock(to, command, data, count, blockIndex);
    if (!m_lastWritten && !m_options.DelayRun)
        return unsentBlock(to);
    return waitForAnswer(to, Timeout::Status);
}

SignOutcome SignProtocol::SendTextMessageWait(const SignTarget &to, int kind, int planeLength, bool showError)
{
    if (intruding())
        return SignOutcome::notReached(linkBusyText());
    setReplyReceived(false);
    // Kind 1 sends the emergency text; any other kind sends the normal text.
    if (kind == 1)
        SendEmergencyMessage(to, planeLength);
    else
        SendNormalMessage(to, planeLength);
    return waitForAnswer(to, showError ? Timeout::MessageBox : Timeout::Silent);
}

SignOutcome SignProtocol::SendFrameWait(const SignTarget &to, const QByteArray &frame, bool closeTcpFirst)
{
    if (intruding())
        return SignOutcome::notReached(linkBusyText());
    writeFrame(to, frame, closeTcpFirst);
    setReplyReceived(false);
    return waitForAnswer(to, Timeout::MessageBox);
}

bool SignProtocol::SendFrame(const SignTarget &to, const QByteArray &frame, bool closeTcpFirst)
{
    if (intruding())
        return false;
    if (frame.isEmpty())
        return false;
    writeFrame(to, frame, closeTcpFirst);
    // The result says whether the chosen link is up after the write, not whether the write itself
    // succeeded.
    return to.overTcp() ? (m_tcp && m_tcp->isConnected()) : (m_serial && m_serial->isOpen());
}

SignOutcome SignProtocol::SendInfoDataWait(const SignTarget &to, const QByteArray &data, int count)
{
    if (intruding())
        return SignOutcome::notReached(linkBusyText());
    SendInfoData(to, data, count);
    setReplyReceived(false);
    return waitForAnswer(to, Timeout::MessageBox);
}

SignOutcome SignProtocol::SendEmergencyMessageWait()
{
    return SendTextMessageWait(configuredTarget(), 1, DataFileLen, false);
}

SignOutcome SignProtocol::SendRecordWait(const SignTarget &to, Frames::Command command, quint16 value, int, int mode)
{
    if (intruding())
        return SignOutcome::notReached(linkBusyText());
    // Only mode 1 sends the record; any other mode ignores command and value.
    if (mode == 1) {
        setReplyReceived(false);
        SendRecord(to, command, value);
        return waitForAnswer(to, Timeout::Silent);
    }
    // The emergency text to the configured sign, then a second wait on the
    // same flags, which ends after one slice when the first was answered.
    SendEmergencyMessageWait();
    return waitForAnswer(configuredTarget(), Timeout::Silent);
}

// ---------------------------------------------------------------- replies

void SignProtocol::setOtherSignAddresses(const SignLink *link, const QList<quint8> &addresses)
{
    // An empty list removes the link's entry, so its lookups give an empty list and no reply there
    // counts as another sign's.
    if (addresses.isEmpty())
        m_otherSigns.remove(link);
    else
        m_otherSigns.insert(link, addresses);
}

bool SignProtocol::strayReply(const SignLink *source, quint8 address) const
{
    // A late answer on the other sign link (a serial sign that missed its wait
    // while a TCP sign is being asked, or the other way round) answers nothing.
    if (source && m_sentTo && source != m_sentTo)
        return true;
    // Nor does one from another sign on the same bus. A sign that answers with
    // an address no listed sign has is still taken at its word.
    if (!m_options.Multi || !source || address == m_sentAddress)
        return false;
    // For example, in multi-sign mode with the frame sent to address 3, a reply from address 5 is
    // dropped when 5 is listed for that link, and taken when it is not.
    return m_otherSigns.value(source).contains(address);
}

void SignProtocol::parseReplyFrom(const SignLink *source, const QByteArray &bytes)
{
    for (char c : bytes) {
        // The parser keeps a partly read frame across calls; each completed frame is checked for
        // being stray before it counts.
        if (m_parser.feed(quint8(c), m_options.ProtocolKind) && !strayReply(source, m_parser.lastFrame().Address))
            replyComplete(m_parser.lastFrame());
    }
}

void SignProtocol::replyComplete(const ReplyParser::Frame &frame)
{
    const quint8 cmd = frame.Command;
    // The status and sensor replies carry data where the others carry their code.
    m_lastRefused = cmd != Frames::CMD_UPLOAD && cmd != Frames::CMD_CDS_UPLOAD && frame.Data[0] == Frames::NAK;
    // The refusal is set before the flag wakes the wait, so outcomeOfWait reads it for this reply.
    setReplyReceived(true);
    switch (cmd) {
    case Frames::CMD_PLC_SETUP:
        break;
    case Frames::CMD_UPLOAD:
        // The status reply is passed on only while BoardViewDown is set, with element 4 of
        // BoardStatus().
        if (BoardViewDown) {
            emit boardViewReply(BoardStatus()[4]);
            showStatus(QStringLiteral("[%1][%2] %3").arg(ReplyText()).arg(cmd).arg(caption(Caption::Message30)));
        }
        break;
    case Frames::CMD_CDS_UPLOAD:
        emit lightSensorValues(frame.Data[1], frame.Data[2]);
        showStatus(QStringLiteral("[%1 %2 %3][%4] %5")
                       .arg(frame.Data[0])
                       .arg(frame.Data[1])
                       .arg(frame.Data[2])
                       .arg(cmd)
                       .arg(caption(Caption::Message59)));
        break;
    default: {
        const std::optional<Caption> key = Frames::replyCaption(cmd);
        // A command with no caption gets an empty caption text after its code.
        showStatus(QStringLiteral("[%1][%2] %3").arg(ReplyText()).arg(cmd).arg(key ? caption(*key) : QString()));
        break;
    }
    }
}

void SignProtocol::parseModemBytes(const QByteArray &bytes)
{
    for (char c : bytes) {
        // Of the modem's results, only SmsSent ends a wait; the others are shown in the status
        // bar.
        switch (m_modemScanner.feed(quint8(c))) {
        case ModemScanner::SendOk:
            showStatus(QStringLiteral("CMDA Send Success"));
            break;
        case ModemScanner::SmsSent:
            showStatus(QStringLiteral("CMDA SMS Send Success"));
            setReplyReceived(true);
            break;
        case ModemScanner::Error:
            showStatus(QStringLiteral("ERROR"));
            break;
        case ModemScanner::None:
            break;
        }
    }
}
