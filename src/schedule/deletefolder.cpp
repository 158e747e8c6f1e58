#include "schedule/deletefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Gives the owner the rights to remove what is inside; links are left alone.
void allowRemoval(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return;
    QFile::setPermissions(path, info.permissions() | QFile::WriteOwner | QFile::ReadOwner
                                    | (info.isDir() ? QFile::ExeOwner : QFileDevice::Permissions()));
    if (!info.isDir())
        return;
    const QDir dir(path);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        allowRemoval(entry.filePath());
}

} // namespace

void DeleteFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return;
    allowRemoval(path);
    QDir(path).removeRecursively();
}
