#include "platform/instancelock.h"

#include "platform/systemerror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class FolderFd
{
public:
    explicit FolderFd(int fd) : m_fd(fd) {}
    ~FolderFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderFd(const FolderFd &) = delete;
    FolderFd &operator=(const FolderFd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString accountHome(uid_t uid)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return QString();
    return QFile::decodeName(found->pw_dir);
}

} // namespace

InstanceLock::Places InstanceLock::Places::fromEnvironment()
{
    Places places;
    places.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    places.cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    places.home = qEnvironmentVariable("HOME");
    struct stat st;
    if (!QDir::isAbsolutePath(places.home) || ::stat(QFile::encodeName(places.home).constData(), &st) != 0
        || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        places.home = accountHome(::geteuid());
    return places;
}

InstanceLock::InstanceLock(const QString &programFolder, const Places &places)
    : m_places(places)
    , m_uid(::geteuid())
{
    // The same folder reached through a link or a different spelling is the
    // same installation.
    const QFileInfo info(programFolder);
    m_programFolder = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const QByteArray key = QCryptographicHash::hash(m_programFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    m_fileName = QStringLiteral("lumor-") + QString::fromLatin1(key.left(32)) + QStringLiteral(".lock");
}

InstanceLock::~InstanceLock()
{
    unlock();
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Result::Acquired;
    m_path.clear();
    m_refusals.clear();
    const auto usable = [](const QString &path) { return !path.isEmpty() && QDir::isAbsolutePath(path); };

    if (usable(m_places.runtimeDir)) {
        const QString folder = QDir::cleanPath(m_places.runtimeDir);
        const FolderFd runtime(openOwnFolder(AT_FDCWD, folder, folder, false));
        if (runtime.get() >= 0) {
            const Result result = lockIn(runtime.get(), folder);
            if (result != Result::Failed)
                return result;
        }
    }

    QStringList caches;
    if (usable(m_places.cacheHome))
        caches << QDir::cleanPath(m_places.cacheHome);
    if (usable(m_places.home))
        caches << QDir::cleanPath(m_places.home + QStringLiteral("/.cache"));
    caches.removeDuplicates();
    for (const QString &cache : std::as_const(caches)) {
        const FolderFd base(openOwnFolder(AT_FDCWD, cache, cache, true));
        if (base.get() < 0)
            continue;
        const QString folder = cache + QStringLiteral("/lumor");
        const FolderFd own(openOwnFolder(base.get(), QStringLiteral("lumor"), folder, true));
        if (own.get() < 0)
            continue;
        const Result result = lockIn(own.get(), folder);
        if (result != Result::Failed)
            return result;
    }
    return Result::Failed;
}

int InstanceLock::openOwnFolder(int at, const QString &name, const QString &shown, bool create)
{
    const QByteArray path = QFile::encodeName(name);
    int fd = ::openat(at, path.constData(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && create) {
        // mkdirat() never makes anything through a link in the name's place.
        if (::mkdirat(at, path.constData(), 0700) != 0 && errno != EEXIST) {
            refuse(shown, Why::System, errno);
            return -1;
        }
        fd = ::openat(at, path.constData(), kFolderFlags);
    }
    struct stat st;
    if (fd < 0) {
        const int code = errno;
        if ((code == ELOOP || code == ENOTDIR) && ::fstatat(at, path.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            refuse(shown, S_ISLNK(st.st_mode) ? Why::Link : Why::NotAFolder);
        else
            refuse(shown, Why::System, code);
        return -1;
    }
    Why why = Why::System;
    int code = 0;
    if (::fstat(fd, &st) != 0)
        code = errno;
    else if (st.st_uid != m_uid)
        why = Why::NotOurs;
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        why = Why::OthersCanWrite;
    else
        return fd;
    ::close(fd);
    refuse(shown, why, code);
    return -1;
}

InstanceLock::Result InstanceLock::lockIn(int folder, const QString &folderPath)
{
    const QString path = folderPath + QLatin1Char('/') + m_fileName;
    const int fd = ::openat(folder, QFile::encodeName(m_fileName).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        const int code = errno;
        refuse(path, code == ELOOP ? Why::Link : Why::System, code);
        return Result::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != m_uid) {
        ::close(fd);
        refuse(path, Why::NotAPlainFile);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) {
            m_path = path;
            m_refusals.clear();
            return Result::AlreadyRunning;
        }
        refuse(path, Why::System, code);
        return Result::Failed;
    }
    m_fd = fd;
    m_path = path;
    m_refusals.clear();
    // For whoever looks at the file; the lock itself does not depend on it.
    const QByteArray note = QByteArray::number(qint64(::getpid())) + '\n' + m_programFolder.toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, note.constData(), size_t(note.size())) < 0) {
        // nothing to do: the note is only a courtesy
    }
    return Result::Acquired;
}

void InstanceLock::refuse(const QString &path, Why why, int code)
{
    m_refusals.append({path, why, code});
}

QString InstanceLock::errorString(bool korean) const
{
    if (m_refusals.isEmpty())
        return korean ? QStringLiteral("잠금 파일을 둘 폴더가 없습니다($XDG_RUNTIME_DIR와 $HOME이 없음)")
                      : QStringLiteral("there is no folder to keep it in ($XDG_RUNTIME_DIR and $HOME are not set)");
    QStringList parts;
    for (const Refusal &refusal : m_refusals) {
        QString why;
        switch (refusal.why) {
        case Why::System:
            why = systemError(refusal.code, korean);
            break;
        case Why::Link:
            why = korean ? QStringLiteral("링크입니다") : QStringLiteral("is a link");
            break;
        case Why::NotAFolder:
            why = korean ? QStringLiteral("폴더가 아닙니다") : QStringLiteral("is not a folder");
            break;
        case Why::NotOurs:
            why = korean ? QStringLiteral("다른 사용자의 것입니다") : QStringLiteral("belongs to another user");
            break;
        case Why::OthersCanWrite:
            why = korean ? QStringLiteral("다른 사용자도 쓸 수 있습니다") : QStringLiteral("other users can write in it");
            break;
        case Why::NotAPlainFile:
            why = korean ? QStringLiteral("이 사용자의 일반 파일이 아닙니다")
                         : QStringLiteral("is not a plain file of this user's");
            break;
        }
        parts << refusal.path + QStringLiteral(": ") + why;
    }
    return parts.join(QStringLiteral("; "));
}

void InstanceLock::unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
