#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpSocket;

// A data server as the program meets it: connects to the program's listening
// port, writes records and collects the 66-byte replies.
class DataServerClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReplySize = 66;

    explicit DataServerClient(QObject *parent = nullptr);
    ~DataServerClient() override;

    // Limit of every wait: long enough for a loaded machine and the sanitizer
    // build, reached only when what is waited for never comes.
    static constexpr int WaitMs = 60000;

    // Connects to host:port; waits at most timeoutMs for the connection.
    bool connectTo(const QString &host, quint16 port, int timeoutMs = WaitMs);
    // Keeps our side's send buffer small (after connectTo), so a burst meets
    // the program's flow control rather than our kernel's memory.
    void limitSendBuffer(int bytes);
    // Writes the bytes as one write.
    void send(const QByteArray &bytes);
    // A record: "STX!" and the lines, each ended by LF.
    static QByteArray record(const QList<QByteArray> &lines, const QByteArray &lineEnd = "\n");
    // Waits until count replies have come (or the connection ends); false on time-out.
    bool waitForReplies(int count, int timeoutMs = WaitMs);
    // Waits until the program closes the connection.
    bool waitForClose(int timeoutMs = WaitMs);
    // Whether all bytes written have reached the program's side (its kernel
    // holds them or the program has read them), and waiting until they have.
    bool delivered() const;
    bool waitUntilDelivered(int timeoutMs = WaitMs);

    const QList<QByteArray> &replies() const { return m_replies; }
    bool closedByPeer() const { return m_closed; }
    // Written bytes the kernel has not taken yet.
    qint64 unsentBytes() const;
    // Ends the connection the ordinary way (FIN after what was written).
    void close();
    // Ends it with a reset: what is unsent here is lost, unread replies too.
    void reset();
    // Ends only our sending side; replies are still read.
    void shutdownWrite();

signals:
    void replyReceived(const QByteArray &reply);

private:
    QTcpSocket *m_socket;
    QByteArray m_buffer;
    QList<QByteArray> m_replies;
    bool m_closed = false;
};
