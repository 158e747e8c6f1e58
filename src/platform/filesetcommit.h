#pragma once

#include "platform/atomicfile.h"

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

// False, with *error as "path: reason", when the set could not be written;
// the old files then stay as they were, and new files of the set are taken away.
// The files of a set share one folder. A file there whose name differs only in
// letter case (TXT.RBC for txt.rbc) is the set's file: it is written over under
// its own name. The files named in leaving (that exist, in any letter case)
// leave the set with it: they go when the new files are in place. Every file
// the save makes is created afresh, so a link under a target's name is
// replaced, never written through; a journal or backup already under the
// set's names (one a start-up left for a look) stops the save, said in
// *error, and stays as it is.
bool commitFileSet(const QList<FileContent> &files, QString *error = nullptr, const QStringList &leaving = {});

// Completes the commits a kill interrupted in a folder (journals found there),
// or finishes putting back the old files where that is what they list. Only
// call it while no save can be running. Returns how many were completed. A
// journal that names anything but a plain file name of its own folder is not
// obeyed, and one whose steps fail is kept for the next start, with the files
// it needs; each is described in *problems.
int completeInterruptedCommits(const QString &folder, QStringList *problems = nullptr);

// One step of a journal: a rename (from over to) or a removal (to).
struct CommitStep {
    enum Kind { Rename, Remove } kind;
    QString from; // a rename's file
    QString to;
};
// The steps of a journal's text; nothing when any line is no step or names
// anything but a plain file name (no folder part, not empty, not "." or "..").
std::optional<QList<CommitStep>> readCommitJournal(const QByteArray &text);
