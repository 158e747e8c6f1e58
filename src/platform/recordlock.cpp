#include "platform/recordlock.h"

#include "platform/atomicfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(const QString &)> &beforeLock()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool writeLock(int fd)
{
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// What a file open for reading and writing tells of its disk's times.
enum class Dating { Dates, Keeps, CannotTell };

Dating askWithFile(int fd)
{
    struct stat before;
    if (::fstat(fd, &before) != 0 || before.st_size < 1)
        return Dating::CannotTell;
    // An hour back is beyond any disk's step of time, so that a write now
    // shows whatever step the disk keeps. Both times are given: some drivers
    // (FUSE exFAT) ignore a call that leaves the access time out.
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    times[1].tv_sec -= 3600;
    struct stat set;
    if (::futimens(fd, times) != 0 || ::fstat(fd, &set) != 0)
        return Dating::CannotTell;
    // A time that did not go back (a file not this user's, a driver that
    // ignores the call) leaves a write within the disk's step of time
    // unseen: the write then says nothing.
    if (set.st_mtim.tv_sec > before.st_mtim.tv_sec - 1800)
        return Dating::CannotTell;
    char first = 0;
    struct stat after;
    if (::pread(fd, &first, 1, 0) != 1 || ::pwrite(fd, &first, 1, 0) != 1 || ::fstat(fd, &after) != 0)
        return Dating::CannotTell;
    return sameTime(after.st_mtim, set.st_mtim) ? Dating::Keeps : Dating::Dates;
}

} // namespace

void setBeforeRecordLock(std::function<void(const QString &path)> hook)
{
    beforeLock() = std::move(hook);
}

mode_t recordMode()
{
    return newFileMode() & ~mode_t(S_IWGRP | S_IWOTH);
}

RecordLock::~RecordLock()
{
    release();
}

RecordLock::RecordLock(RecordLock &&other) noexcept : m_fd(other.m_fd), m_writable(other.m_writable)
{
    other.m_fd = -1;
    other.m_writable = false;
}

RecordLock &RecordLock::operator=(RecordLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_writable = other.m_writable;
        other.m_fd = -1;
        other.m_writable = false;
    }
    return *this;
}

void RecordLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_writable = false;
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
        constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        m_fd = ::open(name.constData(), O_RDWR | flags);
        m_writable = m_fd >= 0;
        // Another account's record, or a card that takes no writes: a lock
        // held on it can still be asked of it open for reading.
        if (m_fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            m_fd = ::open(name.constData(), O_RDONLY | flags);
        if (m_fd < 0) {
            if (errno == ENOENT || errno == ELOOP)
                continue; // taken away or replaced by a link meanwhile: look again
            return Taken::Unlocked;
        }
        struct stat opened;
        if (::fstat(m_fd, &opened) != 0 || !sameFile(st, opened)) {
            release();
            continue;
        }
        if (beforeLock())
            beforeLock()(path);
        if (m_writable) {
            if (writeLock(m_fd)) {
                if (stillNamed(path))
                    return Taken::Locked;
                release();
                continue;
            }
            if (errno != EAGAIN && errno != EACCES)
                return Taken::Unlocked; // a disk that cannot lock
        }
        struct flock holder{};
        holder.l_type = F_WRLCK;
        holder.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_OFD_GETLK, &holder) != 0)
            return Taken::Unlocked;
        // A write lock is a running save's or completion's, whoever's it is
        // and whatever the disk shows of the record's mode.
        if (holder.l_type == F_WRLCK) {
            release();
            return Taken::Held;
        }
        if (holder.l_type == F_UNLCK && m_writable) {
            release();
            continue; // let go meanwhile
        }
        // A reader's lock never counts; a record this process can only read
        // it cannot lock itself.
        return Taken::Unlocked;
    }
    return Taken::Unlocked;
}

bool RecordLock::writeNew(const QString &path, const QByteArray &text, QString *tempPath)
{
    release();
    for (int attempt = 0; attempt < 10; ++attempt) {
        QString temp;
        const int fd = createTemporaryBeside(path, recordMode(), &temp);
        if (fd < 0)
            return false;
        // Locked before a byte is in it. Another process that opened it in
        // the moment after it was made and locked it could hold it after a
        // kill of this one: that file is left to it and another made.
        if (!writeLock(fd) && (errno == EAGAIN || errno == EACCES)) {
            ::close(fd);
            ::unlink(QFile::encodeName(temp).constData());
            continue;
        }
        int code = diskFault(DiskStep::Write, path);
        if (!code && !writeAllTo(fd, text.constData(), text.size()))
            code = errno;
        if (!code && !syncHandle(fd, temp))
            code = errno;
        if (code) {
            ::close(fd);
            ::unlink(QFile::encodeName(temp).constData());
            errno = code;
            return false;
        }
        m_fd = fd;
        m_writable = true;
        *tempPath = temp;
        return true;
    }
    errno = EAGAIN;
    return false;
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

bool RecordLock::diskDatesWrites(const QString &path) const
{
    if (m_fd >= 0 && m_writable) {
        const Dating record = askWithFile(m_fd);
        if (record != Dating::CannotTell)
            return record == Dating::Dates;
    }
    // A file of this process's own, whose time it may set.
    QString temp;
    const int fd = createTemporaryBeside(path, S_IRUSR | S_IWUSR, &temp);
    if (fd < 0)
        return false;
    const char byte = '\n';
    const Dating own = ::pwrite(fd, &byte, 1, 0) == 1 ? askWithFile(fd) : Dating::CannotTell;
    ::close(fd);
    ::unlink(QFile::encodeName(temp).constData());
    return own == Dating::Dates;
}
