#include "platform/atomicfile.h"

#include "platform/foldernames.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QFile::Permissions newFilePermissions()
{
    // What a plain create would give: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFile::Permissions p;
    if (mode & S_IRUSR) p |= QFile::ReadOwner | QFile::ReadUser;
    if (mode & S_IWUSR) p |= QFile::WriteOwner | QFile::WriteUser;
    if (mode & S_IRGRP) p |= QFile::ReadGroup;
    if (mode & S_IWGRP) p |= QFile::WriteGroup;
    if (mode & S_IROTH) p |= QFile::ReadOther;
    if (mode & S_IWOTH) p |= QFile::WriteOther;
    return p;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, Durability durability,
                         Links links)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A link is followed, so the file it points to is replaced, not the link
    // (unless the link is to be replaced: the rename then puts the file in its place).
    QFileInfo target(path);
    if (target.isSymLink() && target.exists() && links == Links::Follow)
        target = QFileInfo(target.canonicalFilePath());
    const QString finalPath = target.absoluteFilePath();

    // The same bytes again (the settings written back at every start, an
    // unchanged parameter block): nothing to replace, and no wait for the disk.
    if (!target.isSymLink() && target.isFile() && target.size() == bytes.size()) {
        QFile current(finalPath);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
            return true;
    }

    QString temp;
    QString why;
    if (!writeTemporaryBeside(finalPath, bytes, &temp, &why, durability))
        return fail(why);
    if (!renameIntoPlace(temp, finalPath, &why, durability)) {
        QFile::remove(temp);
        return fail(why);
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
    // A named temporary file with a marker of our own, so that one left behind
    // by a killed save is recognised and removed at the next start.
    QTemporaryFile temp(path + QLatin1String(SaveFileMarker) + QStringLiteral("XXXXXX"));
    if (!temp.open())
        return fail(temp.errorString());
    // A short write (disk full, size limit) must not go in place as a cut
    // file, so the flush and the size are checked.
    if (temp.write(bytes) != bytes.size() || !temp.flush() || temp.size() != bytes.size())
        return fail(temp.errorString());
    QString why;
    if (durability == Durability::PowerLoss && !syncHandle(temp.handle(), temp.fileName(), &why))
        return fail(why);
    // A temporary file is private; the file gets what it had, or what a plain create would give.
    temp.setPermissions(QFileInfo::exists(path) ? QFile::permissions(path) : newFilePermissions());
    temp.setAutoRemove(false);
    *tempPath = temp.fileName();
    return true;
}

namespace {

RenameObserver &renameObserver()
{
    static RenameObserver observer;
    return observer;
}

FlushObserver &flushObserver()
{
    static FlushObserver observer;
    return observer;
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
    ::close(fd);
    return ok;
}

} // namespace

void setFlushObserver(FlushObserver observer)
{
    flushObserver() = std::move(observer);
}

bool syncHandle(int fd, const QString &path, QString *error)
{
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

bool renameIntoPlace(const QString &from, const QString &to, QString *error, Durability durability)
{
    notifyRenameObserver(from, to);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = systemError();
        return false;
    }
    if (durability == Durability::Kill)
        return true;
    // The rename is done; flushing its folder is all that can still be
    // tried, and a failure there does not undo it.
    const QString toFolder = QFileInfo(to).absolutePath();
    const QString fromFolder = QFileInfo(from).absolutePath();
    syncFolder(toFolder);
    if (fromFolder != toFolder)
        syncFolder(fromFolder);
    return true;
}

bool linkOrCopy(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
           || (QFile::copy(from, to) && syncFile(to));
}

int removeStaleSaveFiles(const QString &folder)
{
    const QDir dir(folder);
    const QString marker = QLatin1String(SaveFileMarker);
    // A folder that cannot be read is left alone; the commit completion tells of it.
    const QStringList names = FolderNames::entries(folder, QByteArrayLiteral(".lumor-")).value_or(QStringList());
    for (const QString &name : names)
        if (name.endsWith(QLatin1String(CommitJournalMarker)))
            return 0;
    // What QTemporaryFile puts for the XXXXXX: six letters or digits.
    static const QRegularExpression made(QStringLiteral("^.+%1([A-Za-z0-9]{6}|backup)$")
                                             .arg(QRegularExpression::escape(marker)));
    int removed = 0;
    for (const QString &name : names) {
        if (made.match(name).hasMatch() && QFileInfo(dir.filePath(name)).isFile()
            && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}
