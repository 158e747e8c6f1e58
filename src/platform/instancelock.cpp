#include "platform/instancelock.h"

#include "platform/systemerror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString InstanceLock::defaultLockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath() + QStringLiteral("/lumor-") + QString::number(::getuid());
}

InstanceLock::InstanceLock(const QString &programFolder, const QString &lockFolder)
{
    // The same folder reached through a link or a different spelling is the
    // same installation.
    const QFileInfo info(programFolder);
    m_programFolder = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const QByteArray key = QCryptographicHash::hash(m_programFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString folder = lockFolder.isEmpty() ? defaultLockFolder() : lockFolder;
    m_path = folder + QStringLiteral("/lumor-") + QString::fromLatin1(key.left(32)) + QStringLiteral(".lock");
}

InstanceLock::~InstanceLock()
{
    unlock();
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Result::Acquired;
    m_error.clear();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo(folder).isDir()
        && !(QDir().mkpath(QFileInfo(folder).absolutePath()) && ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)) {
        m_error = QStringLiteral("cannot create the folder %1").arg(folder);
        return Result::Failed;
    }
    // The fallback folder lies in the shared temporary folder, where anyone
    // may have made it first and put a link under the lock's name: the lock
    // goes only into a folder of this user's that nobody else can write in,
    // and only a plain file of this user's is opened (and emptied).
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || st.st_uid != ::geteuid()
        || (st.st_mode & S_IWOTH) != 0) {
        m_error = QStringLiteral("cannot use %1 for the lock: it is not a folder of this user's that only "
                                 "this user can write in")
                      .arg(folder);
        return Result::Failed;
    }
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("cannot open %1: %2").arg(m_path, systemError(errno));
        return Result::Failed;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        m_error = QStringLiteral("cannot use %1 for the lock: it is not a plain file of this user's").arg(m_path);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Result::AlreadyRunning;
        m_error = QStringLiteral("cannot lock %1: %2").arg(m_path, systemError(code));
        return Result::Failed;
    }
    m_fd = fd;
    // For whoever looks at the file; the lock itself does not depend on it.
    const QByteArray note = QByteArray::number(qint64(::getpid())) + '\n' + m_programFolder.toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, note.constData(), size_t(note.size())) < 0) {
        // nothing to do: the note is only a courtesy
    }
    return Result::Acquired;
}

void InstanceLock::unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
