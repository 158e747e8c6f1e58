#pragma once

#include "platform/filesetnaming.h"
#include "platform/recordlock.h"
#include "platform/systemerror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The record of a save of a file set (its journal, NAME.lumor-commit beside
// the set's first file): lines of steps, plain names of files in its own
// folder, so that a program folder moved after a kill still finds its files:
//   R<TAB>from<TAB>to<TAB>what from holds<TAB>what to holds before ("-": nothing)
//                       rename from (a temporary file or backup) over to
//   X<TAB>name[<TAB>what it holds]
//                       remove name
// and, where a start that completes the record wrote its choice into it, what
// it found, so that whichever start completes it says the same:
//   K<TAB>backup        keep the backup aside as the old file (NAME.kept-...)
//   G<TAB>name          the content the save was to give name is gone
//   U<TAB>name          name may hold the old file or the new: left as it is
//   P                   the set ends part old, part new
// What a file holds is noted as the file system says it (FileIdentity; "U":
// not noted). A temporary file or backup is the program's by its name; what
// the record notes of one only tells, once it is renamed, whether the name
// holds it. Records of earlier versions noted other identities, or none;
// they are read the same way.

// One step of a journal: a rename (from over to) or a removal (to), with
// what the journal notes (FileIdentity) of a rename's file (the new file or
// backup it puts in) and of the file of the set it replaces or removes;
// empty where it notes nothing; or what a start found (Keep, Gone, Unsure:
// to; Mixed).
struct CommitStep {
    enum Kind { Rename, Remove, Keep, Gone, Unsure, Mixed } kind;
    QString from; // a rename's file
    QString to;
    QByteArray fromId;
    QByteArray toId;
};
// The steps of a journal's text; nothing when any line is no step or names
// anything but a plain file name (no folder part, not empty, not "." or "..").
std::optional<QList<CommitStep>> readCommitJournal(const QByteArray &text);

// Why a journal under this name with these steps is none that one of the
// writers could have written; empty when it could. The program names a
// journal after the first file of its set (NAME.lumor-commit); each rename
// puts one of its temporary files or backups under the file of the set it was
// made for, and each removal names such a file, a part the writer takes out
// of a set (NAME.lag2 of a text) or a file the journal puts in from a
// temporary file (a file new to the folder that a roll-back takes away
// again), never one it notes as no file.
FileProblem journalNotOurs(const QString &journalName, const QList<CommitStep> &steps,
                           const QList<FileSetNaming::Writer> &writers = FileSetNaming::all());

namespace CommitRecord {

// A rename step of a record (from over to), by the files' names, with what
// the record notes of both; and a removal step.
CommitStep renameStep(const QString &from, const QString &to, const QByteArray &fromSaid, const QByteArray &toSaid);
CommitStep removeStep(const QString &file, const QByteArray &said = {});
// A record's text, as a save writes it.
QByteArray textOf(const QList<CommitStep> &steps);

// Anything under the name, a link to nothing included.
bool entryExists(const QString &path);
// A folder under the name (never followed through a link).
bool isFolder(const QString &path);
// A file or a link under the name (a backup of a link is a link).
bool fileOrLinkThere(const QString &path);
// Whether a name is one of the program's backups (NAME.lumor-save-backup).
bool isBackupName(const QString &name);
// The name a journal is for (NAME for NAME.lumor-commit).
QString setNameOf(const QString &journalPath);

// Moves what is under path aside in its folder, under a name no writer or
// reader of the program uses and nothing of the program removes
// (NAME.kept-20261216-0812, then NAME.kept-20261216-0812-2, ...): a rename,
// which reads nothing and never replaces another file. A backup kept as the
// old file takes the name of the file it stands for (as). The new path, or
// nothing with errno.
std::optional<QString> keepAside(const QString &path, const QString &as = {});

// What completing a record did.
struct Completion {
    std::optional<FileProblem> failure; // a step failed: the record stays for the next save or start
    SetHolds holds = SetHolds::Mixed;   // with a failure: what the set holds until then
    FileProblem journalLeft;            // every step done, but the record could not be removed
    QStringList replaced;               // names put in
    QStringList removed;                // names removed
    QList<FileProblem> kept;            // files moved aside
    QStringList gone;                   // files whose content the record was to give them is lost
    QStringList unsure;                 // files that may hold the old content or the new, left as they are
    bool whole = true;                  // false: the set is part old, part new
    bool back = false;                  // the record completed puts the old files back
};

// Completes a record of a save, whatever the state a kill or a disk error
// left: the renames (each file of the set that is not as the record notes it
// moved aside first, to NAME.kept-<date>-<time>), one flush of the folder,
// the removals. Where the record's own end cannot be reached (a new file is
// gone), the other end is taken (the old set where the new files are gone,
// the new where the old are), or as much of each as is there; where a file
// may hold either (its temporary file gone, nothing on the disk to tell), it
// is left as it is, its old content kept aside, and the set told part old,
// part new. The record is first written again to say so. Nothing of the files
// is read. timesTell: the disk dates a write (RecordLock::diskDatesWrites);
// where it does not, no file of the set is taken as noted by its times and
// every one the record would replace or remove is kept aside. lock holds the
// record (or nothing, where the disk cannot lock) and goes over to a record
// written again. renamedByTheSave: the save that wrote the record completes
// it right after its own renames. The record goes only when every step is done; otherwise it
// stays, with the files it still needs, for the next save or start.
Completion complete(const QString &journalPath, const QList<CommitStep> &steps, RecordLock &lock,
                    bool timesTell = true, bool renamedByTheSave = false);

// What a completed record did to its set, for the log: Completed, PutBack or
// NotWhole, naming the set and the files put in, removed and gone.
FileProblem whatItDid(const QString &journalPath, const Completion &done);

} // namespace CommitRecord
