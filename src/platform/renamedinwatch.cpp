#include "platform/renamedinwatch.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

RenamedInWatch::RenamedInWatch(const QString &path)
    : m_path(path)
{
    const QFileInfo info(path);
    m_name = QFile::encodeName(info.fileName());
    if (m_name.isEmpty())
        return;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    if (::inotify_add_watch(m_fd, folder.constData(),
                            IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE
                                | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR)
        < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RenamedInWatch::~RenamedInWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RenamedInWatch::renamedIn()
{
    drain();
    return m_renamedIn;
}

void RenamedInWatch::drain()
{
    if (m_fd < 0) {
        m_renamedIn = false;
        return;
    }
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // Events lost, or the folder gone: nothing known of the file now.
                m_renamedIn = false;
                continue;
            }
            if (event->len == 0 || m_name != event->name)
                continue;
            m_renamedIn = (event->mask & IN_MOVED_TO) != 0;
        }
    }
}
