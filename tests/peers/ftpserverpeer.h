#pragma once

#include <QString>
#include <QStringList>

class QProcess;

// The local FTP server (pyftpdlib) on 127.0.0.1 and a free port, with one
// user; started and stopped by the test.
class FtpServerPeer
{
public:
    FtpServerPeer() = default;
    ~FtpServerPeer();
    FtpServerPeer(const FtpServerPeer &) = delete;
    FtpServerPeer &operator=(const FtpServerPeer &) = delete;

    // Serves root; options go to the server as they are ("--cut", "NAME:BYTES"
    // sends the file only that far; see ftpserver.py for the others).
    // Returns the port, 0 when the server did not come up (*error says why).
    quint16 start(const QString &root, const QString &user, const QString &password,
                  const QStringList &options = {}, QString *error = nullptr);
    void stop();

private:
    QProcess *m_process = nullptr;
};
