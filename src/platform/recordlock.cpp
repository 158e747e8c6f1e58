#include "platform/recordlock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writesDated = true;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

void setWritesDated(bool dated)
{
    writesDated = dated;
}

RecordLock::~RecordLock()
{
    release();
}

RecordLock::RecordLock(RecordLock &&other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

RecordLock &RecordLock::operator=(RecordLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void RecordLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

RecordLock::Taken RecordLock::take(const QString &path)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    // A record replaced meanwhile (a completion writes its choice as a new
    // record) is looked at again; a few rounds are more than two processes
    // ever need.
    for (int round = 0; round < 100; ++round) {
        struct stat st;
        if (::lstat(name.constData(), &st) != 0)
            return errno == ENOENT ? Taken::Gone : Taken::Unlocked;
        // What is no plain file is no record of ours; it is refused later,
        // opened by nothing here (a FIFO must not hang, a device not wake).
        if (!S_ISREG(st.st_mode))
            return Taken::Unlocked;
        m_fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            if (errno == ENOENT || errno == ELOOP)
                continue; // taken away or replaced by a link meanwhile: look again
            // Not ours to write (a read-only card, another user's file):
            // nobody holds it for a save that could complete it.
            return Taken::Unlocked;
        }
        struct stat opened;
        if (::fstat(m_fd, &opened) != 0 || !sameFile(st, opened)) {
            release();
            continue;
        }
        struct flock lock{};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0) {
            if (stillNamed(path))
                return Taken::Locked;
            release();
            continue;
        }
        if (errno != EAGAIN && errno != EACCES)
            return Taken::Unlocked; // a disk that cannot lock
        struct flock holder{};
        holder.l_type = F_WRLCK;
        holder.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_OFD_GETLK, &holder) != 0)
            return Taken::Unlocked;
        if (holder.l_type == F_UNLCK) {
            release();
            continue; // let go meanwhile
        }
        // A write lock needs the record open for writing: on a record of
        // ours that only we can write, only a process of ours holds one.
        // Anything else (a reader's lock, a lock on a file others could
        // write) says nothing of a running save.
        const bool onlyOursWrite = opened.st_uid == ::geteuid() && (opened.st_mode & (S_IWGRP | S_IWOTH)) == 0;
        if (holder.l_type == F_WRLCK && onlyOursWrite) {
            release();
            return Taken::Held;
        }
        return Taken::Unlocked;
    }
    return Taken::Unlocked;
}

bool RecordLock::lockNew(const QString &path)
{
    release();
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    // Only a process of ours can then hold a write lock on it.
    ::fchmod(m_fd, S_IRUSR | S_IWUSR);
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(m_fd, F_OFD_SETLK, &lock) == 0;
}

bool RecordLock::stillNamed(const QString &path) const
{
    if (m_fd < 0)
        return true;
    struct stat named;
    struct stat opened;
    return ::lstat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(m_fd, &opened) == 0
           && sameFile(named, opened);
}

bool RecordLock::diskDatesWrites() const
{
    if (!writesDated || m_fd < 0)
        return false;
    struct stat before;
    if (::fstat(m_fd, &before) != 0)
        return false;
    // An hour back is beyond any disk's step of time, so that a write now
    // shows whatever step the disk keeps.
    struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    times[1].tv_sec -= 3600;
    ::futimens(m_fd, times);
    struct stat set;
    if (::fstat(m_fd, &set) != 0)
        return false;
    char first = 0;
    struct stat after;
    if (::pread(m_fd, &first, 1, 0) != 1 || ::pwrite(m_fd, &first, 1, 0) != 1 || ::fstat(m_fd, &after) != 0)
        return false;
    // A time that did not move: a disk that keeps it, or (where it could not
    // be set back, a record not of this user) a write within the disk's step
    // of the record's own time; neither tells.
    return !sameTime(after.st_mtim, set.st_mtim);
}
