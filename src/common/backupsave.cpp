#include "common/backupsave.h"

#include "platform/atomicfile.h"
#include "platform/programfolder.h"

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

bool replaceWithBackup(const QString &given, const QByteArray &bytes, QString *error, Durability durability,
                       Links links)
{
    // The file and its backup are written over in whatever case the folder
    // spells them (SHOW.SCH beside show.~sch); a folder that cannot be read
    // might hide them, and a second file beside the old one would be no save.
    QString why;
    const std::optional<QString> spelt = ProgramFolder::lookUp(given, &why);
    if (!spelt) {
        if (error)
            *error = why;
        return false;
    }
    const QString path = *spelt;
    // The backup is a second name for the current file, made before anything
    // changes and moved over the older backup in one step; the current file
    // itself is never moved away, so at every instant it is the old or the new one.
    const QFileInfo info(path);
    if (info.isFile() && !(links == Links::Replace && info.isSymLink())) {
        const QString usual = backupFileName(info.absoluteFilePath());
        const QString backup = ProgramFolder::lookUp(usual).value_or(usual);
        const QString link = usual + QLatin1String(SaveFileMarker) + QStringLiteral("backup");
        QFile::remove(link);
        const bool made = linkOrCopy(info.absoluteFilePath(), link)
                          && (durability == Durability::Kill || syncFile(link));
        if (!made || !renameIntoPlace(link, backup, nullptr, durability))
            QFile::remove(link);
    }
    return writeFileAtomically(path, bytes, error, durability, links);
}
