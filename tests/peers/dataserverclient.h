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

    // Connects to host:port; waits at most timeoutMs for the connection.
    bool connectTo(const QString &host, quint16 port, int timeoutMs = 5000);
    // Writes the bytes as one write.
    void send(const QByteArray &bytes);
    // A record: "STX!" and the lines, each ended by LF.
    static QByteArray record(const QList<QByteArray> &lines, const QByteArray &lineEnd = "\n");
    // Waits until count replies have come (or the connection ends); false on time-out.
    bool waitForReplies(int count, int timeoutMs = 5000);
    // Waits until the program closes the connection.
    bool waitForClose(int timeoutMs = 5000);

    const QList<QByteArray> &replies() const { return m_replies; }
    bool closedByPeer() const { return m_closed; }
    void close();

signals:
    void replyReceived(const QByteArray &reply);

private:
    QTcpSocket *m_socket;
    QByteArray m_buffer;
    QList<QByteArray> m_replies;
    bool m_closed = false;
};
