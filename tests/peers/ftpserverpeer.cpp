#include "peers/ftpserverpeer.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace {
// Only against a server that hangs: Python and pyftpdlib may take many seconds
// to come up on a loaded machine, and the start waits for nothing but them.
constexpr int StartBoundMs = 100000;
} // namespace

FtpServerPeer::~FtpServerPeer()
{
    stop();
}

quint16 FtpServerPeer::start(const QString &root, const QString &user, const QString &password,
                             const QStringList &options, QString *error)
{
    stop();
    m_process = new QProcess;
    const QStringList args = QStringList{QStringLiteral(LUMOR_FTP_SERVER), root, user, password} + options;
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QStringLiteral(LUMOR_PYTHON3), args);
    // The server prints its port once it listens: that line is what is waited
    // for, until it comes or the server ends.
    const QDeadlineTimer bound(StartBoundMs);
    QByteArray out;
    const bool started = m_process->waitForStarted(int(bound.remainingTime()));
    while (started && !out.contains('\n') && m_process->waitForReadyRead(int(bound.remainingTime())))
        out += m_process->readAllStandardOutput();
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("port ")) {
        if (error) {
            *error = !started ? m_process->errorString()
                     : bound.hasExpired() ? QStringLiteral("the FTP server did not say its port within %1 s")
                                                .arg(StartBoundMs / 1000)
                                          : QString::fromLocal8Bit(out + m_process->readAllStandardError());
        }
        stop();
        return 0;
    }
    return quint16(line.mid(5).toUInt());
}

void FtpServerPeer::stop()
{
    if (!m_process)
        return;
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    delete m_process;
    m_process = nullptr;
}
