#pragma once

#include "common/timesource.h"
#include "language/flanguage.h"
#include "signlink/frames.h"
#include "signlink/modemscanner.h"
#include "signlink/replyparser.h"
#include "signlink/signexchangerunner.h"
#include "signlink/signlink.h"
#include "signlink/signlinktarget.h"
#include "signlink/signoutcome.h"
#include "signlink/signtarget.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class Reporter;
class SignLink;

// The settings the protocol layer reads, filled from the settings record by
// the owner and refreshed whenever they change.
struct ProtocolOptions {
    int ProtocolKind = 0;   // 0 DLE framing, any other value STX framing
    int PacketKind = 1;     // 0 blocks of 512 bytes, else 1024
    quint8 Controler1 = 0;  // address of the configured sign
    bool ComKind = false;   // the configured sign is reached by TCP
    LinkIdentity ConfiguredLink; // the configured sign's port, or host and port
    bool Multi = false;     // multi-sign mode: send-and-wait reports no failure
    bool DelayRun = false;  // pause instead of waiting for replies
    int DelayTime = 50;     // slices of that pause
    QString ModemNum;       // the modem's own number for the SMS command
};

// Frames, send-and-wait and reply parsing for the sign links. The main window
// owns one and gives it its links; the flags ReplyReceived and CancelFlag live
// here and every wait ends on either.
class SignProtocol : public QObject
{
    Q_OBJECT
public:
    // Slices a connection gets before one that has not reported counts as failed.
    static constexpr int ConnectSlices = 100;

    explicit SignProtocol(QObject *parent = nullptr);
    ~SignProtocol() override;

    // --- set-up ---
    void setOptions(const ProtocolOptions &options) { m_options = options; }
    const ProtocolOptions &options() const { return m_options; }
    void setReporter(Reporter *reporter) { m_reporter = reporter; }
    // The caption record of the run; until set, the built-in English texts.
    void setLanguage(const FLanguage *language) { m_language = language; }
    // ClientSocket1, ComPort1 and ComPort2. Their received bytes go to the
    // reply parser (sign links) or the modem scanner (modem link).
    void setTcpLink(SignLink *link);
    void setSerialLink(SignLink *link);
    void setModemLink(SignLink *link);
    SignLink *tcpLink() const { return m_tcp; }
    SignLink *serialLink() const { return m_serial; }
    SignLink *modemLink() const { return m_modem; }
    // The time every wait runs on (real time until set; tests give virtual time).
    void setTimeSource(TimeSource *source) { m_time = source ? source : &TimeSource::system(); }
    TimeSource &timeSource() const { return *m_time; }

    // --- flags of the send-and-wait layer ---
    bool ReplyReceived() const { return m_replyReceived; }
    void setReplyReceived(bool on);
    bool CancelFlag() const { return m_cancelFlag; }
    void setCancelFlag(bool on);

    // Seconds since the last TCP frame; the clock timer counts it up and closes
    // the connection when it exceeds ComCloseTotal.
    int ComCloseCnt = 0;
    // Set when the client socket reports a connection since the last open.
    bool SocketConnected = false;
    // Templates of the emergency and normal text frames.
    _STMsgHeader EmgMsgHeader;
    _STMsgHeader NormMsgHeader;
    // Colour-table frame; callers fill bytes 8 to 103.
    std::array<quint8, Frames::ColorFrameSize> ColorFrame{};
    // The 80 characters of the power SMS.
    QByteArray SmsBody = QByteArray(Frames::SmsBodyLength, '0');
    // Byte length of the loaded data file, the plane length of SendEmergencyMessageWait.
    int DataFileLen = 0;
    // While true (the board-view button is down) a status reply moves the preview.
    bool BoardViewDown = false;

    // --- reply state ---
    const _STRecvState &RecvState() const { return m_parser.RecvState; }
    const BoardStatusBytes &BoardStatus() const { return m_parser.BoardStatus; }
    const QString &ReplyText() const { return m_parser.ReplyText; }
    // The last complete reply (its command and first data bytes: Data[0] is
    // the reply code, ACK or NAK).
    const ReplyParser::Frame &lastReply() const { return m_parser.lastFrame(); }
    quint8 ModemRecvState() const { return m_modemScanner.ModemRecvState; }
    // Feeds received bytes of the modem link to the modem scanner (the link
    // does it through bytesReceived; a sign link's go to the reply parser).
    void parseModemBytes(const QByteArray &bytes);
    // Multi-sign mode: the addresses of the other listed signs that share this
    // link (one serial bus, one host and port). A reply naming one of them is
    // that sign's, late, and answers no frame sent to another address. The
    // link owner sets them whenever it opens the link.
    void setOtherSignAddresses(const SignLink *link, const QList<quint8> &addresses);

    // --- builders: write a frame at once, never wait for the answer ---
    void SendCommand(const SignTarget &to, quint8 parameter, Frames::Command command);
    void SendData(const SignTarget &to, const QByteArray &data, int count, Frames::Command command);
    void SendScheduleBlock(const SignTarget &to, Frames::Command command, const QByteArray &data, int count,
                           quint8 blockIndex);
    void SendBlock(const SignTarget &to, Frames::Command command, const QByteArray &block, quint16 word1,
                   quint16 word2, quint16 word3, quint8 byte4);
    void SendMovieBlock(const SignTarget &to, Frames::Command command, const QByteArray &block, quint16 word1,
                        quint16 word2, quint16 word3, quint8 byte4);
    void SendInfoData(const SignTarget &to, const QByteArray &data, int count);
    void SendEmergencyMessage(const SignTarget &to, int planeLength);
    void SendNormalMessage(const SignTarget &to, int planeLength);
    void SendRecord(const SignTarget &to, Frames::Command command, quint16 value);
    void SendTimeSync(const SignTarget &to, const std::array<quint8, 7> &time);
    void SendOnOffTime(const SignTarget &to, const std::array<quint8, 5> &onOff);
    // Writes the SMS command to the modem port. False, with a status text and
    // a log line under logPrefix (the sign's), when a number or the body would
    // not make a safe command; false silently when the modem port is not open.
    bool SendCDMASMS(int unused, const QString &destination, const QString &logPrefix = QString());

    // --- waiting ---
    // Waits up to n slices; ends as soon as ReplyReceived or CancelFlag is set.
    void WaitReply(int slices);
    // WaitReply for the answer to a frame a builder just wrote, and how it
    // ended; nothing is reported.
    SignOutcome WaitAnswer(int slices);
    // True while a wait runs (a send is waiting for its answer).
    bool waiting() const { return m_waitDepth > 0; }

    // --- one command at a time ---
    // Every exchange with a sign runs through runner(): it holds the sign links
    // from its start to its end, across all its frames, waits and pauses.
    using HoldKind = SignExchangeRunner::HoldKind;
    SignExchangeRunner &runner() { return m_runner; }
    // Held by a command, or a wait runs: nothing else may use the links now.
    bool linkBusy() const { return m_runner.held() || m_waitDepth > 0; }
    // The refusal text of a command started while the link is busy.
    QString linkBusyText() const;

    // --- send-and-wait: how the exchange ended (answered() where the old
    // senders said true). A failure box or status line names the sign. ---
    SignOutcome SendCommandWait(const SignTarget &to, quint8 parameter, Frames::Command command);
    SignOutcome SendDataWait(const SignTarget &to, const QByteArray &data, int count, Frames::Command command,
                      bool showError);
    SignOutcome SendBlockWait(const SignTarget &to, Frames::Command command, const QByteArray &block, quint16 word1,
                       quint16 word2, quint16 word3, quint8 byte4);
    SignOutcome SendScheduleBlockWait(const SignTarget &to, Frames::Command command, const QByteArray &data, int count,
                               quint8 blockIndex);
    SignOutcome SendTextMessageWait(const SignTarget &to, int kind, int planeLength, bool showError);
    SignOutcome SendInfoDataWait(const SignTarget &to, const QByteArray &data, int count);
    SignOutcome SendRecordWait(const SignTarget &to, Frames::Command command, quint16 value, int unused, int mode);
    // A frame built elsewhere (the check-byte frames of the information pages and
    // the weather): written as the builders write theirs, closing the TCP link
    // first when asked, then waited for like SendDataWait with its failure box.
    SignOutcome SendFrameWait(const SignTarget &to, const QByteArray &frame, bool closeTcpFirst);
    // A frame built elsewhere, written as the builders write theirs (connecting
    // TCP on demand) without waiting for the answer. True when a link took it.
    bool SendFrame(const SignTarget &to, const QByteArray &frame, bool closeTcpFirst);
    // The emergency text frame to the configured sign (ComKind, ConfiguredLink, Controler1,
    // DataFileLen), with no message box; its arguments are not used.
    SignOutcome SendEmergencyMessageWait();

signals:
    // The last running wait ended: the link is free again.
    void waitsEnded();
    // A command took the links (true) or gave them back (false); quiet for a
    // feed's job, which leaves the window as it is.
    void linkHeldChanged(bool held, bool quiet);
    // A board-view status reply arrived while BoardViewDown: the preview stops
    // and restarts on this item (PreviewStartIndex). Emitted before the status text.
    void boardViewReply(int previewStartIndex);
    // A light-sensor reply: the values for the control dialog's panels.
    void lightSensorValues(int cdsRead, int cds2Read);

private:
    friend class SignExchangeRunner; // says a refusal on the status bar
    enum WakeOn { WakeReply = 1, WakeCancel = 2, WakeConnect = 4, WakeDrop = 8 };
    enum class Timeout { MessageBox, Status, Silent };

    const QString &caption(Caption key) const { return language().text(key); }
    // The language set, else the built-in texts (made on first use: the
    // program sets its own language at once).
    const FLanguage &language() const;
    void showStatus(const QString &text);
    // Runs up to n slices in a local event loop, ended early by the conditions of mask.
    void runSlices(int slices, int mask);
    bool woken(int mask) const;
    void wakeWaits();

    // Writes a built frame to the link as a builder does.
    void writeFrame(const SignTarget &to, const QByteArray &frame, bool closeTcpFirst);
    void connectOnDemand();
    // A link went down: a wait for the answer to a frame it carried ends now.
    void linkLost(const SignLink *link);
    SignOutcome waitForAnswer(const SignTarget &to, Timeout report);
    SignOutcome unsentBlock(const SignTarget &to);
    // How the last wait ended, from the flags it ran on.
    SignOutcome outcomeOfWait(int waitedMs) const;
    void reportFailure(const SignTarget &to, const SignOutcome &outcome, Timeout report);
    // The configured sign as the options name it.
    SignTarget configuredTarget() const;
    // Why the last frame did not go out.
    QString unsentReason() const;
    void replyComplete(const ReplyParser::Frame &frame);
    void parseReplyFrom(const SignLink *source, const QByteArray &bytes);
    // The reply came over another link than the last frame, or names another
    // sign of the bus than the one the last frame went to.
    bool strayReply(const SignLink *source, quint8 address) const;
    // Called from inside a running wait: what is sent there would go out in
    // the middle of another command's exchange.
    bool intruding() const { return m_waitDepth > 0; }

    ProtocolOptions m_options;
    Reporter *m_reporter = nullptr;
    mutable std::unique_ptr<FLanguage> m_builtIn;
    const FLanguage *m_language = nullptr;
    QPointer<SignLink> m_tcp;
    QPointer<SignLink> m_serial;
    QPointer<SignLink> m_modem;
    TimeSource *m_time = &TimeSource::system();
    bool m_replyReceived = false;
    bool m_lastRefused = false; // the last complete reply carried NAK
    bool m_cancelFlag = false;
    bool m_connectWaitOver = false;
    // Slices the last frame written to the serial port still takes on the
    // line; the reply window starts after them.
    int m_wireSlices = 0;
    bool m_dying = false;
    int m_waitDepth = 0; // waits running, nested ones included
    // The last frame was handed to an open link.
    bool m_lastWritten = false;
    // Why it was not: busy, too long, no link, or the link did not come up
    // (m_unsentLink says how).
    enum class Unsent { Busy, TooLong, NoLink, Link };
    Unsent m_unsent = Unsent::NoLink;
    LinkResult m_unsentLink;
    // The link the last frame went to went down before its answer came.
    bool m_dropped = false;
    LinkFault m_dropFault;
    // The link the last frame went to: only a reply from it answers the frame.
    const SignLink *m_sentTo = nullptr;
    // The address byte of the last frame written.
    std::optional<quint8> m_sentAddress;
    QHash<const SignLink *, QList<quint8>> m_otherSigns;
    SignExchangeRunner m_runner{*this};
    ReplyParser m_parser;
    ModemScanner m_modemScanner;
};
