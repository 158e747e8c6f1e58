#include "platform/filesetcommit.h"

#include "platform/atomicfile.h"
#include "platform/fileidentity.h"
#include "platform/filesetnaming.h"
#include "platform/filestamp.h"
#include "platform/foldernames.h"
#include "platform/foundfile.h"
#include "platform/readablefile.h"
#include "platform/programfolder.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A journal is lines of steps, plain names of files in its own folder, so
// that a program folder moved after a kill still finds its files, each with
// what identifies the file the save wrote or found under it (FileIdentity):
//   R<TAB>from<TAB>to<TAB>from's identity<TAB>what to held before ("-": nothing)
//                       rename from over to, when from is still there
//   X<TAB>name<TAB>its identity
//                       remove name, when it is there
// Every step can run again with the same outcome, so a start-up killed while
// it completes a journal completes it at the next start. A journal is obeyed
// only while every file it would replace or remove is still the one the save
// wrote or found. Knowing that costs the save no read: what it writes it
// identifies by the bytes in memory, what it finds by its backup: the size
// and time of the backup, a hard link to the same file, or, where the backup
// is a copy (a FAT card, which keeps neither inode numbers nor times over a
// remount), the copy's content (FileIdentity: at most 1 MB of samples). The
// start tells the found file by that backup (checkIdentities).
struct Journal {
    QString path;
    QByteArray text;

    void rename(const QString &from, const QString &to, const QByteArray &fromId, const QByteArray &toId)
    {
        text += "R\t" + QFileInfo(from).fileName().toUtf8() + '\t' + QFileInfo(to).fileName().toUtf8() + '\t' + fromId
                + '\t' + toId + '\n';
    }
    void remove(const QString &file, const QByteArray &id)
    {
        text += "X\t" + QFileInfo(file).fileName().toUtf8() + '\t' + id + '\n';
    }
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

using Kind = FileProblem::Kind;

// The name a journal is for (NAME for NAME.lumor-commit).
QString setNameOf(const QString &journalPath)
{
    return journalPath.chopped(qsizetype(qstrlen(CommitJournalMarker)));
}

// Backups this run made and could not take away again after a failed save
// (the disk refused the removal), with what they hold: the next save of the
// set removes such a one as its own instead of taking it for another's.
QHash<QString, QByteArray> &backupsLeftBehind()
{
    static QHash<QString, QByteArray> left;
    return left;
}

// Where nothing bounds a read: files this save wrote or copied itself.
constexpr qint64 Unbounded = std::numeric_limits<qint64>::max();

bool isBackupName(const QString &name)
{
    return name.endsWith(QLatin1String(SaveFileMarker) + QStringLiteral("backup"));
}

// Runs the steps of a journal: the renames, one flush of the folder, the
// removals. The journal goes only when every step is done; otherwise it stays,
// with the files it still needs, for the next save or start. The first
// failure, or nothing when every step is done; a journal whose steps are done
// but which cannot be removed itself is told in *journalLeft.
std::optional<FileProblem> runJournal(const QString &journalPath, const QList<CommitStep> &steps,
                                      FileProblem *journalLeft = nullptr, QStringList *replaced = nullptr,
                                      QStringList *removed = nullptr)
{
    const QDir dir = QFileInfo(journalPath).absoluteDir();
    std::optional<FileProblem> first;
    auto failed = [&](Kind kind, const QString &path, int code = 0, const QString &other = {}) {
        if (!first)
            first = FileProblem(kind, path, code, other);
    };
    // A rename whose file is gone was done before, unless its target is gone
    // too or is still the old file (the backup's twin): then a file of the set
    // was lost, and the other steps would leave old and new files mixed.
    // A file new to the folder that a roll-back takes away again is listed
    // with the rename that put it in: once removed, both its names are gone.
    auto removedLater = [&](const QString &name) {
        return std::any_of(steps.begin(), steps.end(), [&](const CommitStep &step) {
            return step.kind == CommitStep::Remove && step.to == name;
        });
    };
    for (const CommitStep &step : steps) {
        const QFileInfo from(dir.filePath(step.from));
        if (step.kind != CommitStep::Rename || from.exists() || from.isSymLink())
            continue;
        const QFileInfo to(dir.filePath(step.to));
        const std::optional<FileStamp> now = fileStampOf(to.filePath());
        const std::optional<FileStamp> old =
            fileStampOf(to.filePath() + QLatin1String(SaveFileMarker) + QStringLiteral("backup"));
        if (!now && !to.isSymLink() && !removedLater(step.to))
            failed(Kind::Lost, from.filePath(), 0, step.to);
        else if (now && old && now->device == old->device && now->inode == old->inode)
            failed(Kind::LostOldStays, from.filePath(), 0, step.to);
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
            failed(Kind::FolderNotFile, from);
            continue;
        }
        if (renameIntoPlace(from, dir.filePath(step.to), nullptr, Durability::Kill)) {
            renamed = true;
            if (replaced)
                *replaced << step.to;
        } else {
            const int code = errno;
            failed(Kind::Error, dir.filePath(step.to), code);
        }
    }
    // One flush makes every rename last before anything the journal could
    // still need goes.
    if (renamed && !syncFolder(dir.path())) {
        const int code = errno;
        failed(Kind::FolderNotFlushed, dir.path(), code);
    }
    if (first)
        return first;
    for (const CommitStep &step : steps) {
        if (step.kind != CommitStep::Remove)
            continue;
        const bool there = entryExists(dir.filePath(step.to));
        if (!removeFile(dir.filePath(step.to))) {
            const int code = errno;
            failed(Kind::Error, dir.filePath(step.to), code);
        } else if (there && removed) {
            *removed << step.to;
        }
    }
    if (first)
        return first;
    if (!removeFile(journalPath) && journalLeft)
        *journalLeft = FileProblem(Kind::JournalLeft, journalPath, errno);
    return std::nullopt;
}

QList<CommitStep> stepsOf(const Journal &journal)
{
    return readCommitJournal(journal.text).value_or(QList<CommitStep>());
}

// What running a journal did to its set, for the log. One that renames a
// backup back, or takes a temporary file away, puts the old files back; the
// others put the new ones in.
FileProblem whatItDid(const QString &journalPath, const QList<CommitStep> &steps, const QStringList &replaced,
                      const QStringList &removed)
{
    const bool back = std::any_of(steps.begin(), steps.end(), [](const CommitStep &step) {
        return step.kind == CommitStep::Rename
                   ? isBackupName(step.from)
                   : !saveFileOwner(step.to).isEmpty() && !isBackupName(step.to);
    });
    FileProblem did(back ? Kind::PutBack : Kind::Completed, setNameOf(journalPath));
    did.replaced = replaced;
    did.removed = removed;
    return did;
}

// What became of a journal found on the disk.
struct Obeyed {
    enum Outcome {
        Done,    // every step done (or nothing was there)
        Failed,  // a step failed: it stays for the next save or start
        Refused, // none this program could have written, or not a file: left as it is
    } outcome = Done;
    FileProblem failure;     // Failed, Refused
    FileProblem done;        // Done: what it did, for the log
    FileProblem journalLeft; // Done, but the journal could not be removed
    bool mixed = false;      // Refused: its set is part old, part new
};

// Whether a journal's renames were cut short: some done (the file put in is
// there, its temporary file gone), some not (the temporary file or backup
// still there). Its set is then part old, part new.
bool leftMixed(const QString &journalPath, const QList<CommitStep> &steps)
{
    const QDir dir = QFileInfo(journalPath).absoluteDir();
    bool done = false;
    bool waiting = false;
    for (const CommitStep &step : steps) {
        if (step.kind != CommitStep::Rename)
            continue;
        if (entryExists(dir.filePath(step.from)))
            waiting = true;
        else if (entryExists(dir.filePath(step.to)))
            done = true;
    }
    return done && waiting;
}

// Whether every file the journal would replace or remove is still the one the
// save wrote or found: a temporary file or backup holds what the journal says,
// a file a rename replaces holds what it held before the save or what the
// rename puts in. Checked before any step. A file that cannot be read is no
// refusal: the journal stays for the next start.
struct IdentityCheck {
    FileProblem refusal; // a file is not what the journal says
    FileProblem failure; // a file could not be read
};

// What one journal may make the start read in all: one file of the largest a
// set holds (an animation) and its backup, compared whole. A journal whose
// check would read more is refused, however many large files it names.
constexpr qint64 JournalReadBound = qint64(512) << 20;

// Each file is looked at before it is read: a kind or size other than the
// journal says refuses it at once, and no file is read for more than the
// member of the set it stands for can hold (readAtMost), nor the journal's
// files for more than JournalReadBound in all.
//
// A file a rename replaces, as the save found it, is told by its backup: the
// backup still has the size the journal gives (for a copy, its content), and
// the file is the backup's other name (a hard link: a touch, or a copy or move
// of the folder that keeps links, keeps that) or holds the same bytes (a card
// without hard links, a folder copied without its links, the file written
// again with the same bytes). The journal remembers nothing of the file but
// its size, and the save reads none of it; the start reads it only where it
// is no hard link of its backup. An edit in place that keeps the size of a
// file still linked with its backup is the found file then, and the start
// finishes the save over it, as the save itself would have.
IdentityCheck checkIdentities(const QString &journalPath, const QList<CommitStep> &steps,
                              const std::function<qint64(const QString &)> &readAtMost)
{
    const QDir dir = QFileInfo(journalPath).absoluteDir();
    IdentityCheck check;
    qint64 budget = JournalReadBound;
    const QList<QByteArray> nothing = {QByteArray(FileIdentity::Nothing)};
    // What a match says; nothing when it cannot be told.
    auto told = [&](FileIdentity::Match match, const QString &name) -> std::optional<bool> {
        if (match == FileIdentity::Match::Unreadable) {
            if (check.failure.isNone())
                check.failure = FileProblem(Kind::Error, dir.filePath(name), errno);
            return std::nullopt;
        }
        if (match == FileIdentity::Match::Beyond) {
            check.refusal = FileProblem(Kind::TooMuchToRead, dir.filePath(name));
            return std::nullopt;
        }
        return match == FileIdentity::Match::Yes;
    };
    // Whether name holds one of ids.
    auto holds = [&](const QString &name, const QList<QByteArray> &ids) -> std::optional<bool> {
        return told(FileIdentity::matches(dir.filePath(name), ids, readAtMost(name), &budget), name);
    };
    // Whether a backup is still what the save made of the file it found: one
    // made as a hard link by its size alone (a touch of the file, or a copy or
    // move of the folder, changes its time and inode but not what it is), a
    // copy by its content.
    auto backupKept = [&](const QString &backup, const QByteArray &id) -> std::optional<bool> {
        if (!FileIdentity::isLook(id))
            return holds(backup, {id});
        return told(FileIdentity::sizeMatches(dir.filePath(backup), id), backup);
    };
    // Whether a rename's target is still what the save found there, by its backup.
    auto asFound = [&](const CommitStep &step) -> std::optional<bool> {
        const QString backup = step.to + QLatin1String(SaveFileMarker) + QStringLiteral("backup");
        const std::optional<bool> kept = backupKept(backup, step.toId);
        if (!kept || !*kept)
            return kept;
        const QString found = dir.filePath(step.to);
        return told(FileIdentity::sameContent(found, dir.filePath(backup), readAtMost(step.to), &budget), step.to);
    };
    auto refuse = [&](const QString &name) {
        check.refusal = FileProblem(Kind::NotWhatWasSaved, dir.filePath(name));
        return check;
    };
    for (const CommitStep &step : steps) {
        if (step.kind == CommitStep::Rename) {
            // A temporary file the save wrote is a plain file; a backup is
            // what stood under the name, a link too.
            if (!isBackupName(step.from) && !FileIdentity::isRegularFile(step.fromId))
                return refuse(step.from);
            const std::optional<bool> gone = holds(step.from, nothing);
            if (!gone)
                return check;
            if (*gone)
                continue;
            const std::optional<bool> from = holds(step.from, {step.fromId});
            if (!from)
                return check;
            if (!*from)
                return refuse(step.from);
            // What a save found under a name is told by its backup where the
            // journal has one for it: by what the file system says (a hard
            // link) or by samples of its copy.
            const bool byBackup = !isBackupName(step.from)
                                  && (FileIdentity::isLook(step.toId) || step.toId.startsWith('P'));
            std::optional<bool> to =
                byBackup ? holds(step.to, nothing) : holds(step.to, {nothing[0], step.toId, step.fromId});
            if (to && !*to && byBackup) {
                to = asFound(step);
                if (to && !*to)
                    to = holds(step.to, {step.fromId});
            }
            if (!to)
                return check;
            if (!*to)
                return refuse(step.to);
        } else if (isBackupName(step.to) && FileIdentity::isLook(step.toId)) {
            std::optional<bool> there = holds(step.to, nothing);
            if (there && !*there)
                there = backupKept(step.to, step.toId);
            if (!there)
                return check;
            if (!*there)
                return refuse(step.to);
        } else {
            const std::optional<bool> there = holds(step.to, {nothing[0], step.toId});
            if (!there)
                return check;
            if (!*there)
                return refuse(step.to);
        }
    }
    return check;
}

Obeyed obeyJournal(const QString &path, const QList<FileSetNaming::Writer> &writers)
{
    Obeyed result;
    auto refuse = [&](const FileProblem &why) {
        result.outcome = Obeyed::Refused;
        result.failure = why;
        return result;
    };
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
        result.outcome = Obeyed::Failed;
        result.failure = FileProblem(Kind::Error, path, in.errorCode());
        return result;
    }
    if (in.failed())
        return refuse(FileProblem(Kind::NotAPlainFile, path, int(in.refusal()), in.reason()));
    const std::optional<QList<CommitStep>> steps = readCommitJournal(text);
    if (!steps)
        return refuse(FileProblem(Kind::Damaged, path));
    auto refuseSteps = [&](const FileProblem &why) {
        result.mixed = leftMixed(path, *steps);
        return refuse(why);
    };
    const FileProblem notOurs = journalNotOurs(QFileInfo(path).fileName(), *steps, writers);
    // Only a journal that names the writer's own files can tell of its set.
    if (!notOurs.isNone())
        return notOurs.kind == Kind::Unidentified ? refuseSteps(notOurs) : refuse(notOurs);
    const QString set = setNameOf(QFileInfo(path).fileName());
    const IdentityCheck identities = checkIdentities(path, *steps, [&](const QString &name) {
        const QString owner = saveFileOwner(name);
        qint64 most = 0;
        for (const FileSetNaming::Writer writer : writers)
            most = qMax(most, FileSetNaming::largest(writer, set, owner.isEmpty() ? name : owner));
        return most;
    });
    if (!identities.refusal.isNone())
        return refuseSteps(identities.refusal);
    if (!identities.failure.isNone()) {
        result.outcome = Obeyed::Failed;
        result.failure = identities.failure;
        return result;
    }
    QStringList replaced;
    QStringList removed;
    if (std::optional<FileProblem> failed = runJournal(path, *steps, &result.journalLeft, &replaced, &removed)) {
        result.outcome = Obeyed::Failed;
        result.failure = *failed;
        return result;
    }
    result.done = whatItDid(path, *steps, replaced, removed);
    return result;
}

// Turns a decided set round before it was complete: the first `renamed` files
// go back to the old ones, the other new files and every backup go. Where the
// old files cannot all be put back, the journal and the backups stay, and the
// next save or start puts them back; *log hears of it, and the result is
// false: the set stays part old, part new until then.
// What a commit put on the disk before its journal: for each file of the set
// its temporary file and, where the file was there, its backup, with what
// identifies the new and the old content.
struct Staged {
    QStringList temps;
    QStringList backups; // empty where the target did not exist
    QList<QByteArray> newIds;
    QList<QByteArray> oldIds; // FileIdentity::Nothing where the target did not exist
};

// What the set's files hold now, told by their content (a file whose new
// content is its old one counts as both).
enum class Content { Old, New, Mixed };
Content contentOf(const QList<FileContent> &files, const Staged &staged)
{
    bool allNew = true;
    bool allOld = true;
    auto holds = [](const QString &path, const QByteArray &id) {
        return FileIdentity::matches(path, {id}, Unbounded) == FileIdentity::Match::Yes;
    };
    for (qsizetype j = 0; j < files.size(); ++j) {
        allNew = allNew && holds(files[j].path, staged.newIds[j]);
        allOld = allOld && holds(files[j].path, staged.oldIds[j]);
    }
    return allOld ? Content::Old : allNew ? Content::New : Content::Mixed;
}

// Turns round; without a value where the old files are back, else what the
// set holds until the next save or start completes the journal that stays.
std::optional<CommitResult::Holds> rollBack(const QString &journalPath, const QList<FileContent> &files,
                                            const Staged &staged, qsizetype renamed, QList<FileProblem> *log)
{
    const QStringList &temps = staged.temps;
    const QStringList &backups = staged.backups;
    Journal back{journalPath, {}};
    for (qsizetype j = 0; j < renamed; ++j) {
        if (!backups[j].isEmpty()) {
            back.rename(backups[j], files[j].path, staged.oldIds[j], staged.newIds[j]);
        } else if (renameIntoPlace(files[j].path, temps[j], nullptr, Durability::Kill)) {
            // A file new to the folder first goes back under its temporary
            // name (the journal still puts it in after a kill), so that the
            // journal turned round removes only names of the program's own.
            back.remove(temps[j], staged.newIds[j]);
        } else {
            // It could not go back under its temporary name: it goes under
            // its own, and the journal keeps the rename that put it in, which
            // shows the start that completes it that the file is one this
            // save wrote.
            back.rename(temps[j], files[j].path, staged.newIds[j], staged.oldIds[j]);
            back.remove(files[j].path, staged.newIds[j]);
        }
    }
    for (qsizetype j = renamed; j < files.size(); ++j) {
        back.remove(temps[j], staged.newIds[j]);
        if (!backups[j].isEmpty())
            back.remove(backups[j], staged.oldIds[j]);
    }
    auto tell = [&](const FileProblem &what) {
        if (log)
            *log << what;
    };
    QString temp;
    if (!writeTemporaryBeside(back.path, back.text, &temp) || !renameIntoPlace(temp, back.path, nullptr, Durability::Kill)) {
        const int code = errno;
        if (!temp.isEmpty())
            removeFile(temp);
        tell(FileProblem(Kind::RollBackNotWritten, journalPath, code));
        // Nothing was turned round; the decided journal stays and puts the
        // new files in at the next save or start.
        const Content now = contentOf(files, staged);
        return now == Content::New   ? CommitResult::Holds::New
               : now == Content::Old ? CommitResult::Holds::OldUntilNew
                                     : CommitResult::Holds::Mixed;
    }
    // The old files go back all the same; a power cut may still find the
    // journal as it was, which puts the new files in.
    if (!syncFolder(QFileInfo(journalPath).absolutePath()))
        tell(FileProblem(Kind::RollBackNotFlushed, journalPath, errno));
    FileProblem journalLeft;
    if (const std::optional<FileProblem> failed = runJournal(back.path, stepsOf(back), &journalLeft)) {
        tell(FileProblem(Kind::RollBackIncomplete, journalPath).withCause(*failed));
        // The turned journal stays and puts the old files back at the next
        // save or start; where they are all back already, only the removal
        // of the program's own temporary files waits.
        const Content now = contentOf(files, staged);
        if (now == Content::Old)
            return std::nullopt;
        return now == Content::New ? CommitResult::Holds::NewUntilOld : CommitResult::Holds::Mixed;
    }
    if (!journalLeft.isNone())
        tell(journalLeft);
    return std::nullopt;
}

} // namespace

std::optional<QList<CommitStep>> readCommitJournal(const QByteArray &text)
{
    // An identity is letters, digits and '-' (FileIdentity); a journal
    // without them (an older program's) reads, and is refused as unchecked.
    auto isIdentity = [](const QByteArray &field) {
        return !field.isEmpty() && std::all_of(field.begin(), field.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        });
    };
    QList<CommitStep> steps;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        const bool rename = fields[0] == "R";
        const qsizetype names = rename ? 2 : 1;
        if ((!rename && fields[0] != "X") || (fields.size() != 1 + names && fields.size() != 1 + 2 * names))
            return std::nullopt;
        CommitStep step{rename ? CommitStep::Rename : CommitStep::Remove, {}, {}, {}, {}};
        QStringList plain;
        for (qsizetype i = 1; i <= names; ++i) {
            const QString name = QString::fromUtf8(fields[i]);
            if (!isPlainName(name))
                return std::nullopt;
            plain << name;
        }
        for (qsizetype i = 1 + names; i < fields.size(); ++i)
            if (!isIdentity(fields[i]))
                return std::nullopt;
        if (rename) {
            step.from = plain[0];
            step.to = plain[1];
            if (fields.size() == 5) {
                step.fromId = fields[3];
                step.toId = fields[4];
            }
        } else {
            step.to = plain[0];
            if (fields.size() == 3)
                step.toId = fields[2];
        }
        steps.push_back(step);
    }
    return steps;
}

QString notAJournalOfOurs(const QString &journalName, const QList<CommitStep> &steps,
                          const QList<FileSetNaming::Writer> &writers)
{
    const FileProblem why = journalNotOurs(journalName, steps, writers);
    return why.isNone() ? QString() : why.why();
}

namespace {

// Why the steps are none the writer's save of the set could have written.
FileProblem notTheWritersJournal(FileSetNaming::Writer writer, const QString &set, const QList<CommitStep> &steps)
{
    // The files the commit wrote: each is put in from a temporary file of its own.
    QStringList written;
    for (const CommitStep &step : steps)
        if (step.kind == CommitStep::Rename && !isBackupName(step.from))
            written << step.to;
    for (const CommitStep &step : steps) {
        if (step.kind == CommitStep::Rename) {
            if (saveFileOwner(step.from) != step.to)
                return FileProblem(Kind::RenameNotOurs, step.from, 0, step.to);
            if (!FileSetNaming::isMember(writer, set, step.to))
                return FileProblem(Kind::NotOfTheSet, step.to, 0, set);
            continue;
        }
        const QString owner = saveFileOwner(step.to);
        if (!owner.isEmpty()) {
            if (!FileSetNaming::isMember(writer, set, owner))
                return FileProblem(Kind::NotOfTheSet, step.to, 0, set);
        } else if ((!written.contains(step.to) && !FileSetNaming::mayLeave(writer, set, step.to))
                   || (!step.toId.isEmpty() && !FileIdentity::isFileOrLink(step.toId))) {
            // A file of the set goes only as the file or link the save wrote
            // or found; a folder, FIFO or device never was one.
            return FileProblem(Kind::RemoveNotOurs, step.to, 0, set);
        }
    }
    return {};
}

// Without what identifies each file, nothing shows that the files a journal
// names are still the ones the save wrote.
FileProblem unidentifiedStep(const QList<CommitStep> &steps)
{
    for (const CommitStep &step : steps)
        if (step.toId.isEmpty() || (step.kind == CommitStep::Rename && step.fromId.isEmpty()))
            return FileProblem(Kind::Unidentified, step.kind == CommitStep::Rename ? step.from : step.to);
    return {};
}

} // namespace

FileProblem journalNotOurs(const QString &journalName, const QList<CommitStep> &steps,
                           const QList<FileSetNaming::Writer> &writers)
{
    const QString marker = QLatin1String(CommitJournalMarker);
    const QString set = journalName.endsWith(marker) ? journalName.chopped(marker.size()) : QString();
    if (set.isEmpty())
        return FileProblem(Kind::NotNamedAfterAFile, journalName);
    if (writers.isEmpty())
        return FileProblem(Kind::NoWriterHere, set);
    // Refused, the journal is told as the first writer's, or as the sign
    // data's where it is named as that one's.
    FileProblem refusal;
    for (const FileSetNaming::Writer writer : writers) {
        const FileProblem why = notTheWritersJournal(writer, set, steps);
        if (why.isNone())
            return unidentifiedStep(steps);
        if (refusal.isNone() || (writer == FileSetNaming::Writer::SignData && FileSetNaming::isUsualHead(writer, set)))
            refusal = why;
    }
    return refusal;
}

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
            struct stat st;
            const bool fileOrLink = ::lstat(QFile::encodeName(path).constData(), &st) == 0
                                    && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
            if (!written && fileOrLink && !going.contains(path))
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
    // A start obeys a journal only where it could have been this program's:
    // the set's files are named as one writer of the program names them, and
    // a file leaves the set only where that writer takes such a file away.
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
        if (earlier.outcome == Obeyed::Refused) {
            result.inTheWay = true;
            FileProblem inTheWay = FileProblem(Kind::JournalInTheWay, journalPath).withCause(earlier.failure);
            inTheWay.mixed = earlier.mixed;
            fail(inTheWay);
            result.path = journalPath;
            result.code = 0;
            return result;
        }
        if (earlier.outcome == Obeyed::Failed)
            return fail(FileProblem(Kind::EarlierSave, files.first().path).withCause(earlier.failure));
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
            if (!b.isEmpty() && !removeFile(b))
                if (const std::optional<QByteArray> id = FileIdentity::ofStat(b))
                    backupsLeftBehind().insert(b, *id);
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
        staged.newIds << FileIdentity::ofBytes(f.bytes);
    }

    // The current files keep a second name, so that a failed rename can put them back.
    for (const FileContent &f : std::as_const(files)) {
        QString backup;
        QByteArray old = FileIdentity::Nothing;
        if (entryExists(f.path)) {
            backup = f.path + marker + QStringLiteral("backup");
            // The start-up removed every backup no journal needs: one here now
            // is none this run made, and is neither replaced nor followed,
            // unless it is one a failed save of this run could not take away
            // and it still holds what that save left in it.
            const auto left = backupsLeftBehind().constFind(backup);
            if (left != backupsLeftBehind().constEnd()) {
                if (FileIdentity::matches(backup, {*left}, 0) == FileIdentity::Match::Yes && removeFile(backup))
                    backupsLeftBehind().remove(backup);
            }
            if (entryExists(backup)) {
                dropAll();
                result.inTheWay = true;
                return fail(FileProblem(Kind::BackupInTheWay, backup));
            }
            // What the file holds, and so its backup: the journal keeps it.
            // A link says it without a read; a copy (a card without hard
            // links) takes it from the bytes on their way.
            if (!linkOrCopy(f.path, backup, &old)) {
                const int code = errno;
                dropAll();
                return fail(FileProblem(Kind::BackupNotMade, f.path, code, backup));
            }
            backups << backup;
        } else {
            backups << backup;
        }
        staged.oldIds << old;
    }
    QList<QByteArray> goingIds;
    for (const QString &g : std::as_const(going)) {
        // By its content (1 MB at most is read), which outlasts a remount of a FAT card.
        const std::optional<QByteArray> id = FileIdentity::ofFile(g, Unbounded);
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
    Journal forward{journalPath, {}};
    for (qsizetype i = 0; i < files.size(); ++i)
        forward.rename(temps[i], files[i].path, staged.newIds[i], staged.oldIds[i]);
    for (qsizetype i = 0; i < going.size(); ++i)
        forward.remove(going[i], goingIds[i]);
    for (qsizetype i = 0; i < backups.size(); ++i)
        if (!backups[i].isEmpty())
            forward.remove(backups[i], staged.oldIds[i]);
    QString journalTemp;
    if (!writeTemporaryBeside(forward.path, forward.text, &journalTemp)
        || !renameIntoPlace(journalTemp, forward.path, nullptr, Durability::Kill)) {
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
        settle(rollBack(forward.path, files, staged, 0, &result.log));
        return result;
    }

    // The renames wait for no flush each: the journal holds the set, and one
    // flush after the last makes them all last.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (renameIntoPlace(temps[i], files[i].path, nullptr, Durability::Kill))
            continue;
        // The set cannot go in: the journal turns round and puts the old files back.
        fail(FileProblem(Kind::Error, files[i].path, errno));
        settle(rollBack(forward.path, files, staged, i, &result.log));
        return result;
    }
    if (!syncFolder(folder)) {
        folderFailed();
        settle(rollBack(forward.path, files, staged, files.size(), &result.log));
        return result;
    }
    // The new files are in and are the saved set, whatever follows; an old
    // file the journal could not remove stays listed there for the next save
    // or start.
    FileProblem journalLeft;
    if (const std::optional<FileProblem> left = runJournal(forward.path, stepsOf(forward), &journalLeft)) {
        result.outcome = CommitResult::Outcome::SavedLeftOver;
        result.path = left->path;
        result.code = left->code;
        result.problem = FileProblem(Kind::LeftOver, left->path, left->code);
    }
    if (!journalLeft.isNone())
        result.log << journalLeft;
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
        if (!obeyed.journalLeft.isNone() && problems)
            *problems << obeyed.journalLeft;
        switch (obeyed.outcome) {
        case Obeyed::Done:
            if (!obeyed.done.isNone()) {
                ++completed;
                if (done)
                    *done << obeyed.done;
            }
            break;
        case Obeyed::Refused:
            if (problems) {
                FileProblem notObeyed = FileProblem(Kind::NotObeyed, path).withCause(obeyed.failure);
                notObeyed.mixed = obeyed.mixed;
                *problems << notObeyed;
            }
            break;
        case Obeyed::Failed:
            if (problems)
                *problems << FileProblem(Kind::NotCompleted, path).withCause(obeyed.failure);
            break;
        }
    }
    return completed;
}
