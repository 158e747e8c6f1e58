#include "control/dataserverfeed.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "control/feedfiles.h"
#include "control/linkgate.h"
#include "control/targetsign.h"
#include "language/flanguage.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <QEvent>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpServer>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

DataServerFeed::DataServerFeed(const FeedContext &context, QTcpServer &server, QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_server(server)
    , m_limiter(context.reporter, context.language, context.protocol.timeSource())
    , m_acceptRetry(context.protocol.timeSource())
{
    m_acceptRetry.setSingleShot(true);
    connect(&m_acceptRetry, &SourceTimer::timeout, this, &DataServerFeed::acceptPending);
}

DataServerFeed::~DataServerFeed()
{
    stopAccepting();
    for (const auto *list : {&m_connections, &m_finishing}) {
        for (const ConnectionPtr &c : *list) {
            if (c->socket) {
                QObject::disconnect(c->socket, nullptr, this, nullptr);
                c->socket->close();
            }
        }
    }
}

QString DataServerFeed::text(const char *english, const char *korean) const
{
    return m_ctx.language.either(english, korean);
}

void DataServerFeed::log(const QString &peer, const QString &line)
{
    m_limiter.log(peer, QString(), line);
}

namespace {
// The interface a zone names, by name ("lo") or index ("1"); 0 for none.
int zoneIndex(const QString &zone)
{
    bool number = false;
    const uint index = zone.toUInt(&number);
    if (number)
        return index <= uint(INT_MAX) ? int(index) : 0;
    return QNetworkInterface::interfaceIndexFromName(zone);
}
} // namespace

bool DataServerFeed::parseAddress(const QString &text, QHostAddress &address)
{
    if (text.contains(QLatin1Char(':'))) {
        // A zone, after '%', names one interface; an empty one names none.
        const qsizetype percent = text.indexOf(QLatin1Char('%'));
        if (percent >= 0 && (percent + 1 == text.size() || text.indexOf(QLatin1Char('%'), percent + 1) >= 0))
            return false;
        return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    // Four decimal numbers; Qt would also take short forms ("127.1") and read
    // a leading zero as octal.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        int n = 0;
        for (const QChar ch : part) {
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
                return false;
            n = n * 10 + (ch.unicode() - '0');
        }
        if (n > 255)
            return false;
        value = (value << 8) | quint32(n);
    }
    address = QHostAddress(value);
    return true;
}

bool DataServerFeed::parsePeers(const QString &text, QList<QHostAddress> &peers)
{
    peers.clear();
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    for (const QString &entry : text.split(separators, Qt::SkipEmptyParts)) {
        QHostAddress a;
        if (!parseAddress(entry, a))
            return false;
        peers << a;
    }
    // Separators alone name nobody: not "anyone".
    return !peers.isEmpty() || text.trimmed().isEmpty();
}

bool DataServerFeed::parseListenAddress(const QString &text, QHostAddress &address)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        address = QHostAddress::Any;
        return true;
    }
    return parseAddress(t, address);
}

bool DataServerFeed::listen()
{
    QHostAddress address;
    if (!parseListenAddress(m_ctx.setup.ServerListenAddress, address)) {
        m_ctx.reporter.addLogLine(QString(), text("Data server: not an address to listen on: ", "데이터 서버: 잘못된 주소: ")
                                                 + m_ctx.setup.ServerListenAddress);
        return false;
    }
    if (m_ctx.setup.ServerPort < 1 || m_ctx.setup.ServerPort > 65535) {
        m_ctx.reporter.addLogLine(QString(), text("Data server: not a port to listen on: %1", "데이터 서버: 잘못된 포트: %1")
                                                 .arg(m_ctx.setup.ServerPort));
        return false;
    }
    if (listenOn(address, quint16(m_ctx.setup.ServerPort)))
        return true;
    // An address this host does not have parses well and still cannot be bound.
    m_ctx.reporter.addLogLine(QString(), text("Data server: cannot listen on %1 port %2: %3",
                                              "데이터 서버: %1 포트 %2에서 접속을 받을 수 없습니다: %3")
                                             .arg(address.toString())
                                             .arg(m_ctx.setup.ServerPort)
                                             .arg(m_server.errorString()));
    return false;
}

bool DataServerFeed::listenOn(const QHostAddress &address, quint16 port)
{
    stopAccepting();
    if (m_server.isListening())
        m_server.close();
    if (!m_server.listen(address, port))
        return false;
    startAccepting();
    return true;
}

void DataServerFeed::startAccepting()
{
    // We accept ourselves: accept() gives the peer's address also when the
    // peer has already gone (getpeername, which QTcpServer relies on, does
    // not). The notifier watches a descriptor of our own for the listening
    // socket, so that when the server is closed elsewhere it never watches a
    // closed or reused number; we let go of ours as soon as we see that.
    m_server.pauseAccepting();
    m_serverFd = m_server.socketDescriptor();
    m_listenFd = ::fcntl(int(m_serverFd), F_DUPFD_CLOEXEC, 0);
    if (m_listenFd < 0)
        return;
    m_acceptNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &DataServerFeed::acceptPending);
    m_server.installEventFilter(this);
}

void DataServerFeed::stopAccepting()
{
    m_acceptRetry.stop();
    if (m_acceptNotifier) {
        m_acceptNotifier->setEnabled(false);
        m_acceptNotifier->deleteLater();
        m_acceptNotifier = nullptr;
    }
    if (m_listenFd >= 0)
        ::close(int(m_listenFd));
    m_listenFd = -1;
    m_serverFd = -1;
}

bool DataServerFeed::stillListening() const
{
    return m_server.isListening() && m_server.socketDescriptor() == m_serverFd;
}

bool DataServerFeed::eventFilter(QObject *watched, QEvent *event)
{
    // QTcpServer::close() lets go of its socket engine, a child of the server.
    if (watched == &m_server && event->type() == QEvent::ChildRemoved && m_acceptNotifier && !stillListening())
        stopAccepting();
    return QObject::eventFilter(watched, event);
}

void DataServerFeed::acceptPending()
{
    if (!m_acceptNotifier)
        return;
    if (!stillListening()) {
        stopAccepting(); // the port was closed behind our back
        return;
    }
    while (heldConnections() < MaxHeldConnections) {
        sockaddr_storage from{};
        socklen_t size = sizeof from;
        const int fd = ::accept4(int(m_listenFd), reinterpret_cast<sockaddr *>(&from), &size,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            take(fd, peerAddress(reinterpret_cast<const sockaddr *>(&from)));
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            m_acceptNotifier->setEnabled(true);
            return;
        }
        // Out of descriptors or memory: the connections wait in the queue a while.
        m_acceptNotifier->setEnabled(false);
        m_acceptRetry.start(1000);
        return;
    }
    // Enough held: the next clients wait in the listening queue until one ends.
    m_acceptNotifier->setEnabled(false);
}

bool DataServerFeed::peerAllowed(const QHostAddress &address)
{
    QList<QHostAddress> allowed;
    const QString &setting = m_ctx.setup.ServerAllowedPeers;
    if (!parsePeers(setting, allowed)) {
        // A list we cannot read lets nobody in rather than everybody; said once per value.
        if (m_badPeersLogged != setting) {
            m_badPeersLogged = setting;
            m_ctx.reporter.addLogLine(QString(), text("Data server: the allowed peers setting is not a list of addresses: ",
                                                      "데이터 서버: 허용 주소 설정이 올바르지 않습니다: ")
                                                     + setting);
        }
        return false;
    }
    m_badPeersLogged.clear();
    if (allowed.isEmpty())
        return true;
    for (const QHostAddress &a : allowed) {
        if (samePeer(a, address))
            return true;
    }
    return false;
}

QHostAddress DataServerFeed::peerAddress(const sockaddr *from)
{
    QHostAddress address(from);
    // A link-local peer is known by its interface too (QHostAddress drops it).
    if (from->sa_family == AF_INET6) {
        const quint32 index = reinterpret_cast<const sockaddr_in6 *>(from)->sin6_scope_id;
        if (index != 0) {
            const QString name = QNetworkInterface::interfaceNameFromIndex(int(index));
            address.setScopeId(name.isEmpty() ? QString::number(index) : name);
        }
    }
    return address;
}

bool DataServerFeed::samePeer(const QHostAddress &listed, const QHostAddress &peer)
{
    // Only the mapped form names the same IPv4 peer: "::1" is not 127.0.0.1,
    // nor the old compatible form "::1.2.3.4" 1.2.3.4.
    const auto plain = [](const QHostAddress &a) {
        if (a.protocol() != QAbstractSocket::IPv6Protocol)
            return a;
        const Q_IPV6ADDR b = a.toIPv6Address();
        static constexpr quint8 mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::memcmp(b.c, mapped, sizeof mapped) != 0)
            return a;
        return QHostAddress(quint32(b[12]) << 24 | quint32(b[13]) << 16 | quint32(b[14]) << 8 | quint32(b[15]));
    };
    const QHostAddress l = plain(listed);
    const QHostAddress p = plain(peer);
    if (l.protocol() != p.protocol())
        return false;
    if (l.protocol() == QAbstractSocket::IPv4Protocol)
        return l.toIPv4Address() == p.toIPv4Address();
    if (l.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR a = l.toIPv6Address();
    const Q_IPV6ADDR b = p.toIPv6Address();
    if (std::memcmp(a.c, b.c, sizeof a.c) != 0)
        return false;
    // A listed address with its zone is that interface's only, however either
    // names it; one that names no interface matches nobody.
    if (l.scopeId().isEmpty())
        return true;
    const int index = zoneIndex(l.scopeId());
    return index > 0 && index == zoneIndex(p.scopeId());
}

void DataServerFeed::take(int fd, const QHostAddress &address)
{
    // An IPv4 peer on a port that listens on every interface comes as ::ffff:a.b.c.d.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    const QString peer = isV4 ? QHostAddress(v4).toString() : address.toString();
    QString refused;
    if (!peerAllowed(address))
        refused = text("Data server: connection refused, peer not allowed: ", "데이터 서버: 허용되지 않은 접속 거부: ");
    else if (m_live && m_live->socket && !m_live->socket->peerHasClosed())
        refused = text("Data server: second connection refused: ", "데이터 서버: 두 번째 접속 거부: ");
    if (!refused.isEmpty()) {
        log(peer, refused + peer);
        ::close(fd);
        return;
    }
    // The client before has closed: its lines are still read, ahead of the new one's.
    log(peer, text("Data server: connected: ", "데이터 서버 접속: ") + peer);
    auto c = std::make_shared<Connection>();
    c->socket = new PeerConnection(fd, this);
    c->peer = peer;
    c->idle = std::make_unique<SourceTimer>(m_ctx.protocol.timeSource());
    c->idle->setSingleShot(true);
    c->lineTimer = std::make_unique<SourceTimer>(m_ctx.protocol.timeSource());
    c->lineTimer->setSingleShot(true);
    const std::weak_ptr<Connection> weak = c;
    connect(c->idle.get(), &SourceTimer::timeout, this, [this, weak] {
        if (const ConnectionPtr c = weak.lock())
            idleTimedOut(c);
    });
    connect(c->lineTimer.get(), &SourceTimer::timeout, this, [this, weak] {
        if (const ConnectionPtr c = weak.lock())
            drop(c, text("line not ended within %1 s: connection closed", "%1초 안에 줄이 끝나지 않아 연결을 닫았습니다")
                        .arg(lineTimeoutMs / 1000));
    });
    m_connections.push_back(c);
    m_live = c;
    // Only the front connection is read; the others wait their turn.
    c->socket->setReading(m_connections.front() == c);
    // The handlers only read and queue: the lines are sent later, from the
    // gate, so no wait for the sign ever runs inside a handler of this socket.
    connect(c->socket, &PeerConnection::readyRead, this, &DataServerFeed::pump);
    connect(c->socket, &PeerConnection::bytesWritten, this, [this, weak] {
        if (const ConnectionPtr c = weak.lock(); c && c->idle->isActive())
            c->idle->start(idleTimeoutMs); // the peer reads its answers
        pump();
    });
    connect(c->socket, &PeerConnection::writeFailed, this, &DataServerFeed::pump);
    pump();
}

void DataServerFeed::pump()
{
    if (m_pumping)
        return;
    m_pumping = true;
    while (!m_connections.empty()) {
        const ConnectionPtr c = m_connections.front();
        readLines(c);
        if (!allRead(*c))
            break;
        // Read to its end: its answers still go out, and the next one is read.
        m_connections.pop_front();
        if (m_live == c)
            m_live.reset();
        if (!c->dropped && !c->splitter.failed() && c->splitter.midLine())
            log(c->peer, QStringLiteral("Data server: ") + c->peer
                             + text(": closed inside a line, its start was dropped",
                                    ": 줄이 끝나기 전에 연결이 끊겨 그 줄을 버렸습니다"));
        c->lineTimer->stop();
        m_finishing.push_back(c);
        emit connectionEnded();
    }
    m_pumping = false;
    finishConnections();
    updateTimers();
}

bool DataServerFeed::allRead(const Connection &c) const
{
    return c.dropped || c.splitter.failed() || !c.socket
           || (c.unsplit.isEmpty() && c.socket->readEnded());
}

void DataServerFeed::readLines(const ConnectionPtr &c)
{
    PeerConnection *socket = c->socket;
    while (!allRead(*c)) {
        const int room = MaxWaitingLines - m_waiting;
        if (room <= 0 || (!socket->writeEnded() && socket->bytesToWrite() > MaxUnsentReplyBytes)) {
            // The lines wait with TCP until the sign has taken some, or the
            // peer has read its answers; a line's time runs only while it is read.
            socket->setReading(false);
            c->lineTimer->stop();
            return;
        }
        if (c->unsplit.isEmpty()) {
            c->unsplit = socket->read(ReadChunkBytes);
            if (c->unsplit.isEmpty()) {
                socket->setReading(true);
                if (socket->readEnded())
                    c->lineTimer->stop();
                else if (c->splitter.midLine() && !c->lineTimer->isActive())
                    c->lineTimer->start(lineTimeoutMs);
                return;
            }
            if (c->idle->isActive())
                c->idle->start(idleTimeoutMs);
        }
        const qint64 endsBefore = c->splitter.lineEnds();
        qsizetype used = 0;
        const QList<ServerLine::Splitter::Event> events = c->splitter.feed(c->unsplit, room, &used);
        c->unsplit.remove(0, used);
        // Each line has its own time from its first byte.
        if (c->splitter.lineEnds() != endsBefore || !c->splitter.midLine())
            c->lineTimer->stop();
        if (c->splitter.midLine() && !c->lineTimer->isActive() && !socket->readEnded())
            c->lineTimer->start(lineTimeoutMs);
        for (const ServerLine::Splitter::Event &e : events) {
            switch (e.kind) {
            case ServerLine::Splitter::Event::BadStart:
                log(c->peer, QStringLiteral("서버 데이터 받기 실패"));
                drop(c, text("not a record", "레코드가 아닙니다"));
                return;
            case ServerLine::Splitter::Event::LongLine:
                log(c->peer, text("Data server: line too long, dropped", "데이터 서버: 너무 긴 줄을 버렸습니다"));
                break;
            case ServerLine::Splitter::Event::Line:
                queueLine(c, e.line);
                break;
            }
        }
    }
}

void DataServerFeed::queueLine(const ConnectionPtr &c, const QByteArray &line)
{
    ++m_waiting;
    ++c->waiting;
    QPointer<DataServerFeed> self(this);
    m_ctx.gate.post([self, c, line] {
        if (self)
            self->handleQueued(c, line);
    });
}

void DataServerFeed::stopAtShutdown()
{
    if (m_stopped)
        return;
    m_stopped = true;
    stopAccepting();
    for (const auto *list : {&m_connections, &m_finishing}) {
        for (const ConnectionPtr &c : *list) {
            c->idle->stop();
            c->lineTimer->stop();
            if (c->socket) {
                QObject::disconnect(c->socket, nullptr, this, nullptr);
                c->socket->close();
            }
        }
    }
    if (m_waiting > 0)
        m_ctx.reporter.addLogLine(QString(), text("Data server: %1 waiting lines dropped at shut-down",
                                                  "데이터 서버: 종료로 대기 중인 %1줄을 버렸습니다")
                                                 .arg(m_waiting));
}

void DataServerFeed::handleQueued(const ConnectionPtr &c, const QByteArray &line)
{
    if (m_stopped)
        return;
    m_linePeer = c->peer;
    HandleServerLine(line);
    m_linePeer.clear();
    // Counted as waiting until its answer is on its way.
    --m_waiting;
    --c->waiting;
    if (c->socket && !c->socket->isClosed())
        c->socket->write(ServerLine::reply(ServerSignStatus));
    pump(); // room again: the lines that have arrived meanwhile go on at once
}

bool DataServerFeed::finished(const ConnectionPtr &c)
{
    PeerConnection *socket = c->socket;
    if (c->abandoned || !socket || socket->isClosed() || socket->writeEnded())
        return c->abandoned || c->waiting == 0;
    if (c->waiting > 0 || socket->bytesToWrite() > 0)
        return false;
    if (!c->dropped)
        return true; // the peer has ended its sending: a close resets nothing
    // We ended it while the peer may still send: a close now would reset the
    // connection and throw away the answers the kernel has not delivered. Our
    // end of stream follows the answers; what the peer sends is read away
    // until it closes too or has acknowledged every answer.
    if (!c->lingering) {
        c->lingering = true;
        socket->endWriting();
        socket->setReading(true);
    }
    socket->discardInput(ReadChunkBytes * 16);
    return socket->readEnded() || socket->unacknowledgedBytes() == 0;
}

void DataServerFeed::finishConnections()
{
    bool freed = false;
    for (auto it = m_finishing.begin(); it != m_finishing.end();) {
        const ConnectionPtr &c = *it;
        PeerConnection *socket = c->socket;
        if (!finished(c)) {
            ++it;
            continue;
        }
        if (socket) {
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->close();
            socket->deleteLater();
        }
        c->idle->stop();
        it = m_finishing.erase(it);
        freed = true;
    }
    if (freed && m_acceptNotifier && !m_acceptRetry.isActive())
        m_acceptNotifier->setEnabled(true);
}

void DataServerFeed::drop(ConnectionPtr c, const QString &why)
{
    // Its lines already waiting are still sent; what it sent that is not read
    // yet is dropped, and counted.
    int lines = 0;
    if (!c->dropped && !c->splitter.failed() && c->socket) {
        // What the kernel holds is bounded by its buffer; the bound here is
        // for a peer that keeps sending while we count.
        QByteArray rest = c->unsplit;
        qint64 counted = 0;
        do {
            for (const ServerLine::Splitter::Event &e : c->splitter.feed(rest))
                lines += e.kind == ServerLine::Splitter::Event::Line;
            counted += rest.size();
            rest = c->socket->read(ReadChunkBytes);
        } while (!rest.isEmpty() && counted < MaxCountedBytes);
    }
    QString line = QStringLiteral("Data server: ") + c->peer + QStringLiteral(": ") + why;
    if (lines > 0)
        line += text("; %1 unread lines dropped", "; 읽지 않은 %1줄을 버렸습니다").arg(lines);
    log(c->peer, line);
    c->dropped = true;
    c->unsplit.clear();
    c->lineTimer->stop();
    if (c->socket)
        c->socket->setReading(false); // the lines it sent before are still answered
    if (m_live == c)
        m_live.reset();
    pump();
}

void DataServerFeed::idleTimedOut(const ConnectionPtr &c)
{
    const bool answersWait = c->socket && c->socket->bytesToWrite() > 0;
    const QString notRead = text("answers not read: connection closed", "응답을 읽지 않아 연결을 닫았습니다");
    if (!c->dropped)
        drop(c, answersWait ? notRead : text("no data: connection closed", "데이터 없음: 연결을 닫았습니다"));
    else if (answersWait)
        log(c->peer, QStringLiteral("Data server: ") + c->peer + QStringLiteral(": ") + notRead);
    if (answersWait || c->lingering) {
        // The peer had its time to take its answers: closed as it is.
        c->abandoned = true;
        pump();
    }
}

void DataServerFeed::updateTimers()
{
    // The idle time is the peer's: for the connection being read it runs
    // while no line at all waits for the sign (the room is shared); for one
    // read to its end, while its answers wait for it to take them.
    const auto run = [this](const ConnectionPtr &c, bool peersTurn) {
        if (!peersTurn)
            c->idle->stop();
        else if (!c->idle->isActive())
            c->idle->start(idleTimeoutMs);
    };
    for (const ConnectionPtr &c : m_connections) {
        const bool reading = c == m_connections.front() && c->socket && !c->socket->readEnded();
        run(c, reading && m_waiting == 0);
    }
    for (const ConnectionPtr &c : m_finishing) {
        const bool answersWait = c->socket && !c->socket->writeEnded() && c->socket->bytesToWrite() > 0;
        run(c, c->waiting == 0 && (answersWait || c->lingering));
    }
}

void DataServerFeed::HandleServerLine(const QByteArray &line)
{
    log(m_linePeer, QStringLiteral("서버 데이터 받음"));
    const QByteArray weather = ServerLine::weatherLine(ServerLine::parse(line));
    SignProtocol &protocol = m_ctx.protocol;
    // The link is ours now: a cancel left from an earlier operation must not end this send.
    protocol.setCancelFlag(false);
    if (m_ctx.setup.Multi) {
        for (int i = 0; i < m_ctx.signs.SignCount(); ++i) {
            auto setSlot = [this, i](const QString &state) {
                if (i < ServerLine::SlotCount)
                    ServerSignStatus[i] = state;
            };
            SignTarget t;
            QString unreachable;
            if (TargetSign::resolve(m_ctx.setup, m_ctx.signs, i, t) == TargetSign::Choice::Ready && t.cdma)
                continue; // a CDMA sign takes no text lines
            if (!reachListedSign(m_ctx, i, t, unreachable)) {
                setSlot(ServerLine::slotBad());
                // Counted, not repeated, when the sign stays away record after record.
                m_limiter.log(m_linePeer, t.logPrefix, unreachable);
                continue;
            }
            if (protocol.CancelFlag()) {
                log(m_linePeer, m_ctx.language.logMessage(5));
                return;
            }
            const SignOutcome answered = protocol.SendDataWait(t, weather, int(weather.size()),
                                                               Frames::CMD_INFO_DATA, false);
            // A sign that refused the line did not take it: the reply says so, as the log does.
            setSlot(answered.isSent() ? ServerLine::slotGood() : ServerLine::slotBad());
            m_limiter.log(m_linePeer, t.logPrefix,
                          sendOutcomeLine(m_ctx, answered, QStringLiteral("서버 데이터 전송 성공"),
                                          QStringLiteral("서버 데이터 전송 실패")));
        }
    } else {
        const SignOutcome answered = protocol.SendDataWait(SignTarget::configuredSign(m_ctx.setup), weather,
                                                           int(weather.size()), Frames::CMD_INFO_DATA, false);
        log(m_linePeer,
            sendOutcomeLine(m_ctx, answered, m_ctx.language.logMessage(4), m_ctx.language.logMessage(3)));
    }
    SaveServerData(line);
}

bool DataServerFeed::SaveServerData(const QByteArray &bytes)
{
    return FeedFiles::saveServerData(m_ctx, bytes);
}
