/*
 * Simulates a sign on a loopback TCP port and on a pty: every byte from either link goes through
 * onBytes into one buffer per peer, parse cuts it into frames with frameLength, and handleFrame
 * records each frame, stores its data on the card and answers through answer. The answer can be
 * paced to a baud rate, changed by a matching fault rule, or held until releaseHeld. Peers are
 * shared pointers with a gone flag, so a drop during a parse stops that parse without freeing the
 * buffer it is reading. A kept listening descriptor holds the TCP port across close() and a later
 * listenTcp.
 */
#include "peers/simsign.h"

#include "peers/ptypair.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {
// Byte values of the framing and the command letter of a schedule block, the only block that must
// be followed by zero bytes.
constexpr quint8 DLE = 0x10, STX = 0x02, ETX = 0x03, ACK = 0x06;
constexpr quint8 Schedule = 'Q';

quint8 at(const QByteArray &b, qsizetype i) { return quint8(b.at(i)); }

// Time of n bytes on a serial line at this rate, 8N1.
qint64 wireMs(qsizetype bytes, int baud) { return (qint64(bytes) * 10 * 1000 + baud - 1) / baud; }

// XOR of every byte, so the order of the covered bytes does not matter; no bytes gives 0.
quint8 xorCheck(const QByteArray &lenAndCommandAndData)
{
    quint8 x = 0;
    for (char c : lenAndCommandAndData)
        x ^= quint8(c);
    return x;
}
void reuseAddress(int fd, bool on)
{
    const int value = on ? 1 : 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value);
}

// Returns 0 when the address cannot be read, which callers take as no port.
quint16 localPort(int fd)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    return ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0 ? ntohs(a.sin_port) : 0;
}

// SO_REUSEADDR is set before bind so a second socket can bind the port a picker socket already
// holds, and so the port can be bound again soon after an earlier socket on it closed.
int socketOn127(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    reuseAddress(fd, true);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// A socket listening on 127.0.0.1, bound to its port by number (0: one the
// system picks first), so that it keeps the port when it stops listening; a
// port bound as "any" would go back to the system then. The picker lets go
// only once the port is listened on.
int listeningPortKeepingSocket(quint16 port)
{
    // With port 0, a picker socket bound to port 0 gets a port from the system, and the real
    // socket is then bound to that number explicitly, so it keeps the port when it stops
    // listening. The picker is closed only after the real socket listens, so no other socket can
    // take the port in between.
    const int picker = port ? -1 : socketOn127(0);
    const int fd = port ? socketOn127(port) : picker >= 0 ? socketOn127(localPort(picker)) : -1;
    if (fd >= 0 && ::listen(fd, 50) != 0) {
        ::close(fd);
        return -1;
    }
    if (picker >= 0)
        ::close(picker);
    return fd;
}

// Function-local static list of every SimSign alive, filled by the constructor and emptied by the
// destructor, which all() copies.
QList<SimSign *> &liveSigns()
{
    static QList<SimSign *> signs;
    return signs;
}
} // namespace

SimSign::SimSign(QObject *parent)
    : QObject(parent)
{
    liveSigns().append(this);
}

SimSign::~SimSign()
{
    liveSigns().removeOne(this);
    // close() leaves the kept TCP descriptor open on purpose; only destruction gives the port
    // back.
    close();
    if (m_tcpFd >= 0)
        ::close(m_tcpFd);
}

QList<SimSign *> SimSign::all()
{
    return liveSigns();
}

QList<const QTcpSocket *> SimSign::sockets() const
{
    QList<const QTcpSocket *> out;
    for (const PeerPtr &peer : m_peers) {
        if (peer->socket)
            out.append(peer->socket);
    }
    return out;
}

void SimSign::stallPty(int ms)
{
    if (m_pty)
        m_pty->stallReading(ms);
}

quint16 SimSign::listenTcp(quint16 port)
{
    // The server is made once; later calls reuse it and its newConnection connection.
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &SimSign::onNewConnection);
    }
    if (m_server->isListening())
        return m_server->serverPort();
    // A request for a different port than the kept one gives up the kept port; port 0 takes the
    // kept one.
    if (m_tcpFd >= 0 && port && port != localPort(m_tcpFd)) {
        ::close(m_tcpFd);
        m_tcpFd = -1;
    }
    if (m_tcpFd >= 0) {
        // close() turned address reuse off; it goes back on before the same socket listens again.
        reuseAddress(m_tcpFd, true);
        if (::listen(m_tcpFd, 50) != 0)
            return 0;
    } else {
        m_tcpFd = listeningPortKeepingSocket(port);
        if (m_tcpFd < 0)
            return 0;
    }
    // The server serves a descriptor of its own, and closes that; ours keeps the port.
    const int serving = ::fcntl(m_tcpFd, F_DUPFD_CLOEXEC, 0);
    // On failure the duplicate is closed here, and the kept descriptor stays for a later attempt.
    if (serving < 0 || !m_server->setSocketDescriptor(serving)) {
        if (serving >= 0)
            ::close(serving);
        return 0;
    }
    return m_server->serverPort();
}

bool SimSign::ensurePty()
{
    // Each pair gets a fresh Peer; the slot checks m_ptyPeer because close() resets it while bytes
    // may still arrive.
    if (!m_pty) {
        m_pty = new PtyPair(this);
        m_ptyPeer = std::make_shared<Peer>();
        connect(m_pty, &PtyPair::bytesReceived, this, [this](const QByteArray &b) {
            if (m_ptyPeer)
                onBytes(m_ptyPeer, b);
        });
    }
    // Opens the pair only once; after close() deletes it, the next call builds a new pair and a
    // new peer.
    return m_pty->isOpen() || m_pty->open();
}

QString SimSign::openPty()
{
    return ensurePty() ? m_pty->portPath() : QString();
}

QString SimSign::openPtyDevice()
{
    return ensurePty() ? m_pty->slavePath() : QString();
}

QString SimSign::ptyDevicePath() const
{
    return m_pty && m_pty->isOpen() ? m_pty->slavePath() : QString();
}

void SimSign::close()
{
    if (m_server)
        m_server->close();
    // A sign gone from the network: connecting is refused, and while this
    // object lives no one else may listen on its port (bound by number and
    // not reusable, the socket keeps it when it stops listening).
    if (m_tcpFd >= 0) {
        // Reuse off plus a read shutdown of the listening socket makes new connections fail while
        // the descriptor still holds the port.
        reuseAddress(m_tcpFd, false);
        ::shutdown(m_tcpFd, SHUT_RD);
    }
    dropConnections();
    if (m_pty)
        m_pty->close();
    // Marked gone before the reset, so a parse running on this peer stops at its next loop check.
    if (m_ptyPeer) {
        m_ptyPeer->gone = true;
        m_ptyPeer.reset();
    }
    delete m_pty;
    m_pty = nullptr;
}

void SimSign::clearLog()
{
    m_frames.clear();
    m_log.clear();
    m_connections = 0;
    m_badFrames = 0;
}

void SimSign::dropConnections()
{
    // Works on a copy and clears the list first, so a disconnected slot finds the peer no longer
    // listed and does nothing.
    const QList<PeerPtr> peers = m_peers;
    m_peers.clear();
    for (const PeerPtr &p : peers) {
        p->gone = true;
        if (p->socket) {
            // Cutting the slots first keeps abort() from running the disconnected handler;
            // deleteLater because this may run inside one of the socket's own signals.
            p->socket->disconnect(this);
            p->socket->abort();
            p->socket->deleteLater();
        }
    }
}

void SimSign::forget(const PeerPtr &peer)
{
    peer->gone = true;
    m_peers.removeOne(peer);
}

void SimSign::addLog(const QString &line)
{
    m_log.append(line);
    emit logLine(line);
}

void SimSign::onNewConnection()
{
    // Takes every pending connection, as one newConnection signal can stand for several.
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto peer = std::make_shared<Peer>();
        peer->socket = s;
        m_peers.append(peer);
        ++m_connections;
        addLog(QStringLiteral("connect %1").arg(s->peerPort()));
        // The slots hold only a weak pointer, so a forgotten peer is freed by the last shared
        // owner and its slots then do nothing.
        const std::weak_ptr<Peer> weak = peer;
        connect(s, &QTcpSocket::readyRead, this, [this, weak] {
            const PeerPtr peer = weak.lock();
            if (peer && !peer->gone && peer->socket)
                onBytes(peer, peer->socket->readAll());
        });
        // disconnectFromHost() may emit this at once, from inside the parse of
        // the peer's buffer: the parse holds its own reference.
        connect(s, &QTcpSocket::disconnected, this, [this, weak, s] {
            const PeerPtr peer = weak.lock();
            if (!peer || !m_peers.contains(peer))
                return;
            forget(peer);
            addLog(QStringLiteral("disconnect %1").arg(s->peerPort()));
            s->deleteLater();
        });
    }
}

void SimSign::onBytes(const PeerPtr &peer, const QByteArray &bytes)
{
    if (m_baud > 0) {
        // The bytes cross the line one after another behind what came before.
        m_lineFreeAt = std::max(m_lineFreeAt, m_time->nowMs()) + wireMs(bytes.size(), m_baud);
    }
    m_bytesReceived += bytes.size();
    // A local shared copy keeps the Peer alive for the whole parse even if it is dropped from
    // m_peers meanwhile.
    const PeerPtr keep = peer; // the caller's pointer may be the one a drop resets
    keep->buffer.append(bytes);
    parse(keep.get());
}

// DLE framing is DLE STX address lenHi lenLo command data DLE ETX [check]; STX framing is STX
// address 0 command lenHi lenLo data [check] ETX. In both, the length counts the command byte plus
// the data. error must be non-null.
int SimSign::frameLength(const QByteArray &buf, QString *error) const
{
    const int check = m_expectCheckByte ? 1 : 0;
    if (buf.isEmpty())
        return 0;
    // The start byte tells the framing: the colour table is DLE framed whatever
    // the sign's setting, so a sign takes both.
    const bool stx = at(buf, 0) == STX;
    if (!stx) {
        if (at(buf, 0) != DLE) {
            *error = QStringLiteral("no DLE at frame start");
            return -1;
        }
        if (buf.size() < 2)
            return 0;
        if (at(buf, 1) != STX) {
            *error = QStringLiteral("no STX after DLE");
            return -1;
        }
        if (buf.size() < 6)
            return 0;
        const int length = at(buf, 3) * 256 + at(buf, 4);
        if (length < 1) {
            *error = QStringLiteral("length 0");
            return -1;
        }
        // Example: length 3 (command and two data bytes) puts DLE at 8 and ETX at 9, total 10, or
        // 11 with the check byte at 10.
        const int total = length + 7 + check;
        if (buf.size() < total)
            return 0;
        if (at(buf, length + 5) != DLE || at(buf, length + 6) != ETX) {
            *error = QStringLiteral("no DLE ETX where the length ends the frame");
            return -1;
        }
        // The check covers both length bytes, the command and the data, not the framing bytes.
        if (check && at(buf, length + 7) != xorCheck(buf.mid(3, 2) + buf.mid(5, length))) {
            *error = QStringLiteral("wrong check byte");
            return -1;
        }
        return total;
    }
    if (buf.size() < 3)
        return 0;
    if (at(buf, 2) != 0) {
        *error = QStringLiteral("byte 2 is not 0x00");
        return -1;
    }
    if (buf.size() < 6)
        return 0;
    const int length = at(buf, 4) * 256 + at(buf, 5);
    if (length < 1) {
        *error = QStringLiteral("length 0");
        return -1;
    }
    // Example: length 3 gives two data bytes at 6 and 7 and ETX at 8, total 9; with a check byte
    // it sits at 8 and ETX at 9.
    const int total = length + 6 + check;
    if (buf.size() < total)
        return 0;
    if (at(buf, total - 1) != ETX) {
        *error = QStringLiteral("no ETX where the length ends the frame");
        return -1;
    }
    if (check) {
        // Covered in the order length bytes, command, data, which differs from the byte order on
        // the wire.
        const QByteArray covered = buf.mid(4, 2) + buf.mid(3, 1) + buf.mid(6, length - 1);
        if (at(buf, total - 2) != xorCheck(covered)) {
            *error = QStringLiteral("wrong check byte");
            return -1;
        }
    }
    return total;
}

void SimSign::parse(Peer *peer)
{
    QByteArray &buf = peer->buffer;
    while (!peer->gone && !buf.isEmpty()) {
        // A schedule block is held back until three zero bytes follow it; they are appended to its
        // raw bytes.
        if (peer->waitingZeros) {
            Frame &f = *peer->waitingZeros;
            while (f.trailingZeros < 3 && !buf.isEmpty() && buf.at(0) == '\0') {
                f.raw.append('\0');
                ++f.trailingZeros;
                buf.remove(0, 1);
            }
            if (f.trailingZeros < 3 && buf.isEmpty())
                return; // more zeros may come
            Frame done = *peer->waitingZeros;
            peer->waitingZeros.reset();
            // Too few zeros before another byte: the block is recorded and counted bad, but not
            // stored, announced or answered.
            if (done.trailingZeros < 3) {
                ++m_badFrames;
                addLog(QStringLiteral("bad: schedule block followed by %1 zero bytes").arg(done.trailingZeros));
                m_frames.append(done);
                continue;
            }
            handleFrame(peer, done);
            continue;
        }
        QString error;
        const int total = frameLength(buf, &error);
        if (total == 0)
            return;
        if (total < 0) {
            ++m_badFrames;
            addLog(QStringLiteral("bad: %1: %2").arg(error, QString::fromLatin1(buf.left(16).toHex(' '))));
            // skip to the next possible frame start
            qsizetype next = 1;
            while (next < buf.size() && at(buf, next) != STX && at(buf, next) != DLE)
                ++next;
            buf.remove(0, next);
            continue;
        }
        Frame f;
        f.raw = buf.left(total);
        f.overPty = peer == m_ptyPeer.get();
        f.hadCheckByte = m_expectCheckByte;
        f.stx = at(buf, 0) == STX;
        // Data starts at offset 6 in both framings and is the length minus the command byte.
        const int dataLen = (f.stx ? at(buf, 4) * 256 + at(buf, 5) : at(buf, 3) * 256 + at(buf, 4)) - 1;
        if (f.stx) {
            f.address = at(buf, 1);
            f.command = at(buf, 3);
        } else {
            f.address = at(buf, 2);
            f.command = at(buf, 5);
        }
        f.data = buf.mid(6, dataLen);
        buf.remove(0, total);
        if (f.command == Schedule) {
            peer->waitingZeros = f;
            continue;
        }
        handleFrame(peer, f);
    }
}

void SimSign::handleFrame(Peer *peer, Frame frame)
{
    m_frames.append(frame);
    // The frame is recorded and announced even when the card does not place its block.
    if (!m_card.take(frame.command, frame.data))
        addLog(QStringLiteral("card: block of '%1' not placed").arg(QChar(frame.command)));
    addLog(QStringLiteral("frame %1 '%2' %3 bytes")
               .arg(frame.overPty ? QStringLiteral("pty") : QStringLiteral("tcp"))
               .arg(QChar(frame.command))
               .arg(frame.raw.size()));
    // A slot connected here may drop the connection; parse notices through the gone flag.
    emit frameReceived(frame);
    answer(peer, frame);
}

int SimSign::releaseHeld()
{
    // The list is emptied before sending, so answers held again while these run wait for the next
    // call.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &send : held)
        send();
    return int(held.size());
}

std::optional<SimSign::Fault> SimSign::takeFault(quint8 command, quint8 address)
{
    for (int i = 0; i < m_faults.size(); ++i) {
        Fault &f = m_faults[i].fault;
        // A fault with times 0 never matches and stays in the list; -1 is never counted down.
        if (f.times == 0 || (f.command >= 0 && f.command != command) || (f.address >= 0 && f.address != address))
            continue;
        // skip counts matching frames only: skip 1 on command 'A' lets the first 'A' frame through
        // and hits the second.
        if (m_faults[i].skip > 0) {
            --m_faults[i].skip;
            continue;
        }
        Fault taken = f;
        if (f.times > 0 && --f.times == 0)
            m_faults.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

QByteArray SimSign::replyFor(quint8 address, quint8 command, std::optional<quint8> code) const
{
    QByteArray data;
    // Board-status and light-sensor queries answer with the configured data; every other command
    // answers with one code byte, ACK unless a fault gives another.
    if (command == 'a')
        data = m_boardStatus;
    else if (command == 'i')
        data = m_lightSensor;
    else
        data = QByteArray(1, char(code.value_or(ACK)));
    const int length = int(data.size()) + 1;
    QByteArray out;
    if (m_protocolKind != 0) {
        out += char(STX);
        out += char(address);
        out += '\0';
        out += char(command);
        out += char(length >> 8);
        out += char(length & 0xFF);
        out += data;
        out += '\0'; // the byte a sign puts before ETX
        out += char(ETX);
    } else {
        // Example: ACK in DLE framing is 10 02 address 00 02 command 06 10 03, nine bytes.
        out += char(DLE);
        out += char(STX);
        out += char(address);
        out += char(length >> 8);
        out += char(length & 0xFF);
        out += char(command);
        out += data;
        out += char(DLE);
        out += char(ETX);
    }
    return out;
}

void SimSign::answer(Peer *peer, const Frame &frame)
{
    // The fault is taken before anything is sent, so a held or late answer still uses up its rule
    // now.
    const std::optional<Fault> fault = takeFault(frame.command, frame.address);
    QByteArray reply = replyFor(frame.address, frame.command);
    // A guarded pointer: the socket may be deleted before a delayed send runs.
    QPointer<QTcpSocket> socket = peer->socket;
    const bool toPty = peer == m_ptyPeer.get();
    std::function<void(const QByteArray &)> sendNow = [this, socket, toPty](const QByteArray &bytes) {
        if (toPty) {
            if (m_pty)
                m_pty->write(bytes);
        } else if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(bytes);
            socket->flush();
        }
    };
    if (m_baud > 0) {
        // On a paced line the answer leaves once the frame is in, and arrives
        // after its own wire time.
        const qint64 due = m_lineFreeAt + wireMs(reply.size(), m_baud) - m_time->nowMs();
        if (due > 0) {
            const std::function<void(const QByteArray &)> plain = sendNow;
            sendNow = [this, plain, due](const QByteArray &bytes) {
                m_time->callAfter(due, this, [plain, bytes] { plain(bytes); });
            };
        }
    }
    if (!fault) {
        sendNow(reply);
        return;
    }
    switch (fault->kind) {
    case Fault::NoReply:
        addLog(QStringLiteral("fault: no reply"));
        return;
    case Fault::ReplyCode:
        sendNow(replyFor(frame.address, frame.command, fault->code));
        return;
    case Fault::Late:
        // The delay adds to any pacing delay, since the wrapped sendNow schedules again.
        m_time->callAfter(fault->delayMs, this, [sendNow, reply] { sendNow(reply); });
        return;
    case Fault::Dribble:
        for (int i = 0; i < reply.size(); ++i)
            m_time->callAfter(m_dribbleMs * (i + 1), this, [sendNow, b = reply.mid(i, 1)] { sendNow(b); });
        return;
    case Fault::Malformed:
        // With no raw bytes given, the last byte of the proper answer is replaced by 0x04.
        sendNow(fault->raw.isEmpty() ? reply.left(reply.size() - 1) + char(0x04) : fault->raw);
        return;
    case Fault::Hold:
        addLog(QStringLiteral("fault: answer held"));
        m_held.append([sendNow, reply] { sendNow(reply); });
        return;
    case Fault::Drop:
        addLog(QStringLiteral("fault: drop connection"));
        if (socket)
            socket->disconnectFromHost();
        return;
    case Fault::Reset:
        addLog(QStringLiteral("fault: reset connection"));
        if (socket) {
            // No lingering: the close sends RST instead of FIN.
            const linger hard{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            socket->abort();
        }
        return;
    case Fault::HalfClose:
        addLog(QStringLiteral("fault: half-close connection"));
        if (socket)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        return;
    case Fault::Hangup:
        addLog(QStringLiteral("fault: hang up the pty"));
        // Not from inside the pty's own read.
        if (toPty)
            QMetaObject::invokeMethod(this, [this] { if (m_pty) m_pty->close(); }, Qt::QueuedConnection);
        return;
    }
}
