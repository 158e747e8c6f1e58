#pragma once

#include "platform/filestamp.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;

// What a file's folder says of its name: whether a file was renamed in under
// it since the last time it was asked. Only the kernel can tell such a file
// from one just made in place, when both fall in one tick of the file
// system's clock.
//
// The watch is about the file the given name finally names (a symbolic link
// is followed, at every look) and the folder that holds it, known by its
// device and inode. Both are looked at again whenever the watch is asked: a
// folder removed, renamed away, made anew, or mounted on, and a link that now
// names another file, arm a new watch (the old descriptor is closed) and what
// happened meanwhile is unknown. A folder removed or renamed away is watched
// anew as soon as its notice is read, where the name leads then. Only names coming and going are watched,
// never writes, so files written in the folder cost nothing; the notices are
// read as they come, while the event loop runs (they wake the program only
// while names in the folder change), and at every look, so that the queue
// does not overflow between two looks.
class RenamedInWatch
{
public:
    RenamedInWatch();
    ~RenamedInWatch();
    RenamedInWatch(const RenamedInWatch &) = delete;
    RenamedInWatch &operator=(const RenamedInWatch &) = delete;

    // Why nothing can be said of the time since the last look.
    enum class Unknown {
        None,      // known: the answer holds
        Started,   // the watch was armed for another name or file now
        NoFolder,  // no folder holds the name
        Lost,      // the kernel's queue of notices overflowed
        Replaced,  // the folder was removed, renamed away, replaced, made or mounted on
        NoNotices, // the folder gives no notices (see error())
    };
    struct Answer {
        // A file was renamed in under the name, and not removed or made anew
        // since (known even when what came before it is not).
        bool renamedIn = false;
        Unknown unknown = Unknown::None; // why the time before the last rename, or since the last look, is unknown
        // The file as it was right after the last rename notice: as the
        // notices were read while the program ran, or at this look.
        std::optional<FileStamp> version;
    };

    // What the folder said of path's file since the last look; arms the
    // watch for it as it is now, for the time until the next look.
    Answer look(const QString &path);
    // Arms it for path without asking (what comes from now on counts).
    void arm(const QString &path);

    // The folder and name watched, empty when none is.
    QString folder() const { return m_fd >= 0 ? m_folder : QString(); }
    QByteArray name() const { return m_fd >= 0 ? m_name : QByteArray(); }
    // Why the folder gives no notices (an errno), while it gives none.
    int error() const { return m_error; }
    // How often notices woke the program.
    quint64 wakeUps() const { return m_wakeUps; }

private:
    // Arms it anew where the name or its folder changed (true then).
    bool sync(const QString &path);
    void disarm();
    void drain();

    QString m_path;   // the name asked for, as given
    QString m_folder; // where it finally leads
    QByteArray m_name;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_fd = -1;
    int m_error = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_renamedIn = false;
    std::optional<FileStamp> m_version; // what the last rename brought in
    bool m_stale = false;    // the folder went: armed again at once, or at the next look
    bool m_moved = false;    // the folder moved: where the name leads is looked at again
    bool m_inNotice = false; // in the notifier's own signal
    Unknown m_unknown = Unknown::Started;
    quint64 m_wakeUps = 0;
};
