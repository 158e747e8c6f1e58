#include "peers/ftpserverpeer.h"

#include <QProcess>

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
    if (!m_process->waitForStarted(10000)) {
        if (error)
            *error = m_process->errorString();
        stop();
        return 0;
    }
    QByteArray out;
    while (!out.contains('\n') && m_process->waitForReadyRead(10000))
        out += m_process->readAllStandardOutput();
    const QByteArray line = out.trimmed();
    if (!line.startsWith("port ")) {
        if (error)
            *error = QString::fromLocal8Bit(out + m_process->readAllStandardError());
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
