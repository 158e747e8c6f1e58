/*
 * Removes a folder tree by working through folder descriptors. removeTree checks the top name
 * without following links. removeFolderAt opens each folder relative to its parent and empties it
 * through removeInside, which lists a folder whole before touching any entry. Every step adds to
 * one TreeRemoval, and a folder that had any refusal inside is kept.
 */
#include "platform/removetree.h"

#include "platform/systemerror.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// What statx tells of one name, looked at without following a link or triggering an automount;
// exists stays false when statx fails, so a name gone meanwhile is skipped.
struct Entry {
    bool exists = false;
    bool folder = false;
    bool mountRoot = false;
    dev_t device = 0;
    mode_t mode = 0;
};

Entry entryAt(int dirFd, const char *name)
{
    Entry e;
    struct statx stx;
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MODE, &stx) != 0)
        return e;
    e.exists = true;
    e.folder = S_ISDIR(stx.stx_mode);
    e.mode = stx.stx_mode;
    e.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    // Set only where the mask says the kernel reports the attribute; otherwise it stays false, and
    // only the device comparison can catch a mount.
    e.mountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return e;
}

void removeInside(int dirFd, const QString &shown, dev_t device, TreeRemoval &r);

// Removes the folder name inside dirFd with its contents; true when it went.
bool removeFolderAt(int dirFd, const char *name, const Entry &e, const QString &shown, dev_t device, TreeRemoval &r)
{
    if (e.mountRoot || e.device != device) {
        r.refused << shown + QStringLiteral(": another file system is mounted there; left with all it holds");
        return false;
    }
    // A write-protected folder is opened up so that its entries can go.
    if ((e.mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(dirFd, name, (e.mode & 07777) | S_IRWXU, 0);
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        r.refused << shown + QStringLiteral(": ") + systemError();
        return false;
    }
    // Any refusal added below means something stayed inside, so the folder itself is left.
    const int before = int(r.refused.size());
    removeInside(fd, shown, device, r);
    ::close(fd);
    if (r.refused.size() != before)
        return false;
    if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0) {
        r.refused << shown + QStringLiteral(": ") + systemError();
        return false;
    }
    ++r.folders;
    return true;
}

void removeInside(int dirFd, const QString &shown, dev_t device, TreeRemoval &r)
{
    // The listing gets its own duplicate because closedir closes the descriptor fdopendir took,
    // while dirFd must stay open for the unlinkat calls.
    const int listFd = ::dup(dirFd);
    DIR *dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        r.refused << shown + QStringLiteral(": cannot be listed: ") + systemError();
        return;
    }
    QList<QByteArray> names;
    // readdir returns null both at the end and on error; errno, cleared before each call, tells
    // them apart.
    errno = 0;
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name != "." && name != "..")
            names << name;
        errno = 0;
    }
    const int listError = errno;
    ::closedir(dir);
    if (listError != 0) {
        // Half a list: nothing in it is touched.
        r.refused << shown + QStringLiteral(": cannot be listed: ") + systemError(listError);
        return;
    }
    // Each listed name is looked at again; one removed meanwhile is skipped.
    for (const QByteArray &name : std::as_const(names)) {
        const QString entryShown = shown + QLatin1Char('/') + QFile::decodeName(name);
        const Entry e = entryAt(dirFd, name.constData());
        if (!e.exists)
            continue;
        if (e.folder) {
            removeFolderAt(dirFd, name.constData(), e, entryShown, device, r);
        } else if (::unlinkat(dirFd, name.constData(), 0) == 0) {
            ++r.files;
        } else if (errno != ENOENT) {
            r.refused << entryShown + QStringLiteral(": ") + systemError();
        }
    }
}

} // namespace

// With 3 files and 2 folders gone this gives "removed /x (3 files or links, 2 folders)"; with
// nothing gone it is empty, even with refusals.
QString TreeRemoval::summary(const QString &path) const
{
    if (files == 0 && folders == 0)
        return QString();
    return QStringLiteral("removed %1 (%2 files or links, %3 folders)").arg(path).arg(files).arg(folders);
}

TreeRemoval removeTree(const QString &path)
{
    TreeRemoval r;
    if (path.isEmpty())
        return r;
    const QByteArray native = QFile::encodeName(path);
    const Entry top = entryAt(AT_FDCWD, native.constData());
    if (!top.exists)
        return r;
    if (!top.folder) {
        if (S_ISLNK(top.mode)) {
            // The link goes; what it points to stays as it is.
            if (::unlink(native.constData()) == 0)
                ++r.files;
            else
                r.refused << path + QStringLiteral(": ") + systemError();
        } else {
            r.refused << path + QStringLiteral(": not a folder");
        }
        return r;
    }
    if (top.mountRoot) {
        r.refused << path + QStringLiteral(": another file system is mounted there; left with all it holds");
        return r;
    }
    // The top's device is passed on as the one every folder below must share.
    removeFolderAt(AT_FDCWD, native.constData(), top, path, top.device, r);
    return r;
}
