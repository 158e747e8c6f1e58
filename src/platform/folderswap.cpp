#include "platform/folderswap.h"

#include "platform/atomicfile.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace {

// Where a file system cannot swap two names, the old folder steps aside under
// this name for the instant between two renames.
QString asideName(const QString &target)
{
    return target + QLatin1String(FolderBuildMarker) + QStringLiteral("aside");
}

} // namespace

bool swapFolderIntoPlace(const QString &built, const QString &target, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QDir dir(built);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QString why;
        if (!syncFile(dir.filePath(name), &why))
            return fail(name + QStringLiteral(": ") + why);
    }
    syncFolder(built);
    const QString parent = QFileInfo(target).absolutePath();
    if (!QFileInfo::exists(target))
        return renameIntoPlace(built, target, error);
    // The new folder keeps the old one's permissions, not a temporary folder's private ones.
    QFile::setPermissions(built, QFile::permissions(target));

    const QByteArray from = QFile::encodeName(built);
    const QByteArray to = QFile::encodeName(target);
    // The exchange is the step that makes the new folder current.
    notifyRenameObserver(built, target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        syncFolder(parent);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return fail(systemError());
    // No swap on this file system: two renames, and start-up puts the old
    // folder back when a kill comes between them.
    const QString aside = asideName(target);
    QDir(aside).removeRecursively();
    QString why;
    if (!renameIntoPlace(target, aside, &why))
        return fail(why);
    if (!renameIntoPlace(built, target, &why)) {
        renameIntoPlace(aside, target);
        return fail(why);
    }
    return renameIntoPlace(aside, built, error);
}

int removeFolderSwapLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QString aside = asideName(info.absoluteFilePath());
    if (!info.exists() && QFileInfo(aside).isDir())
        renameIntoPlace(aside, info.absoluteFilePath());
    const QDir parent = info.absoluteDir();
    int removed = 0;
    const QStringList names = parent.entryList({info.fileName() + QLatin1String(FolderBuildMarker) + QLatin1Char('*')},
                                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (QDir(parent.filePath(name)).removeRecursively())
            ++removed;
    }
    return removed;
}
