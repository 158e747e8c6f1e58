#pragma once

#include "platform/atomicfile.h"

#include <QFileInfo>

#include <functional>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// What became of a save run in a child process.
enum class KillOutcome {
    Killed,   // stopped right before the n-th rename and killed with SIGKILL
    Finished, // it made fewer renames and ended normally
    Failed,   // it ended otherwise
};

// The steps a save can be killed at: right before a rename that makes a file
// current, or right after a file or folder reached the disk.
enum class KillStep { Rename, Flush };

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
        if (step == KillStep::Rename)
            setRenameObserver([&](const QString &, const QString &) { stop(); });
        else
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
#include <QStringList>
#include <gtest/gtest.h>

// Kills save at each of its renames (or flushes) in turn, each time starting
// from the old files (writeOld), and runs what the next start runs (startUp).
// The files must then be all old or all new, and nothing of the save may be
// left in folder. Returns how many such steps the save made.
inline int expectOldOrNewSetAtEveryKill(const QStringList &paths, const QString &folder,
                                        const std::function<void()> &writeOld, const std::function<void()> &save,
                                        const std::function<void()> &startUp, KillStep step = KillStep::Rename)
{
    auto contents = [&] {
        QList<QByteArray> all;
        for (const QString &p : paths)
            all << (QFileInfo::exists(p) ? readAll(p) : QByteArray("(missing)"));
        return all;
    };
    writeOld();
    const QList<QByteArray> oldSet = contents();
    save();
    const QList<QByteArray> newSet = contents();
    EXPECT_NE(oldSet, newSet);
    bool sawOld = false;
    bool sawNew = false;
    for (int n = 1; n < 200; ++n) {
        writeOld();
        const KillOutcome outcome = saveKilledAt(step, n, save);
        EXPECT_NE(outcome, KillOutcome::Failed) << "step " << n;
        startUp();
        const QList<QByteArray> now = contents();
        EXPECT_TRUE(now == oldSet || now == newSet) << "killed at rename " << n << ": a mixed set";
        (now == oldSet ? sawOld : sawNew) = true;
        const QStringList left = QDir(folder).entryList({QStringLiteral("*.lumor-*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << "killed at rename " << n << ": " << left.join(u' ').toStdString();
        if (outcome != KillOutcome::Killed) {
            EXPECT_EQ(now, newSet);
            EXPECT_TRUE(sawOld && sawNew) << "a kill early keeps the old set, a kill late completes the new one";
            return n - 1;
        }
    }
    ADD_FAILURE() << "the save never finished";
    return -1;
}
