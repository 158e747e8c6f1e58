#include "common/backupsave.h"

#include "platform/atomicfile.h"

#include <QFile>
#include <QFileInfo>

QString backupFileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot + 1) + QLatin1Char('~') + path.mid(dot + 1);
    return path + QStringLiteral(".~");
}

bool replaceWithBackup(const QString &path, const QByteArray &bytes, QString *error, Durability durability)
{
    // The backup is a second name for the current file, made before anything
    // changes and moved over the older backup in one step; the current file
    // itself is never moved away, so at every instant it is the old or the new one.
    const QFileInfo info(path);
    if (info.isFile() && !info.isSymLink()) {
        const QString backup = backupFileName(info.absoluteFilePath());
        const QString link = backup + QLatin1String(SaveFileMarker) + QStringLiteral("backup");
        QFile::remove(link);
        const bool made = linkOrCopy(info.absoluteFilePath(), link)
                          && (durability == Durability::Kill || syncFile(link));
        if (!made || !renameIntoPlace(link, backup, nullptr, durability))
            QFile::remove(link);
    }
    return writeFileAtomically(path, bytes, error, durability);
}
