#include "control/dataserverfeed.h"

#include "common/backupsave.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "control/feedfiles.h"
#include "control/linkgate.h"
#include "control/targetsign.h"
#include "language/flanguage.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

DataServerFeed::DataServerFeed(const FeedContext &context, QTcpServer &server, QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_server(server)
    , m_limiter(context.reporter, context.language, context.protocol.timeSource())
    , m_idle(context.protocol.timeSource())
    , m_lineTimer(context.protocol.timeSource())
{
    m_server.setMaxPendingConnections(4);
    connect(&m_server, &QTcpServer::newConnection, this, &DataServerFeed::onNewConnection);
    m_idle.setSingleShot(true);
    connect(&m_idle, &SourceTimer::timeout, this, [this] {
        if (m_live)
            drop(m_live, text("no data: connection closed", "데이터 없음: 연결을 닫았습니다"));
    });
    m_lineTimer.setSingleShot(true);
    connect(&m_lineTimer, &SourceTimer::timeout, this, [this] {
        if (m_live)
            drop(m_live, text("line not ended within %1 s: connection closed",
                              "%1초 안에 줄이 끝나지 않아 연결을 닫았습니다")
                             .arg(lineTimeoutMs / 1000));
    });
}

DataServerFeed::~DataServerFeed()
{
    for (const ConnectionPtr &c : m_connections) {
        if (c->socket) {
            QObject::disconnect(c->socket, nullptr, this, nullptr);
            c->socket->abort();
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

bool DataServerFeed::parsePeers(const QString &text, QList<QHostAddress> &peers)
{
    peers.clear();
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    // Qt also takes short forms such as "10" or "127.1"; a list of peers names them in full.
    static const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    for (const QString &entry : text.split(separators, Qt::SkipEmptyParts)) {
        QHostAddress a;
        if (!entry.contains(QLatin1Char(':')) && !ipv4.match(entry).hasMatch())
            return false;
        if (!a.setAddress(entry))
            return false;
        peers << a;
    }
    return true;
}

bool DataServerFeed::parseListenAddress(const QString &text, QHostAddress &address)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        address = QHostAddress::Any;
        return true;
    }
    return address.setAddress(t);
}

bool DataServerFeed::listen()
{
    QHostAddress address;
    if (!parseListenAddress(m_ctx.setup.ServerListenAddress, address)) {
        m_ctx.reporter.addLogLine(QString(), text("Data server: not an address to listen on: ", "데이터 서버: 잘못된 주소: ")
                                                 + m_ctx.setup.ServerListenAddress);
        return false;
    }
    if (m_ctx.setup.ServerPort < 1 || m_ctx.setup.ServerPort > 65535)
        return false;
    return m_server.listen(address, quint16(m_ctx.setup.ServerPort));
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
        if (a.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

void DataServerFeed::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Bounded before anything else: past this Qt leaves the bytes to TCP.
        socket->setReadBufferSize(ReadBufferBytes);
        const QString peer = socket->peerAddress().toString();
        QString refused;
        if (!peerAllowed(socket->peerAddress()))
            refused = text("Data server: connection refused, peer not allowed: ", "데이터 서버: 허용되지 않은 접속 거부: ");
        else if (m_live || m_connections.size() >= 2)
            refused = text("Data server: second connection refused: ", "데이터 서버: 두 번째 접속 거부: ");
        if (!refused.isEmpty()) {
            log(peer, refused + peer);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        log(peer, text("Data server: connected: ", "데이터 서버 접속: ") + peer);
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        c->peer = peer;
        m_connections.push_back(c);
        m_live = c;
        // The handlers only read and queue: the lines are sent later, from the
        // gate, so no wait for the sign ever runs inside a handler of this socket
        // (where the socket could be freed, and its next bytes would go unseen).
        connect(socket, &QTcpSocket::readyRead, this, &DataServerFeed::pump);
        connect(socket, &QTcpSocket::bytesWritten, this, [this, c] {
            if (m_live == c && m_idle.isActive())
                m_idle.start(idleTimeoutMs); // the peer reads its answers
            pump();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] { peerClosed(c); });
        pump();
    }
}

void DataServerFeed::pump()
{
    if (m_pumping)
        return;
    m_pumping = true;
    while (!m_connections.empty()) {
        const ConnectionPtr c = m_connections.front();
        readLines(c);
        if (c->open || !allRead(*c))
            break;
        // Closed and read to its end: its waiting lines keep it; the socket can go.
        m_connections.pop_front();
        if (c->socket) {
            QObject::disconnect(c->socket, nullptr, this, nullptr);
            c->socket->deleteLater();
            c->socket = nullptr;
        }
        emit connectionEnded();
    }
    m_pumping = false;
    updateIdleTimer();
}

bool DataServerFeed::allRead(const Connection &c) const
{
    return c.splitter.failed() || (c.unsplit.isEmpty() && (!c.socket || c.socket->bytesAvailable() <= 0));
}

void DataServerFeed::readLines(const ConnectionPtr &c)
{
    while (!c->splitter.failed()) {
        const int room = MaxWaitingLines - m_waiting;
        if (room <= 0)
            return; // the lines wait in the socket until the sign has taken some
        if (c->socket && c->socket->bytesToWrite() > MaxUnsentReplyBytes)
            return; // the peer does not read its answers: it gets no more until it does
        if (c->unsplit.isEmpty()) {
            if (!c->socket || c->socket->bytesAvailable() <= 0)
                return;
            c->unsplit = c->socket->read(4096);
            if (c->unsplit.isEmpty())
                return;
            if (c == m_live)
                m_idle.start(idleTimeoutMs);
        }
        const qint64 endsBefore = c->splitter.lineEnds();
        qsizetype used = 0;
        const QList<ServerLine::Splitter::Event> events = c->splitter.feed(c->unsplit, room, &used);
        c->unsplit.remove(0, used);
        if (c == m_live) {
            // Each line has its own time from its first byte.
            if (c->splitter.lineEnds() != endsBefore || !c->splitter.midLine())
                m_lineTimer.stop();
            if (c->splitter.midLine() && !m_lineTimer.isActive())
                m_lineTimer.start(lineTimeoutMs);
        }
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

void DataServerFeed::handleQueued(const ConnectionPtr &c, const QByteArray &line)
{
    --m_waiting;
    --c->waiting;
    m_linePeer = c->peer;
    HandleServerLine(line);
    m_linePeer.clear();
    if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState)
        c->socket->write(ServerLine::reply(ServerSignStatus));
    emit lineHandled();
    pump(); // room again: the lines that have arrived meanwhile go on at once
}

void DataServerFeed::peerClosed(ConnectionPtr c)
{
    // What it sent before it closed is still read and handled.
    c->open = false;
    if (m_live == c) {
        m_live.reset();
        m_lineTimer.stop();
    }
    pump();
}

void DataServerFeed::drop(ConnectionPtr c, const QString &why)
{
    log(c->peer, QStringLiteral("Data server: ") + c->peer + QStringLiteral(": ") + why);
    c->unsplit.clear();
    if (c->socket) {
        // Its lines already waiting are still sent; only the answers have nowhere to go.
        QObject::disconnect(c->socket, nullptr, this, nullptr);
        c->socket->abort();
        c->socket->deleteLater();
        c->socket = nullptr;
    }
    peerClosed(c);
}

void DataServerFeed::updateIdleTimer()
{
    // The idle time is the peer's: it does not run while its lines wait for
    // the sign, or while an earlier connection is still being read.
    const bool peersTurn = m_live && m_live->waiting == 0 && !m_connections.empty() && m_connections.front() == m_live;
    if (!peersTurn)
        m_idle.stop();
    else if (!m_idle.isActive())
        m_idle.start(idleTimeoutMs);
}

void DataServerFeed::HandleServerLine(const QByteArray &line)
{
    log(m_linePeer, QStringLiteral("서버 데이터 받음"));
    const QByteArray weather = ServerLine::weatherLine(ServerLine::parse(line));
    SignProtocol &protocol = m_ctx.protocol;
    // The link is ours now: a cancel left from an earlier operation must not end this send.
    protocol.setCancelFlag(false);
    if (m_ctx.setup.Multi) {
        TargetSign target(m_ctx.setup, m_ctx.signs, m_ctx.links, m_ctx.reporter, m_ctx.language);
        for (int i = 0; i < m_ctx.signs.SignCount(); ++i) {
            auto setSlot = [this, i](const QString &state) {
                if (i < ServerLine::SlotCount)
                    ServerSignStatus[i] = state;
            };
            SignTarget t;
            if (TargetSign::resolve(m_ctx.setup, m_ctx.signs, i, t) != TargetSign::Choice::Ready) {
                setSlot(ServerLine::slotBad());
                continue;
            }
            if (t.cdma)
                continue; // a CDMA sign takes no text lines
            if (!target.connect(t, false)) {
                setSlot(ServerLine::slotBad());
                continue;
            }
            if (protocol.CancelFlag()) {
                log(m_linePeer, m_ctx.language.logMessage(5));
                return;
            }
            const bool answered = protocol.SendDataWait(t.isLan, t.address, weather, int(weather.size()),
                                                        Frames::CMD_INFO_DATA, false);
            setSlot(answered ? ServerLine::slotGood() : ServerLine::slotBad());
            m_limiter.log(m_linePeer, t.logPrefix,
                          answered ? QStringLiteral("서버 데이터 전송 성공") : QStringLiteral("서버 데이터 전송 실패"));
        }
    } else {
        const bool answered = protocol.SendDataWait(m_ctx.setup.ComKind, m_ctx.setup.Controler1, weather,
                                                    int(weather.size()), Frames::CMD_INFO_DATA, false);
        log(m_linePeer, m_ctx.language.logMessage(answered ? 4 : 3));
    }
    SaveServerData(line);
}

bool DataServerFeed::SaveServerData(const QByteArray &bytes)
{
    if (replaceWithBackup(m_ctx.sysDir + QStringLiteral("/ServerData.dat"), bytes, nullptr, Durability::Kill))
        return true;
    m_ctx.reporter.showStatus(QStringLiteral("ServerData.dat ") + m_ctx.language.message(32));
    return false;
}
