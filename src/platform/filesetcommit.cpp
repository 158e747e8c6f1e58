#include "platform/filesetcommit.h"

#include "platform/atomicfile.h"
#include "platform/fileidentity.h"
#include "platform/filesetnaming.h"
#include "platform/foldernames.h"
#include "platform/foundfile.h"
#include "platform/readablefile.h"
#include "platform/recordlock.h"
#include "platform/programfolder.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace CommitRecord;
using Kind = FileProblem::Kind;

// What became of a journal found on the disk.
struct Obeyed {
    enum Outcome {
        Done,    // every step done (or nothing was there)
        Failed,  // a step failed: it stays for the next save or start
        Refused, // none this program could have written, or not a file: left as it is
        Held,    // a save or completion of ours runs on it in another process: left to it
    } outcome = Done;
    FileProblem failure;     // Failed (with what the set holds, where its steps began), Refused
    FileProblem done;        // Done: what it did, for the log (NotWhole: the set is part old, part new)
    QList<FileProblem> kept; // Done: the files moved aside
    FileProblem journalLeft; // Done, but the journal could not be removed
};

Obeyed obeyJournal(const QString &path, const QList<FileSetNaming::Writer> &writers)
{
    Obeyed result;
    auto refuse = [&](const FileProblem &why) {
        result.outcome = Obeyed::Refused;
        result.failure = why;
        return result;
    };
    // One process at a time: the record is read, and its files looked at,
    // only under its lock, so that what is read is what is acted on.
    RecordLock lock;
    switch (lock.take(path)) {
    case RecordLock::Taken::Gone:
        return result;
    case RecordLock::Taken::Held:
        result.outcome = Obeyed::Held;
        return result;
    case RecordLock::Taken::Locked:
    case RecordLock::Taken::Unlocked:
        break;
    }
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        const int code = errno;
        if (code == ENOENT)
            return result;
        result.outcome = Obeyed::Failed;
        result.failure = FileProblem(Kind::Error, path, code);
        return result;
    }
    // A journal lists a few files; one far longer is none of ours.
    ReadableFile in(path, ReadableFile::Kind::Journal);
    const QByteArray text = in.readAll();
    // The program writes its journals as plain files, never as links.
    if (S_ISLNK(st.st_mode)) {
        if (in.refusal() == ReadableFile::Refusal::Missing)
            return refuse(FileProblem(Kind::LinkToNothing, path));
        return refuse(FileProblem(Kind::Link, path, int(in.refusal()), in.failed() ? in.reason() : QString()));
    }
    if (in.refusal() == ReadableFile::Refusal::Missing)
        return result;
    if (in.refusal() == ReadableFile::Refusal::Unreadable) {
        // Nothing tells how far its save went: the set may hold part of each.
        result.outcome = Obeyed::Failed;
        result.failure = FileProblem(Kind::Error, path, in.errorCode());
        result.failure.holds = SetHolds::Mixed;
        return result;
    }
    if (in.failed())
        return refuse(FileProblem(Kind::NotAPlainFile, path, int(in.refusal()), in.reason()));
    const std::optional<QList<CommitStep>> steps = readCommitJournal(text);
    if (!steps)
        return refuse(FileProblem(Kind::Damaged, path));
    // Only a journal that names the writer's own files can tell of its set.
    const FileProblem notOurs = journalNotOurs(QFileInfo(path).fileName(), *steps, writers);
    if (!notOurs.isNone())
        return refuse(notOurs);
    // Whether a file's times tell that nothing changed it is asked of the
    // record, a file of the program's own, never of the set's.
    const Completion completed = complete(path, *steps, lock, lock.diskDatesWrites(path));
    result.kept = completed.kept;
    if (completed.failure) {
        result.outcome = Obeyed::Failed;
        result.failure = *completed.failure;
        result.failure.holds = completed.holds;
        return result;
    }
    result.done = whatItDid(path, completed);
    result.journalLeft = completed.journalLeft;
    return result;
}

// What a commit put on the disk before its journal: for each file of the set
// its temporary file and, where the file was there, its backup, with what
// the file system says of the file the backup stands for.
struct Staged {
    QStringList temps;
    QStringList backups; // empty where the target did not exist
    QList<QByteArray> written; // FileIdentity of each temporary file
    QList<QByteArray> found;   // FileIdentity of each target once its backup was made
};

// Turns a decided set round before it was complete: the first `renamed` files
// go back to the old ones, the other new files and every backup go. Where the
// old files cannot all be put back, the journal and the backups stay, and the
// next save or start puts them back; *log hears of it. Without a value where
// the old files are back, else what the set holds until the next save or
// start completes the journal that stays.
std::optional<CommitResult::Holds> rollBack(const QString &journalPath, const QList<FileContent> &files,
                                            const Staged &staged, qsizetype renamed, RecordLock &lock,
                                            QList<FileProblem> *log)
{
    const QStringList &temps = staged.temps;
    const QStringList &backups = staged.backups;
    QList<CommitStep> back;
    // Which files new to the folder went back under their temporary names.
    QList<bool> movedBack(files.size(), false);
    for (qsizetype j = 0; j < renamed; ++j) {
        // The name holds the file this save put in: noted as it is now.
        const QByteArray now = FileIdentity::noted(files[j].path).value_or(QByteArray());
        if (!backups[j].isEmpty()) {
            const QByteArray backup = FileIdentity::noted(backups[j]).value_or(QByteArray());
            back << renameStep(backups[j], files[j].path, backup, now);
        } else if (renameIntoPlace(files[j].path, temps[j], nullptr, Durability::Kill)) {
            // A file new to the folder first goes back under its temporary
            // name (the journal still puts it in after a kill), so that the
            // journal turned round removes only names of the program's own.
            back << removeStep(temps[j]);
            movedBack[j] = true;
        } else {
            // It could not go back under its temporary name: it goes under
            // its own, and the journal keeps the rename that put it in, which
            // shows the start that completes it that the file is one this
            // save wrote.
            back << renameStep(temps[j], files[j].path, {}, FileIdentity::Nothing);
            back << removeStep(files[j].path, now);
        }
    }
    for (qsizetype j = renamed; j < files.size(); ++j) {
        back << removeStep(temps[j]);
        if (!backups[j].isEmpty())
            back << removeStep(backups[j]);
    }
    auto tell = [&](const FileProblem &what) {
        if (log)
            *log << what;
    };
    QString temp;
    RecordLock turned;
    if (!turned.writeNew(journalPath, textOf(back), &temp)
        || !renameIntoPlace(temp, journalPath, nullptr, Durability::Kill)) {
        const int code = errno;
        if (!temp.isEmpty())
            removeFile(temp);
        tell(FileProblem(Kind::RollBackNotWritten, journalPath, code));
        // Nothing was turned round (but a new file moved back under its
        // temporary name); the decided journal stays and puts the new files
        // in at the next save or start.
        const bool allNew = renamed == files.size() && !movedBack.contains(true);
        const bool allOld = std::all_of(movedBack.begin(), movedBack.begin() + renamed, [](bool b) { return b; });
        return allNew   ? CommitResult::Holds::New
               : allOld ? CommitResult::Holds::OldUntilNew
                        : CommitResult::Holds::Mixed;
    }
    lock = std::move(turned);
    // The old files go back all the same; a power cut may still find the
    // journal as it was, which puts the new files in.
    if (!syncFolder(QFileInfo(journalPath).absolutePath()))
        tell(FileProblem(Kind::RollBackNotFlushed, journalPath, errno));
    const Completion done = complete(journalPath, back, lock);
    if (done.failure) {
        tell(FileProblem(Kind::RollBackIncomplete, journalPath).withCause(*done.failure));
        // The turned journal stays and puts the old files back at the next
        // save or start; where they are all back already, only the removal
        // of the program's own temporary files waits.
        int putBack = 0;
        for (qsizetype j = 0; j < renamed; ++j) {
            const QString name = QFileInfo(files[j].path).fileName();
            if (movedBack[j] || done.replaced.contains(name) || done.removed.contains(name))
                ++putBack;
        }
        if (putBack == renamed)
            return std::nullopt;
        return putBack == 0 && renamed == files.size() ? CommitResult::Holds::NewUntilOld : CommitResult::Holds::Mixed;
    }
    for (const FileProblem &kept : done.kept)
        tell(kept);
    if (!done.journalLeft.isNone())
        tell(done.journalLeft);
    return std::nullopt;
}

} // namespace

QString CommitResult::message() const
{
    if (outcome == Outcome::SavedLeftOver)
        return QStringLiteral("saved; an old file could not be removed (%1: %2); the next save or start removes it")
            .arg(path, systemError(code));
    return problem.text();
}

CommitResult commitFileSet(const QList<FileContent> &given, const QStringList &leaving)
{
    CommitResult result;
    auto fail = [&](const FileProblem &why) {
        result.outcome = CommitResult::Outcome::Failed;
        result.problem = why;
        result.path = why.cause ? why.cause->path : why.path;
        result.code = why.cause ? why.cause->code : why.code;
        return result;
    };
    if (given.isEmpty())
        return result;

    // The set's files as the folder spells them; names that differ only in
    // case are one file, written once, with the last bytes given for it.
    // A folder that cannot be read may hold the file in another case: writing
    // beside it would leave two.
    FileProblem unreadable;
    auto spelt = [&](const QString &path) -> std::optional<QString> {
        const FoundFile found = ProgramFolder::locate(path);
        if (!found.folderUnreadable())
            return found.path;
        unreadable = FileProblem(Kind::FolderUnreadable, found.folder, found.error);
        return std::nullopt;
    };
    QList<FileContent> files;
    for (const FileContent &f : given) {
        const std::optional<QString> found = spelt(f.path);
        if (!found)
            return fail(unreadable);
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
        std::optional<QStringList> names;
        if (found) {
            names = FolderNames::spellings(at.absolutePath(), at.fileName());
            if (!names) {
                FolderNames::ReadError failure;
                names = FolderNames::entries(at.absolutePath(), {}, &failure);
                unreadable = FileProblem(Kind::FolderUnreadable, failure.folder, failure.code);
                names.reset();
            }
        }
        if (!names)
            return fail(unreadable);
        for (const QString &name : *names) {
            const QString path = QDir(at.absolutePath()).filePath(name);
            const bool written = std::any_of(files.begin(), files.end(), [&](const FileContent &f) {
                return f.path.compare(path, Qt::CaseInsensitive) == 0;
            });
            // A part the set leaves is a file the program wrote (or a link
            // under its name); a folder, FIFO or device there never was one
            // and stays as it is.
            if (!written && fileOrLinkThere(path) && !going.contains(path))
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
            return fail(FileProblem(Kind::NotInFolder, path, 0, files.first().path));
        const QString name = QFileInfo(path).fileName();
        if (name.contains(QLatin1Char('\t')) || name.contains(QLatin1Char('\n')))
            return fail(FileProblem(Kind::BadName, path));
    }
    // A start completes a journal only where it could have been this
    // program's: the set's files are named as one writer of the program names
    // them, and a file leaves the set only where that writer takes such a file
    // away.
    const QString head = QFileInfo(files.first().path).fileName();
    std::optional<FileSetNaming::Writer> writer;
    FileProblem unnamed;
    for (const FileSetNaming::Writer w : FileSetNaming::all()) {
        const auto notMember = std::find_if(files.begin(), files.end(), [&](const FileContent &f) {
            return !FileSetNaming::isMember(w, head, QFileInfo(f.path).fileName());
        });
        if (notMember != files.end()) {
            if (unnamed.isNone())
                unnamed = FileProblem(Kind::NotOfTheSet, notMember->path, 0, files.first().path);
            continue;
        }
        const auto notLeaving = std::find_if(going.begin(), going.end(), [&](const QString &g) {
            return !FileSetNaming::mayLeave(w, head, QFileInfo(g).fileName());
        });
        if (notLeaving != going.end()) {
            unnamed = FileProblem(Kind::NotAPart, *notLeaving, 0, files.first().path);
            continue;
        }
        writer = w;
        break;
    }
    if (!writer)
        return fail(unnamed);

    // A journal under the set's name: an earlier save of the set that could
    // not remove an old file, or one a start-up could not complete. One of
    // ours is completed first; anything else there is in the way and stays.
    const QString journalPath = files.first().path + QLatin1String(CommitJournalMarker);
    if (entryExists(journalPath)) {
        const Obeyed earlier = obeyJournal(journalPath, {*writer});
        result.log << earlier.kept;
        if (earlier.outcome == Obeyed::Held)
            return fail(FileProblem(Kind::RecordBusy, files.first().path, 0, journalPath));
        if (earlier.outcome == Obeyed::Refused) {
            result.inTheWay = true;
            fail(FileProblem(Kind::JournalInTheWay, journalPath).withCause(earlier.failure));
            result.path = journalPath;
            result.code = 0;
            return result;
        }
        if (earlier.outcome == Obeyed::Failed) {
            fail(FileProblem(Kind::EarlierSave, files.first().path).withCause(earlier.failure));
            // The earlier save's record stays: what its set holds until the
            // next start or save completes it, not the files as they were.
            const std::optional<SetHolds> holds = earlier.failure.holds;
            result.unsettled = holds && *holds != SetHolds::Old;
            result.holds = holds.value_or(SetHolds::Mixed);
            return result;
        }
        if (!earlier.done.isNone())
            result.log << earlier.done;
        if (!earlier.journalLeft.isNone())
            result.log << earlier.journalLeft;
    }

    const QString marker = QLatin1String(SaveFileMarker);
    Staged staged;
    QStringList &temps = staged.temps;
    QStringList &backups = staged.backups;
    auto dropAll = [&] {
        for (const QString &t : std::as_const(temps))
            removeFile(t);
        for (const QString &b : std::as_const(backups))
            if (!b.isEmpty())
                removeFile(b);
    };
    // Every new file on the disk first.
    for (const FileContent &f : std::as_const(files)) {
        QString temp;
        if (!writeTemporaryBeside(f.path, f.bytes, &temp)) {
            const int code = errno;
            dropAll();
            return fail(FileProblem(Kind::Error, f.path, code));
        }
        temps << temp;
        staged.written << FileIdentity::noted(temp).value_or(QByteArray());
    }

    // The current files keep a second name, so that a failed rename can put
    // them back; what the file system says of each, once its backup is made,
    // goes into the journal. Nothing of them is read (but to copy one where
    // the disk has no hard links).
    for (const FileContent &f : std::as_const(files)) {
        QString backup;
        QByteArray found = FileIdentity::Nothing;
        // What is no file or link under a name of the set (a FIFO, a socket,
        // a folder) was never one of the set's: it is moved aside as it is,
        // and the new file takes the name.
        if (entryExists(f.path) && !fileOrLinkThere(f.path)) {
            const std::optional<QString> kept = keepAside(f.path);
            if (!kept) {
                const int code = errno;
                dropAll();
                return fail(FileProblem(Kind::NotKept, f.path, code));
            }
            result.log << FileProblem(Kind::KeptNoFile, f.path, 0, *kept);
        }
        if (entryExists(f.path)) {
            backup = f.path + marker + QStringLiteral("backup");
            // A backup is the program's by its name: one here now is left
            // from a save that could not take it away again (no journal of
            // the set is left), and goes, whatever it holds. Only a folder
            // under that name is none of ours and stops the save.
            if (entryExists(backup)) {
                if (isFolder(backup)) {
                    dropAll();
                    result.inTheWay = true;
                    return fail(FileProblem(Kind::BackupInTheWay, backup));
                }
                if (!removeFile(backup)) {
                    const int code = errno;
                    dropAll();
                    return fail(FileProblem(Kind::Error, backup, code));
                }
                result.log << FileProblem(Kind::StaleRemoved, backup);
            }
            bool linked = false;
            if (!linkOrCopy(f.path, backup, &linked)) {
                const int code = errno;
                dropAll();
                return fail(FileProblem(Kind::BackupNotMade, f.path, code, backup));
            }
            backups << backup;
            const std::optional<QByteArray> now = FileIdentity::noted(f.path, linked);
            if (!now) {
                const int code = errno;
                dropAll();
                return fail(FileProblem(Kind::Error, f.path, code));
            }
            found = *now;
        } else {
            backups << backup;
        }
        staged.found << found;
    }
    QList<QByteArray> goingIds;
    for (const QString &g : std::as_const(going)) {
        const std::optional<QByteArray> id = FileIdentity::noted(g);
        if (!id) {
            const int code = errno;
            dropAll();
            return fail(FileProblem(Kind::Error, g, code));
        }
        goingIds << *id;
    }
    auto folderFailed = [&] { fail(FileProblem(Kind::FolderNotFlushed, folder, errno)); };
    if (!syncFolder(folder)) {
        folderFailed();
        dropAll();
        return result;
    }

    // The decision: from here on the new set goes in, now or at the next start.
    QList<CommitStep> forward;
    for (qsizetype i = 0; i < files.size(); ++i)
        forward << renameStep(temps[i], files[i].path, staged.written[i], staged.found[i]);
    for (qsizetype i = 0; i < going.size(); ++i)
        forward << removeStep(going[i], goingIds[i]);
    for (qsizetype i = 0; i < backups.size(); ++i)
        if (!backups[i].isEmpty())
            forward << removeStep(backups[i]);
    // The record is locked before it is in place, and stays locked until it
    // is gone: no other process completes it while this save runs.
    QString journalTemp;
    RecordLock lock;
    if (!lock.writeNew(journalPath, textOf(forward), &journalTemp)
        || !renameIntoPlace(journalTemp, journalPath, nullptr, Durability::Kill)) {
        const int code = errno;
        if (!journalTemp.isEmpty())
            removeFile(journalTemp);
        dropAll();
        // Told as the set's first file: the journal is a name the user never saw.
        return fail(FileProblem(Kind::Error, files.first().path, code));
    }
    auto settle = [&](std::optional<CommitResult::Holds> holds) {
        result.unsettled = holds.has_value();
        result.holds = holds.value_or(CommitResult::Holds::Mixed);
    };
    // A decision that may not outlast a power cut is taken back.
    if (!syncFolder(folder)) {
        folderFailed();
        settle(rollBack(journalPath, files, staged, 0, lock, &result.log));
        return result;
    }

    // The renames wait for no flush each: the journal holds the set, and one
    // flush after the last makes them all last.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (renameIntoPlace(temps[i], files[i].path, nullptr, Durability::Kill))
            continue;
        // The set cannot go in: the journal turns round and puts the old files back.
        fail(FileProblem(Kind::Error, files[i].path, errno));
        settle(rollBack(journalPath, files, staged, i, lock, &result.log));
        return result;
    }
    if (!syncFolder(folder)) {
        folderFailed();
        settle(rollBack(journalPath, files, staged, files.size(), lock, &result.log));
        return result;
    }
    // The new files are in and are the saved set, whatever follows; an old
    // file the journal could not remove stays listed there for the next save
    // or start.
    const Completion done = complete(journalPath, forward, lock, true, true);
    result.log << done.kept;
    if (done.failure) {
        result.outcome = CommitResult::Outcome::SavedLeftOver;
        result.path = done.failure->path;
        result.code = done.failure->code;
        result.problem = FileProblem(Kind::LeftOver, done.failure->path, done.failure->code);
    }
    if (!done.journalLeft.isNone())
        result.log << done.journalLeft;
    return result;
}

int completeInterruptedCommits(const QString &folder, QStringList *problems, QStringList *done,
                               const QList<FileSetNaming::Writer> &writers)
{
    QList<FileProblem> notDone;
    QList<FileProblem> did;
    const int completed = completeInterruptedCommits(folder, &notDone, &did, writers);
    for (const FileProblem &p : std::as_const(notDone))
        if (problems)
            *problems << p.text();
    for (const FileProblem &p : std::as_const(did))
        if (done)
            *done << p.text();
    return completed;
}

int completeInterruptedCommits(const QString &folder, QList<FileProblem> *problems, QList<FileProblem> *done,
                               const QList<FileSetNaming::Writer> &writers)
{
    const QDir dir(folder);
    const QString marker = QLatin1String(CommitJournalMarker);
    int completed = 0;
    FolderNames::ReadError unreadable;
    const std::optional<QStringList> names =
        FolderNames::entries(folder, QByteArray(CommitJournalMarker), &unreadable);
    if (!names) {
        if (problems)
            *problems << FileProblem(Kind::NotSearched, unreadable.folder, unreadable.code);
        return 0;
    }
    for (const QString &name : *names) {
        if (!name.endsWith(marker))
            continue;
        const QString path = dir.filePath(name);
        // A start-up obeys only a journal named as one of the folder's
        // writers names its sets; another waits for its set's next save.
        const QString set = name.chopped(marker.size());
        QList<FileSetNaming::Writer> usual;
        for (const FileSetNaming::Writer writer : writers)
            if (FileSetNaming::isUsualHead(writer, set))
                usual << writer;
        const Obeyed obeyed = obeyJournal(path, usual);
        if (done)
            *done << obeyed.kept;
        if (!obeyed.journalLeft.isNone() && problems)
            *problems << obeyed.journalLeft;
        switch (obeyed.outcome) {
        case Obeyed::Held:
            // A save of ours runs on it (another copy on a shared card
            // folder): it completes its own record.
            break;
        case Obeyed::Done:
            if (obeyed.done.isNone())
                break;
            ++completed;
            // A set left part old, part new is the user's to save again.
            if (obeyed.done.kind == Kind::NotWhole) {
                if (problems)
                    *problems << obeyed.done;
            } else if (done) {
                *done << obeyed.done;
            }
            break;
        case Obeyed::Refused:
            if (problems)
                *problems << FileProblem(Kind::NotObeyed, path).withCause(obeyed.failure);
            break;
        case Obeyed::Failed:
            if (problems) {
                FileProblem notCompleted = FileProblem(Kind::NotCompleted, path).withCause(obeyed.failure);
                notCompleted.holds = obeyed.failure.holds;
                *problems << notCompleted;
            }
            break;
        }
    }
    return completed;
}
