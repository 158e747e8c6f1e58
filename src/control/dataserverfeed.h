#pragma once

#include "common/sourcetimer.h"
#include "control/feedcontext.h"
#include "control/peerloglimiter.h"
#include "control/serverline.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <array>
#include <deque>
#include <memory>

class QTcpServer;

// The data server's link: records arrive on the listening port, each line is
// turned into a text line for the sign (command 'U'), sent to the configured
// sign or to every sign of the list, kept in ServerData.dat and answered with
// the state of each sign. One client at a time, from the allowed peers only;
// lines wait their turn behind a transfer or any other send, and nothing a peer
// sends cancels a wait or shows a message box.
//
// A peer meets these bounds: at most MaxWaitingLines of its lines wait for the
// sign and at most MaxUnsentReplyBytes of answers wait for it to read them;
// past either the program stops reading (the bytes stay with TCP) and goes on
// once there is room, so no complete line is ever dropped. A line has
// lineTimeoutMs from its first byte to its end, a connection idleTimeoutMs
// without a byte while nothing of it waits; a line longer than
// ServerLine::MaxLineBytes is dropped whole. What it makes us log goes through
// a PeerLogLimiter.
class DataServerFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxWaitingLines = 64;
    // What Qt buffers of a connection before it leaves the rest to TCP.
    static constexpr int ReadBufferBytes = 64 * 1024;
    static constexpr qint64 MaxUnsentReplyBytes = 64 * ServerLine::ReplySize;

    // server is the listening socket (the session's); this feed takes its clients.
    DataServerFeed(const FeedContext &context, QTcpServer &server, QObject *parent = nullptr);
    ~DataServerFeed() override;

    // The addresses in a list of peers (blanks, commas or semicolons between
    // them); false when an entry is no address (an IPv4 address has four parts).
    static bool parsePeers(const QString &text, QList<QHostAddress> &peers);
    // The listen address of the settings: empty means every interface.
    static bool parseListenAddress(const QString &text, QHostAddress &address);

    // Opens the listening port from the settings (ServerListenAddress, ServerPort).
    bool listen();

    // The state of the signs at list positions 0 to 9, as the replies carry it.
    std::array<QString, ServerLine::SlotCount> ServerSignStatus;

    // Handles one line: log, build, send, keep in ServerData.dat.
    void HandleServerLine(const QByteArray &line);
    // Writes ServerData.dat with its backup; on failure the status bar says so.
    bool SaveServerData(const QByteArray &bytes);

    // A client with no bytes this long, while none of its lines waits, is closed.
    int idleTimeoutMs = 60000;
    // A line not ended this long after its first byte closes the connection.
    int lineTimeoutMs = 10000;
    // A connected client holds the slot.
    bool hasClient() const { return m_live != nullptr; }
    int waitingLines() const { return m_waiting; }
    // Connections whose bytes are still read: the client and one closed before it.
    int heldConnections() const { return int(m_connections.size()); }

signals:
    // A line was handled and answered (for tests).
    void lineHandled();
    // An accepted connection is closed and all it sent has been read (for tests).
    void connectionEnded();

private:
    // One connection: what is read of it and what of it waits.
    struct Connection {
        QPointer<QTcpSocket> socket;
        QString peer;
        ServerLine::Splitter splitter;
        QByteArray unsplit; // read from the socket, not yet cut into lines
        int waiting = 0;    // its lines waiting for the sign
        bool open = true;   // the peer may still send
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    void onNewConnection();
    bool peerAllowed(const QHostAddress &address);
    // Reads the connections in their order as far as there is room.
    void pump();
    void readLines(const ConnectionPtr &c);
    void queueLine(const ConnectionPtr &c, const QByteArray &line);
    void handleQueued(const ConnectionPtr &c, const QByteArray &line);
    bool allRead(const Connection &c) const;
    void peerClosed(ConnectionPtr c);
    void drop(ConnectionPtr c, const QString &why); // by value: c may be m_live, which it resets
    void updateIdleTimer();
    QString text(const char *english, const char *korean) const;
    void log(const QString &peer, const QString &line);

    FeedContext m_ctx;
    QTcpServer &m_server;
    PeerLogLimiter m_limiter;
    std::deque<ConnectionPtr> m_connections; // in reading order; the front is read
    ConnectionPtr m_live;                    // the connected client (also in m_connections)
    QString m_linePeer;                      // the peer of the line being handled
    QString m_badPeersLogged;                // the allowed-peers value already logged as bad
    SourceTimer m_idle;                      // on the protocol layer's time source
    SourceTimer m_lineTimer;
    int m_waiting = 0;
    bool m_pumping = false;
};
