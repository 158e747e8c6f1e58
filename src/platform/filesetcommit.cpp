#include "platform/filesetcommit.h"

#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/fileidentity.h"
#include "platform/filesetnaming.h"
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
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record of a save (its journal) is lines of steps, plain names of files in
// its own folder, so that a program folder moved after a kill still finds its
// files:
//   R<TAB>from<TAB>to<TAB>what from holds<TAB>what to holds before ("-": nothing)
//                       rename from (a temporary file or backup) over to
//   X<TAB>name[<TAB>what it holds]
//                       remove name
// What a file holds is noted as the file system says it (FileIdentity; "U":
// not noted). A temporary file or backup is the program's by its name; what
// the record notes of one only tells, once it is renamed, whether the name
// holds it. Records of earlier versions noted other identities, or none;
// they are read the same way.
struct Journal {
    QString path;
    QByteArray text;

    void rename(const QString &from, const QString &to, const QByteArray &fromSaid, const QByteArray &toSaid)
    {
        auto said = [](const QByteArray &id) { return id.isEmpty() ? QByteArray(FileIdentity::Unnoted) : id; };
        text += "R\t" + QFileInfo(from).fileName().toUtf8() + '\t' + QFileInfo(to).fileName().toUtf8() + '\t'
                + said(fromSaid) + '\t' + said(toSaid) + '\n';
    }
    void remove(const QString &file, const QByteArray &said = {})
    {
        text += "X\t" + QFileInfo(file).fileName().toUtf8();
        if (!said.isEmpty())
            text += '\t' + said;
        text += '\n';
    }
};

// Anything under the name, a link to nothing included.
bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A plain file under the name (a temporary file the save wrote).
bool plainFileThere(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file or a link under the name (a backup of a link is a link).
bool fileOrLinkThere(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

// Whether two names are one file (hard links of it).
bool oneFile(const QString &a, const QString &b)
{
    struct stat sa;
    struct stat sb;
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 && ::lstat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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

bool isBackupName(const QString &name)
{
    return name.endsWith(QLatin1String(SaveFileMarker) + QStringLiteral("backup"));
}

// Moves a file of the set that a record would replace or remove, but that is
// not as the record notes it, aside in its folder under a name no writer or
// reader of the program uses and nothing of the program removes
// (NAME.kept-20261216-0812, then NAME.kept-20261216-0812-2, ...): a rename,
// which reads nothing and never replaces another file. The new path, or
// nothing with errno.
std::optional<QString> keepAside(const QString &path)
{
    const QString base = path + QStringLiteral(".kept-") + Clock::now().toString(QStringLiteral("yyyyMMdd-hhmm"));
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n < 1000; ++n) {
        const QString kept = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        const QByteArray to = QFile::encodeName(kept);
        notifyRenameObserver(path, kept);
        if (const int fault = diskFault(DiskStep::Rename, kept)) {
            errno = fault;
            return std::nullopt;
        }
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return kept;
        if (errno == EEXIST)
            continue;
        // A file system that cannot be told not to replace: the name is
        // looked at first (nothing else renames here while the program runs).
        if (errno != EINVAL && errno != ENOSYS)
            return std::nullopt;
        if (entryExists(kept))
            continue;
        if (::rename(from.constData(), to.constData()) == 0)
            return kept;
        return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

// Why a file is kept aside: what the record noted of it.
Kind keptKindFor(const QByteArray &said)
{
    if (said == FileIdentity::Nothing)
        return Kind::KeptMade;
    if (said.startsWith('A') || said.startsWith('H'))
        return Kind::KeptChanged;
    return Kind::KeptUnnoted;
}

// Where the content of a file of the set comes from when a record is
// completed: its temporary file, its backup, what is under its name now, or
// nothing (the name is to hold no file); Gone where that content is lost.
enum class Source { Temp, Backup, Here, Nothing, Gone };

// One file of a set as a record names it, with the temporary file and backup
// that stand for it.
struct Member {
    // What the record does with the file: puts the new file in from its
    // temporary file (Forward), takes it out with the old set (Leaving), puts
    // the old file back from its backup (PutBack), takes out a file new to the
    // folder that a roll-back moves away again (TakenOut), or leaves it as it
    // is and only clears the program's own names (AsItIs).
    enum class Role { Forward, Leaving, PutBack, TakenOut, AsItIs };

    QString name;
    QString temp;       // the temporary file the record names for it
    QString backup;     // its backup, where the record names one
    QStringList ours;   // every temporary file and backup the record names for it
    bool fromTemp = false;
    bool fromBackup = false;
    bool removed = false;
    QByteArray renameSaid; // what the record notes the name held before a rename
    QByteArray removeSaid; // what it notes of a file it removes
    QByteArray tempSaid;   // what it notes of the new file in the temporary file
    QByteArray backupSaid; // what it notes of the backup

    Role role() const
    {
        if (fromBackup)
            return Role::PutBack;
        if (fromTemp && removed)
            return Role::TakenOut;
        if (fromTemp)
            return Role::Forward;
        return removed ? Role::Leaving : Role::AsItIs;
    }
    // What the record notes the name holds until the record acts on it.
    QByteArray said() const
    {
        const Role r = role();
        return r == Role::TakenOut || r == Role::Leaving ? removeSaid : renameSaid;
    }
};

// The files a record names, each with its temporary file and backup, in the
// order the record first names them.
QList<Member> membersOf(const QList<CommitStep> &steps)
{
    QList<Member> members;
    QHash<QString, qsizetype> at;
    auto member = [&](const QString &name) -> Member & {
        const auto found = at.constFind(name);
        if (found != at.constEnd())
            return members[*found];
        at.insert(name, members.size());
        members.append(Member{});
        members.last().name = name;
        return members.last();
    };
    for (const CommitStep &step : steps) {
        if (step.kind == CommitStep::Rename) {
            Member &m = member(step.to);
            if (isBackupName(step.from)) {
                m.backup = step.from;
                m.fromBackup = true;
                m.backupSaid = step.fromId;
            } else {
                m.temp = step.from;
                m.fromTemp = true;
                m.tempSaid = step.fromId;
            }
            m.renameSaid = step.toId;
            if (!m.ours.contains(step.from))
                m.ours << step.from;
            continue;
        }
        const QString owner = saveFileOwner(step.to);
        if (owner.isEmpty()) {
            Member &m = member(step.to);
            m.removed = true;
            m.removeSaid = step.toId;
            continue;
        }
        Member &m = member(owner);
        if (isBackupName(step.to))
            m.backup = step.to;
        else if (m.temp.isEmpty())
            m.temp = step.to;
        if (!m.ours.contains(step.to))
            m.ours << step.to;
    }
    return members;
}

// What is on the disk for one member, and where the record's end state (its
// own) and the other end state (the old set for a record that puts the new
// one in, the new set for one that puts the old back) would take its
// content from. Only what the file system says is asked; nothing is read.
struct MemberState {
    bool here = false;    // something under its name
    bool asSaid = false;  // and that is as the record notes it
    Source own = Source::Gone;
    Source other = Source::Gone;
};

MemberState stateOf(const QDir &dir, const Member &m)
{
    MemberState s;
    const QString path = dir.filePath(m.name);
    s.here = entryExists(path);
    const QByteArray said = m.said();
    s.asSaid = !said.isEmpty()
               && FileIdentity::stillAsNoted(path, said, m.backup.isEmpty() ? QString() : dir.filePath(m.backup));
    const bool temp = !m.temp.isEmpty() && plainFileThere(dir.filePath(m.temp));
    const bool backup = !m.backup.isEmpty() && fileOrLinkThere(dir.filePath(m.backup));
    const Source oldOne = backup ? Source::Backup : said == FileIdentity::Nothing ? Source::Nothing : Source::Gone;
    switch (m.role()) {
    case Member::Role::Forward:
        // The name holds the old file (or the user's) while the new one
        // waits. Once the new one is gone from its temporary name, the name
        // holds it, unless it still holds the old file: as noted, its
        // backup's other name, or a file that looks as the old one did and
        // not as the new one (the new file was lost, not renamed).
        if (temp) {
            s.own = Source::Temp;
            s.other = s.here ? Source::Here : oldOne;
        } else if (!s.here) {
            s.own = Source::Gone;
            s.other = oldOne;
        } else if ((s.asSaid || (!m.backup.isEmpty() && oneFile(path, dir.filePath(m.backup)))
                    || FileIdentity::looksAsNoted(path, said))
                   && !FileIdentity::looksAsNoted(path, m.tempSaid)) {
            s.own = Source::Gone;
            s.other = Source::Here;
        } else {
            s.own = Source::Here;
            s.other = oldOne;
        }
        break;
    case Member::Role::Leaving:
        s.own = Source::Nothing;
        s.other = s.here ? Source::Here : Source::Gone;
        break;
    case Member::Role::PutBack:
        // The name holds the new file until the backup is renamed over it;
        // then the old one, unless it still looks as the new file did and
        // not as the backup (the backup was lost, not renamed).
        if (backup) {
            s.own = Source::Backup;
            s.other = s.here ? Source::Here : temp ? Source::Temp : Source::Gone;
        } else if (!s.here) {
            s.own = Source::Gone;
            s.other = temp ? Source::Temp : Source::Gone;
        } else if ((s.asSaid || FileIdentity::looksAsNoted(path, said))
                   && !FileIdentity::looksAsNoted(path, m.backupSaid)) {
            s.own = Source::Gone;
            s.other = Source::Here;
        } else {
            s.own = Source::Here;
            s.other = temp ? Source::Temp : Source::Gone;
        }
        break;
    case Member::Role::TakenOut:
        s.own = Source::Nothing;
        s.other = temp ? Source::Temp : s.here ? Source::Here : Source::Gone;
        break;
    case Member::Role::AsItIs:
        // A roll-back's file that was never replaced: the new one is still
        // in its temporary file, where the record names one.
        s.own = s.here ? Source::Here : backup ? Source::Backup : Source::Nothing;
        s.other = m.temp.isEmpty() ? s.own : temp ? Source::Temp : Source::Gone;
        break;
    }
    return s;
}

// Whether a record puts the old files back (a roll-back's): one that renames
// a backup back, or takes a temporary file away; the others put the new ones in.
bool putsBack(const QList<CommitStep> &steps)
{
    return std::any_of(steps.begin(), steps.end(), [](const CommitStep &step) {
        return step.kind == CommitStep::Rename ? isBackupName(step.from)
                                               : !saveFileOwner(step.to).isEmpty() && !isBackupName(step.to);
    });
}

// A record that takes each member's content from the chosen source: what a
// start writes before it acts when it cannot complete a record as it stands,
// so that a kill meanwhile finds the same choice. A name that takes a
// content other than the record's own is noted as nothing: it is kept aside.
QList<CommitStep> recordOf(const QList<Member> &members, const QList<Source> &choice, const QList<Source> &own)
{
    QList<CommitStep> steps;
    auto removeOurs = [&](const Member &m, const QString &except) {
        for (const QString &name : m.ours)
            if (name != except)
                steps.append({CommitStep::Remove, {}, name, {}, {}});
    };
    for (qsizetype i = 0; i < members.size(); ++i) {
        const Member &m = members[i];
        const QByteArray said = choice[i] == own[i] ? m.said() : QByteArray();
        switch (choice[i]) {
        case Source::Temp:
            steps.append({CommitStep::Rename, m.temp, m.name, m.tempSaid, said});
            removeOurs(m, m.temp);
            break;
        case Source::Backup:
            steps.append({CommitStep::Rename, m.backup, m.name, m.backupSaid, said});
            removeOurs(m, m.backup);
            break;
        case Source::Nothing:
            // A file of the set is taken out as a part that leaves it, or as
            // one put in from its temporary file (a file new to the folder);
            // a name that holds nothing needs neither.
            if (!m.temp.isEmpty())
                steps.append({CommitStep::Rename, m.temp, m.name, m.tempSaid, QByteArray(FileIdentity::Nothing)});
            if (!m.temp.isEmpty() || m.role() == Member::Role::Leaving)
                steps.append({CommitStep::Remove, {}, m.name, {}, said});
            removeOurs(m, m.temp);
            break;
        case Source::Here:
        case Source::Gone:
            removeOurs(m, {});
            break;
        }
    }
    return steps;
}

QByteArray textOf(const QList<CommitStep> &steps)
{
    Journal journal;
    for (const CommitStep &step : steps) {
        if (step.kind == CommitStep::Rename)
            journal.rename(step.from, step.to, step.fromId, step.toId);
        else
            journal.remove(step.to, step.toId);
    }
    return journal.text;
}

// What completing a record did.
struct Completion {
    std::optional<FileProblem> failure; // a step failed: the record stays for the next save or start
    FileProblem journalLeft;            // every step done, but the record could not be removed
    QStringList replaced;               // names put in
    QStringList removed;                // names removed
    QList<FileProblem> kept;            // files moved aside
    QStringList gone;                   // files whose content the record was to give them is lost
    bool turned = false;                // completed the other way round (gone says why)
    bool whole = true;                  // false: the set is part old, part new
    bool back = false;                  // the record completed puts the old files back
};

// Completes a record of a save, whatever the state a kill or a disk error
// left: the renames (each file that is not as the record notes it moved aside
// first), one flush of the folder, the removals. Where the record's own end
// cannot be reached (a new file is gone), the other end is taken (the old set
// where the new files are gone, the new where the old are), or as much of
// each as is there; the record is first rewritten to say so. The record goes
// only when every step is done; otherwise it stays, with the files it still
// needs, for the next save or start.
Completion completeRecord(const QString &journalPath, const QList<CommitStep> &recorded)
{
    const QDir dir = QFileInfo(journalPath).absoluteDir();
    Completion done;
    auto failed = [&](Kind kind, const QString &path, int code = 0) {
        if (!done.failure)
            done.failure = FileProblem(kind, path, code);
    };
    QList<Member> members = membersOf(recorded);
    QList<MemberState> states;
    for (const Member &m : std::as_const(members))
        states << stateOf(dir, m);
    QList<Source> own;
    QList<Source> other;
    for (const MemberState &s : std::as_const(states)) {
        own << s.own;
        other << s.other;
        done.whole = done.whole && s.own != Source::Gone;
    }
    QList<Source> choice = own;
    QList<CommitStep> steps = recorded;
    if (!done.whole) {
        for (qsizetype i = 0; i < members.size(); ++i)
            if (own[i] == Source::Gone)
                done.gone << members[i].name;
        done.turned = std::none_of(other.begin(), other.end(), [](Source s) { return s == Source::Gone; });
        done.whole = done.turned;
        for (qsizetype i = 0; i < members.size(); ++i)
            choice[i] = done.turned || own[i] == Source::Gone ? other[i] : own[i];
        // Written down before anything changes, so that a kill finds the choice made.
        steps = recordOf(members, choice, own);
        QString temp;
        if (!writeTemporaryBeside(journalPath, textOf(steps), &temp)
            || !renameIntoPlace(temp, journalPath, nullptr, Durability::Kill) || !syncFolder(dir.path())) {
            const int code = errno;
            if (!temp.isEmpty())
                removeFile(temp);
            failed(Kind::Error, journalPath, code);
            return done;
        }
        members = membersOf(steps);
        states.clear();
        own.clear();
        for (const Member &m : std::as_const(members)) {
            states << stateOf(dir, m);
            own << states.last().own;
        }
        choice = own;
    }
    done.back = putsBack(steps);

    // Whether a file of the set may be replaced or removed: asked again at
    // the moment it would be, not taken from the look above.
    auto asNotedNow = [&](const Member &m) {
        return FileIdentity::stillAsNoted(dir.filePath(m.name), m.said(),
                                          m.backup.isEmpty() ? QString() : dir.filePath(m.backup));
    };
    auto keep = [&](const Member &m) {
        const QString path = dir.filePath(m.name);
        const std::optional<QString> kept = keepAside(path);
        if (kept)
            done.kept << FileProblem(keptKindFor(m.said()), path, 0, *kept);
        else
            failed(Kind::NotKept, path, errno);
        return kept.has_value();
    };

    // The renames, each file of the set that is not as noted moved aside first.
    bool renamed = false;
    QList<const Member *> toRemove;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const Member &m = members[i];
        const QString path = dir.filePath(m.name);
        const bool replacing = choice[i] == Source::Temp || choice[i] == Source::Backup;
        if (entryExists(path) && (replacing || choice[i] == Source::Nothing)) {
            if (asNotedNow(m)) {
                if (!replacing)
                    toRemove << &m;
            } else if (keep(m)) {
                renamed = true;
            } else {
                continue;
            }
        }
        if (!replacing)
            continue;
        const QString from = dir.filePath(choice[i] == Source::Temp ? m.temp : m.backup);
        if (renameIntoPlace(from, path, nullptr, Durability::Kill)) {
            renamed = true;
            done.replaced << m.name;
        } else {
            failed(Kind::Error, path, errno);
        }
    }
    // One flush makes every rename last before anything the record could
    // still need goes.
    if (renamed && !syncFolder(dir.path()))
        failed(Kind::FolderNotFlushed, dir.path(), errno);
    if (done.failure)
        return done;

    // The removals, in the record's order: the files of the set it takes out
    // (still as noted, else kept aside), then the program's own names.
    QStringList removals;
    for (const CommitStep &step : std::as_const(steps)) {
        const bool setFile = std::any_of(toRemove.begin(), toRemove.end(), [&](const Member *m) { return m->name == step.to; });
        if (step.kind == CommitStep::Remove && !removals.contains(step.to)
            && (!saveFileOwner(step.to).isEmpty() || setFile))
            removals << step.to;
    }
    for (const Member &m : std::as_const(members))
        for (const QString &name : m.ours)
            if (!removals.contains(name))
                removals << name;
    for (const QString &name : std::as_const(removals)) {
        const QString path = dir.filePath(name);
        if (saveFileOwner(name).isEmpty()) {
            const auto m = std::find_if(toRemove.begin(), toRemove.end(), [&](const Member *m) { return m->name == name; });
            if (!entryExists(path))
                continue;
            if (!asNotedNow(**m)) {
                keep(**m);
                continue;
            }
        } else if (!fileOrLinkThere(path)) {
            // The program's own names go as files or links; anything else
            // there (a folder) is none of its own.
            continue;
        }
        const bool there = entryExists(path);
        if (!removeFile(path))
            failed(Kind::Error, path, errno);
        else if (there)
            done.removed << name;
    }
    if (done.failure)
        return done;
    if (!removeFile(journalPath))
        done.journalLeft = FileProblem(Kind::JournalLeft, journalPath, errno);
    return done;
}

// What a completed record did to its set, for the log.
FileProblem whatItDid(const QString &journalPath, const Completion &done)
{
    FileProblem did(!done.whole ? Kind::NotWhole : done.back ? Kind::PutBack : Kind::Completed, setNameOf(journalPath));
    did.replaced = done.replaced;
    did.removed = done.removed;
    did.gone = done.gone;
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
    // Only a journal that names the writer's own files can tell of its set.
    const FileProblem notOurs = journalNotOurs(QFileInfo(path).fileName(), *steps, writers);
    if (!notOurs.isNone())
        return refuse(notOurs);
    Completion completed = completeRecord(path, *steps);
    result.kept = completed.kept;
    if (completed.failure) {
        result.outcome = Obeyed::Failed;
        result.failure = *completed.failure;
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
                                            const Staged &staged, qsizetype renamed, QList<FileProblem> *log)
{
    const QStringList &temps = staged.temps;
    const QStringList &backups = staged.backups;
    Journal back{journalPath, {}};
    // The files a new content put in went back under their temporary name.
    QList<bool> movedBack(files.size(), false);
    for (qsizetype j = 0; j < renamed; ++j) {
        // The name holds the file this save put in: noted as it is now.
        const QByteArray now = FileIdentity::noted(files[j].path).value_or(QByteArray());
        if (!backups[j].isEmpty()) {
            back.rename(backups[j], files[j].path, FileIdentity::noted(backups[j]).value_or(QByteArray()), now);
        } else if (renameIntoPlace(files[j].path, temps[j], nullptr, Durability::Kill)) {
            // A file new to the folder first goes back under its temporary
            // name (the journal still puts it in after a kill), so that the
            // journal turned round removes only names of the program's own.
            back.remove(temps[j]);
            movedBack[j] = true;
        } else {
            // It could not go back under its temporary name: it goes under
            // its own, and the journal keeps the rename that put it in, which
            // shows the start that completes it that the file is one this
            // save wrote.
            back.rename(temps[j], files[j].path, {}, FileIdentity::Nothing);
            back.remove(files[j].path, now);
        }
    }
    for (qsizetype j = renamed; j < files.size(); ++j) {
        back.remove(temps[j]);
        if (!backups[j].isEmpty())
            back.remove(backups[j]);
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
        // Nothing was turned round (but a new file moved back under its
        // temporary name); the decided journal stays and puts the new files
        // in at the next save or start.
        const bool allNew = renamed == files.size() && !movedBack.contains(true);
        const bool allOld = std::all_of(movedBack.begin(), movedBack.begin() + renamed, [](bool b) { return b; });
        return allNew ? CommitResult::Holds::New : allOld ? CommitResult::Holds::OldUntilNew : CommitResult::Holds::Mixed;
    }
    // The old files go back all the same; a power cut may still find the
    // journal as it was, which puts the new files in.
    if (!syncFolder(QFileInfo(journalPath).absolutePath()))
        tell(FileProblem(Kind::RollBackNotFlushed, journalPath, errno));
    const Completion done = completeRecord(back.path, readCommitJournal(back.text).value_or(QList<CommitStep>()));
    if (done.failure) {
        tell(FileProblem(Kind::RollBackIncomplete, journalPath).withCause(*done.failure));
        // The turned journal stays and puts the old files back at the next
        // save or start; where they are all back already, only the removal
        // of the program's own temporary files waits.
        int back = 0;
        for (qsizetype j = 0; j < renamed; ++j) {
            const QString name = QFileInfo(files[j].path).fileName();
            if (movedBack[j] || done.replaced.contains(name) || done.removed.contains(name))
                ++back;
        }
        if (back == renamed)
            return std::nullopt;
        return back == 0 && renamed == files.size() ? CommitResult::Holds::NewUntilOld : CommitResult::Holds::Mixed;
    }
    for (const FileProblem &kept : done.kept)
        tell(kept);
    if (!done.journalLeft.isNone())
        tell(done.journalLeft);
    return std::nullopt;
}

} // namespace

std::optional<QList<CommitStep>> readCommitJournal(const QByteArray &text)
{
    // An identity is letters, digits and '-' (FileIdentity).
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
        // A rename notes its file and its target, or nothing (the records of
        // an early version); a removal its file, or nothing.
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
        if (fields.size() > 1 + names)
            step.toId = fields.last();
        if (rename && fields.size() > 1 + names)
            step.fromId = fields[3];
        if (rename) {
            step.from = plain[0];
            step.to = plain[1];
        } else {
            step.to = plain[0];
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
                   || FileIdentity::namesNoFile(step.toId)) {
            // A file of the set goes only as the file or link the save wrote
            // or found; a folder, FIFO or device never was one.
            return FileProblem(Kind::RemoveNotOurs, step.to, 0, set);
        }
    }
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
            return {};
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
        if (earlier.outcome == Obeyed::Refused) {
            result.inTheWay = true;
            fail(FileProblem(Kind::JournalInTheWay, journalPath).withCause(earlier.failure));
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
        if (entryExists(f.path)) {
            backup = f.path + marker + QStringLiteral("backup");
            // A backup is the program's by its name: one here now is left
            // from a save that could not take it away again (no journal of
            // the set is left), and goes. Anything but a file or a link under
            // that name is none of ours and stops the save.
            if (entryExists(backup)) {
                if (!fileOrLinkThere(backup)) {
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
    Journal forward{journalPath, {}};
    for (qsizetype i = 0; i < files.size(); ++i)
        forward.rename(temps[i], files[i].path, staged.written[i], staged.found[i]);
    for (qsizetype i = 0; i < going.size(); ++i)
        forward.remove(going[i], goingIds[i]);
    for (qsizetype i = 0; i < backups.size(); ++i)
        if (!backups[i].isEmpty())
            forward.remove(backups[i]);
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
    const Completion done = completeRecord(forward.path, readCommitJournal(forward.text).value_or(QList<CommitStep>()));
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
            if (problems)
                *problems << FileProblem(Kind::NotCompleted, path).withCause(obeyed.failure);
            break;
        }
    }
    return completed;
}
