#pragma once

// The sign data set of the save-record tests: an old set an earlier build left,
// a build of the new one (killed at a rename where asked), and what a start
// does in the card's folder.
#include "platform/atomicfile.h"
#include "platform/filesetcommit.h"
#include "platform/systemerror.h"
#include "support/killatrename.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace signdataset {

using K = FileProblem::Kind;

inline const QStringList signData = {"FRAME000.LMX", "SCHED000.LMX", "PARAM000.LMX", "MOVIE000.lmx"};

inline QByteArray oldBytes(const QString &name)
{
    return "old " + name.toUtf8();
}

inline QByteArray newBytes(const QString &name)
{
    return "new " + name.toUtf8();
}

// Writes the old set as an earlier build left it, an hour before.
inline void writeOldSet(const QString &folder)
{
    for (const QString &name : signData) {
        const QString path = folder + "/" + name;
        writeAll(path, oldBytes(name));
        const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
}

inline CommitResult buildNewSet(const QString &folder)
{
    QList<FileContent> set;
    for (const QString &name : signData)
        set << FileContent{folder + "/" + name, newBytes(name)};
    return commitFileSet(set);
}

// A build killed right before its n-th rename (1: its record, 2: FRAME000.LMX,
// 3: SCHED000.LMX, ...), in a child process.
inline bool buildKilledBeforeRename(const QString &folder, int n)
{
    return saveKilledAtRename(n, [&] {
               if (!buildNewSet(folder))
                   ::_exit(3);
           })
           == KillOutcome::Killed;
}

// Sets a file's time of the last write, as a copy that does not keep it.
inline bool setTime(const QString &path, time_t when)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

inline QByteArray setIn(const QString &folder)
{
    QByteArray set;
    for (const QString &name : signData)
        set += (set.isEmpty() ? "" : "|") + readAll(folder + "/" + name).left(3);
    return set;
}

inline QStringList ourNamesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(".lumor-");
}

inline QMap<QString, QByteArray> keptIn(const QString &folder)
{
    QMap<QString, QByteArray> kept;
    for (const QString &name : QDir(folder).entryList({"*.kept-*"}, QDir::Files | QDir::Hidden))
        kept.insert(name, readAll(folder + "/" + name));
    return kept;
}

inline QStringList texts(const QList<FileProblem> &problems)
{
    QStringList all;
    for (const FileProblem &p : problems)
        all << p.text();
    return all;
}

inline QList<K> kindsOf(const QList<FileProblem> &problems)
{
    QList<K> kinds;
    for (const FileProblem &p : problems)
        kinds << p.kind;
    return kinds;
}

// What a start does in the card's folder: the records there completed, then
// what saves cut short left removed.
struct Start {
    QList<FileProblem> problems;
    QList<FileProblem> done;
};

inline Start startIn(const QString &folder)
{
    Start start;
    completeInterruptedCommits(folder, &start.problems, &start.done, {FileSetNaming::Writer::SignData});
    removeStaleSaveFiles(folder, nullptr, &start.problems);
    return start;
}

} // namespace signdataset
