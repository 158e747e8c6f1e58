/*
 * Wraps an accepted socket descriptor with two Qt socket notifiers: the read notifier raises
 * readyRead, and the write notifier runs flush while queued bytes remain. write appends to m_out
 * and flushes at once; whatever the kernel will not take waits for the write notifier. Reading and
 * writing end separately, through m_readEnded and m_writeEnded, and close reads away pending input
 * before it releases the descriptor.
 */
#include "control/peerconnection.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

PeerConnection::PeerConnection(int fd, QObject *parent)
    : QObject(parent)
    , m_fd(fd)
{
    // If the flags cannot be read, the descriptor is left as it is.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    m_readNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PeerConnection::readyRead);
    m_writeNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
    // Stays off until some bytes are left unsent; flush turns it on and off.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PeerConnection::flush);
}

PeerConnection::~PeerConnection()
{
    close();
}

QByteArray PeerConnection::read(qint64 max)
{
    if (m_fd < 0 || m_readEnded || max <= 0)
        return {};
    QByteArray bytes(max, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::recv(m_fd, bytes.data(), size_t(max), 0);
        if (n > 0) {
            bytes.truncate(n);
            return bytes;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // No bytes yet: the result is empty but the stream goes on, so callers tell this case from
        // an end by readEnded().
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return {};
        // End of stream, or a reset after the last byte the kernel held for us.
        m_readEnded = true;
        m_readNotifier->setEnabled(false);
        return {};
    }
}

void PeerConnection::setReading(bool on)
{
    if (m_fd >= 0)
        m_readNotifier->setEnabled(on && !m_readEnded);
}

bool PeerConnection::peerHasClosed() const
{
    if (m_fd < 0 || m_readEnded)
        return true;
    pollfd p{m_fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void PeerConnection::write(const QByteArray &bytes)
{
    if (m_fd < 0 || m_writeEnded)
        return;
    m_out += bytes;
    flush();
}

void PeerConnection::flush()
{
    qsizetype sent = 0;
    while (sent < m_out.size()) {
        // MSG_NOSIGNAL stops a peer that has gone from raising SIGPIPE; the error comes back as a
        // failed send instead.
        const ssize_t n = ::send(m_fd, m_out.constData() + sent, size_t(m_out.size() - sent), MSG_NOSIGNAL);
        if (n >= 0) {
            sent += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        m_out.clear();
        m_writeEnded = true;
        m_writeNotifier->setEnabled(false);
        emit writeFailed();
        return;
    }
    m_out.remove(0, sent);
    m_writeNotifier->setEnabled(!m_out.isEmpty());
    // A pending endWriting() sends the shutdown here, once the last queued byte has gone.
    if (m_out.isEmpty() && m_endWriting)
        ::shutdown(m_fd, SHUT_WR);
    if (sent > 0)
        emit bytesWritten();
}

void PeerConnection::endWriting()
{
    if (m_fd < 0 || m_endWriting)
        return;
    m_endWriting = true;
    if (m_out.isEmpty())
        ::shutdown(m_fd, SHUT_WR);
}

qint64 PeerConnection::unacknowledgedBytes() const
{
    int queued = 0;
    // Gives 0 both for a closed connection and when the kernel cannot tell.
    if (m_fd < 0 || ::ioctl(m_fd, SIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

void PeerConnection::discardInput(qint64 max)
{
    for (qint64 taken = 0; taken < max;) {
        // Reads in pieces of at most 64 KiB and stops at the first empty read, so it takes only
        // what has already arrived. The 16 MiB of close() comes to at most 256 pieces.
        const QByteArray bytes = read(qMin<qint64>(max - taken, 64 * 1024));
        if (bytes.isEmpty())
            return;
        taken += bytes.size();
    }
}

void PeerConnection::close()
{
    if (m_fd < 0)
        return;
    // One flush without waiting; any bytes it leaves in m_out are dropped below.
    if (!m_writeEnded && !m_out.isEmpty())
        flush();
    // Closing with unread bytes would reset the connection and throw away
    // the answers the kernel has not delivered yet.
    discardInput(MaxDiscardedAtClose);
    // The notifiers stop before their descriptor goes; close() may run in their own signal.
    for (QSocketNotifier *n : {m_readNotifier, m_writeNotifier}) {
        n->setEnabled(false);
        n->deleteLater();
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    m_out.clear();
}
