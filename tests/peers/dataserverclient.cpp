/*
 * A test-side TCP client that talks to the program the way a data server would. The constructor
 * cuts the incoming stream into fixed 66-byte replies, kept in order, and sets m_closed when the
 * peer disconnects. The wait methods spin short nested event loops so that these slots run while a
 * test waits. The other calls go below QTcpSocket to the socket descriptor to shrink the send
 * buffer, read the kernel's send queue, reset or half-close.
 */
#include "peers/dataserverclient.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

DataServerClient::DataServerClient(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        m_buffer += m_socket->readAll();
        // Replies may arrive split or joined. Whole ones are taken off the front, and a partial
        // tail stays in m_buffer until the next read completes it.
        while (m_buffer.size() >= ReplySize) {
            const QByteArray reply = m_buffer.left(ReplySize);
            m_buffer.remove(0, ReplySize);
            m_replies << reply;
            emit replyReceived(reply);
        }
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { m_closed = true; });
}

DataServerClient::~DataServerClient()
{
    // abort drops the connection at once and discards anything still unwritten.
    m_socket->abort();
}

bool DataServerClient::connectTo(const QString &host, quint16 port, int timeoutMs)
{
    m_socket->connectToHost(host, port);
    return m_socket->waitForConnected(timeoutMs);
}

void DataServerClient::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

QByteArray DataServerClient::record(const QList<QByteArray> &lines, const QByteArray &lineEnd)
{
    QByteArray out("STX!");
    for (const QByteArray &line : lines)
        out += line + lineEnd;
    return out;
}

namespace {
// Checks done every 5 ms from a nested event loop, so socket signals are delivered in between.
// Returns false once the deadline passes with done still false.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
} // namespace

bool DataServerClient::waitForReplies(int count, int timeoutMs)
{
    // The wait ends early when the peer closes, but it reports success only if enough replies
    // arrived first.
    return waitFor([this, count] { return m_replies.size() >= count || m_closed; }, timeoutMs)
           && m_replies.size() >= count;
}

bool DataServerClient::waitForClose(int timeoutMs)
{
    return waitFor([this] { return m_closed; }, timeoutMs);
}

void DataServerClient::close()
{
    m_socket->disconnectFromHost();
}

qint64 DataServerClient::unsentBytes() const
{
    return m_socket->bytesToWrite();
}

bool DataServerClient::delivered() const
{
    int unsent = 0;
    // Bytes in our send queue not yet sent: on loopback what is sent is in
    // the other side's receive queue (its acknowledgement may come later).
    return m_socket->bytesToWrite() == 0 && ::ioctl(int(m_socket->socketDescriptor()), SIOCOUTQNSD, &unsent) == 0
           && unsent == 0;
}

bool DataServerClient::waitUntilDelivered(int timeoutMs)
{
    return waitFor([this] { return delivered(); }, timeoutMs);
}

void DataServerClient::limitSendBuffer(int bytes)
{
    ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void DataServerClient::reset()
{
    // Lingering with a zero timeout makes the close send a reset and throw away unsent data.
    const linger hard{1, 0};
    ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    m_socket->abort();
}

void DataServerClient::shutdownWrite()
{
    // Flushing first hands the written bytes to the kernel before SHUT_WR ends our direction.
    m_socket->flush();
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
}
