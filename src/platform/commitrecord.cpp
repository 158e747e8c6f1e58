#include "platform/commitrecord.h"

#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/fileidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace CommitRecord {

using Kind = FileProblem::Kind;

CommitStep renameStep(const QString &from, const QString &to, const QByteArray &fromSaid, const QByteArray &toSaid)
{
    return {CommitStep::Rename, QFileInfo(from).fileName(), QFileInfo(to).fileName(), fromSaid, toSaid};
}

CommitStep removeStep(const QString &file, const QByteArray &said)
{
    return {CommitStep::Remove, {}, QFileInfo(file).fileName(), {}, said};
}

QByteArray textOf(const QList<CommitStep> &steps)
{
    auto said = [](const QByteArray &id) { return id.isEmpty() ? QByteArray(FileIdentity::Unnoted) : id; };
    QByteArray text;
    for (const CommitStep &step : steps) {
        switch (step.kind) {
        case CommitStep::Rename:
            text += "R\t" + step.from.toUtf8() + '\t' + step.to.toUtf8() + '\t' + said(step.fromId) + '\t'
                    + said(step.toId) + '\n';
            break;
        case CommitStep::Remove:
            text += "X\t" + step.to.toUtf8() + (step.toId.isEmpty() ? QByteArray() : '\t' + step.toId) + '\n';
            break;
        case CommitStep::Keep:
        case CommitStep::Gone:
        case CommitStep::Unsure:
            text += QByteArray(1, "KGU"[step.kind - CommitStep::Keep]) + '\t' + step.to.toUtf8() + '\n';
            break;
        case CommitStep::Mixed:
            text += "P\n";
            break;
        }
    }
    return text;
}

bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isFolder(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileOrLinkThere(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

bool isBackupName(const QString &name)
{
    return name.endsWith(QLatin1String(SaveFileMarker) + QStringLiteral("backup"));
}

QString setNameOf(const QString &journalPath)
{
    return journalPath.chopped(qsizetype(qstrlen(CommitJournalMarker)));
}

// Moves a file of the set that a record would replace or remove, but that is
// not as the record notes it, aside in its folder under a name no writer or
// reader of the program uses and nothing of the program removes
// (NAME.kept-20261216-0812, then NAME.kept-20261216-0812-2, ...): a rename,
// which reads nothing and never replaces another file. A backup kept as the
// old file takes the name of the file it stands for (as). The new path, or
// nothing with errno.
std::optional<QString> keepAside(const QString &path, const QString &as)
{
    const QString base = (as.isEmpty() ? path : as) + QStringLiteral(".kept-")
                         + Clock::now().toString(QStringLiteral("yyyyMMdd-hhmm"));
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

namespace {

// A plain file under the name (a temporary file the save wrote).
bool plainFileThere(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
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

// What a record notes of a new file of its save that a record written again
// no longer puts in: kept aside, told as that.
constexpr char NewOfTheSave[] = "N";

// Why a file is kept aside: what the record noted of it.
Kind keptKindFor(const QByteArray &said, bool timesTell)
{
    if (said == FileIdentity::Nothing)
        return Kind::KeptMade;
    if (said == NewOfTheSave)
        return Kind::KeptNew;
    if (said.startsWith('A') || said.startsWith('H'))
        return timesTell ? Kind::KeptChanged : Kind::KeptUntimed;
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
        if (step.kind != CommitStep::Rename && step.kind != CommitStep::Remove)
            continue;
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

// Whether what is under a member's name is as the record notes it, asked of
// the file system now. On a disk that does not date a write, nothing is.
bool asNoted(const QDir &dir, const Member &m, bool timesTell)
{
    const QByteArray said = m.said();
    if (!timesTell && said != FileIdentity::Nothing)
        return false;
    return FileIdentity::stillAsNoted(dir.filePath(m.name), said,
                                      m.backup.isEmpty() ? QString() : dir.filePath(m.backup));
}

// Whether what is under a name looks as a noted file: its size and time of
// its last write, or its size alone on a disk that does not date a write.
bool looksAs(const QString &path, const QByteArray &id, bool timesTell)
{
    return timesTell ? FileIdentity::looksAsNoted(path, id) : FileIdentity::sizeAsNoted(path, id);
}

// Where the record's end state (its own) and the other end state (the old set
// for a record that puts the new one in, the new set for one that puts the
// old back) would take a member's content from. Only what the file system
// says is asked; nothing is read. unsure: nothing tells whether the name
// holds the old file or the new one (it is left as it is).
// How a completion may tell the files apart: whether the disk dates a write,
// and whether the save that wrote the record completes it right after its own
// renames (a name whose temporary file is gone then holds the new file).
struct Looks {
    bool timesTell = true;
    bool renamedByTheSave = false;
    QSet<QString> renamed; // names whose rename the record's order shows done
};

struct Sources {
    Source own = Source::Gone;
    Source other = Source::Gone;
    bool unsure = false;
};

Sources sourcesOf(const QDir &dir, const Member &m, const Looks &looks)
{
    const bool timesTell = looks.timesTell;
    Sources s;
    const QString path = dir.filePath(m.name);
    const bool here = entryExists(path);
    const QByteArray said = m.said();
    const bool temp = !m.temp.isEmpty() && plainFileThere(dir.filePath(m.temp));
    const bool backup = !m.backup.isEmpty() && fileOrLinkThere(dir.filePath(m.backup));
    const Source oldOne = backup ? Source::Backup : said == FileIdentity::Nothing ? Source::Nothing : Source::Gone;
    switch (m.role()) {
    case Member::Role::Forward: {
        // The name holds the old file (or the user's) while the new one
        // waits. Once the new one is gone from its temporary name, the name
        // holds it, unless it still holds the old file: its backup's other
        // name (the new file never is that), or as noted or looking as the old
        // one did and not as the new one (the new file was lost, not renamed).
        if (temp) {
            s.own = Source::Temp;
            s.other = here ? Source::Here : oldOne;
            break;
        }
        if (!here) {
            s.own = Source::Gone;
            s.other = oldOne;
            break;
        }
        if (looks.renamedByTheSave) {
            s.own = Source::Here;
            s.other = oldOne;
            break;
        }
        if (backup && oneFile(path, dir.filePath(m.backup))) {
            s.own = Source::Gone;
            s.other = Source::Here;
            break;
        }
        // Nothing else tells it without reading it: the new file where it
        // looks as that one and not as the old; the old where the other way
        // round. Where both or neither, a backup that was a hard link of the
        // old file, is still there with its times and is not the name's other
        // name shows a name that holds another file than the old one. Else
        // it may be either (times not kept by a copy, a write of the same
        // size in the same tick, a disk that keeps no times); a record of an
        // earlier version, which notes no times, takes it for the new file.
        const bool looksOld = looksAs(path, said, timesTell);
        const bool looksNew = looksAs(path, m.tempSaid, timesTell);
        if (asNoted(dir, m, timesTell) || (looksOld && !looksNew)) {
            s.own = Source::Gone;
            s.other = Source::Here;
            break;
        }
        s.own = Source::Here;
        s.other = oldOne;
        const bool timesNoted = said.startsWith('A') || said.startsWith('H');
        const bool notTheOld = backup && said.startsWith('H') && looksAs(dir.filePath(m.backup), said, timesTell);
        // Where its times cannot tell, the record's order may: a file it
        // shows renamed in holds the new one.
        s.unsure = timesNoted && looksOld == looksNew && !notTheOld && !looks.renamed.contains(m.name);
        // Either way it stays as it is.
        if (s.unsure)
            s.other = Source::Here;
        break;
    }
    case Member::Role::Leaving:
        s.own = Source::Nothing;
        s.other = here ? Source::Here : Source::Gone;
        break;
    case Member::Role::PutBack:
        // The name holds the new file until the backup is renamed over it;
        // then the old one, unless it still looks as the new file did and
        // not as the backup (the backup was lost, not renamed).
        if (backup) {
            s.own = Source::Backup;
            s.other = here ? Source::Here : temp ? Source::Temp : Source::Gone;
        } else if (!here) {
            s.own = Source::Gone;
            s.other = temp ? Source::Temp : Source::Gone;
        } else if ((asNoted(dir, m, timesTell) || looksAs(path, said, timesTell))
                   && !looksAs(path, m.backupSaid, timesTell)) {
            s.own = Source::Gone;
            s.other = Source::Here;
        } else {
            s.own = Source::Here;
            s.other = temp ? Source::Temp : Source::Gone;
        }
        break;
    case Member::Role::TakenOut:
        s.own = Source::Nothing;
        s.other = temp ? Source::Temp : here ? Source::Here : Source::Gone;
        break;
    case Member::Role::AsItIs:
        // A roll-back's file that was never replaced: the new one is still
        // in its temporary file, where the record names one.
        s.own = here ? Source::Here : backup ? Source::Backup : Source::Nothing;
        s.other = m.temp.isEmpty() ? s.own : temp ? Source::Temp : Source::Gone;
        break;
    }
    return s;
}

// The names whose new file the record's own order shows renamed in, where
// their times tell neither (a touch, a copy that kept no times, a disk that
// does not date a write): a save, and a completion, renames in the record's order
// and removes the backups only after its last rename. So a backup the record
// removes that is gone shows every rename done, and a later file that holds
// its new file (its temporary file gone, the name looking as the new file and
// not as the old) shows every rename before it done.
QSet<QString> renamedByOrder(const QDir &dir, const QList<Member> &members, bool timesTell)
{
    bool backupGone = false;
    qsizetype shownBefore = -1;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const Member &m = members[i];
        if (m.role() != Member::Role::Forward)
            continue;
        const QString path = dir.filePath(m.name);
        const bool backup = !m.backup.isEmpty() && fileOrLinkThere(dir.filePath(m.backup));
        if (!m.backup.isEmpty() && !backup)
            backupGone = true;
        const bool tempGone = !m.temp.isEmpty() && !plainFileThere(dir.filePath(m.temp));
        if (tempGone && entryExists(path) && !(backup && oneFile(path, dir.filePath(m.backup)))
            && looksAs(path, m.tempSaid, timesTell) && !looksAs(path, m.said(), timesTell))
            shownBefore = i;
    }
    QSet<QString> renamed;
    for (qsizetype i = 0; i < members.size(); ++i)
        if (members[i].role() == Member::Role::Forward && (backupGone || i < shownBefore))
            renamed.insert(members[i].name);
    return renamed;
}

// Whether a record puts the old files back (a roll-back's): one that renames
// a backup back, or takes a temporary file away; the others put the new ones in.
bool putsBack(const QList<CommitStep> &steps)
{
    return std::any_of(steps.begin(), steps.end(), [](const CommitStep &step) {
        if (step.kind == CommitStep::Rename)
            return isBackupName(step.from);
        return step.kind == CommitStep::Remove && !saveFileOwner(step.to).isEmpty() && !isBackupName(step.to);
    });
}

// What a start that completed a record before wrote into it of what it found.
struct Found {
    bool mixed = false;
    QStringList gone;
    QStringList unsure;
    QStringList keep; // backups to keep aside as the old files
};

Found foundIn(const QList<CommitStep> &steps)
{
    Found found;
    for (const CommitStep &step : steps) {
        QStringList *list = step.kind == CommitStep::Gone     ? &found.gone
                            : step.kind == CommitStep::Unsure ? &found.unsure
                            : step.kind == CommitStep::Keep   ? &found.keep
                                                              : nullptr;
        if (list && !list->contains(step.to))
            *list << step.to;
        found.mixed = found.mixed || step.kind == CommitStep::Mixed;
    }
    return found;
}

QList<CommitStep> stepsOf(const Found &found)
{
    QList<CommitStep> steps;
    for (const QString &name : found.keep)
        steps.append({CommitStep::Keep, {}, name, {}, {}});
    for (const QString &name : found.gone)
        steps.append({CommitStep::Gone, {}, name, {}, {}});
    for (const QString &name : found.unsure)
        steps.append({CommitStep::Unsure, {}, name, {}, {}});
    if (found.mixed)
        steps.append({CommitStep::Mixed, {}, {}, {}, {}});
    return steps;
}

// A record that takes each member's content from the chosen source: what a
// start writes before it acts when it cannot complete a record as it stands,
// so that a kill meanwhile finds the same choice. A name that takes a
// content other than the record's own is noted as nothing it can be taken
// as: it is kept aside, a new file of the save told as that. The backup of a
// file left as it is since it may be either is kept, not removed.
QList<CommitStep> recordOf(const QList<Member> &members, const QList<Source> &choice, const QList<Sources> &found)
{
    QList<CommitStep> steps;
    auto removeOurs = [&](const Member &m, const QString &except) {
        for (const QString &name : m.ours)
            if (name != except)
                steps.append({CommitStep::Remove, {}, name, {}, {}});
    };
    for (qsizetype i = 0; i < members.size(); ++i) {
        const Member &m = members[i];
        const bool newHere = found[i].own == Source::Here && m.role() == Member::Role::Forward;
        const QByteArray said = choice[i] == found[i].own ? m.said()
                                : newHere                 ? QByteArray(NewOfTheSave)
                                                          : QByteArray();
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
            removeOurs(m, found[i].unsure ? m.backup : QString());
            break;
        }
    }
    return steps;
}

// What the set holds where a completion stopped: by the renames still to do.
SetHolds holdsOf(const QDir &dir, const QList<Member> &members, bool back, bool whole, const Looks &looks)
{
    if (!whole)
        return SetHolds::Mixed;
    int renames = 0;
    int pending = 0;
    for (const Member &m : members) {
        const Member::Role role = m.role();
        if (role != Member::Role::Forward && role != Member::Role::PutBack)
            continue;
        ++renames;
        const Source own = sourcesOf(dir, m, looks).own;
        if (own == Source::Temp || own == Source::Backup)
            ++pending;
    }
    if (pending == 0)
        return back ? SetHolds::Old : SetHolds::New;
    if (pending == renames)
        return back ? SetHolds::NewUntilOld : SetHolds::OldUntilNew;
    return SetHolds::Mixed;
}

// Writes a record again under its name, locked before it is in place.
bool writeAgain(const QString &journalPath, const QList<CommitStep> &steps, RecordLock &lock)
{
    QString temp;
    RecordLock next;
    if (!next.writeNew(journalPath, textOf(steps), &temp))
        return false;
    if (!renameIntoPlace(temp, journalPath, nullptr, Durability::Kill)
        || !syncFolder(QFileInfo(journalPath).absolutePath())) {
        const int code = errno;
        removeFile(temp);
        errno = code;
        return false;
    }
    lock = std::move(next);
    return true;
}

} // namespace

Completion complete(const QString &journalPath, const QList<CommitStep> &recorded, RecordLock &lock, bool timesTell,
                    bool renamedByTheSave)
{
    const QDir dir = QFileInfo(journalPath).absoluteDir();
    Completion done;
    auto failed = [&](Kind kind, const QString &path, int code = 0) {
        if (!done.failure)
            done.failure = FileProblem(kind, path, code);
    };
    QList<Member> members = membersOf(recorded);
    Looks looks{timesTell, renamedByTheSave, renamedByOrder(dir, members, timesTell)};
    QList<Sources> found;
    QStringList gone;
    QStringList unsure;
    for (const Member &m : std::as_const(members)) {
        found << sourcesOf(dir, m, looks);
        if (found.last().own == Source::Gone)
            gone << m.name;
        if (found.last().unsure)
            unsure << m.name;
    }
    QList<CommitStep> steps = recorded;
    Found said = foundIn(recorded);
    if (!gone.isEmpty() || !unsure.isEmpty()) {
        // All the other way where that is whole, else as much of each as is there.
        const bool turned = !gone.isEmpty() && std::none_of(found.begin(), found.end(), [](const Sources &s) {
            return s.other == Source::Gone;
        });
        QList<Source> choice;
        for (const Sources &s : std::as_const(found))
            choice << (turned || s.own == Source::Gone ? s.other : s.own);
        said.mixed = said.mixed || !turned || !unsure.isEmpty();
        for (const QString &name : std::as_const(gone))
            if (!said.gone.contains(name))
                said.gone << name;
        for (qsizetype i = 0; i < members.size(); ++i) {
            const Member &m = members[i];
            if (!found[i].unsure)
                continue;
            if (!said.unsure.contains(m.name))
                said.unsure << m.name;
            if (!m.backup.isEmpty() && fileOrLinkThere(dir.filePath(m.backup)) && !said.keep.contains(m.backup))
                said.keep << m.backup;
        }
        // Written down before anything changes, so that a kill finds the
        // choice made and what was found.
        steps = recordOf(members, choice, found) + stepsOf(said);
        if (!writeAgain(journalPath, steps, lock)) {
            failed(Kind::Error, journalPath, errno);
            done.holds = holdsOf(dir, members, putsBack(recorded), !said.mixed, looks);
            return done;
        }
        members = membersOf(steps);
        looks.renamed = renamedByOrder(dir, members, timesTell);
        found.clear();
        for (const Member &m : std::as_const(members))
            found << sourcesOf(dir, m, looks);
    }
    QList<Source> choice;
    for (const Sources &s : std::as_const(found))
        choice << s.own;
    done.back = putsBack(steps);
    done.whole = !said.mixed;
    done.gone = said.gone;
    done.unsure = said.unsure;
    auto stopped = [&] {
        done.holds = holdsOf(dir, members, done.back, done.whole, looks);
        return done;
    };

    // Whether a file of the set may be replaced or removed is asked again at
    // the moment it would be (asNoted), not taken from the look above.
    auto keep = [&](const Member &m) {
        const QString path = dir.filePath(m.name);
        const std::optional<QString> kept = keepAside(path);
        if (kept)
            done.kept << FileProblem(keptKindFor(m.said(), timesTell), path, 0, *kept);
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
            if (asNoted(dir, m, timesTell)) {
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
    // The old content of a file that may hold either stays, under a name of
    // the file's own.
    for (const QString &backup : std::as_const(said.keep)) {
        const QString path = dir.filePath(backup);
        if (!fileOrLinkThere(path))
            continue;
        const QString of = dir.filePath(saveFileOwner(backup));
        const std::optional<QString> kept = keepAside(path, of);
        if (kept) {
            done.kept << FileProblem(Kind::KeptOld, of, 0, *kept);
            renamed = true;
        } else {
            failed(Kind::NotKept, of, errno);
        }
    }
    // One flush makes every rename last before anything the record could
    // still need goes.
    if (renamed && !syncFolder(dir.path()))
        failed(Kind::FolderNotFlushed, dir.path(), errno);
    if (done.failure)
        return stopped();

    // The removals, in the record's order: the files of the set it takes out
    // (still as noted, else kept aside), then the program's own names.
    QStringList removals;
    for (const CommitStep &step : std::as_const(steps)) {
        const bool setFile =
            std::any_of(toRemove.begin(), toRemove.end(), [&](const Member *m) { return m->name == step.to; });
        if (step.kind == CommitStep::Remove && !removals.contains(step.to)
            && (!saveFileOwner(step.to).isEmpty() || setFile))
            removals << step.to;
    }
    for (const Member &m : std::as_const(members))
        for (const QString &name : m.ours)
            if (!removals.contains(name) && !said.keep.contains(name))
                removals << name;
    for (const QString &name : std::as_const(removals)) {
        const QString path = dir.filePath(name);
        if (saveFileOwner(name).isEmpty()) {
            const auto m =
                std::find_if(toRemove.begin(), toRemove.end(), [&](const Member *m) { return m->name == name; });
            if (!entryExists(path))
                continue;
            if (!asNoted(dir, **m, timesTell)) {
                keep(**m);
                continue;
            }
        } else {
            // The program's own names go by name, whatever they hold; a
            // folder under one is none of its own.
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
        }
        if (!removeFile(path))
            failed(Kind::Error, path, errno);
        else
            done.removed << name;
    }
    if (done.failure)
        return stopped();
    // A record that is no longer the one held (another process wrote one
    // meanwhile where the disk cannot lock) is that process's.
    if (lock.stillNamed(journalPath) && !removeFile(journalPath))
        done.journalLeft = FileProblem(Kind::JournalLeft, journalPath, errno);
    return done;
}

FileProblem whatItDid(const QString &journalPath, const Completion &done)
{
    FileProblem did(!done.whole ? Kind::NotWhole : done.back ? Kind::PutBack : Kind::Completed, setNameOf(journalPath));
    did.replaced = done.replaced;
    did.removed = done.removed;
    did.gone = done.gone;
    did.unsure = done.unsure;
    return did;
}

} // namespace CommitRecord

using CommitRecord::isBackupName;
using Kind = FileProblem::Kind;

std::optional<QList<CommitStep>> readCommitJournal(const QByteArray &text)
{
    using CommitRecord::isPlainName;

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
        // What a start found: a name, or nothing for a set left mixed.
        static const QByteArray foundKinds = "KGU";
        if (fields[0].size() == 1 && foundKinds.contains(fields[0][0])) {
            const QString name = QString::fromUtf8(fields.value(1));
            if (fields.size() != 2 || !isPlainName(name))
                return std::nullopt;
            const auto kind = CommitStep::Kind(CommitStep::Keep + foundKinds.indexOf(fields[0][0]));
            steps.push_back({kind, {}, name, {}, {}});
            continue;
        }
        if (fields[0] == "P") {
            if (fields.size() != 1)
                return std::nullopt;
            steps.push_back({CommitStep::Mixed, {}, {}, {}, {}});
            continue;
        }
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
        switch (step.kind) {
        case CommitStep::Rename:
        case CommitStep::Remove:
            break;
        case CommitStep::Keep:
            // Only a backup of a file of the set is kept as its old file.
            if (!isBackupName(step.to) || !FileSetNaming::isMember(writer, set, saveFileOwner(step.to)))
                return FileProblem(Kind::NotOfTheSet, step.to, 0, set);
            continue;
        case CommitStep::Gone:
        case CommitStep::Unsure:
            if (!FileSetNaming::isMember(writer, set, step.to))
                return FileProblem(Kind::NotOfTheSet, step.to, 0, set);
            continue;
        case CommitStep::Mixed:
            continue;
        }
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

