#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Files that belong together (a text's parts, layout record and bitmap) are
// replaced as one: after a kill at any instant, the next start finds either
// all old or all new files.
//
// Every new file is written and flushed under a temporary name beside its
// target and every current file gets a second name (its backup). Then a small
// journal beside the first file lists the renames; the moment the journal is
// in place the set is decided. The renames follow and the journal goes. A
// start-up that finds a journal completes what it lists.
struct FileContent {
    QString path;
    QByteArray bytes;
};

// False, with *error as "path: reason", when the set could not be written;
// the old files then stay as they were, and new files of the set are taken away.
bool commitFileSet(const QList<FileContent> &files, QString *error = nullptr);

// Completes the commits a kill interrupted in a folder (journals found there).
// Only call it while no save can be running. Returns how many were completed.
int completeInterruptedCommits(const QString &folder);

// What a journal's name carries after the first file's name.
inline constexpr const char *CommitJournalMarker = ".lumor-commit";
