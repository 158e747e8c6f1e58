#pragma once

#include "platform/atomicfile.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// What became of a save run in a child process.
enum class KillOutcome {
    Killed,   // stopped at its n-th step and killed with SIGKILL
    Finished, // it made fewer steps and ended normally
    Failed,   // it ended otherwise
};

// The steps a save can be killed at: right before a rename that makes a file
// current, right after a file or folder reached the disk, or either.
enum class KillStep { Rename, Flush, Any };

// Runs save in a child process that stops at its n-th step of the kind
// (counting from 1) and is killed there with SIGKILL by this process, as a
// power cut or kill -9 would. What the child left on the disk is what the
// next start finds.
inline KillOutcome saveKilledAt(KillStep step, int n, const std::function<void()> &save)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return KillOutcome::Failed;
    const pid_t child = ::fork();
    if (child < 0)
        return KillOutcome::Failed;
    if (child == 0) {
        ::close(ready[0]);
        int steps = 0;
        auto stop = [&] {
            if (++steps != n)
                return;
            const char stopped = 'k';
            [[maybe_unused]] const ssize_t written = ::write(ready[1], &stopped, 1);
            for (;;)
                ::pause();
        };
        if (step != KillStep::Flush)
            setRenameObserver([&](const QString &, const QString &) { stop(); });
        if (step != KillStep::Rename)
            setFlushObserver([&](const QString &) { stop(); });
        save();
        ::_exit(0);
    }
    ::close(ready[1]);
    char stopped = 0;
    ssize_t got;
    do {
        got = ::read(ready[0], &stopped, 1);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    if (got == 1)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == 1)
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? KillOutcome::Killed : KillOutcome::Failed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? KillOutcome::Finished : KillOutcome::Failed;
}

inline KillOutcome saveKilledAtRename(int n, const std::function<void()> &save)
{
    return saveKilledAt(KillStep::Rename, n, save);
}

#include "support/testfiles.h"

#include <QDir>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

// One step a save can be killed at: the n-th of its kind and the at-th of
// all (from 1), and what it does, told by the shape of the names it
// touches: "/" for a folder, the part of a name from ".lumor-" on with
// random letters as "?", "" for a name of the set itself.
struct SaveStep {
    KillStep kind;
    int n;
    int at;
    QString what;

    int index(KillStep of) const { return of == KillStep::Any ? at : n; }
};

inline QString shapeOfName(const QString &path)
{
    if (QFileInfo(path).isDir())
        return QStringLiteral("/");
    const QString name = QFileInfo(path).fileName();
    const qsizetype ours = name.indexOf(QLatin1String(".lumor-"));
    if (ours < 0)
        return QString();
    static const QRegularExpression random(QStringLiteral("(\\.lumor-save-)(?!backup$)[A-Za-z0-9]{6}$"));
    return name.mid(ours).replace(random, QStringLiteral("\\1?"));
}

// The steps save makes, in order, run here once.
inline QList<SaveStep> stepsOfSave(const std::function<void()> &save)
{
    QList<SaveStep> steps;
    int renames = 0;
    int flushes = 0;
    setRenameObserver([&](const QString &from, const QString &to) {
        steps.append({KillStep::Rename, ++renames, int(steps.size()) + 1,
                      QStringLiteral("rename %1 to %2").arg(shapeOfName(from), shapeOfName(to))});
    });
    setFlushObserver([&](const QString &path) {
        steps.append({KillStep::Flush, ++flushes, int(steps.size()) + 1, QStringLiteral("flush ") + shapeOfName(path)});
    });
    save();
    setRenameObserver({});
    setFlushObserver({});
    return steps;
}

inline int stepCount(const QList<SaveStep> &steps, KillStep kind)
{
    return kind == KillStep::Any ? int(steps.size())
                                 : int(std::count_if(steps.begin(), steps.end(),
                                                     [&](const SaveStep &s) { return s.kind == kind; }));
}

// Where to kill a save of these steps (see saveKilledAt): at every step of
// the kind, or only at the first two of each run of like steps (a rename of
// one member after another, a flush of one file after another): the first
// finds none of the run done, the second some. Every other step is kept.
inline QList<int> killPoints(const QList<SaveStep> &steps, KillStep kind, bool everyStep)
{
    QList<int> points;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const bool runGoesOn = i >= 2 && steps[i].what == steps[i - 1].what && steps[i].what == steps[i - 2].what;
        if ((kind == KillStep::Any || steps[i].kind == kind) && (everyStep || !runGoesOn))
            points.append(steps[i].index(kind));
    }
    return points;
}

// Kills save at each of its steps of the kind in turn, or at the chosen ones
// (everyStep false, see killPoints), each time starting from the old files
// (writeOld), and runs what the next start runs (startUp). The files must
// then be all old or all new, and nothing of the save may be left in folder.
// Returns the steps the save made.
inline QList<SaveStep> expectOldOrNewSetAtKills(const QStringList &paths, const QString &folder,
                                                const std::function<void()> &writeOld,
                                                const std::function<void()> &save,
                                                const std::function<void()> &startUp, KillStep step,
                                                bool everyStep)
{
    auto contents = [&] {
        QList<QByteArray> all;
        for (const QString &p : paths)
            all << (QFileInfo::exists(p) ? readAll(p) : QByteArray("(missing)"));
        return all;
    };
    writeOld();
    const QList<QByteArray> oldSet = contents();
    const QList<SaveStep> steps = stepsOfSave(save);
    const QList<QByteArray> newSet = contents();
    EXPECT_NE(oldSet, newSet);
    QList<int> points = killPoints(steps, step, everyStep);
    points.append(stepCount(steps, step) + 1);
    bool sawOld = false;
    bool sawNew = false;
    for (const int n : std::as_const(points)) {
        writeOld();
        const KillOutcome outcome = saveKilledAt(step, n, save);
        EXPECT_NE(outcome, KillOutcome::Failed) << "step " << n;
        startUp();
        const QList<QByteArray> now = contents();
        EXPECT_TRUE(now == oldSet || now == newSet) << "killed at step " << n << ": a mixed set";
        (now == oldSet ? sawOld : sawNew) = true;
        const QStringList left = QDir(folder).entryList({QStringLiteral("*.lumor-*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << "killed at step " << n << ": " << left.join(u' ').toStdString();
        if (outcome != KillOutcome::Killed) {
            EXPECT_EQ(n, points.last()) << "the save made fewer steps than when it ran here";
            EXPECT_EQ(now, newSet);
            EXPECT_TRUE(sawOld && sawNew) << "a kill early keeps the old set, a kill late completes the new one";
            return steps;
        }
    }
    ADD_FAILURE() << "the save made more steps than when it ran here";
    return steps;
}

// The same at every step of the kind; returns how many the save made.
inline int expectOldOrNewSetAtEveryKill(const QStringList &paths, const QString &folder,
                                        const std::function<void()> &writeOld, const std::function<void()> &save,
                                        const std::function<void()> &startUp, KillStep step = KillStep::Rename)
{
    return stepCount(expectOldOrNewSetAtKills(paths, folder, writeOld, save, startUp, step, true), step);
}
