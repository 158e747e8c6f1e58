#include "signlink/tcplink.h"

TcpLink::TcpLink(QObject *parent)
    : SignLink(parent)
{
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        // frames are small and answered one by one: do not let them wait for more data
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_fault = {};
        m_up = true;
        emit connected();
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        const bool lostByPeer = m_up && !m_closing;
        m_up = false;
        if (lostByPeer) {
            // A reset and an orderly close look alike here: either way the sign ended it.
            if (m_fault.isNone())
                m_fault.kind = LinkFault::Kind::Closed;
            emit lost();
        }
        emit disconnected();
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            m_fault.kind = LinkFault::Kind::Refused;
            break;
        case QAbstractSocket::HostNotFoundError:
            m_fault.kind = LinkFault::Kind::HostNotFound;
            break;
        case QAbstractSocket::RemoteHostClosedError:
            m_fault.kind = LinkFault::Kind::Closed;
            break;
        default:
            m_fault.kind = LinkFault::Kind::Other;
            break;
        }
        m_fault.systemText = m_socket.errorString();
        emit errorOccurred(m_fault.systemText);
    });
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
    close();
    m_fault = {};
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
    m_closing = true;
    m_socket.abort();
    m_closing = false;
    m_up = false;
}
