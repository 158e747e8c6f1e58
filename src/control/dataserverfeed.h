#pragma once

#include "common/sourcetimer.h"
#include "control/feedcontext.h"
#include "control/peerloglimiter.h"
#include "control/peerconnection.h"
#include "control/serverline.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

#include <array>
#include <deque>
#include <memory>

class QSocketNotifier;
class QTcpServer;
struct sockaddr;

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
// without a byte while nothing waits for the sign; a line longer than
// ServerLine::MaxLineBytes is dropped whole. What it makes us log goes through
// a PeerLogLimiter.
//
// However a connection ends, every complete line it sent before is handled in
// order: a close, a reset and a half-close end only our reading, once all the
// kernel still holds of it is read. Its answers go out until the peer can take
// no more; after a half-close the connection stays open for them until the
// last is written. A client that connects while the one before has closed (we
// may not have read to its end yet) is taken, and its lines follow the earlier
// ones. Only when we end a connection (time-outs, not a record) is what it
// still had unread dropped, and the log says how many lines that was; the
// lines read before are still answered, and the connection is closed only
// once the peer has taken those answers (or has not read for idleTimeoutMs).
class DataServerFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxWaitingLines = 64;
    // Bytes taken from a connection at once; what is not yet cut into lines stays below this.
    static constexpr int ReadChunkBytes = 4096;
    static constexpr qint64 MaxUnsentReplyBytes = 64 * ServerLine::ReplySize;
    // Connections kept at once (the client and closed ones still being read or
    // answered); past that the next ones wait in the listening queue.
    static constexpr int MaxHeldConnections = 4;
    // What is read of a connection we end, to count the lines it loses.
    static constexpr qint64 MaxCountedBytes = 16 * 1024 * 1024;

    // server is the listening socket (the session's); this feed accepts its clients.
    DataServerFeed(const FeedContext &context, QTcpServer &server, QObject *parent = nullptr);
    ~DataServerFeed() override;

    // The addresses in a list of peers (blanks, commas or semicolons between
    // them); false when an entry is no address or the value names none.
    static bool parsePeers(const QString &text, QList<QHostAddress> &peers);
    // Whether a peer is the listed address: the same address, an IPv4 one
    // also when it comes IPv4-mapped (::ffff:a.b.c.d) on a port of both kinds.
    // A listed zone (fe80::5%lo, or %1 by the interface's index) lets in that
    // interface's peer only; a listed address without one, any interface's.
    static bool samePeer(const QHostAddress &listed, const QHostAddress &peer);
    // The address of an accepted peer, a link-local one with its interface as
    // its zone (by name, else by index).
    static QHostAddress peerAddress(const sockaddr *from);
    // One address: four decimal numbers 0-255 (leading zeros are decimal), or
    // IPv6, with a zone after '%' if need be.
    static bool parseAddress(const QString &text, QHostAddress &address);
    // The listen address of the settings: empty means every interface, IPv4
    // and IPv6; an address of one kind ("0.0.0.0", "::") listens on that kind only.
    static bool parseListenAddress(const QString &text, QHostAddress &address);

    // Opens the listening port from the settings (ServerListenAddress,
    // ServerPort); the log says why when it cannot.
    bool listen();
    // Opens the listening port on this address and port (0: any free port).
    bool listenOn(const QHostAddress &address, quint16 port);

    // The state of the signs at list positions 0 to 9, as the replies carry it.
    std::array<QString, ServerLine::SlotCount> ServerSignStatus;

    // The program ends: nothing more is accepted, read or handled; the lines
    // still waiting for the sign are dropped and counted in one log line, so
    // that the log's exit line can be its last.
    void stopAtShutdown();

    // Handles one line: log, build, send, keep in ServerData.dat.
    void HandleServerLine(const QByteArray &line);
    // Writes ServerData.dat with its backup; on failure the status bar says so.
    bool SaveServerData(const QByteArray &bytes);

    // A client with no bytes this long, while none of its lines waits, is closed.
    int idleTimeoutMs = 60000;
    // A line not ended this long after its first byte closes the connection.
    int lineTimeoutMs = 10000;
signals:
    // An accepted connection has ended and all it sent has been read (for tests).
    void connectionEnded();

private:
    friend class DataServerFeedProbe; // what the tests look at
    // A connected client holds the slot (until we have read its close).
    bool hasClient() const { return m_live != nullptr; }
    // Connections still open: being read, or waiting for their lines' answers.
    int heldConnections() const { return int(m_connections.size() + m_finishing.size()); }

    // One connection: what is read of it and what of it waits.
    struct Connection {
        QPointer<PeerConnection> socket;
        QString peer;
        ServerLine::Splitter splitter;
        QByteArray unsplit; // read from the socket, not yet cut into lines
        int waiting = 0;    // its lines waiting for the sign
        bool dropped = false; // we ended it: nothing more is read
        bool lingering = false; // we ended it and its answers are out: it waits for the peer to take them
        bool abandoned = false; // the peer did not take its answers in time: closed as it is
        std::unique_ptr<SourceTimer> idle;
        std::unique_ptr<SourceTimer> lineTimer;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void startAccepting();
    void stopAccepting();
    bool stillListening() const;
    void acceptPending();
    void take(int fd, const QHostAddress &address);
    bool peerAllowed(const QHostAddress &address);
    // Reads the connections in their order as far as there is room.
    void pump();
    void readLines(const ConnectionPtr &c);
    bool allRead(const Connection &c) const;
    void queueLine(const ConnectionPtr &c, const QByteArray &line);
    void handleQueued(const ConnectionPtr &c, const QByteArray &line);
    // Closes the connections whose lines are all answered.
    void finishConnections();
    // Whether a connection read to its end may be closed now.
    bool finished(const ConnectionPtr &c);
    void drop(ConnectionPtr c, const QString &why); // by value: c may be m_live, which it resets
    void idleTimedOut(const ConnectionPtr &c);
    void updateTimers();
    QString text(const char *english, const char *korean) const;
    void log(const QString &peer, const QString &line);

    FeedContext m_ctx;
    QTcpServer &m_server;
    PeerLogLimiter m_limiter;
    std::deque<ConnectionPtr> m_connections; // in reading order; the front is read
    std::deque<ConnectionPtr> m_finishing;   // read to their end, answers still to go
    ConnectionPtr m_live;                    // the client whose close we have not seen
    QString m_linePeer;                      // the peer of the line being handled
    QString m_badPeersLogged;                // the allowed-peers value already logged as bad
    QSocketNotifier *m_acceptNotifier = nullptr;
    qintptr m_serverFd = -1; // the server's descriptor when we started
    qintptr m_listenFd = -1; // our own descriptor of the same socket
    SourceTimer m_acceptRetry;
    int m_waiting = 0;
    bool m_pumping = false;
    bool m_stopped = false;
};
