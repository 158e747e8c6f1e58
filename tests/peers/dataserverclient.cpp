#include "peers/dataserverclient.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

DataServerClient::DataServerClient(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        m_buffer += m_socket->readAll();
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
