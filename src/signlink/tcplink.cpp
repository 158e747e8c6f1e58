#include "signlink/tcplink.h"

TcpLink::TcpLink(QObject *parent)
    : SignLink(parent)
{
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        // frames are small and answered one by one: do not let them wait for more data
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit connected();
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, &SignLink::disconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { emit errorOccurred(m_socket.errorString()); });
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = m_socket.readAll();
        if (!bytes.isEmpty())
            emit bytesReceived(bytes);
    });
}

void TcpLink::setEndpoint(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
}

bool TcpLink::isOpen() const
{
    return m_socket.state() != QAbstractSocket::UnconnectedState;
}

bool TcpLink::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool TcpLink::open()
{
    m_socket.abort();
    if (m_host.isEmpty())
        return false;
    m_socket.connectToHost(m_host, m_port);
    return true;
}

bool TcpLink::write(const QByteArray &bytes)
{
    // A socket that is still connecting would queue the frame and send it
    // whenever it comes up, long after its wait ran out: never let it.
    if (!isConnected())
        return false;
    return m_socket.write(bytes) == bytes.size();
}

void TcpLink::close()
{
    m_socket.abort();
}
