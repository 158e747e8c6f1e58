#pragma once

#include "platform/systemerror.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Downloads files by FTP on a worker thread, so the window never waits for the
// network. Each file is kept in memory (at most its maxBytes) and written in
// place of the local file in one step only when its transfer completed; a
// failed or cut-short download leaves the old file as it was, and a link under
// the local name is replaced, never followed. The credentials go to libcurl as its
// user name and password options, never into a URL, a log line or verbose output.
// A file with a check replaces the old one only when the check passes.
class FtpFetcher : public QObject
{
    Q_OBJECT
public:
    struct File {
        QString remoteName;
        QString localPath;
        qint64 maxBytes = 0; // bytes past this are not kept
        // Why the downloaded bytes must not replace the local file ("" when they
        // may); runs on the worker thread.
        std::function<QString(const QByteArray &)> check;
    };
    struct Request {
        QString host;       // name or address, no scheme
        quint16 port = 21;
        QString user;
        QString password;
        QString remoteDir;  // changed to with one CWD
        QList<File> files;
        int connectTimeoutS = 15;
        int lowSpeedTimeS = 30; // a transfer below 1 byte/s this long is given up
        int wholeTimeS = 120;   // a file's whole download, the login included
    };
    struct Result {
        bool connected = false; // the server was reached and took the login
        QString error;          // why not (libcurl's words)
        // Files whose download failed, with the reason (a stall, a dropped
        // connection, the time bound, libcurl's words otherwise).
        QStringList failed;
        QStringList refused;    // files downloaded but failing their check, with the reason
        QStringList done;       // files renamed into place
        // Files downloaded whole that could not be put in place, with why
        // (worded by the caller, in the language in use).
        struct NotSaved {
            QString remoteName;
            FileProblem problem;
        };
        QList<NotSaved> notSaved;
    };

    explicit FtpFetcher(QObject *parent = nullptr);
    ~FtpFetcher() override;

    // "host" or "host:port" (port 21 otherwise). False for a text that is no
    // host name or address, or a bad port.
    static bool parseHost(const QString &text, QString &host, quint16 &port);

    // Starts the downloads; false when a fetch is still running.
    bool start(const Request &request);
    bool running() const { return m_thread != nullptr; }

signals:
    void finished(const FtpFetcher::Result &result);

private:
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_abort;
};
