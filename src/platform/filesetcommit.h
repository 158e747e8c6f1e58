#pragma once

#include "platform/atomicfile.h"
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
// journal beside the first file lists the renames; the moment the journal is
// in place the set is decided. The renames follow, the folder is flushed once
// and the journal goes. A start-up that finds a journal completes what it lists.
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
    // Something not made by this save stands under a name the save needs (a
    // journal or a backup that is no longer one of ours, or is not a file).
    bool inTheWay = false;
    // A failed save whose old files could not all be put back yet: the set is
    // part old, part new until the next save of the set or the next start
    // completes the journal that stays.
    bool unsettled = false;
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

// Writes the set. A failure leaves the old files as they were and takes the
// new files of the set away. The files of a set share one folder. A file there
// whose name differs only in letter case (TXT.RBC for txt.rbc) is the set's
// file: it is written over under its own name. The files named in leaving
// (that exist, in any letter case) leave the set with it: they go when the new
// files are in place. Every file the save makes is created afresh, so a link
// under a target's name is replaced, never written through. A journal an
// earlier save of the set left is completed first; anything else under the
// journal's or a backup's name (a file the program did not write, a folder, a
// link) stops the save and stays as it is.
CommitResult commitFileSet(const QList<FileContent> &files, const QStringList &leaving = {});

// Completes the commits a kill interrupted in a folder (journals found there),
// or finishes putting back the old files where that is what they list. Only
// call it while no save can be running. Returns how many were completed. A
// journal this program could not have written is not obeyed, and one whose
// steps fail is kept for the next start, with the files it needs; each is
// described in *problems. *done gets a line for each journal completed or
// rolled back, naming its set.
int completeInterruptedCommits(const QString &folder, QList<FileProblem> *problems, QList<FileProblem> *done = nullptr);
// The same, told in English.
int completeInterruptedCommits(const QString &folder, QStringList *problems = nullptr, QStringList *done = nullptr);

// One step of a journal: a rename (from over to) or a removal (to).
struct CommitStep {
    enum Kind { Rename, Remove } kind;
    QString from; // a rename's file
    QString to;
};
// The steps of a journal's text; nothing when any line is no step or names
// anything but a plain file name (no folder part, not empty, not "." or "..").
std::optional<QList<CommitStep>> readCommitJournal(const QByteArray &text);

// Why a journal under this name with these steps is none this program could
// have written; empty when it could. The program names a journal after the
// first file of its set (NAME.lumor-commit); each rename puts one of its
// temporary files or backups under the name it was made for, and each removal
// names such a file, a part of the set (a file with the set's base name:
// NAME.lag2 for NAME.lag) or a file the journal puts in from a temporary file
// (a file new to the folder that a roll-back takes away again).
FileProblem journalNotOurs(const QString &journalName, const QList<CommitStep> &steps);
// The same, in English words.
QString notAJournalOfOurs(const QString &journalName, const QList<CommitStep> &steps);
