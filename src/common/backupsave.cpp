#include "common/backupsave.h"

#include "platform/atomicfile.h"
#include "platform/foundfile.h"
#include "platform/programfolder.h"
#include "platform/systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Whether two names are one file (a link under either is not followed).
bool isSecondName(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::lstat(QFile::encodeName(a).constData(), &first) == 0
           && ::lstat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

} // namespace

QString backupFileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot + 1) + QLatin1Char('~') + path.mid(dot + 1);
    return path + QStringLiteral(".~");
}

bool replaceWithBackup(const QString &given, const QByteArray &bytes, QString *error, Durability durability)
{
    FileProblem problem;
    if (replaceWithBackup(given, bytes, problem, durability))
        return true;
    if (error)
        *error = problem.kind == FileProblem::Kind::BackupNotMade || problem.kind == FileProblem::Kind::FolderUnreadable
                     ? problem.text()
                     : writeProblemWords(problem);
    return false;
}

bool replaceWithBackup(const QString &given, const QByteArray &bytes, FileProblem &problem, Durability durability)
{
    // The file and its backup are written over in whatever case the folder
    // spells them (SHOW.SCH beside show.~sch); a folder that cannot be read
    // might hide them, and a second file beside the old one would be no save.
    const FoundFile found = ProgramFolder::locate(given);
    if (found.folderUnreadable()) {
        problem = FileProblem(FileProblem::Kind::FolderUnreadable, found.folder, found.error);
        return false;
    }
    const QString path = found.path;
    // The backup is a second name for the current file, made before anything
    // changes and moved over the older backup in one step; the current file
    // itself is never moved away, so at every instant it is the old or the new one.
    const QFileInfo info(path);
    if (info.isFile() && !info.isSymLink()) {
        const QString current = info.absoluteFilePath();
        const QString usual = backupFileName(current);
        const QString backup = ProgramFolder::lookUp(usual).value_or(usual);
        // A save that changed nothing left the backup a second name of the
        // current file: it holds what it should, and renaming one name of a
        // file over another would do nothing and leave the second name behind.
        if (!isSecondName(current, backup)) {
            const QString link = usual + QLatin1String(SaveFileMarker) + QStringLiteral("backup");
            removeFile(link);
            const bool made = linkOrCopy(current, link)
                              && (durability == Durability::Kill || syncFile(link))
                              && renameIntoPlace(link, backup, nullptr, durability);
            // Without its backup the file is not replaced: the user would lose
            // the previous copy the backup name promises.
            if (!made) {
                const int code = errno;
                removeFile(link);
                problem = FileProblem(FileProblem::Kind::BackupNotMade, backup, code, current);
                return false;
            }
        }
    }
    return writeFileAtomically(path, bytes, problem, durability);
}
