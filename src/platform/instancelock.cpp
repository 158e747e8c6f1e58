#include "platform/instancelock.h"

#include "platform/systemerror.h"

#include <QByteArrayList>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFileFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
constexpr int kMaxLinks = 40;
// A cache folder's lock file that no start has taken for this long, and that
// nobody holds, is removed. A start writes into the file it takes, so its time
// of change is that of the last start on it; the time is kept long because a
// machine that shares the cache folder over a file system that does not pass
// locks on holds its file unseen from here.
constexpr time_t kLeftoverAge = 7 * 24 * 60 * 60;
constexpr char kIdentityPrefix[] = "lumor-id-";
constexpr char kLockSuffix[] = ".lock";
constexpr qsizetype kKeyLength = 32;

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

std::vector<char> accountBuffer()
{
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(size > 16384 ? size_t(size) : 16384);
}

QString accountHome(uid_t uid)
{
    std::vector<char> buffer = accountBuffer();
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return QString();
    return QFile::decodeName(found->pw_dir);
}

// Whether gid is the user's own group (a group of the user's name that is the
// account's group and lists nobody else), as umask 002 setups have them.
bool groupIsOnlyTheUsers(uid_t uid, gid_t gid)
{
    std::vector<char> userBuffer = accountBuffer();
    passwd user{};
    passwd *foundUser = nullptr;
    if (::getpwuid_r(uid, &user, userBuffer.data(), userBuffer.size(), &foundUser) != 0 || !foundUser
        || user.pw_gid != gid || !user.pw_name)
        return false;
    std::vector<char> groupBuffer(65536);
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &found) != 0 || !found || !entry.gr_name
        || std::strcmp(entry.gr_name, user.pw_name) != 0)
        return false;
    for (char **member = entry.gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, user.pw_name) != 0)
            return false;
    }
    return true;
}

// Whether the name in folder is still the file st was taken of.
bool stillNamed(int folder, const QByteArray &name, const struct stat &st)
{
    struct stat now;
    return ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev
        && now.st_ino == st.st_ino;
}

// Whether name is one this program gives a cache folder's lock file: the
// prefix, the key in lower-case hex digits, the suffix, and nothing else.
bool isIdentityName(const QByteArray &name)
{
    const qsizetype prefix = qsizetype(sizeof kIdentityPrefix) - 1;
    const qsizetype suffix = qsizetype(sizeof kLockSuffix) - 1;
    if (name.size() != prefix + kKeyLength + suffix || !name.startsWith(kIdentityPrefix) || !name.endsWith(kLockSuffix))
        return false;
    const QByteArray key = name.mid(prefix, kKeyLength);
    return std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Takes the folder's flock() as how says (LOCK_EX, LOCK_SH), waiting a second
// at most: whoever holds it longer is none of ours and must not keep a start
// from going on. False when it cannot be had.
bool takeFolderLock(int folder, int how)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (::flock(folder, how | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Whether the write lock found on fd (the file st, under name, in a folder
// whose leftovers starts remove) is a running copy's rather than that of a
// start removing the file.
bool heldByACopy(int folder, const QByteArray &name, const struct stat &st, int fd)
{
    // A start holds a leftover's lock only under the folder's flock(), while
    // it removes the file: under a shared flock() of this start's, a lock still
    // held on the file still named is a running copy's. Where the flock()
    // cannot be had, the lock is what it looks like.
    if (!takeFolderLock(folder, LOCK_SH))
        return true;
    struct flock held{};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    const bool running = ::fcntl(fd, F_OFD_GETLK, &held) != 0
        || (held.l_type == F_WRLCK && stillNamed(folder, name, st));
    ::flock(folder, LOCK_UN);
    return running;
}

// The kernel's identity of this boot: made anew at each start of a machine,
// and a machine's own (one started from a copy of another's disk makes its
// own), shared by every mount namespace on it. Empty when it cannot be read.
QByteArray bootId()
{
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QByteArray();
    char buffer[64];
    const ssize_t length = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return length > 0 ? QByteArray(buffer, length).trimmed() : QByteArray();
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
    m_privateName = QStringLiteral("lumor-") + QString::fromLatin1(key.left(32)) + QStringLiteral(".lock");
}

InstanceLock::~InstanceLock()
{
    unlock();
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (!m_fds.isEmpty())
        return Result::Acquired;
    m_path.clear();
    m_refusals.clear();
    m_folderIdentity.clear();
    // Every place, so that this start meets a copy that could take only some
    // of them. Where the program folder takes the lock, what the private
    // places refuse is no reason to say anything.
    Result result = lockProgramFolder();
    if (result != Result::AlreadyRunning) {
        const Result inPrivate = lockPrivatePlaces();
        if (inPrivate != Result::Failed)
            result = inPrivate;
    }
    if (result != Result::Failed)
        m_refusals.clear();
    if (result != Result::Acquired)
        unlock();
    if (result == Result::Failed)
        m_path.clear();
    return result;
}

InstanceLock::Result InstanceLock::lockProgramFolder()
{
    const Fd folder(::open(QFile::encodeName(m_programFolder).constData(), kFolderFlags));
    struct stat st;
    if (folder.get() < 0 || ::fstat(folder.get(), &st) != 0) {
        refuse(m_programFolder, Why::System, errno);
        m_folderIdentity = m_programFolder.toUtf8(); // nothing but its path
        return Result::Failed;
    }
    // The folder by what it is, not by the path it was reached by.
    m_folderIdentity = QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
    // Under root (sudo -E, su) on a user's folder the file stays the folder
    // owner's, so that the owner's own starts open the same file.
    const bool asOwner = m_uid == 0 && st.st_uid != 0;
    return lockIn(folder.get(), m_programFolder, QString::fromLatin1(kFileName),
                  {asOwner ? st.st_uid : m_uid, asOwner ? st.st_gid : ::getegid(), asOwner}, Flock::Taken);
}

InstanceLock::Result InstanceLock::lockPrivatePlaces()
{
    // Every place is taken, so that a start whose environment has only some
    // of them still meets this one in a place both have.
    std::vector<std::pair<dev_t, ino_t>> taken;
    const Owner owner{m_uid, ::getegid(), false};
    bool acquired = false;
    // A device and inode name a folder on one machine only, while it runs.
    QString identityName;
    const QByteArray machine = bootId();
    if (!machine.isEmpty()) {
        const QByteArray key = QCryptographicHash::hash(machine + ':' + m_folderIdentity, QCryptographicHash::Sha256);
        identityName = QString::fromLatin1(kIdentityPrefix + key.toHex().left(kKeyLength) + kLockSuffix);
    }
    // A place other machines may share (a cache folder in a network home)
    // holds only the name after what the folder is on this machine, and
    // there the files of boots that are over are removed.
    const auto takeIn = [&](int folder, const QString &folderPath, bool machinesOwn) {
        struct stat st;
        if (::fstat(folder, &st) != 0)
            return Result::Failed;
        const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        if (std::find(taken.begin(), taken.end(), id) != taken.end())
            return Result::Acquired; // the same folder by another name: one lock is enough
        taken.push_back(id);
        const std::pair<QString, Flock> names[] = {{identityName, Flock::None},
                                                   {machinesOwn ? m_privateName : QString(), Flock::Counted}};
        for (const auto &[name, flock] : names) {
            if (name.isEmpty())
                continue;
            const Result result = lockIn(folder, folderPath, name, owner, flock, !machinesOwn);
            if (result == Result::AlreadyRunning)
                return result;
            acquired = acquired || result == Result::Acquired;
        }
        return Result::Acquired;
    };
    const auto absolute = [this](const QString &path) {
        if (path.isEmpty())
            return false;
        if (!QDir::isAbsolutePath(path)) {
            refuse(path, Why::NotAbsolute);
            return false;
        }
        return true;
    };

    if (m_places.runtimeDir.isEmpty() && m_places.cacheHome.isEmpty() && m_places.home.isEmpty())
        refuse(QString(), Why::NoPlace);
    if (absolute(m_places.runtimeDir)) {
        const QString folder = QDir::cleanPath(m_places.runtimeDir);
        const Fd runtime(ownFolder(openPath(folder, false), folder));
        if (runtime.get() >= 0 && takeIn(runtime.get(), folder, true) == Result::AlreadyRunning)
            return Result::AlreadyRunning;
    }
    QStringList caches;
    if (absolute(m_places.cacheHome))
        caches << QDir::cleanPath(m_places.cacheHome);
    if (absolute(m_places.home))
        caches << QDir::cleanPath(m_places.home + QStringLiteral("/.cache"));
    caches.removeDuplicates();
    for (const QString &cache : std::as_const(caches)) {
        const QString folder = cache + QStringLiteral("/lumor");
        if (identityName.isEmpty()) {
            refuse(folder, Why::NoMachine);
            continue;
        }
        const Fd base(ownFolder(openPath(cache, true), cache));
        if (base.get() < 0)
            continue;
        const Fd own(ownSubfolder(base.get(), folder));
        if (own.get() >= 0 && takeIn(own.get(), folder, false) == Result::AlreadyRunning)
            return Result::AlreadyRunning;
    }
    return acquired ? Result::Acquired : Result::Failed;
}

int InstanceLock::openPath(const QString &path, bool create)
{
    QByteArrayList pending = QFile::encodeName(path).split('/');
    Fd at(::open("/", kFolderFlags));
    if (at.get() < 0) {
        refuse(path, Why::System, errno);
        return -1;
    }
    QByteArray walked;
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        const QByteArray here = walked + '/' + name;
        int next = ::openat(at.get(), name.constData(), kFolderFlags);
        if (next < 0 && errno == ENOENT && create && links == 0 && pending.isEmpty()) {
            // Made only where the path itself names it, never at a link's end;
            // mkdirat() never makes anything through a link in the name's place.
            if (::mkdirat(at.get(), name.constData(), 0700) != 0 && errno != EEXIST) {
                refuse(path, Why::System, errno);
                return -1;
            }
            next = ::openat(at.get(), name.constData(), kFolderFlags);
        }
        if (next >= 0) {
            at.reset(next);
            walked = here;
            continue;
        }
        const int code = errno;
        struct stat st;
        if ((code != ELOOP && code != ENOTDIR) || ::fstatat(at.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            refuse(path, Why::System, code);
            return -1;
        }
        if (!S_ISLNK(st.st_mode)) {
            refuse(path, Why::NotAFolder);
            return -1;
        }
        // Only a link its owner could not have been steered into: the user's own, or root's.
        if (st.st_uid != m_uid && st.st_uid != 0) {
            refuse(QFile::decodeName(here), Why::ForeignLink);
            return -1;
        }
        if (++links > kMaxLinks) {
            refuse(path, Why::System, ELOOP);
            return -1;
        }
        std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1);
        const ssize_t length = ::readlinkat(at.get(), name.constData(), target.data(), target.size());
        if (length <= 0 || size_t(length) >= target.size()) {
            refuse(path, Why::System, length < 0 ? errno : EIO);
            return -1;
        }
        const QByteArray to(target.data(), length);
        pending = to.split('/') + pending;
        if (to.startsWith('/')) {
            at.reset(::open("/", kFolderFlags));
            walked.clear();
            if (at.get() < 0) {
                refuse(path, Why::System, errno);
                return -1;
            }
        }
    }
    return at.release();
}

int InstanceLock::ownFolder(int fd, const QString &shown)
{
    if (fd < 0)
        return -1;
    struct stat st;
    Why why = Why::System;
    int code = 0;
    if (::fstat(fd, &st) != 0)
        code = errno;
    else if (st.st_uid != m_uid)
        why = Why::NotOurs;
    else if ((st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && !groupIsOnlyTheUsers(m_uid, st.st_gid)))
        why = Why::OthersCanWrite;
    else
        return fd;
    ::close(fd);
    refuse(shown, why, code);
    return -1;
}

int InstanceLock::ownSubfolder(int base, const QString &shown)
{
    int fd = ::openat(base, "lumor", kFolderFlags);
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(base, "lumor", 0700) != 0 && errno != EEXIST) {
            refuse(shown, Why::System, errno);
            return -1;
        }
        fd = ::openat(base, "lumor", kFolderFlags);
    }
    if (fd < 0) {
        const int code = errno;
        struct stat st;
        if ((code == ELOOP || code == ENOTDIR) && ::fstatat(base, "lumor", &st, AT_SYMLINK_NOFOLLOW) == 0)
            refuse(shown, S_ISLNK(st.st_mode) ? Why::Link : Why::NotAFolder);
        else
            refuse(shown, Why::System, code);
        return -1;
    }
    return ownFolder(fd, shown);
}

bool InstanceLock::isOurs(const struct stat &st, const Owner &owner) const
{
    return S_ISREG(st.st_mode) && (st.st_uid == m_uid || st.st_uid == owner.uid);
}

bool InstanceLock::isPrivate(const struct stat &st, const Owner &owner) const
{
    return isOurs(st, owner) && st.st_nlink == 1 && (st.st_mode & 07077) == 0;
}

bool InstanceLock::takeAway(int folder, const QByteArray &name, const struct stat &st)
{
    // Every start that takes a lock file off its name does so holding the
    // folder's flock(), and looks there again first: so a file another start
    // made afresh under the name meanwhile is never removed. Nobody holds it
    // for longer than that takes (a second at most, even on a busy machine),
    // or is none of ours and must not keep this start from going on.
    if (!takeFolderLock(folder, LOCK_EX))
        return false;
    // Gone already: look again.
    const bool done = !stillNamed(folder, name, st) || ::unlinkat(folder, name.constData(), 0) == 0;
    ::flock(folder, LOCK_UN);
    return done;
}

InstanceLock::Result InstanceLock::lockIn(int folder, const QString &folderPath, const QString &fileName,
                                          const Owner &owner, Flock flock, bool swept)
{
    const QString path = folderPath + QLatin1Char('/') + fileName;
    const QByteArray name = QFile::encodeName(fileName);
    for (int attempt = 0; attempt < 64; ++attempt) {
        bool made = false;
        Fd file(::openat(folder, name.constData(), O_RDWR | kFileFlags));
        if (file.get() < 0 && errno == ENOENT) {
            if (owner.makeAs) {
                const int oldGid = ::setfsgid(owner.gid);
                const int oldUid = ::setfsuid(owner.uid);
                file.reset(::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | kFileFlags, 0600));
                const int code = errno;
                ::setfsuid(uid_t(oldUid));
                ::setfsgid(gid_t(oldGid));
                errno = code;
            } else {
                file.reset(::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | kFileFlags, 0600));
            }
            if (file.get() < 0 && errno == EEXIST)
                continue;
            made = file.get() >= 0;
        }
        // A file this start may only read (a read-only file system or view of
        // the folder, a file it cannot write) is still looked at.
        int readOnly = 0;
        if (file.get() < 0 && !made && (errno == EROFS || errno == EACCES)) {
            readOnly = errno;
            file.reset(::openat(folder, name.constData(), O_RDONLY | kFileFlags));
            if (file.get() < 0 && errno == ENOENT) {
                refuse(path, Why::System, readOnly);
                return Result::Failed;
            }
        }
        if (file.get() < 0) {
            const int code = errno;
            refuse(path, code == ELOOP ? Why::Link : code == EISDIR ? Why::NotAPlainFile : Why::System, code);
            return Result::Failed;
        }
        struct stat st;
        if (::fstat(file.get(), &st) != 0) {
            refuse(path, Why::System, errno);
            return Result::Failed;
        }
        if (!S_ISREG(st.st_mode)) {
            refuse(path, Why::NotAPlainFile);
            return Result::Failed;
        }
        // Whoever holds a write lock opened the file for writing: on a file of
        // ours that nobody else can write, only a copy of ours can have.
        const bool onlyOursWrite = isOurs(st, owner) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
        // Nobody but its owner can open it now: a file to keep. Who opened it
        // before its mode changed is more than its mode says, and may hold a
        // lock a reader can take.
        const bool trusted = isPrivate(st, owner);
        struct flock lock{};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool locked = !readOnly && ::fcntl(file.get(), F_OFD_SETLK, &lock) == 0;
        if (!locked) {
            const int code = errno;
            if (!readOnly && code != EAGAIN && code != EACCES) {
                refuse(path, Why::System, code);
                return Result::Failed;
            }
            struct flock held{};
            held.l_type = F_WRLCK;
            held.l_whence = SEEK_SET;
            if (::fcntl(file.get(), F_OFD_GETLK, &held) != 0) {
                refuse(path, Why::System, errno);
                return Result::Failed;
            }
            if (!stillNamed(folder, name, st))
                continue; // made afresh meanwhile: look again
            if (held.l_type == F_WRLCK && onlyOursWrite) {
                if (swept && !heldByACopy(folder, name, st, file.get()))
                    continue; // a start removing it as a leftover: gone now, look again
                m_path = path;
                return Result::AlreadyRunning;
            }
            if (held.l_type == F_WRLCK && isOurs(st, owner) && !readOnly) {
                // A file of ours that others can write too (chmod -R a+w):
                // the writer may be a copy of ours or anybody. Neither said
                // to be running nor taken away; the private places decide.
                refuse(path, Why::OthersCanOpen);
                return Result::Failed;
            }
            if (held.l_type != F_UNLCK && !readOnly) {
                // Readers' locks, or another user's write lock on their own
                // file: no copy of ours holds it (one that replaces it holds
                // it for a moment, and this takes the same file away or finds
                // the one it made). It goes, and a private file is made in
                // its place.
                if (!takeAway(folder, name, st)) {
                    refuse(path, Why::OthersCanOpen);
                    return Result::Failed;
                }
                continue;
            }
            if (!readOnly)
                continue; // let go meanwhile: try again
        } else if (!stillNamed(folder, name, st)) {
            continue;
        }
        if (!trusted) {
            // No copy of ours holds it; a lock or an flock() of anybody's who
            // could open it means nothing. It goes, and a private one is made
            // in its place. One made just now that is not private shows a file
            // system that cannot keep it so.
            if (made || readOnly == EROFS || !takeAway(folder, name, st)) {
                // A file this start cannot write where it cannot remove it either: the system's words.
                if (readOnly == EACCES && !made)
                    refuse(path, Why::System, EACCES);
                else
                    refuse(path, Why::OthersCanOpen);
                return Result::Failed;
            }
            continue;
        }
        // Nobody else can open it now, but whoever could once read it may
        // hold an flock() on it: it counts only where an earlier version took
        // it in a place nobody else enters.
        bool flocked = false;
        if (flock != Flock::None) {
            flocked = ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
            if (!flocked && errno == EWOULDBLOCK && flock == Flock::Counted) {
                if (!stillNamed(folder, name, st))
                    continue;
                m_path = path;
                return Result::AlreadyRunning;
            }
        }
        if (readOnly) {
            // Without a write lock nothing here keeps a copy of this version
            // out; the flock() keeps an earlier version's out while the other
            // places decide.
            if (flocked)
                m_fds.append(file.release());
            refuse(path, Why::System, readOnly);
            return Result::Failed;
        }
        if (m_uid == 0 && owner.makeAs && st.st_uid == 0) {
            if (::fchown(file.get(), owner.uid, owner.gid) != 0) {
                // the owner's own starts then use their private places
            }
        }
        // For whoever looks at the file; the lock itself does not depend on it.
        const QByteArray note = QByteArray::number(qint64(::getpid())) + '\n' + m_programFolder.toUtf8() + '\n';
        if (::ftruncate(file.get(), 0) == 0 && ::pwrite(file.get(), note.constData(), size_t(note.size()), 0) < 0) {
            // nothing to do: the note is only a courtesy
        }
        m_fds.append(file.release());
        if (m_path.isEmpty())
            m_path = path;
        // Files pile up only as starts make them (the first start on a
        // program folder after a boot), and only then are they looked for.
        if (swept && made)
            removeLeftovers(folder, name);
        return Result::Acquired;
    }
    refuse(path, Why::System, EBUSY);
    return Result::Failed;
}

void InstanceLock::removeLeftovers(int folder, const QByteArray &own) const
{
    // Each boot names a program folder's file afresh, so the files of boots
    // that are over would pile up. Only a file of the name this program makes,
    // a private plain file of this user's of mode 0600 (as every start makes
    // it: one of another mode, 0700 say, is none of the program's), that no
    // start has taken for a while and whose lock this start can take now, is
    // removed: no copy on this machine holds it, and a copy on another machine
    // that holds it unseen from here would have taken it lately. All under the
    // folder's flock(), so that a start that finds such a file locked meanwhile
    // looks again instead of taking it for a running copy (heldByACopy()); where
    // another holds that flock() for longer than a start takes, the files are
    // left for a later start. Nothing here keeps this start from going on. (A
    // start on another machine shares no flock() with this one: one that meets
    // a file nobody took for a week in the moment it is removed is told that a
    // copy runs, and the next start there runs.)
    const int listing = ::openat(folder, ".", kFolderFlags);
    DIR *entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    const time_t lastTakenBefore = ::time(nullptr) - kLeftoverAge;
    const auto leftover = [this, lastTakenBefore](const struct stat &st) {
        return S_ISREG(st.st_mode) && st.st_uid == m_uid && st.st_nlink == 1 && (st.st_mode & 07777) == 0600
            && st.st_mtime < lastTakenBefore;
    };
    bool flocked = false;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        struct stat st;
        if (name == own || !isIdentityName(name) || ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !leftover(st))
            continue;
        if (!flocked && !takeFolderLock(folder, LOCK_EX))
            break;
        flocked = true;
        const Fd file(::openat(folder, name.constData(), O_RDWR | kFileFlags));
        struct flock lock{};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        struct stat now;
        // Looked at again while this start holds its lock: the same file, still a leftover.
        if (file.get() < 0 || ::fcntl(file.get(), F_OFD_SETLK, &lock) != 0 || ::fstat(file.get(), &now) != 0
            || now.st_dev != st.st_dev || now.st_ino != st.st_ino || !leftover(now) || !stillNamed(folder, name, now))
            continue;
        ::unlinkat(folder, name.constData(), 0);
    }
    if (flocked)
        ::flock(folder, LOCK_UN);
    ::closedir(entries);
}

void InstanceLock::refuse(const QString &path, Why why, int code)
{
    m_refusals.append({path, why, code});
}

QString InstanceLock::errorString(bool korean) const
{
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
        case Why::ForeignLink:
            why = korean ? QStringLiteral("다른 사용자의 링크입니다") : QStringLiteral("is a link of another user's");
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
        case Why::OthersCanOpen:
            why = korean ? QStringLiteral("다른 사용자도 열 수 있습니다") : QStringLiteral("other users could open it");
            break;
        case Why::NotAbsolute:
            why = korean ? QStringLiteral("절대 경로가 아닙니다") : QStringLiteral("is not an absolute path");
            break;
        case Why::NoMachine:
            why = korean ? QStringLiteral("다른 컴퓨터와 함께 쓰일 수 있는데 이 컴퓨터를 구별할 수 없습니다")
                         : QStringLiteral("other computers may share it, and this one cannot be told apart from them");
            break;
        case Why::NoPlace:
            why = korean ? QStringLiteral("잠금 파일을 둘 다른 폴더가 없습니다($XDG_RUNTIME_DIR와 $HOME이 없음)")
                         : QStringLiteral("there is no other folder to keep it in ($XDG_RUNTIME_DIR and $HOME are not set)");
            break;
        }
        parts << (refusal.path.isEmpty() ? why : refusal.path + QStringLiteral(": ") + why);
    }
    return parts.join(QStringLiteral("; "));
}

void InstanceLock::unlock()
{
    // Closing the descriptor lets go of its lock, whichever kind it holds.
    for (const int fd : std::as_const(m_fds))
        ::close(fd);
    m_fds.clear();
}
