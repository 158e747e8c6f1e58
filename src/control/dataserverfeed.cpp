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
    , m_idle(context.protocol.timeSource())
{
    m_server.setMaxPendingConnections(4);
    connect(&m_server, &QTcpServer::newConnection, this, &DataServerFeed::onNewConnection);
    m_idle.setSingleShot(true);
    connect(&m_idle, &SourceTimer::timeout, this, [this] {
        dropClient(text("no data: connection closed", "데이터 없음: 연결을 닫았습니다"));
    });
}

DataServerFeed::~DataServerFeed()
{
    if (m_client)
        m_client->abort();
}

QString DataServerFeed::text(const char *english, const char *korean) const
{
    return m_ctx.language.isKorean() ? QString::fromUtf8(korean) : QString::fromUtf8(english);
}

void DataServerFeed::log(const QString &line)
{
    m_ctx.reporter.addLogLine(QString(), line);
}

bool DataServerFeed::parsePeers(const QString &text, QList<QHostAddress> &peers)
{
    peers.clear();
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    for (const QString &entry : text.split(separators, Qt::SkipEmptyParts)) {
        QHostAddress a;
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
        log(text("Data server: not an address to listen on: ", "데이터 서버: 잘못된 주소: ")
            + m_ctx.setup.ServerListenAddress);
        return false;
    }
    if (m_ctx.setup.ServerPort < 1 || m_ctx.setup.ServerPort > 65535)
        return false;
    return m_server.listen(address, quint16(m_ctx.setup.ServerPort));
}

void DataServerFeed::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString();
        QList<QHostAddress> allowed;
        const bool listOk = parsePeers(m_ctx.setup.ServerAllowedPeers, allowed);
        bool permitted = listOk && allowed.isEmpty();
        for (const QHostAddress &a : allowed) {
            if (a.isEqual(socket->peerAddress(), QHostAddress::TolerantConversion))
                permitted = true;
        }
        if (!listOk) {
            // A list we cannot read lets nobody in rather than everybody.
            log(text("Data server: the allowed peers setting is not a list of addresses: ",
                     "데이터 서버: 허용 주소 설정이 올바르지 않습니다: ")
                + m_ctx.setup.ServerAllowedPeers);
        }
        if (!permitted) {
            log(text("Data server: connection refused, peer not allowed: ", "데이터 서버: 허용되지 않은 접속 거부: ")
                + peer);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_client) {
            log(text("Data server: second connection refused: ", "데이터 서버: 두 번째 접속 거부: ") + peer);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        log(text("Data server: connected: ", "데이터 서버 접속: ") + peer);
        m_client = socket;
        m_splitter = ServerLine::Splitter();
        socket->setReadBufferSize(64 * 1024);
        connect(socket, &QTcpSocket::readyRead, this, &DataServerFeed::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_client == socket) {
                m_client = nullptr;
                m_idle.stop();
            }
            socket->deleteLater();
        });
        m_idle.start(idleTimeoutMs);
        if (socket->bytesAvailable() > 0)
            onReadyRead();
    }
}

void DataServerFeed::dropClient(const QString &why)
{
    if (!m_client)
        return;
    log(QStringLiteral("Data server: ") + m_client->peerAddress().toString() + QStringLiteral(": ") + why);
    QTcpSocket *socket = m_client;
    m_client = nullptr;
    m_idle.stop();
    socket->abort();
    socket->deleteLater();
}

void DataServerFeed::onReadyRead()
{
    QTcpSocket *socket = m_client;
    if (!socket)
        return;
    m_idle.start(idleTimeoutMs);
    // Read in bounded pieces: the splitter keeps only the line being read.
    bool queued = false;
    while (socket == m_client && socket->bytesAvailable() > 0) {
        const QByteArray bytes = socket->read(16 * 1024);
        for (const ServerLine::Splitter::Event &e : m_splitter.feed(bytes)) {
            switch (e.kind) {
            case ServerLine::Splitter::Event::BadStart:
                log(QStringLiteral("서버 데이터 받기 실패"));
                dropClient(text("not a record", "레코드가 아닙니다"));
                return;
            case ServerLine::Splitter::Event::LongLine:
                log(text("Data server: line too long, dropped", "데이터 서버: 너무 긴 줄을 버렸습니다"));
                break;
            case ServerLine::Splitter::Event::Line: {
                if (m_waiting >= MaxWaitingLines) {
                    log(text("Data server: too many lines waiting, line dropped",
                             "데이터 서버: 대기 줄이 많아 버렸습니다"));
                    break;
                }
                ++m_waiting;
                QPointer<QTcpSocket> client = socket;
                m_ctx.gate.add([this, line = e.line, client] {
                    --m_waiting;
                    HandleServerLine(line);
                    if (client && client->state() == QAbstractSocket::ConnectedState) {
                        client->write(ServerLine::reply(ServerSignStatus));
                        if (client == m_client)
                            m_idle.start(idleTimeoutMs); // the idle minute counts from the answer
                    }
                    emit lineHandled();
                });
                queued = true;
                break;
            }
            }
        }
    }
    if (queued)
        m_ctx.gate.runWaiting();
}

void DataServerFeed::HandleServerLine(const QByteArray &line)
{
    log(QStringLiteral("서버 데이터 받음"));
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
                log(m_ctx.language.logMessage(5));
                return;
            }
            const bool answered = protocol.SendDataWait(t.isLan, t.address, weather, int(weather.size()),
                                                        Frames::CMD_INFO_DATA, false);
            setSlot(answered ? ServerLine::slotGood() : ServerLine::slotBad());
            m_ctx.reporter.addLogLine(t.logPrefix, answered ? QStringLiteral("서버 데이터 전송 성공")
                                                            : QStringLiteral("서버 데이터 전송 실패"));
        }
    } else {
        const bool answered = protocol.SendDataWait(m_ctx.setup.ComKind, m_ctx.setup.Controler1, weather,
                                                    int(weather.size()), Frames::CMD_INFO_DATA, false);
        log(m_ctx.language.logMessage(answered ? 4 : 3));
    }
    SaveServerData(line);
}

bool DataServerFeed::SaveServerData(const QByteArray &bytes)
{
    if (replaceWithBackup(m_ctx.sysDir + QStringLiteral("/ServerData.dat"), bytes))
        return true;
    m_ctx.reporter.showStatus(QStringLiteral("ServerData.dat ") + m_ctx.language.message(32));
    return false;
}
