#include "platform/renamedinwatch.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The name's renames, its making and removal, the writes through it, and the
// folder itself going, in one queue and so in their order.
constexpr uint32_t Mask = IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_MODIFY | IN_DELETE_SELF
                          | IN_MOVE_SELF | IN_ONLYDIR;

struct Target {
    QString folder;
    QByteArray name;
};

// The folder and name that path finally leads to: a link at the name is
// followed (a chain of them up to the system's limit); links in the folders
// above are the kernel's to follow, and the folder's identity says where they led.
Target finalTarget(const QString &path)
{
    QByteArray at = QFile::encodeName(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path);
    const auto folderOf = [](const QByteArray &p) {
        const qsizetype slash = p.lastIndexOf('/');
        return slash <= 0 ? QByteArray("/") : p.left(slash);
    };
    for (int hop = 0; hop < 40; ++hop) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(at.constData(), buffer, sizeof buffer);
        if (n <= 0 || size_t(n) >= sizeof buffer)
            break; // not a link (or nothing there): this is the name
        const QByteArray link(buffer, n);
        at = link.startsWith('/') ? link : folderOf(at) + '/' + link;
    }
    return {QFile::decodeName(folderOf(at)), at.mid(at.lastIndexOf('/') + 1)};
}

// A folder whose files other computers (or a user-space file system) change
// without this kernel's knowing: its notices tell only of changes made here.
bool onRemoteFileSystem(const QByteArray &folder)
{
    struct statfs fs {};
    if (::statfs(folder.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE
    case 0x00C36400: // Ceph
    case 0x01021997: // 9P
    case 0x5346414F: // AFS
    case 0x6B414653: // kAFS
    case 0x73757245: // Coda
    case 0x564C:     // NCP
    case 0x01161970: // GFS2
    case 0x7461636F: // OCFS2
        return true;
    default:
        return false;
    }
}

RenamedInWatch::WatchFault &watchFault()
{
    static RenamedInWatch::WatchFault fault;
    return fault;
}

} // namespace

void RenamedInWatch::setWatchFault(WatchFault fault)
{
    watchFault() = std::move(fault);
}

RenamedInWatch::RenamedInWatch() = default;

RenamedInWatch::~RenamedInWatch()
{
    disarm();
}

RenamedInWatch::Answer RenamedInWatch::look(const QString &path)
{
    sync(path);
    Answer answer;
    answer.renamedIn = m_renamedIn;
    if (m_renamedIn)
        answer.version = m_version;
    if (m_fd < 0)
        answer.unknown = m_error ? Unknown::NoNotices : Unknown::NoFolder;
    else if (m_remote)
        answer.unknown = Unknown::Remote; // a notice of the name is true, its absence says nothing
    else
        answer.unknown = m_known ? Unknown::None : m_gap;
    return answer;
}

void RenamedInWatch::read()
{
    drain();
    if (m_fd >= 0 && (m_stale || m_moved)) {
        // The folder went or moved: watched anew at once where the name leads
        // now, so that renames into a folder made in its place count from here.
        m_moved = false;
        sync(m_path);
    }
}

int RenamedInWatch::waiting() const
{
    int bytes = 0;
    return m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &bytes) == 0 ? bytes : 0;
}

bool RenamedInWatch::sync(const QString &path)
{
    drain();
    const Target target = finalTarget(path);
    const bool sameName = path == m_path;
    const bool sameTarget = sameName && target.folder == m_folder && target.name == m_name;
    struct stat folder {};
    const bool there = !target.name.isEmpty() && ::stat(QFile::encodeName(target.folder).constData(), &folder) == 0
                       && S_ISDIR(folder.st_mode);
    const bool sameFolder = sameTarget && there && folder.st_dev == m_device && folder.st_ino == m_inode;
    if (m_fd >= 0 && sameFolder && !m_stale)
        return false; // the folder watched is still the one that holds the name
    // The folder that gave no notices at the last look, tried again.
    const bool refused = m_fd < 0 && m_error != 0 && sameFolder;
    // Another name, or the folder is not the one watched: what it said is of another file.
    disarm();
    m_renamedIn = false;
    m_version.reset();
    m_known = false;
    // The folder gone, replaced or made under the same name is said, and so
    // is a link that leads elsewhere now; a new name is not.
    m_gap = !sameName ? Unknown::Started : !sameTarget ? Unknown::Relinked : std::max(m_gap, Unknown::Replaced);
    m_path = path;
    m_folder = target.folder;
    m_name = target.name;
    m_error = 0;
    m_remote = false;
    if (!there)
        return true;
    const QByteArray encoded = QFile::encodeName(m_folder);
    m_device = folder.st_dev;
    m_inode = folder.st_ino;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int fault = m_fd >= 0 && watchFault() ? watchFault()(m_folder) : 0;
    if (m_fd < 0 || fault != 0 || ::inotify_add_watch(m_fd, encoded.constData(), Mask) < 0) {
        m_error = fault != 0 ? fault : errno;
        disarm();
        return true;
    }
    // The same folder gives notices now (its mode, or the system's limit,
    // changed): it was not replaced, as far as its identity tells.
    if (refused)
        m_gap = Unknown::Regained;
    // Replaced between the look at it and the watch: armed again at the next look.
    struct stat watched {};
    if (::stat(encoded.constData(), &watched) != 0 || watched.st_dev != folder.st_dev
        || watched.st_ino != folder.st_ino)
        m_stale = true;
    m_remote = onRemoteFileSystem(encoded);
    return true;
}

void RenamedInWatch::disarm()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_stale = false;
    m_moved = false;
}

void RenamedInWatch::drain()
{
    // A few passes at most: a folder renamed into without a pause leaves the
    // version unstamped, so not yet known whole, until the next look.
    for (int pass = 0; pass < 3 && m_fd >= 0; ++pass) {
        const bool any = readQueue();
        if (!m_renamedIn || m_version)
            return;
        if (!any && pass > 0)
            return;
        // The version the rename brought in is the one there now, unless a
        // notice of the name that the next pass reads came in between.
        m_version = fileStampOf(m_folder + QLatin1Char('/') + QFile::decodeName(m_name));
    }
}

bool RenamedInWatch::readQueue()
{
    alignas(inotify_event) char buffer[16384];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return any;
        any = true;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Notices lost: how the file came is unknown until a notice of its name tells.
                m_known = false;
                m_gap = std::max(m_gap, Unknown::Lost);
                m_renamedIn = false;
                m_version.reset();
            }
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT))
                m_stale = true; // the folder went: this watch says nothing more
            if (event->mask & IN_MOVE_SELF)
                m_moved = true; // another folder, or none, may be under its name now
            if (event->len == 0 || m_name != event->name)
                continue;
            // Renamed in, or made anew, removed or written in place: the last one tells.
            if (!m_known)
                m_gap = Unknown::None;
            m_known = true;
            m_renamedIn = (event->mask & IN_MOVED_TO) != 0;
            m_version.reset();
        }
    }
}
