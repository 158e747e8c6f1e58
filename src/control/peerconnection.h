#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// One accepted TCP connection on its own descriptor. The two directions are
// kept apart, which QTcpSocket does not do: the peer's end of stream or reset
// ends only our reading, and only once we have read all the kernel still holds
// of it; a peer that has shut down its sending side still gets what we write;
// a write the peer can no longer take drops our unsent bytes and nothing we
// have yet to read. A close never resets a connection whose peer still
// sends: what it sent is read away first, so the answers the kernel still
// holds for it are delivered and not thrown away.
class PeerConnection : public QObject
{
    Q_OBJECT
public:
    // What close() reads away at most; a peer that sends faster than that is reset.
    static constexpr qint64 MaxDiscardedAtClose = 16 * 1024 * 1024;

    // Takes the descriptor (made non-blocking here); it is closed with this object.
    explicit PeerConnection(int fd, QObject *parent = nullptr);
    ~PeerConnection() override;

    // At most max bytes of what the kernel holds now; empty when there are
    // none yet or the stream has ended.
    QByteArray read(qint64 max);
    // The peer's stream has ended (end of stream or reset) and all of it is read.
    bool readEnded() const { return m_readEnded; }
    // Whether readyRead() comes when bytes arrive: off while the reader has no room.
    void setReading(bool on);
    // The peer has closed its sending side or gone away, whether or not we
    // have read all it sent (asks the kernel; no byte is taken).
    bool peerHasClosed() const;

    // Queues bytes for the peer; they go as it takes them.
    void write(const QByteArray &bytes);
    qint64 bytesToWrite() const { return m_out.size(); }
    // The peer can take no more: what waited is dropped and further writes are ignored.
    bool writeEnded() const { return m_writeEnded; }
    // Sends our end of stream once everything queued has gone to the kernel.
    void endWriting();
    // Bytes handed to the kernel that the peer has not acknowledged yet.
    qint64 unacknowledgedBytes() const;
    // Reads and drops what the peer sent, at most max bytes.
    void discardInput(qint64 max);

    // Closes the descriptor now: queued bytes get one more try without
    // waiting, those the peer cannot take now are dropped.
    void close();
    bool isClosed() const { return m_fd < 0; }

signals:
    void readyRead();
    // Some queued bytes went to the peer.
    void bytesWritten();
    // A write failed: the peer is gone.
    void writeFailed();

private:
    void flush();

    int m_fd;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_out;
    bool m_readEnded = false;
    bool m_writeEnded = false;
    bool m_endWriting = false;
};
