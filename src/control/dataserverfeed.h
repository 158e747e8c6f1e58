#pragma once

#include "common/sourcetimer.h"
#include "control/feedcontext.h"
#include "control/serverline.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <array>

class QTcpServer;

// The data server's link: records arrive on the listening port, each line is
// turned into a text line for the sign (command 'U'), sent to the configured
// sign or to every sign of the list, kept in ServerData.dat and answered with
// the state of each sign. One client at a time, from the allowed peers only;
// lines wait their turn behind a transfer or any other send, and nothing a peer
// sends cancels a wait or shows a message box.
class DataServerFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxWaitingLines = 64;

    // server is the listening socket (the session's); this feed takes its clients.
    DataServerFeed(const FeedContext &context, QTcpServer &server, QObject *parent = nullptr);
    ~DataServerFeed() override;

    // The addresses in a list of peers (blanks, commas or semicolons between
    // them); false when an entry is no address.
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

    // A client with no bytes this long is closed (tests shorten it).
    int idleTimeoutMs = 60000;
    bool hasClient() const { return m_client != nullptr; }
    int waitingLines() const { return m_waiting; }

signals:
    // A line was handled and answered (for tests).
    void lineHandled();

private:
    void onNewConnection();
    void onReadyRead();
    void dropClient(const QString &why);
    QString text(const char *english, const char *korean) const;
    void log(const QString &line);

    FeedContext m_ctx;
    QTcpServer &m_server;
    QPointer<QTcpSocket> m_client;
    ServerLine::Splitter m_splitter;
    SourceTimer m_idle; // on the protocol layer's time source
    int m_waiting = 0;
};
