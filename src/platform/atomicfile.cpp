#include "platform/atomicfile.h"

#include "platform/foldernames.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

mode_t newFileMode()
{
    // What a plain create would give: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QFile::Permissions newFilePermissions()
{
    const mode_t mode = newFileMode();
    QFile::Permissions p;
    if (mode & S_IRUSR) p |= QFile::ReadOwner | QFile::ReadUser;
    if (mode & S_IWUSR) p |= QFile::WriteOwner | QFile::WriteUser;
    if (mode & S_IRGRP) p |= QFile::ReadGroup;
    if (mode & S_IWGRP) p |= QFile::WriteGroup;
    if (mode & S_IROTH) p |= QFile::ReadOther;
    if (mode & S_IWOTH) p |= QFile::WriteOther;
    return p;
}

int createNewFile(const QString &path, mode_t mode)
{
    // O_EXCL with O_CREAT never follows a link under the name; O_NOFOLLOW says so twice.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int createTemporaryBeside(const QString &path, mode_t mode, QString *tempPath)
{
    // A name of our own shape (NAME.lumor-save-XXXXXX, six letters or
    // digits), so that one left behind by a killed save is recognised and
    // removed at the next start; made afresh, never opened where it stands.
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        const QString temp = path + QLatin1String(SaveFileMarker) + suffix;
        const int fd = createNewFile(temp, mode);
        if (fd >= 0) {
            *tempPath = temp;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool writeAllTo(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

namespace {

// Closes a file we wrote; a late write error (a full disk on a network file
// system) shows only here.
bool closeWritten(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}

// Removes a file of ours that did not work out, keeping errno for the message.
void dropFile(const QString &path)
{
    const int saved = errno;
    ::unlink(QFile::encodeName(path).constData());
    errno = saved;
}

} // namespace

namespace {
bool renameInto(const QString &from, const QString &to, FileProblem *problem, Durability durability);
} // namespace

QString writeProblemWords(const FileProblem &problem)
{
    return problem.kind == FileProblem::Kind::Error ? systemError(problem.code) : problem.text();
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, Durability durability)
{
    FileProblem problem;
    if (writeFileAtomically(path, bytes, problem, durability))
        return true;
    if (error)
        *error = writeProblemWords(problem);
    return false;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, FileProblem &problem, Durability durability)
{
    const QString finalPath = QFileInfo(path).absoluteFilePath();

    // The same bytes again (the settings written back at every start, an
    // unchanged parameter block): nothing to replace, and no wait for the disk.
    // Only a plain file counts: a link under the name is replaced, never read through.
    struct stat st;
    if (::lstat(QFile::encodeName(finalPath).constData(), &st) == 0 && S_ISREG(st.st_mode)
        && st.st_size == bytes.size()) {
        QFile current(finalPath);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
            return true;
    }

    QString temp;
    if (!writeTemporaryBeside(finalPath, bytes, &temp, nullptr, durability)) {
        problem = FileProblem(FileProblem::Kind::Error, finalPath, errno);
        return false;
    }
    if (!renameInto(temp, finalPath, &problem, durability)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool writeTemporaryBeside(const QString &path, const QByteArray &bytes, QString *tempPath, QString *error,
                          Durability durability)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The file gets what a plain file under the name has, or what a plain create would give.
    struct stat st;
    const bool plain = ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    const mode_t mode = plain ? (st.st_mode & 0777) : newFileMode();

    QString temp;
    const int fd = createTemporaryBeside(path, 0600, &temp);
    if (fd < 0)
        return fail(systemError());
    // A short write (disk full, size limit) must not go in place as a cut file.
    int code = diskFault(DiskStep::Write, path);
    if (!code && !writeAllTo(fd, bytes.constData(), bytes.size()))
        code = errno;
    if (!code) {
        // A file system without modes (a FAT card) keeps its own.
        static_cast<void>(::fchmod(fd, mode));
        if (durability == Durability::PowerLoss && !syncHandle(fd, temp))
            code = errno;
    }
    if (!closeWritten(fd) && !code)
        code = errno;
    if (code) {
        ::unlink(QFile::encodeName(temp).constData());
        errno = code;
        return fail(systemError(code));
    }
    *tempPath = temp;
    return true;
}

namespace {

RenameObserver &renameObserver()
{
    static RenameObserver observer;
    return observer;
}

bool &hardLinksAllowed()
{
    static bool allowed = true;
    return allowed;
}

FlushObserver &flushObserver()
{
    static FlushObserver observer;
    return observer;
}

DiskFault &diskFaultSeam()
{
    static DiskFault fault;
    return fault;
}

bool syncPath(const QString &path, int flags, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = systemError();
        return false;
    }
    const bool ok = syncHandle(fd, path, error);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

} // namespace

void setHardLinksAllowed(bool allowed)
{
    hardLinksAllowed() = allowed;
}

void setFlushObserver(FlushObserver observer)
{
    flushObserver() = std::move(observer);
}

void setDiskFault(DiskFault fault)
{
    diskFaultSeam() = std::move(fault);
}

int diskFault(DiskStep step, const QString &path)
{
    return diskFaultSeam() ? diskFaultSeam()(step, path) : 0;
}

bool syncHandle(int fd, const QString &path, QString *error)
{
    if (const int fault = diskFault(DiskStep::Flush, path)) {
        if (error)
            *error = systemError(fault);
        errno = fault;
        return false;
    }
    // A file system that cannot flush a folder (EINVAL) keeps its entries anyway.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        if (error)
            *error = systemError();
        return false;
    }
    if (flushObserver())
        flushObserver()(path);
    return true;
}

void setRenameObserver(RenameObserver observer)
{
    renameObserver() = std::move(observer);
}

bool syncFolder(const QString &folder, QString *error)
{
    return syncPath(folder, O_RDONLY | O_DIRECTORY, error);
}

bool syncFile(const QString &path, QString *error)
{
    return syncPath(path, O_RDONLY, error);
}

void notifyRenameObserver(const QString &from, const QString &to)
{
    if (renameObserver())
        renameObserver()(from, to);
}

namespace {

bool flushFoldersOf(const QString &from, const QString &to, FileProblem *problem)
{
    // The rename is done and a failed flush does not undo it; but a save
    // that may not outlast a power cut is not reported done.
    QStringList folders{QFileInfo(to).absolutePath()};
    if (const QString fromFolder = QFileInfo(from).absolutePath(); fromFolder != folders.first())
        folders << fromFolder;
    for (const QString &folder : std::as_const(folders)) {
        if (syncFolder(folder))
            continue;
        if (problem)
            *problem = FileProblem(FileProblem::Kind::FolderNotFlushed, folder, errno);
        return false;
    }
    return true;
}

bool renameInto(const QString &from, const QString &to, FileProblem *problem, Durability durability)
{
    notifyRenameObserver(from, to);
    if (const int fault = diskFault(DiskStep::Rename, to))
        errno = fault;
    else if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return durability == Durability::Kill || flushFoldersOf(from, to, problem);
    if (problem)
        *problem = FileProblem(FileProblem::Kind::Error, to, errno);
    return false;
}

} // namespace

bool renameIntoPlace(const QString &from, const QString &to, QString *error, Durability durability)
{
    FileProblem problem;
    if (renameInto(from, to, &problem, durability))
        return true;
    const int code = problem.code;
    if (error)
        *error = writeProblemWords(problem);
    errno = code;
    return false;
}

bool removeFile(const QString &path, QString *error)
{
    if (const int fault = diskFault(DiskStep::Remove, path))
        errno = fault;
    else if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = systemError();
    return false;
}

QString saveFileOwner(const QString &name)
{
    // What the temporary names carry after the marker: six letters or digits.
    static const QRegularExpression made(QStringLiteral("^(.+)%1(?:[A-Za-z0-9]{6}|backup)$")
                                             .arg(QRegularExpression::escape(QLatin1String(SaveFileMarker))));
    const QRegularExpressionMatch match = made.match(name);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool linkOrCopy(const QString &from, const QString &to, bool *linked)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (linked)
        *linked = false;
    if (!hardLinksAllowed())
        errno = EPERM;
    else if (::link(source.constData(), target.constData()) == 0) {
        if (linked)
            *linked = true;
        return true;
    }
    // Something under the name already: never replaced or followed.
    if (errno == EEXIST || errno == ENOENT)
        return false;
    // No hard links here (a FAT card, another file system): a copy.
    struct stat st;
    if (::lstat(source.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        QByteArray linkTarget(st.st_size > 0 ? qsizetype(st.st_size) + 1 : 4096, '\0');
        const ssize_t n = ::readlink(source.constData(), linkTarget.data(), size_t(linkTarget.size()));
        if (n < 0 || n >= linkTarget.size()) {
            errno = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        linkTarget.truncate(n);
        return ::symlink(linkTarget.constData(), target.constData()) == 0;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    const int in = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = createNewFile(to, st.st_mode & 0777);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    // In pieces: the sign data's frame file may be large.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAllTo(out, buffer.constData(), n)) {
            ok = false;
            break;
        }
    }
    ok = ok && syncHandle(out, to);
    const int saved = errno;
    ::close(in);
    ok = closeWritten(out) && ok;
    if (!ok) {
        errno = saved;
        dropFile(to);
    }
    return ok;
}

int removeStaleSaveFiles(const QString &folder, QStringList *removed, QStringList *problems)
{
    QList<FileProblem> gone;
    QList<FileProblem> stayed;
    const int count = removeStaleSaveFiles(folder, &gone, &stayed);
    for (const FileProblem &g : std::as_const(gone))
        if (removed)
            *removed << g.path;
    for (const FileProblem &s : std::as_const(stayed))
        if (problems)
            *problems << s.text();
    return count;
}

int removeStaleSaveFiles(const QString &folder, QList<FileProblem> *removed, QList<FileProblem> *problems)
{
    const QDir dir(folder);
    // A folder that cannot be read is left alone; the commit completion tells of it.
    const QStringList names = FolderNames::entries(folder, QByteArrayLiteral(".lumor-")).value_or(QStringList());
    for (const QString &name : names)
        if (name.endsWith(QLatin1String(CommitJournalMarker)))
            return 0;
    int count = 0;
    for (const QString &name : names) {
        if (saveFileOwner(name).isEmpty())
            continue;
        const QString path = dir.filePath(name);
        struct stat st;
        // A file or a link (a backup of a link is one), never what a link points to.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            continue;
        if (removeFile(path)) {
            ++count;
            if (removed)
                *removed << FileProblem(FileProblem::Kind::StaleRemoved, path);
        } else if (problems) {
            *problems << FileProblem(FileProblem::Kind::StaleNotRemoved, path, errno);
        }
    }
    return count;
}
