#pragma once

#include "platform/atomicfile.h"
#include "platform/commitrecord.h"
#include "platform/filesetnaming.h"
#include "platform/systemerror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Files that belong together (a text's parts, layout record and bitmap) are
// replaced as one: after a kill at any instant, the next start finds either
// all old or all new files.
//
// Every new file is written and flushed under a temporary name beside its
// target and every current file gets a second name (its backup). Then a small
// journal (the save's record) beside the first file lists the renames, with
// what the file system says of each file of the set the save will replace or
// remove; the moment the journal is in place the set is decided. The renames
// follow, the folder is flushed once and the journal goes. The next start, or
// the next save of the set, that finds a journal completes it.
struct FileContent {
    QString path;
    QByteArray bytes;
};

// What became of a commit.
struct CommitResult {
    enum class Outcome {
        Failed,        // the old files are as they were
        Saved,         // the new files are in and nothing of the old set is left
        SavedLeftOver, // the new files are in; an old file could not be removed and
                       // stays listed in the journal, which the next save or start completes
    };
    Outcome outcome = Outcome::Saved;
    // The file a failure or a left-over is about (the first that failed).
    QString path;
    // Its system error number; 0 when the reason is none (a name in the way).
    int code = 0;
    // Something not made by this program stands under a name the save needs
    // (a journal none of its writers could have written, or what is no file
    // under a backup's name).
    bool inTheWay = false;
    // A failed save whose old files could not all be put back yet: the set is
    // part old, part new until the next save of the set or the next start
    // completes the journal that stays.
    bool unsettled = false;
    // What an unsettled set holds until then (never Old: a set whose old
    // files are all back is settled).
    using Holds = SetHolds;
    Holds holds = Holds::Mixed;
    // What failed, or the old file left over, as a value the language layer words.
    FileProblem problem;
    // What was done besides the save, for the log: a journal an earlier save
    // left completed first, a journal that could not be removed, a roll-back
    // that could not be completed.
    QList<FileProblem> log;

    bool saved() const { return outcome != Outcome::Failed; }
    explicit operator bool() const { return saved(); }
    // In English: "path: reason", or "saved; an old file could not be removed (path: reason)".
    QString message() const;
};

// Writes the set. Its files are named as one of the program's writers names
// a set (FileSetNaming), the first file first; the journal is named after it.
// A failure leaves the old files as they were and takes the
// new files of the set away. The files of a set share one folder. A file there
// whose name differs only in letter case (TXT.RBC for txt.rbc) is the set's
// file: it is written over under its own name. The files named in leaving
// (that exist, in any letter case) leave the set with it: they go when the new
// files are in place. Every file the save makes is created afresh, so a link
// under a target's name is replaced, never written through. A journal an
// earlier save of the set left is completed first; anything else under the
// journal's name (a file the program did not write, a folder, a link) stops
// the save and stays as it is. The save reads none of the files already there
// (but to copy them where the disk has no hard links).
CommitResult commitFileSet(const QList<FileContent> &files, const QStringList &leaving = {});

// Completes the commits a kill interrupted in a folder (journals found there).
// Only call it while no save can be running. Returns how many were completed.
// A journal is completed where one of the writers that save sets in the
// folder could have written it, whatever became of its files since: the set
// ends all new, or all old where the new files are gone. The program's own
// temporary files and backups are its by their names; a file of the set that
// the journal would replace or remove, and that is not as the journal notes
// it (nothing of it is read), is first moved aside in its folder
// (NAME.kept-<date>-<time>) and never removed. Any other journal is left as it
// is, the files it names too; one whose steps fail (a disk that refuses) is
// kept for the next start. *problems gets what was left, and a set that could
// be made neither all new nor all old; *done gets a line for each journal
// completed or put back, naming its set and every file it replaced or removed,
// and one for each file moved aside.
int completeInterruptedCommits(const QString &folder, QList<FileProblem> *problems, QList<FileProblem> *done = nullptr,
                               const QList<FileSetNaming::Writer> &writers = FileSetNaming::all());
// The same, told in English.
int completeInterruptedCommits(const QString &folder, QStringList *problems = nullptr, QStringList *done = nullptr,
                               const QList<FileSetNaming::Writer> &writers = FileSetNaming::all());
