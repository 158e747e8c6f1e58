#include "platform/renamedinwatch.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names coming and going, and the folder itself going: never writes, which
// other files in a busy folder would flood the queue with.
constexpr uint32_t Mask = IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF
                          | IN_ONLYDIR;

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

} // namespace

RenamedInWatch::RenamedInWatch() = default;

RenamedInWatch::~RenamedInWatch()
{
    disarm();
}

void RenamedInWatch::arm(const QString &path)
{
    if (sync(path) && m_fd >= 0)
        m_unknown = Unknown::None; // armed now: what comes from now on is known
}

RenamedInWatch::Answer RenamedInWatch::look(const QString &path)
{
    sync(path);
    Answer answer{m_renamedIn, m_unknown, std::nullopt};
    if (answer.renamedIn)
        answer.version = m_version;
    m_renamedIn = false;
    m_version.reset();
    m_unknown = m_fd >= 0 ? Unknown::None : (m_error ? Unknown::NoNotices : Unknown::NoFolder);
    return answer;
}

bool RenamedInWatch::sync(const QString &path)
{
    drain();
    const Target target = finalTarget(path);
    const bool sameTarget = path == m_path && target.folder == m_folder && target.name == m_name;
    struct stat folder {};
    const bool there = !target.name.isEmpty() && ::stat(QFile::encodeName(target.folder).constData(), &folder) == 0
                       && S_ISDIR(folder.st_mode);
    if (m_fd >= 0 && sameTarget && there && !m_stale && folder.st_dev == m_device && folder.st_ino == m_inode)
        return false; // the folder watched is still the one that holds the name
    // Another name, or the folder is not the one watched: what it said is of another file.
    disarm();
    m_renamedIn = false;
    m_version.reset();
    // The folder gone, replaced or made under the same name is said; a new name is not.
    m_unknown = sameTarget ? std::max(m_unknown, Unknown::Replaced) : Unknown::Started;
    m_path = path;
    m_folder = target.folder;
    m_name = target.name;
    m_error = 0;
    if (!there) {
        m_unknown = std::max(m_unknown, Unknown::NoFolder);
        return true;
    }
    const QByteArray encoded = QFile::encodeName(m_folder);
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0 || ::inotify_add_watch(m_fd, encoded.constData(), Mask) < 0) {
        m_error = errno;
        disarm();
        m_unknown = Unknown::NoNotices;
        return true;
    }
    // Replaced between the look at it and the watch: armed again at the next look.
    struct stat watched {};
    if (::stat(encoded.constData(), &watched) != 0 || watched.st_dev != folder.st_dev
        || watched.st_ino != folder.st_ino)
        m_stale = true;
    m_device = folder.st_dev;
    m_inode = folder.st_ino;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        ++m_wakeUps;
        drain();
        if (!m_stale && !m_moved)
            return;
        // The folder went or moved: watched anew at once where the name
        // leads now, so that renames into a folder made in its place are
        // seen before the next look.
        m_moved = false;
        m_inNotice = true;
        sync(m_path);
        m_inNotice = false;
    });
    return true;
}

void RenamedInWatch::disarm()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        QObject::disconnect(m_notifier.get(), nullptr, nullptr, nullptr);
        if (m_inNotice)
            m_notifier.release()->deleteLater(); // never freed inside its own signal
        else
            m_notifier.reset();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_stale = false;
    m_moved = false;
}

void RenamedInWatch::drain()
{
    if (m_fd < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    bool renamed = false; // a rename notice came in this drain
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Notices lost: nothing is known of the time before this one,
                // what comes after it is known again.
                m_unknown = std::max(m_unknown, Unknown::Lost);
                m_renamedIn = renamed = false;
                m_version.reset();
            }
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT))
                m_stale = true; // the folder went: this watch says nothing more
            if (event->mask & IN_MOVE_SELF)
                m_moved = true; // another folder, or none, may be under its name now
            if (event->len == 0 || m_name != event->name)
                continue;
            if (event->mask & IN_MOVED_TO) {
                m_renamedIn = renamed = true;
            } else if (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM)) {
                m_renamedIn = renamed = false; // made anew in place, or gone
                m_version.reset();
            }
        }
    }
    // The version the rename brought in is the one there right after its
    // notice: one written later, through any name, has another stamp.
    if (renamed)
        m_version = fileStampOf(m_folder + QLatin1Char('/') + QFile::decodeName(m_name));
}
