#include "platform/filesetcommit.h"

#include "platform/atomicfile.h"
#include "platform/filestamp.h"
#include "platform/foldernames.h"
#include "platform/readablefile.h"
#include "platform/programfolder.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A journal is lines of steps, plain names of files in its own folder, so
// that a program folder moved after a kill still finds its files:
//   R<TAB>from<TAB>to   rename from over to, when from is still there
//   X<TAB>name          remove name, when it is there
// Every step can run again with the same outcome, so a start-up killed while
// it completes a journal completes it at the next start.
struct Journal {
    QString path;
    QByteArray text;

    void rename(const QString &from, const QString &to)
    {
        text += "R\t" + QFileInfo(from).fileName().toUtf8() + '\t' + QFileInfo(to).fileName().toUtf8() + '\n';
    }
    void remove(const QString &file) { text += "X\t" + QFileInfo(file).fileName().toUtf8() + '\n'; }
};

// Anything under the name, a link to nothing included.
bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// A step that failed: the file (or folder) it was about, the system's error
// number (0 when none) and why, in words.
struct StepFailure {
    QString path;
    int code = 0;
    QString why;
};

// The name a journal is for (NAME for NAME.lumor-commit).
QString setNameOf(const QString &journalPath)
{
    return journalPath.chopped(qsizetype(qstrlen(CommitJournalMarker)));
}

// A set's base name: what its parts share (t for t.lag, t.lag2 and t.rbc).
QString baseNameOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

bool isBackupName(const QString &name)
{
    return name.endsWith(QLatin1String(SaveFileMarker) + QStringLiteral("backup"));
}

// Runs the steps of a journal: the renames, one flush of the folder, the
// removals. The journal goes only when every step is done; otherwise it stays,
// with the files it still needs, for the next save or start. The first
// failure, or nothing when every step is done; a journal whose steps are done
// but which cannot be removed itself is told in *journalLeft.
std::optional<StepFailure> runJournal(const QString &journalPath, const QList<CommitStep> &steps,
                                      QString *journalLeft = nullptr)
{
    const QDir dir = QFileInfo(journalPath).absoluteDir();
    std::optional<StepFailure> first;
    auto failed = [&](const QString &path, const QString &why, int code = 0) {
        if (!first)
            first = StepFailure{path, code, why};
    };
    // A rename whose file is gone was done before, unless its target is gone
    // too or is still the old file (the backup's twin): then a file of the set
    // was lost, and the other steps would leave old and new files mixed.
    for (const CommitStep &step : steps) {
        const QFileInfo from(dir.filePath(step.from));
        if (step.kind != CommitStep::Rename || from.exists() || from.isSymLink())
            continue;
        const QFileInfo to(dir.filePath(step.to));
        const std::optional<FileStamp> now = fileStampOf(to.filePath());
        const std::optional<FileStamp> old =
            fileStampOf(to.filePath() + QLatin1String(SaveFileMarker) + QStringLiteral("backup"));
        if (!now && !to.isSymLink())
            failed(from.filePath(), QStringLiteral("missing, and so is ") + step.to);
        else if (now && old && now->device == old->device && now->inode == old->inode)
            failed(from.filePath(), QStringLiteral("missing, while ") + step.to + QStringLiteral(" is still the old file"));
    }
    if (first)
        return first;
    bool renamed = false;
    for (const CommitStep &step : steps) {
        if (step.kind != CommitStep::Rename)
            continue;
        const QString from = dir.filePath(step.from);
        const QFileInfo what(from);
        if (!what.exists() && !what.isSymLink())
            continue;
        // A set is files: a folder of that name is none of the program's.
        if (what.isDir()) {
            failed(from, QStringLiteral("a folder, not a file"));
            continue;
        }
        QString why;
        if (renameIntoPlace(from, dir.filePath(step.to), &why, Durability::Kill)) {
            renamed = true;
        } else {
            const int code = errno;
            failed(dir.filePath(step.to), why, code);
        }
    }
    // One flush makes every rename last before anything the journal could
    // still need goes.
    QString why;
    if (renamed && !syncFolder(dir.path(), &why)) {
        const int code = errno;
        failed(dir.path(), QStringLiteral("could not be flushed to the disk (%1)").arg(why), code);
    }
    if (first)
        return first;
    for (const CommitStep &step : steps) {
        if (step.kind == CommitStep::Remove && !removeFile(dir.filePath(step.to), &why)) {
            const int code = errno;
            failed(dir.filePath(step.to), why, code);
        }
    }
    if (first)
        return first;
    if (!removeFile(journalPath, &why) && journalLeft)
        *journalLeft = QStringLiteral("%1: could not be removed (%2); every step it lists is done, and the next"
                                      " save of its set or the next start takes it away")
                           .arg(journalPath, why);
    return std::nullopt;
}

QList<CommitStep> stepsOf(const Journal &journal)
{
    return readCommitJournal(journal.text).value_or(QList<CommitStep>());
}

// What running a journal did to its set, for the log. One that renames a
// backup back, or takes a temporary file away, puts the old files back; the
// others put the new ones in.
QString whatItDid(const QString &journalPath, const QList<CommitStep> &steps)
{
    const bool back = std::any_of(steps.begin(), steps.end(), [](const CommitStep &step) {
        return step.kind == CommitStep::Rename
                   ? isBackupName(step.from)
                   : !saveFileOwner(step.to).isEmpty() && !isBackupName(step.to);
    });
    return back ? QStringLiteral("put back the files of %1 as they were before a save that could not be completed")
                      .arg(setNameOf(journalPath))
                : QStringLiteral("completed an interrupted save of %1 and the files saved with it")
                      .arg(setNameOf(journalPath));
}

// What became of a journal found on the disk.
struct Obeyed {
    enum Outcome {
        Done,    // every step done (or nothing was there)
        Failed,  // a step failed: it stays for the next save or start
        Refused, // none this program could have written, or not a file: left as it is
    } outcome = Done;
    StepFailure failure; // Failed, Refused
    QString done;        // Done: what it did, for the log
    QString journalLeft; // Done, but the journal could not be removed
};

Obeyed obeyJournal(const QString &path)
{
    Obeyed result;
    auto refuse = [&](const QString &why) {
        result.outcome = Obeyed::Refused;
        result.failure = {path, 0, why};
        return result;
    };
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        const int code = errno;
        if (code == ENOENT)
            return result;
        result.outcome = Obeyed::Failed;
        result.failure = {path, code, systemError(code)};
        return result;
    }
    // A journal lists a few files; one far longer is none of ours.
    ReadableFile in(path, ReadableFile::Kind::Journal);
    const QByteArray text = in.readAll();
    // The program writes its journals as plain files, never as links.
    if (S_ISLNK(st.st_mode)) {
        const QString what = in.refusal() == ReadableFile::Refusal::Missing ? QStringLiteral("a link to nothing")
                             : in.failed() ? QStringLiteral("a link that ") + in.reason()
                                           : QStringLiteral("a link");
        return refuse(what + QStringLiteral(", not a journal of this program's"));
    }
    if (in.refusal() == ReadableFile::Refusal::Missing)
        return result;
    if (in.refusal() == ReadableFile::Refusal::Unreadable) {
        result.outcome = Obeyed::Failed;
        result.failure = {path, 0, in.reason()};
        return result;
    }
    if (in.failed())
        return refuse(in.reason() + QStringLiteral(", not a journal of this program's"));
    const std::optional<QList<CommitStep>> steps = readCommitJournal(text);
    if (!steps)
        return refuse(QStringLiteral("it names files outside its folder or is damaged"));
    const QString notOurs = notAJournalOfOurs(QFileInfo(path).fileName(), *steps);
    if (!notOurs.isEmpty())
        return refuse(notOurs);
    if (std::optional<StepFailure> failed = runJournal(path, *steps, &result.journalLeft)) {
        result.outcome = Obeyed::Failed;
        result.failure = *failed;
        return result;
    }
    result.done = whatItDid(path, *steps);
    return result;
}

// Turns a decided set round before it was complete: the first `renamed` files
// go back to the old ones, the other new files and every backup go. Where the
// old files cannot all be put back, the journal and the backups stay, and the
// next save or start puts them back; *log hears of it.
void rollBack(const QString &journalPath, const QList<FileContent> &files, const QStringList &temps,
              const QStringList &backups, qsizetype renamed, QStringList *log)
{
    Journal back{journalPath, {}};
    for (qsizetype j = 0; j < renamed; ++j) {
        if (!backups[j].isEmpty()) {
            back.rename(backups[j], files[j].path);
        } else if (renameIntoPlace(files[j].path, temps[j], nullptr, Durability::Kill)) {
            // A file new to the folder first goes back under its temporary
            // name (the journal still puts it in after a kill), so that the
            // journal turned round removes only names of the program's own.
            back.remove(temps[j]);
        } else {
            back.remove(files[j].path);
        }
    }
    for (qsizetype j = renamed; j < files.size(); ++j) {
        back.remove(temps[j]);
        if (!backups[j].isEmpty())
            back.remove(backups[j]);
    }
    auto tell = [&](const QString &what) {
        if (log)
            *log << what;
    };
    QString temp;
    QString why;
    if (!writeTemporaryBeside(back.path, back.text, &temp, &why)
        || !renameIntoPlace(temp, back.path, &why, Durability::Kill)) {
        if (!temp.isEmpty())
            removeFile(temp);
        tell(QStringLiteral("%1: the old files could not be put back (%2); the journal stays, and the next save of"
                            " the set or the next start puts the new files in")
                 .arg(journalPath, why));
        return;
    }
    // The old files go back all the same; a power cut may still find the
    // journal as it was, which puts the new files in.
    if (!syncFolder(QFileInfo(journalPath).absolutePath(), &why))
        tell(QStringLiteral("%1: turned round to put the old files back, but its folder could not be flushed to the"
                            " disk (%2)")
                 .arg(journalPath, why));
    QString journalLeft;
    if (const std::optional<StepFailure> failed = runJournal(back.path, stepsOf(back), &journalLeft))
        tell(QStringLiteral("%1: the old files could not all be put back (%2: %3); the journal stays, and the next"
                            " save of the set or the next start completes it")
                 .arg(journalPath, failed->path, failed->why));
    else if (!journalLeft.isEmpty())
        tell(journalLeft);
}

} // namespace

std::optional<QList<CommitStep>> readCommitJournal(const QByteArray &text)
{
    QList<CommitStep> steps;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        QStringList names;
        for (qsizetype i = 1; i < fields.size(); ++i)
            names << QString::fromUtf8(fields[i]);
        for (const QString &name : std::as_const(names))
            if (!isPlainName(name))
                return std::nullopt;
        if (fields[0] == "R" && names.size() == 2)
            steps.push_back({CommitStep::Rename, names[0], names[1]});
        else if (fields[0] == "X" && names.size() == 1)
            steps.push_back({CommitStep::Remove, QString(), names[0]});
        else
            return std::nullopt;
    }
    return steps;
}

QString notAJournalOfOurs(const QString &journalName, const QList<CommitStep> &steps)
{
    const QString marker = QLatin1String(CommitJournalMarker);
    const QString set = journalName.endsWith(marker) ? journalName.chopped(marker.size()) : QString();
    if (set.isEmpty())
        return QStringLiteral("not named after a file");
    for (const CommitStep &step : steps) {
        if (step.kind == CommitStep::Rename && saveFileOwner(step.from) != step.to)
            return QStringLiteral("it would rename %1 over %2, which is no temporary file or backup of %2")
                .arg(step.from, step.to);
        if (step.kind == CommitStep::Remove && saveFileOwner(step.to).isEmpty()
            && baseNameOf(step.to).compare(baseNameOf(set), Qt::CaseInsensitive) != 0)
            return QStringLiteral("it would remove %1, which is no temporary file or backup and no part of %2")
                .arg(step.to, set);
    }
    return QString();
}

QString CommitResult::message() const
{
    const QString what = path + QStringLiteral(": ") + reason;
    if (outcome == Outcome::SavedLeftOver)
        return QStringLiteral("saved; an old file could not be removed (%1); the next save or start removes it")
            .arg(what);
    return what;
}

CommitResult commitFileSet(const QList<FileContent> &given, const QStringList &leaving)
{
    CommitResult result;
    auto fail = [&](const QString &path, const QString &why, int code = 0) {
        result.outcome = CommitResult::Outcome::Failed;
        result.path = path;
        result.reason = why;
        result.code = code;
        return result;
    };
    if (given.isEmpty())
        return result;

    // The set's files as the folder spells them; names that differ only in
    // case are one file, written once, with the last bytes given for it.
    // A folder that cannot be read may hold the file in another case: writing
    // beside it would leave two.
    QString unreadable;
    auto spelt = [&](const QString &path) { return ProgramFolder::lookUp(path, &unreadable); };
    QList<FileContent> files;
    for (const FileContent &f : given) {
        const std::optional<QString> found = spelt(f.path);
        if (!found)
            return fail(f.path, unreadable);
        const QString path = QFileInfo(*found).absoluteFilePath();
        auto same = std::find_if(files.begin(), files.end(), [&](const FileContent &o) {
            return o.path.compare(path, Qt::CaseInsensitive) == 0;
        });
        if (same != files.end())
            same->bytes = f.bytes;
        else
            files << FileContent{path, f.bytes};
    }
    const QString folder = QFileInfo(files.first().path).absolutePath();
    QStringList going;
    for (const QString &l : leaving) {
        // Every spelling of a leaving name goes (t.lag2 and T.LAG2).
        const std::optional<QString> found = spelt(l);
        const QFileInfo at(found.value_or(l));
        const std::optional<QStringList> names =
            found ? FolderNames::spellings(at.absolutePath(), at.fileName(), &unreadable) : std::nullopt;
        if (!names)
            return fail(l, unreadable);
        for (const QString &name : *names) {
            const QString path = QDir(at.absolutePath()).filePath(name);
            const bool written = std::any_of(files.begin(), files.end(), [&](const FileContent &f) {
                return f.path.compare(path, Qt::CaseInsensitive) == 0;
            });
            if (!written && !going.contains(path))
                going << path;
        }
    }
    // The journal names plain names of its own folder.
    for (const QString &path : [&] {
             QStringList all = going;
             for (const FileContent &f : std::as_const(files))
                 all << f.path;
             return all;
         }()) {
        if (QFileInfo(path).absolutePath() != folder)
            return fail(path, QStringLiteral("not in the folder of ") + files.first().path);
        const QString name = QFileInfo(path).fileName();
        if (name.contains(QLatin1Char('\t')) || name.contains(QLatin1Char('\n')))
            return fail(path, QStringLiteral("a name with a tab or a line break cannot be saved"));
    }

    // A journal under the set's name: an earlier save of the set that could
    // not remove an old file, or one a start-up could not complete. One of
    // ours is completed first; anything else there is in the way and stays.
    const QString journalPath = files.first().path + QLatin1String(CommitJournalMarker);
    if (entryExists(journalPath)) {
        const Obeyed earlier = obeyJournal(journalPath);
        if (earlier.outcome == Obeyed::Refused) {
            result.inTheWay = true;
            return fail(journalPath, earlier.failure.why
                                         + QStringLiteral("; it is left as it is, and this set cannot be saved until"
                                                          " it is taken away"));
        }
        if (earlier.outcome == Obeyed::Failed)
            return fail(earlier.failure.path,
                        QStringLiteral("an earlier save of %1 could not be completed (%2)")
                            .arg(files.first().path, earlier.failure.why),
                        earlier.failure.code);
        if (!earlier.done.isEmpty())
            result.log << earlier.done;
        if (!earlier.journalLeft.isEmpty())
            result.log << earlier.journalLeft;
    }

    const QString marker = QLatin1String(SaveFileMarker);
    QStringList temps;
    QStringList backups; // empty where the target did not exist
    auto dropAll = [&] {
        for (const QString &t : std::as_const(temps))
            removeFile(t);
        for (const QString &b : std::as_const(backups))
            if (!b.isEmpty())
                removeFile(b);
    };
    QString why;

    // Every new file on the disk first.
    for (const FileContent &f : std::as_const(files)) {
        QString temp;
        if (!writeTemporaryBeside(f.path, f.bytes, &temp, &why)) {
            const int code = errno;
            dropAll();
            return fail(f.path, why, code);
        }
        temps << temp;
    }

    // The current files keep a second name, so that a failed rename can put them back.
    for (const FileContent &f : std::as_const(files)) {
        QString backup;
        if (entryExists(f.path)) {
            backup = f.path + marker + QStringLiteral("backup");
            // The start-up removed every backup no journal needs: one here now
            // is none this run made, and is neither replaced nor followed.
            if (entryExists(backup)) {
                dropAll();
                result.inTheWay = true;
                return fail(backup, QStringLiteral("something is already under the backup's name; it is left as it"
                                                   " is, and this set cannot be saved until it is taken away"));
            }
            if (!linkOrCopy(f.path, backup)) {
                const int code = errno;
                dropAll();
                return fail(f.path, QStringLiteral("its backup could not be made (%1)").arg(systemError(code)), code);
            }
        }
        backups << backup;
    }
    auto folderFailed = [&](const QString &reason) {
        const int code = errno;
        fail(folder, QStringLiteral("could not be flushed to the disk (%1)").arg(reason), code);
    };
    if (!syncFolder(folder, &why)) {
        folderFailed(why);
        dropAll();
        return result;
    }

    // The decision: from here on the new set goes in, now or at the next start.
    Journal forward{journalPath, {}};
    for (qsizetype i = 0; i < files.size(); ++i)
        forward.rename(temps[i], files[i].path);
    for (const QString &g : std::as_const(going))
        forward.remove(g);
    for (const QString &b : std::as_const(backups))
        if (!b.isEmpty())
            forward.remove(b);
    QString journalTemp;
    if (!writeTemporaryBeside(forward.path, forward.text, &journalTemp, &why)
        || !renameIntoPlace(journalTemp, forward.path, &why, Durability::Kill)) {
        const int code = errno;
        if (!journalTemp.isEmpty())
            removeFile(journalTemp);
        dropAll();
        return fail(forward.path, why, code);
    }
    // A decision that may not outlast a power cut is taken back.
    if (!syncFolder(folder, &why)) {
        folderFailed(why);
        rollBack(forward.path, files, temps, backups, 0, &result.log);
        return result;
    }

    // The renames wait for no flush each: the journal holds the set, and one
    // flush after the last makes them all last.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (renameIntoPlace(temps[i], files[i].path, &why, Durability::Kill))
            continue;
        // The set cannot go in: the journal turns round and puts the old files back.
        const int code = errno;
        fail(files[i].path, why, code);
        rollBack(forward.path, files, temps, backups, i, &result.log);
        return result;
    }
    if (!syncFolder(folder, &why)) {
        folderFailed(why);
        rollBack(forward.path, files, temps, backups, files.size(), &result.log);
        return result;
    }
    // The new files are in and are the saved set, whatever follows; an old
    // file the journal could not remove stays listed there for the next save
    // or start.
    QString journalLeft;
    if (const std::optional<StepFailure> left = runJournal(forward.path, stepsOf(forward), &journalLeft)) {
        result.outcome = CommitResult::Outcome::SavedLeftOver;
        result.path = left->path;
        result.code = left->code;
        result.reason = left->why;
    }
    if (!journalLeft.isEmpty())
        result.log << journalLeft;
    return result;
}

int completeInterruptedCommits(const QString &folder, QStringList *problems, QStringList *done)
{
    const QDir dir(folder);
    const QString marker = QLatin1String(CommitJournalMarker);
    int completed = 0;
    QString unreadable;
    const std::optional<QStringList> names = FolderNames::entries(folder, QByteArray(CommitJournalMarker), &unreadable);
    if (!names) {
        if (problems)
            *problems << unreadable + QStringLiteral("; a save a kill interrupted there is not completed");
        return 0;
    }
    for (const QString &name : *names) {
        if (!name.endsWith(marker))
            continue;
        const QString path = dir.filePath(name);
        const Obeyed obeyed = obeyJournal(path);
        if (!obeyed.journalLeft.isEmpty() && problems)
            *problems << obeyed.journalLeft;
        switch (obeyed.outcome) {
        case Obeyed::Done:
            if (!obeyed.done.isEmpty()) {
                ++completed;
                if (done)
                    *done << obeyed.done;
            }
            break;
        case Obeyed::Refused:
            if (problems)
                *problems << path + QStringLiteral(": not obeyed: ") + obeyed.failure.why
                                 + QStringLiteral("; it and the files beside it are left as they are");
            break;
        case Obeyed::Failed:
            if (problems)
                *problems << path + QStringLiteral(": an interrupted save could not be completed (")
                                 + obeyed.failure.path + QStringLiteral(": ") + obeyed.failure.why
                                 + QStringLiteral("); it is tried again at the next start");
            break;
        }
    }
    return completed;
}
