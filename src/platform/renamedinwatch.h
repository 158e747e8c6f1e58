#pragma once

#include "platform/filestamp.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

// What a file's folder says of its name: whether the file under it was
// renamed in, and nothing has made it anew or written it through that folder
// since. Only the kernel can tell such a file from one just made in place,
// when both fall in one tick of the file system's clock.
//
// One queue of notices (inotify) carries the name's renames, its making and
// removal, and the writes through it, in the order they happened: a write
// that lands right after a rename comes after it in the queue however late
// the queue is read, so it is never taken as part of the version the rename
// brought in. The queue is read without blocking when asked (look(), read()),
// never as its notices come, so names and files changing in a busy folder
// wake nothing: the caller reads it at its own pace (the data timer's second
// keeps the queue from overflowing between two polls).
//
// The watch is about the file the given name finally names (a symbolic link
// is followed, at every look) and the folder that holds it, known by its
// device and inode. Both are looked at again at every look: a folder
// removed, renamed away, made anew, or mounted on, and a link that now names
// another file, arm a new watch (the old descriptor is closed), and how the
// file there came is then unknown until a notice of the name tells. A folder
// removed or renamed away is watched anew as soon as its notice is read. A
// folder that gave no notices (see error()) is tried again at every look.
class RenamedInWatch
{
public:
    RenamedInWatch();
    ~RenamedInWatch();
    RenamedInWatch(const RenamedInWatch &) = delete;
    RenamedInWatch &operator=(const RenamedInWatch &) = delete;

    // Why the notices cannot tell how the file under the name came, in the
    // order in which reasons met between two looks give way to each other.
    enum class Unknown {
        None,      // told: the last notice of the name says it
        Started,   // the watch was armed for this name since the file came
        Relinked,  // the name's link now leads to another file
        NoFolder,  // no folder holds the name
        Regained,  // the folder gave no notices until now: the same folder can be watched again
        Lost,      // the kernel's queue of notices overflowed since
        Replaced,  // the folder was removed, renamed away, replaced, made or mounted on since
        Remote,    // the folder is on a network or FUSE file system: changes made elsewhere give no notice
        NoNotices, // the folder gives no notices (see error())
    };
    struct Answer {
        // The last notice of the name was a rename into it: no notice of a
        // write, or of the name made anew or removed, came after it.
        bool renamedIn = false;
        Unknown unknown = Unknown::None;
        // The file as it was right after the rename notice was read (one
        // written since through another of its names, which gives no notice
        // of this name, has another stamp).
        std::optional<FileStamp> version;
    };

    // What the folder says of path's file now; arms the watch for it as it is
    // now when it was armed for another name, file or folder.
    Answer look(const QString &path);
    // Arms it for path (what comes from now on counts).
    void arm(const QString &path) { sync(path); }
    // Reads the notices that came; a folder gone is watched anew.
    void read();

    // The folder and name watched, empty when none is.
    QString folder() const { return m_fd >= 0 ? m_folder : QString(); }
    QByteArray name() const { return m_fd >= 0 ? m_name : QByteArray(); }
    // Why the folder gives no notices (an errno), while it gives none.
    int error() const { return m_error; }
    // Bytes of notices waiting to be read.
    int waiting() const;

    // Tests stand in for a folder that cannot be watched: the function gives
    // the error number arming the watch on folder meets (0: armed as usual).
    using WatchFault = std::function<int(const QString &folder)>;
    static void setWatchFault(WatchFault fault);

private:
    // Arms it anew where the name or its folder changed (true then).
    bool sync(const QString &path);
    void disarm();
    // Reads the queue; stamps a version renamed in, then reads again, so
    // that a write between the two is known to have come after the rename.
    void drain();
    // One pass over the queue; true when it held anything.
    bool readQueue();

    QString m_path;   // the name asked for, as given
    QString m_folder; // where it finally leads
    QByteArray m_name;
    dev_t m_device = 0; // the folder watched, or the one that gave no notices
    ino_t m_inode = 0;
    int m_fd = -1;
    int m_error = 0;
    bool m_remote = false;
    bool m_known = false; // a notice of the name came since the watch was armed or lost notices
    bool m_renamedIn = false;
    std::optional<FileStamp> m_version; // what the last rename brought in
    bool m_stale = false; // the folder went: armed again at once, or at the next look
    bool m_moved = false; // the folder moved: where the name leads is looked at again
    Unknown m_gap = Unknown::Started; // why, while no notice of the name came
};
