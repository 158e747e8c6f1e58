#pragma once

#include "common/timesource.h"
#include "peers/simcard.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class PtyPair;

// A simulated sign: listens on 127.0.0.1 and/or serves a pty, parses the
// program's frames strictly (start bytes, length, end bytes, the optional
// check byte, the three zero bytes behind a schedule block) and answers as a
// sign does. Fault rules make it misbehave on purpose.
class SimSign : public QObject
{
    Q_OBJECT
public:
    struct Frame {
        QByteArray raw;        // every byte of the frame as received (with zero bytes behind it)
        quint8 address = 0;
        quint8 command = 0;
        QByteArray data;       // the data bytes
        bool stx = false;      // STX framing (else DLE)
        bool hadCheckByte = false;
        int trailingZeros = 0; // zero bytes seen behind a schedule block
        bool overPty = false;
    };

    struct Fault {
        enum Kind {
            NoReply,    // answer nothing
            ReplyCode,  // answer with `code` instead of ACK
            Late,       // answer after delayMs
            Dribble,    // answer one byte at a time
            Malformed,  // send `raw` instead of the answer
            Drop,       // drop the connection instead of answering
            Hold,       // keep the answer until releaseHeld()
            Reset,      // reset the TCP connection (RST) instead of answering
            HalfClose,  // shut the TCP connection's sending side, keep reading
            Hangup,     // close the pty's far end, as a pulled adapter
        };
        Kind kind = NoReply;
        int times = 1;       // frames it applies to; -1 for ever
        int command = -1;    // only frames of this command; -1 any
        quint8 code = 0x15;
        int delayMs = 0;
        QByteArray raw;
        int address = -1;    // only frames to this address (one sign of a bus); -1 any
    };

    explicit SimSign(QObject *parent = nullptr);
    ~SimSign() override;

    // Listens on 127.0.0.1 (0 picks a free port, or the one listened on
    // before); returns the port, 0 on failure.
    quint16 listenTcp(quint16 port = 0);
    // Opens a pty pair; returns the path the program opens (the pair's own
    // link to the device, see PtyPair::portPath), empty on failure.
    QString openPty();
    // The same, returning the pty's device itself: for another process, which
    // makes its own name for it (the pair's name goes with this process).
    QString openPtyDevice();
    QString ptyDevicePath() const;
    // Closes every link. The TCP port refuses connections from then on, and
    // stays the sign's until it listens again or is destroyed: a sign gone
    // from the network, whose port nobody else takes meanwhile.
    void close();

    void setProtocolKind(int kind) { m_protocolKind = kind; }
    // Frames carry a check byte (the weather and information-page frames).
    void setExpectCheckByte(bool on) { m_expectCheckByte = on; }
    // Data of the board-view ('a') and light-sensor ('i') replies.
    void setBoardStatusReply(const QByteArray &nineBytes) { m_boardStatus = nineBytes; }
    void setLightSensorReply(const QByteArray &threeBytes) { m_lightSensor = threeBytes; }
    // Delay of every dribbled byte.
    void setDribbleIntervalMs(int ms) { m_dribbleMs = ms; }
    // The time late and dribbled answers are timed on (real time until set).
    void setTimeSource(TimeSource *source) { m_time = source ? source : &TimeSource::system(); }

    // Answers only after the frame's wire time at this rate (8N1: ten bits a
    // byte), and the answer takes its own wire time; 0 answers at once.
    void setBaudRate(int baud) { m_baud = baud; }

    // The card the data blocks are stored on.
    SimCard &card() { return m_card; }
    const SimCard &card() const { return m_card; }

    // Sends the answers kept by Hold faults; returns how many.
    int releaseHeld();

    // skip: frames the fault matches that are let through first, so that it
    // hits the (skip + 1)-th frame of its command and those after it.
    void addFault(const Fault &fault, int skip = 0) { m_faults.append({fault, skip}); }
    void clearFaults() { m_faults.clear(); }

    // The reply a sign sends for a frame of this command with this data.
    QByteArray replyFor(quint8 address, quint8 command, std::optional<quint8> code = {}) const;

    const QList<Frame> &frames() const { return m_frames; }
    // One line per connection, disconnection, frame and rejected byte run.
    const QStringList &log() const { return m_log; }
    int connectionCount() const { return m_connections; }
    int badFrameCount() const { return m_badFrames; }
    // Every byte that reached the sign on any link, parsed or not.
    qint64 bytesReceived() const { return m_bytesReceived; }
    void clearLog();
    // Drops every TCP connection.
    void dropConnections();
    // Takes nothing from the pty for ms of real time (see PtyPair::stallReading).
    void stallPty(int ms);
    // The open TCP connections.
    QList<const QTcpSocket *> sockets() const;
    // Every simulated sign that exists now.
    static QList<SimSign *> all();

signals:
    void frameReceived(const SimSign::Frame &frame);
    void logLine(const QString &line);

private:
    bool ensurePty();
    // Shared: a frame handled while the buffer is parsed may drop the
    // connection (a fault, a test's slot), and the parse must outlive that.
    struct Peer {
        QPointer<QTcpSocket> socket; // null for the pty
        QByteArray buffer;
        std::optional<Frame> waitingZeros; // schedule block waiting for its zero bytes
        bool gone = false;                 // dropped: bytes still buffered are not parsed
    };
    using PeerPtr = std::shared_ptr<Peer>;

    void addLog(const QString &line);
    void onNewConnection();
    void onBytes(const PeerPtr &peer, const QByteArray &bytes);
    void parse(Peer *peer);
    void forget(const PeerPtr &peer);
    // Length of a complete frame at the start of the buffer, 0 when more bytes
    // are needed, -1 when the start is not a valid frame (error filled in).
    int frameLength(const QByteArray &buf, QString *error) const;
    void handleFrame(Peer *peer, Frame frame);
    void answer(Peer *peer, const Frame &frame);
    std::optional<Fault> takeFault(quint8 command, quint8 address);

    QTcpServer *m_server = nullptr;
    int m_tcpFd = -1; // holds the TCP port from the first listen on
    PtyPair *m_pty = nullptr;
    QList<PeerPtr> m_peers;
    PeerPtr m_ptyPeer;
    int m_protocolKind = 0;
    bool m_expectCheckByte = false;
    QByteArray m_boardStatus = QByteArray(9, '\0');
    QByteArray m_lightSensor = QByteArray(3, '\0');
    int m_dribbleMs = 1;
    struct PendingFault {
        Fault fault;
        int skip = 0;
    };
    QList<PendingFault> m_faults;
    SimCard m_card;
    int m_baud = 0;
    qint64 m_lineFreeAt = 0; // when the last received byte has crossed the paced line, in ms of the time source
    QList<std::function<void()>> m_held;
    TimeSource *m_time = &TimeSource::system();
    QList<Frame> m_frames;
    QStringList m_log;
    int m_connections = 0;
    int m_badFrames = 0;
    qint64 m_bytesReceived = 0;
};
