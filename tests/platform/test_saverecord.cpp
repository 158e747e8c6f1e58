// The edges of a save cut short: who may act on a save's record and when,
// what the disk can tell of a file, what a user puts under a set's name, and
// what a start says of a set it could not make whole.
#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/commitrecord.h"
#include "platform/fileidentity.h"
#include "platform/filesetcommit.h"
#include "platform/recordlock.h"
#include "platform/systemerror.h"
#include "support/journallines.h"
#include "support/killatrename.h"
#include "support/signdataset.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace signdataset;

// Work run in a child process that stops right before its n-th rename and
// waits there until the test lets it go on: a save or a start that still
// runs while another process looks at the same files.
class StoppedChild
{
public:
    StoppedChild(int n, const std::function<bool()> &work)
    {
        if (::pipe(m_stopped) != 0 || ::pipe(m_go) != 0)
            return;
        m_pid = ::fork();
        if (m_pid != 0) {
            ::close(m_stopped[1]);
            ::close(m_go[0]);
            return;
        }
        ::close(m_stopped[0]);
        ::close(m_go[1]);
        int renames = 0;
        setRenameObserver([&](const QString &, const QString &) {
            if (++renames != n)
                return;
            const char stop = 's';
            char go = 0;
            if (::write(m_stopped[1], &stop, 1) != 1 || ::read(m_go[0], &go, 1) != 1)
                ::_exit(4);
        });
        ::_exit(work() ? 0 : 3);
    }
    ~StoppedChild() { finish(); }

    // Whether the child stopped where it was told to.
    bool stopped()
    {
        char stop = 0;
        ssize_t got;
        do {
            got = ::read(m_stopped[0], &stop, 1);
        } while (got < 0 && errno == EINTR);
        return got == 1;
    }
    // Lets it go on and waits for it: its exit code (-1: killed or lost).
    int finish()
    {
        if (m_pid <= 0)
            return -1;
        const char go = 'g';
        [[maybe_unused]] const ssize_t sent = ::write(m_go[1], &go, 1);
        ::close(m_go[1]);
        ::close(m_stopped[0]);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_stopped[2] = {-1, -1};
    int m_go[2] = {-1, -1};
};

} // namespace

// A record is acted on by one process at a time. A save that still runs
// (stopped before its third rename, its record in place and FRAME000.LMX in)
// is left to itself by a start in another process, and by a save of the same
// set there; a start that is completing a record (another copy of the program
// on a shared card folder) is left to itself by a second start. None of them
// says anything of it, and the one that runs ends with the whole new set and
// nothing kept aside.
TEST(SaveRecord, ARecordIsActedOnByOneProcessAtATime)
{
    const QString record = QStringLiteral("FRAME000.LMX") + CommitJournalMarker;
    const struct {
        const char *what;
        bool killedFirst; // a build killed after its first rename, then a start that runs
        int stopAt;       // the rename the running process stops before
        mode_t shown;     // the record's mode as the card shows it (0: as made)
    } rows[] = {
        {"a build that still runs", false, 3, 0},
        {"a start that is completing a killed build", true, 1, 0},
        {"a start that is completing a killed build, one file in", true, 2, 0},
        // FAT, exFAT, NTFS and SMB drivers show the mode of their mount options.
        {"the same on a card that shows every file as everyone's", true, 1, 0777},
        {"the same on a card that shows every file as everyone's, one file in", true, 2, 0666},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        writeOldSet(dir.path());
        if (row.killedFirst) {
            ASSERT_TRUE(buildKilledBeforeRename(dir.path(), 3));
        }
        if (row.shown) {
            ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(record)).constData(), row.shown), 0);
        }
        StoppedChild running(row.stopAt, [&] {
            if (row.killedFirst) {
                const Start start = startIn(dir.path());
                return start.problems.isEmpty() && kindsOf(start.done) == QList<K>{K::Completed};
            }
            return bool(buildNewSet(dir.path()));
        });
        ASSERT_TRUE(running.stopped());
        ASSERT_TRUE(QFileInfo::exists(dir.filePath(record)));
        const QStringList before = everythingUnder(dir.path());

        const Start second = startIn(dir.path());
        EXPECT_EQ(texts(second.problems), QStringList());
        EXPECT_EQ(texts(second.done), QStringList());
        const CommitResult save = buildNewSet(dir.path());
        EXPECT_FALSE(save);
        EXPECT_EQ(save.problem.kind, K::RecordBusy) << save.message().toStdString();
        EXPECT_EQ(QFileInfo(save.problem.path).fileName(), "FRAME000.LMX");
        EXPECT_EQ(everythingUnder(dir.path()), before) << "the other process's files were touched";

        EXPECT_EQ(running.finish(), 0);
        EXPECT_EQ(setIn(dir.path()), "new|new|new|new");
        EXPECT_EQ(ourNamesIn(dir.path()), QStringList());
        EXPECT_EQ(keptIn(dir.path()), (QMap<QString, QByteArray>()));
    }
}

namespace {

// The file opened as flags say and locked (F_RDLCK, F_WRLCK) through that
// open file, as another process holds it; -1 where either failed.
int lockedOpen(const QString &path, int flags, short type)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The lock is the record's own, and only a write lock counts. A reader's
// lock on the record (anybody who can read the folder can take one) never
// keeps a start from completing it, and a record whose save was killed is
// completed by the next start whatever lock that save held. A write lock
// keeps every start and save away whoever holds it and whatever mode and
// owner the disk shows (a card shows every file as everyone's, or as root's):
// only whoever can open the record for writing can take one. The save kept
// away says so, and once the holder ends, the next start completes it.
TEST(SaveRecord, OnlyAWriteLockKeepsAStartAwayWhateverTheRecordsMode)
{
    QTemporaryDir dir;
    writeOldSet(dir.path());
    ASSERT_TRUE(buildKilledBeforeRename(dir.path(), 3));
    const QString record = dir.filePath(QStringLiteral("FRAME000.LMX") + CommitJournalMarker);
    const int reader = lockedOpen(record, O_RDONLY, F_RDLCK);
    ASSERT_GE(reader, 0);
    const Start start = startIn(dir.path());
    ::close(reader);
    EXPECT_EQ(texts(start.problems), QStringList());
    EXPECT_EQ(kindsOf(start.done), QList<K>{K::Completed});
    EXPECT_EQ(setIn(dir.path()), "new|new|new|new");
    EXPECT_EQ(ourNamesIn(dir.path()), QStringList());

    const struct {
        const char *what;
        mode_t mode;
        bool otherOwner;
    } rows[] = {
        {"as the save made it", 0, false},
        {"everyone's (a card mounted with umask=000)", 0777, false},
        {"another owner's, everyone may write it", 0666, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir card;
        writeOldSet(card.path());
        ASSERT_TRUE(buildKilledBeforeRename(card.path(), 3));
        const QString held = card.filePath(QStringLiteral("FRAME000.LMX") + CommitJournalMarker);
        if (row.mode) {
            ASSERT_EQ(::chmod(QFile::encodeName(held).constData(), row.mode), 0);
        }
        if (row.otherOwner && ::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(held).constData(), 4242, 4242), 0);
        }
        const int writer = lockedOpen(held, O_RDWR, F_WRLCK);
        ASSERT_GE(writer, 0);
        const QStringList before = everythingUnder(card.path());
        const Start kept = startIn(card.path());
        const CommitResult save = buildNewSet(card.path());
        EXPECT_EQ(texts(kept.problems), QStringList());
        EXPECT_EQ(texts(kept.done), QStringList());
        EXPECT_EQ(save.problem.kind, K::RecordBusy) << save.message().toStdString();
        EXPECT_EQ(everythingUnder(card.path()), before) << "the holder's files were touched";
        ::close(writer);
        const Start after = startIn(card.path());
        EXPECT_EQ(texts(after.problems), QStringList());
        EXPECT_EQ(setIn(card.path()), "new|new|new|new");
        EXPECT_EQ(keptIn(card.path()), (QMap<QString, QByteArray>()));
    }
}

// A record that another process holds is found held by a second one; once
// it is let go, it is free; a name that holds nothing is gone.
TEST(RecordLock, AHeldRecordIsFreeOnceLetGo)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("FRAME000.LMX") + CommitJournalMarker);
    writeAll(record, "R\tFRAME000.LMX.lumor-save-Ab12Cd\tFRAME000.LMX\tU\t-\n");
    RecordLock lock;
    ASSERT_EQ(lock.take(record), RecordLock::Taken::Locked);
    const pid_t child = ::fork();
    if (child == 0) {
        RecordLock other;
        ::_exit(other.take(record) == RecordLock::Taken::Held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    lock = RecordLock();
    RecordLock again;
    EXPECT_EQ(again.take(record), RecordLock::Taken::Locked);
    EXPECT_EQ(RecordLock().take(dir.filePath("none")), RecordLock::Taken::Gone);
}

// What a user puts under a name of a set that is no file (a FIFO, a socket, a
// folder) never stops the set's saves: a save moves it aside as it is and
// says so, makes no backup of it, and the next saves go in as usual. What is
// no folder under a backup's name is the program's, and goes.
TEST(SaveRecord, WhatAUserPutsUnderASetsNameNeverStopsItsSaves)
{
    const struct {
        const char *what;
        std::function<bool(const QString &path)> make;
        mode_t type;
    } rows[] = {
        {"a FIFO", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, S_IFIFO},
        {"a socket",
         [](const QString &p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             struct sockaddr_un at {};
             at.sun_family = AF_UNIX;
             const QByteArray name = QFile::encodeName(p);
             if (fd < 0 || size_t(name.size()) >= sizeof(at.sun_path))
                 return false;
             ::memcpy(at.sun_path, name.constData(), size_t(name.size()));
             const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof(at)) == 0;
             ::close(fd);
             return bound;
         },
         S_IFSOCK},
        {"a folder with a file in it", [](const QString &p) { return writeAll(p + "/inside", "the user's"); },
         S_IFDIR},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        const QString lag = dir.filePath("note.lag");
        const QString rbc = dir.filePath("note.rbc");
        auto save = [&](const QByteArray &tag) { return commitFileSet({{lag, tag + " lag"}, {rbc, tag + " rbc"}}); };
        ASSERT_TRUE(save("first"));
        ASSERT_TRUE(QFile::remove(lag));
        ASSERT_TRUE(row.make(lag));
        const CommitResult second = save("second");
        EXPECT_TRUE(second) << second.message().toStdString();
        ASSERT_EQ(kindsOf(second.log), QList<K>{K::KeptNoFile}) << texts(second.log).join(u'\n').toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(second.log[0].other).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, row.type);
        const CommitResult third = save("third");
        EXPECT_TRUE(third) << third.message().toStdString();
        EXPECT_EQ(readAll(lag), "third lag");
        EXPECT_EQ(ourNamesIn(dir.path()), QStringList());

        // The same thing under the backup's name goes.
        ASSERT_TRUE(row.make(lag + SaveFileMarker + "backup") || row.type == S_IFDIR);
        if (row.type != S_IFDIR) {
            const CommitResult fourth = save("fourth");
            EXPECT_TRUE(fourth) << fourth.message().toStdString();
            EXPECT_EQ(ourNamesIn(dir.path()), QStringList());
        }
    }
}

// A build killed once every new file was in and FRAME000.LMX's backup was
// gone (its second removal), the new MOVIE000.lmx then taken away by the
// user: the set can be made neither all new nor all old. Whichever start
// completes the record (the first, or the next after the first was killed at
// any of its steps, right after it wrote its choice into the record too)
// says the same: part old, part new, MOVIE000.lmx gone.
TEST(SaveRecord, AStartCutShortAfterItsChoiceIsToldTheSameByTheNext)
{
    auto leaveMixed = [](const QString &folder) {
        // Killed at the flush after the renames (its last): every backup
        // still there.
        QTemporaryDir scratch;
        writeOldSet(scratch.path());
        const QList<SaveStep> build = stepsOfSave([&] { buildNewSet(scratch.path()); });
        writeOldSet(folder);
        const KillOutcome killed = saveKilledAt(KillStep::Flush, stepCount(build, KillStep::Flush), [&] {
            if (!buildNewSet(folder))
                ::_exit(3);
        });
        return killed == KillOutcome::Killed && setIn(folder) == "new|new|new|new"
               && QFile::remove(folder + "/FRAME000.LMX" + SaveFileMarker + "backup")
               && QFile::remove(folder + "/MOVIE000.lmx");
    };
    auto toldMixed = [](const QList<FileProblem> &said) {
        return said.size() == 1 && said[0].kind == K::NotWhole && said[0].gone == QStringList{"MOVIE000.lmx"}
               && said[0].text().contains("part old, part new");
    };
    int steps = 0;
    for (int n = 0; n < 60; ++n) {
        SCOPED_TRACE(testing::Message() << "the start killed at its step " << n);
        QTemporaryDir dir;
        ASSERT_TRUE(leaveMixed(dir.path()));
        QList<FileProblem> said;
        if (n == 0) {
            said = startIn(dir.path()).problems;
        } else {
            const KillOutcome first = saveKilledAt(KillStep::Any, n, [&] { startIn(dir.path()); });
            ASSERT_NE(first, KillOutcome::Failed);
            if (first == KillOutcome::Finished) {
                steps = n - 1;
                break;
            }
            said = startIn(dir.path()).problems;
        }
        EXPECT_TRUE(toldMixed(said)) << texts(said).join(u'\n').toStdString();
        EXPECT_EQ(setIn(dir.path()), "new|new|new|old");
        EXPECT_EQ(ourNamesIn(dir.path()), QStringList());
    }
    EXPECT_GT(steps, 2);
}

// A build killed once FRAME000.LMX went in, on a card the start can no longer
// write (write-protected, or mounted read-only after errors), or one where a
// file to keep aside cannot be moved (999 kept names taken): the start says
// the record is not completed and that the card holds part of each build
// until then, and a build meanwhile says the same, never that the card was
// kept as it was.
TEST(SaveRecord, ACardLeftMixedIsAlwaysSaid)
{
    const struct {
        const char *what;
        int fault;             // the error a step meets
        const char *refusedAt; // the steps that meet it: renames onto names with this in them ("": every step)
    } rows[] = {
        {"a read-only card", EROFS, ""},
        {"no name left to keep a changed file aside", EIO, ".kept-"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        writeOldSet(dir.path());
        ASSERT_TRUE(buildKilledBeforeRename(dir.path(), 3));
        // The user wrote PARAM000.LMX since: it is to be kept aside.
        ASSERT_TRUE(writeAll(dir.filePath("PARAM000.LMX"), "the user's"));
        const QString refusedAt = QString::fromLatin1(row.refusedAt);
        setDiskFault([&](DiskStep step, const QString &at) {
            if (refusedAt.isEmpty())
                return row.fault;
            return step == DiskStep::Rename && at.contains(refusedAt) ? row.fault : 0;
        });
        const Start start = startIn(dir.path());
        const CommitResult build = buildNewSet(dir.path());
        setDiskFault(nullptr);

        ASSERT_EQ(kindsOf(start.problems), QList<K>{K::NotCompleted}) << texts(start.problems).join(u'\n').toStdString();
        ASSERT_TRUE(start.problems[0].holds.has_value());
        EXPECT_EQ(*start.problems[0].holds, SetHolds::Mixed);
        EXPECT_TRUE(start.problems[0].text().contains("part old, part new")) << start.problems[0].text().toStdString();
        EXPECT_EQ(readAll(dir.filePath("PARAM000.LMX")), "the user's");
        EXPECT_FALSE(build);
        EXPECT_TRUE(build.unsettled) << build.message().toStdString();
        EXPECT_EQ(build.holds, SetHolds::Mixed);

        // Once the card takes writes again, the next start finishes it.
        const Start later = startIn(dir.path());
        EXPECT_EQ(texts(later.problems), QStringList());
        EXPECT_EQ(setIn(dir.path()), "new|new|new|new");
        EXPECT_TRUE(keptIn(dir.path()).values().contains("the user's"));
    }
}

// A file whose new content went in before the kill, or did not: its
// temporary file is gone, and nothing on the disk tells it (a card without
// hard links, the folder's times not kept by a copy). The start says the set
// is part old, part new, leaves the file as it is and keeps the old bytes
// under a name of the file's own; it never tells it completed.
TEST(SaveRecord, AFileNothingTellsFromTheOldIsLeftAndItsOldBytesKept)
{
    const struct {
        const char *what;
        int killedAt;           // the rename the build is killed before
        bool tempTakenAway;     // FRAME000.LMX's new file taken away after the kill
        QByteArray frame;       // what FRAME000.LMX holds after the start
    } rows[] = {
        {"renamed in, then the folder copied without its times", 3, false, "new"},
        {"never renamed in, its new file taken away, the folder copied without its times", 2, true, "old"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        writeOldSet(dir.path());
        setHardLinksAllowed(false);
        ASSERT_EQ(saveKilledAtRename(row.killedAt, [&] {
                      if (!buildNewSet(dir.path()))
                          ::_exit(3);
                  }),
                  KillOutcome::Killed);
        setHardLinksAllowed(true);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (row.tempTakenAway && name.startsWith("FRAME000.LMX.lumor-save-") && !name.endsWith("backup")) {
                ASSERT_TRUE(QFile::remove(dir.filePath(name)));
            } else if (!name.endsWith(CommitJournalMarker)) {
                ASSERT_TRUE(setTime(dir.filePath(name), 978307200));
            }
        }
        const Start start = startIn(dir.path());
        ASSERT_EQ(kindsOf(start.problems), QList<K>{K::NotWhole}) << texts(start.problems).join(u'\n').toStdString();
        EXPECT_EQ(start.problems[0].unsure, QStringList{"FRAME000.LMX"});
        EXPECT_EQ(readAll(dir.filePath("FRAME000.LMX")).left(3), row.frame);
        QStringList keptOld;
        for (const FileProblem &d : start.done)
            if (d.kind == K::KeptOld)
                keptOld << QFileInfo(d.other).fileName();
        ASSERT_EQ(keptOld.size(), 1) << texts(start.done).join(u'\n').toStdString();
        EXPECT_TRUE(keptOld[0].startsWith("FRAME000.LMX.kept-"));
        EXPECT_EQ(readAll(dir.filePath(keptOld[0])), oldBytes("FRAME000.LMX"));
        EXPECT_EQ(ourNamesIn(dir.path()), QStringList());
        EXPECT_TRUE(buildNewSet(dir.path()));
        EXPECT_EQ(readAll(dir.filePath(keptOld[0])), oldBytes("FRAME000.LMX")) << "a kept file is never removed";
    }
}

namespace {

// The field of a record's rename line for name: 3 what the new file is
// noted as, 4 what the file found under name is.
QByteArray notedIn(const QString &record, const QString &name, int field)
{
    for (const QByteArray &line : readAll(record).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 5 && fields[0] == "R" && fields[2] == name.toUtf8())
            return fields[field];
    }
    return {};
}

} // namespace

// Three guards of the start, each where nothing else would catch what it
// stops:
// - a name that is still its backup's other name holds the old file, even
//   where its time says it is the new one (the new file was lost, and the
//   old one got the new file's time);
// - a file kept aside never takes the name of an earlier kept file;
// - a file noted with its backup as a second name is as noted only while it
//   still is that (another file with the same size and times renamed over it
//   in the tick the save noted it).
TEST(SaveRecord, GuardsThatNothingElseHolds)
{
    const QString frameRecord = QStringLiteral("FRAME000.LMX") + CommitJournalMarker;
    {
        SCOPED_TRACE("the backup's other name, with the new file's time");
        QTemporaryDir dir;
        writeOldSet(dir.path());
        ASSERT_TRUE(buildKilledBeforeRename(dir.path(), 2));
        const QByteArray newNoted = notedIn(dir.filePath(frameRecord), "FRAME000.LMX", 3);
        const QList<QByteArray> fields = newNoted.mid(1).split('-');
        ASSERT_EQ(fields.size(), 5) << newNoted.toStdString();
        for (const QString &name : QDir(dir.path()).entryList({"FRAME000.LMX.lumor-save-??????"}, QDir::Files)) {
            if (!name.endsWith("backup")) {
                ASSERT_TRUE(QFile::remove(dir.filePath(name)));
            }
        }
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(fields[1].toLongLong()), long(fields[2].toLong())}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath("FRAME000.LMX")).constData(), times, 0), 0);
        const Start start = startIn(dir.path());
        EXPECT_EQ(texts(start.problems), QStringList());
        EXPECT_EQ(kindsOf(start.done), QList<K>{K::PutBack}) << texts(start.done).join(u'\n').toStdString();
        EXPECT_EQ(setIn(dir.path()), "old|old|old|old");
    }
    {
        SCOPED_TRACE("an earlier kept file under the kept name");
        QTemporaryDir dir;
        writeOldSet(dir.path());
        ASSERT_TRUE(buildKilledBeforeRename(dir.path(), 3));
        ASSERT_TRUE(writeAll(dir.filePath("SCHED000.LMX"), "the user's"));
        const QDateTime at(QDate(2026, 12, 16), QTime(9, 30));
        Clock::setOverride([&] { return at; });
        const QString earlier = dir.filePath("SCHED000.LMX.kept-20261216-0930");
        ASSERT_TRUE(writeAll(earlier, "kept before"));
        const Start start = startIn(dir.path());
        Clock::reset();
        EXPECT_EQ(texts(start.problems), QStringList());
        EXPECT_EQ(readAll(earlier), "kept before");
        EXPECT_EQ(readAll(earlier + "-2"), "the user's");
        EXPECT_EQ(setIn(dir.path()), "new|new|new|new");
    }
    {
        SCOPED_TRACE("another file of the same size and times renamed over a linked file");
        // The file system stamps a change with its clock's tick: a file renamed
        // over the linked one within the tick of the link looks as noted by
        // its size and times. The record notes what the name holds now, so
        // that only the link tells it is not the file the save found.
        QTemporaryDir dir;
        const QString frame = dir.filePath("FRAME000.LMX");
        const QString backup = frame + SaveFileMarker + "backup";
        const QString temp = frame + SaveFileMarker + "Ab12Cd";
        const QString users = dir.filePath("users.bin");
        ASSERT_TRUE(writeAll(frame, "old frames") && writeAll(users, "usr frames") && writeAll(temp, "new frames"));
        ASSERT_TRUE(linkOrCopy(frame, backup));
        ASSERT_EQ(::rename(QFile::encodeName(users).constData(), QFile::encodeName(frame).constData()), 0);
        const QByteArray noted = FileIdentity::noted(frame, true).value_or(QByteArray());
        ASSERT_TRUE(noted.startsWith('H'));
        writeAll(frame + CommitJournalMarker, renameLine(QFileInfo(temp).fileName(), "FRAME000.LMX", noted, notedNow(temp))
                                                  + removeLine(QFileInfo(backup).fileName()));
        QList<FileProblem> problems;
        QList<FileProblem> done;
        completeInterruptedCommits(dir.path(), &problems, &done, {FileSetNaming::Writer::SignData});
        EXPECT_EQ(texts(problems), QStringList());
        EXPECT_EQ(readAll(frame), "new frames");
        EXPECT_TRUE(keptIn(dir.path()).values().contains("usr frames")) << "the user's bytes are lost";
    }
}


namespace {

// Whether another process finds a write lock held on the file (asked of it
// open for reading, as any account that may read it can).
bool writeLockedElsewhere(const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct flock holder {};
        holder.l_type = F_WRLCK;
        holder.l_whence = SEEK_SET;
        ::_exit(fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &holder) == 0 && holder.l_type == F_WRLCK ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A build killed right before its n-th removal, in a child process.
bool buildKilledBeforeRemoval(const QString &folder, int n)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int removals = 0;
        setDiskFault([&](DiskStep step, const QString &) {
            if (step == DiskStep::Remove && ++removals == n)
                ::_exit(9);
            return 0;
        });
        buildNewSet(folder);
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 9;
}

} // namespace

// Every record a save or a start writes (a save's, a roll-back's, a start's
// choice) is readable by whoever may read the set and writable by its owner
// alone, from the moment it is made, and is locked before it is renamed into
// place: no other process completes it meanwhile, and no other account can
// open it for writing and hold it after a kill.
TEST(SaveRecord, EveryRecordIsLockedBeforeItIsInPlaceAndWritableByItsOwnerAlone)
{
    const struct {
        mode_t umask;
        mode_t mode;
    } masks[] = {{022, 0644}, {002, 0644}, {077, 0600}};
    const struct {
        const char *what;
        std::function<bool(const QString &folder)> act;
    } writers[] = {
        {"a save", [](const QString &f) { return bool(buildNewSet(f)); }},
        {"a save that turns round",
         [](const QString &f) {
             setDiskFault([&](DiskStep step, const QString &at) {
                 return step == DiskStep::Rename && at.endsWith("/SCHED000.LMX") ? EIO : 0;
             });
             const CommitResult failed = buildNewSet(f);
             setDiskFault(nullptr);
             return !failed && setIn(f) == "old|old|old|old";
         }},
        {"a start that writes its choice",
         [](const QString &f) {
             if (!buildKilledBeforeRename(f, 3))
                 return false;
             for (const QString &name : QDir(f).entryList({"SCHED000.LMX.lumor-save-??????"}, QDir::Files))
                 if (!name.endsWith("backup") && !QFile::remove(f + "/" + name))
                     return false;
             startIn(f);
             return !QFileInfo::exists(f + "/FRAME000.LMX" + CommitJournalMarker);
         }},
    };
    for (const auto &mask : masks) {
        for (const auto &writer : writers) {
            SCOPED_TRACE(testing::Message() << writer.what << ", umask " << std::oct << mask.umask);
            QTemporaryDir dir;
            writeOldSet(dir.path());
            const mode_t before = ::umask(mask.umask);
            QStringList seen;
            setRenameObserver([&](const QString &from, const QString &to) {
                if (!to.endsWith(CommitJournalMarker))
                    return;
                struct stat st {};
                ::lstat(QFile::encodeName(from).constData(), &st);
                seen << QStringLiteral("%1 %2").arg(st.st_mode & 0777, 0, 8).arg(writeLockedElsewhere(from) ? "locked"
                                                                                                            : "free");
            });
            const bool acted = writer.act(dir.path());
            setRenameObserver(nullptr);
            ::umask(before);
            EXPECT_TRUE(acted);
            ASSERT_FALSE(seen.isEmpty());
            const QString expected = QStringLiteral("%1 locked").arg(mask.mode, 0, 8);
            EXPECT_EQ(seen, QStringList(seen.size(), expected));
        }
    }
}

// A record replaced between its opening and its lock (another process wrote
// its own under the name) is looked at again: the lock is the one on the
// record the name holds, and another process finds that one held.
TEST(RecordLock, ARecordReplacedBeforeItIsLockedIsLookedAtAgain)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("FRAME000.LMX") + CommitJournalMarker);
    const QByteArray text = "R\tFRAME000.LMX.lumor-save-Ab12Cd\tFRAME000.LMX\tU\t-\n";
    ASSERT_TRUE(writeAll(record, text));
    int calls = 0;
    setBeforeRecordLock([&](const QString &path) {
        if (++calls == 1)
            writeAll(path + ".other", text)
                && ::rename(QFile::encodeName(path + ".other").constData(), QFile::encodeName(path).constData()) == 0;
    });
    RecordLock lock;
    const RecordLock::Taken taken = lock.take(record);
    setBeforeRecordLock(nullptr);
    ASSERT_EQ(taken, RecordLock::Taken::Locked);
    EXPECT_GE(calls, 2);
    EXPECT_TRUE(lock.stillNamed(record));
    EXPECT_TRUE(writeLockedElsewhere(record)) << "the lock is on a file no longer under the name";
}

// A record put in place by another process while a start completes the one
// it locked (on a disk that cannot lock) is that process's: the start never
// removes it.
TEST(SaveRecord, ARecordAnotherProcessPutInPlaceIsNeverRemoved)
{
    QTemporaryDir dir;
    writeOldSet(dir.path());
    ASSERT_TRUE(buildKilledBeforeRename(dir.path(), 3));
    const QString record = dir.filePath(QStringLiteral("FRAME000.LMX") + CommitJournalMarker);
    const QByteArray theirs = "R\tFRAME000.LMX.lumor-save-Zz99Yy\tFRAME000.LMX\tU\t-\n";
    bool replaced = false;
    setDiskFault([&](DiskStep step, const QString &at) {
        if (step == DiskStep::Remove && !replaced && at.contains(SaveFileMarker)) {
            replaced = writeAll(record + ".theirs", theirs)
                       && ::rename(QFile::encodeName(record + ".theirs").constData(), QFile::encodeName(record).constData())
                              == 0;
        }
        return 0;
    });
    QList<FileProblem> problems;
    completeInterruptedCommits(dir.path(), &problems, nullptr, {FileSetNaming::Writer::SignData});
    setDiskFault(nullptr);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(setIn(dir.path()), "new|new|new|new");
    EXPECT_EQ(readAll(record), theirs) << "another process's record was removed";
}

// A build whose renames were all done (it was killed at its second removal,
// FRAME000.LMX's backup gone, or before its last renames, SCHED000.LMX in as
// its new file), then FRAME000.LMX touched, written again with the same
// bytes, or the folder copied without its times: nothing of FRAME000.LMX
// tells it from the old file, but the record's order does. The start says it
// completed the build, keeps nothing aside and names no file it cannot tell.
// Where nothing shows its rename (killed before the third, SCHED000.LMX not
// yet in), it may still be the old file, and is said so.
TEST(SaveRecord, ARenameTheRecordsOrderShowsIsNeverCalledUnsure)
{
    const auto touch = [](const QString &f) {
        return ::utimensat(AT_FDCWD, QFile::encodeName(f + "/FRAME000.LMX").constData(), nullptr, 0) == 0;
    };
    const auto sameBytesAgain = [](const QString &f) {
        const QByteArray bytes = readAll(f + "/FRAME000.LMX");
        QFile file(f + "/FRAME000.LMX");
        return file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size();
    };
    const auto copiedWithoutTimes = [](const QString &f) {
        for (const QString &name : QDir(f).entryList(QDir::Files | QDir::Hidden))
            if (!name.endsWith(CommitJournalMarker) && !setTime(f + "/" + name, 978307200))
                return false;
        return true;
    };
    const auto beforeRemoval = [](int n) { return [n](const QString &f) { return buildKilledBeforeRemoval(f, n); }; };
    const auto beforeRename = [](int n) { return [n](const QString &f) { return buildKilledBeforeRename(f, n); }; };
    const struct {
        const char *what;
        std::function<bool(const QString &)> kill;
        bool card; // a card without hard links: the backups are copies, which tell nothing of the name
        std::function<bool(const QString &)> change;
        bool told; // said part old, part new (FRAME000.LMX unsure)
    } rows[] = {
        {"killed at its second removal, touched", beforeRemoval(2), false, touch, false},
        {"killed at its second removal, the same bytes written again", beforeRemoval(2), false, sameBytesAgain, false},
        {"killed at its second removal on a card, copied without times", beforeRemoval(2), true, copiedWithoutTimes,
         false},
        {"killed before its fourth rename on a card, touched", beforeRename(4), true, touch, false},
        {"killed before its third rename on a card, touched", beforeRename(3), true, touch, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        writeOldSet(dir.path());
        setHardLinksAllowed(!row.card);
        const bool killed = row.kill(dir.path());
        setHardLinksAllowed(true);
        ASSERT_TRUE(killed);
        ASSERT_TRUE(row.change(dir.path()));
        const Start start = startIn(dir.path());
        EXPECT_EQ(setIn(dir.path()), "new|new|new|new");
        EXPECT_EQ(ourNamesIn(dir.path()), QStringList());
        if (row.told) {
            ASSERT_EQ(kindsOf(start.problems), QList<K>{K::NotWhole}) << texts(start.problems).join(u'\n').toStdString();
            EXPECT_EQ(start.problems[0].unsure, QStringList{"FRAME000.LMX"});
            EXPECT_EQ(keptIn(dir.path()).values(), QList<QByteArray>{oldBytes("FRAME000.LMX")});
        } else {
            EXPECT_EQ(texts(start.problems), QStringList());
            EXPECT_EQ(kindsOf(start.done), QList<K>{K::Completed}) << texts(start.done).join(u'\n').toStdString();
            EXPECT_EQ(keptIn(dir.path()), (QMap<QString, QByteArray>()));
        }
    }
}

namespace {

// Two accounts of one site and their shared group, as a shift office sets
// them up: the card folder is the group's, group-writable and setgid, and
// each account works under umask 002.
constexpr gid_t ShiftGroup = 47100;
constexpr uid_t FirstShift = 47101;
constexpr uid_t SecondShift = 47102;

// Runs work in a child process as account (its group the shift group's,
// umask 002) and hands back what it returns; nothing where the child could
// not become the account or ended otherwise.
std::optional<QByteArray> asAccount(uid_t account, const std::function<QByteArray()> &work)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const gid_t groups[] = {ShiftGroup};
        if (::setgroups(1, groups) != 0 || ::setresgid(ShiftGroup, ShiftGroup, ShiftGroup) != 0
            || ::setresuid(account, account, account) != 0)
            ::_exit(2);
        ::umask(002);
        const QByteArray said = work();
        const bool sent = ::write(pipe[1], said.constData(), size_t(said.size())) == said.size();
        ::_exit(sent ? 0 : 3);
    }
    ::close(pipe[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        said.append(buffer, n);
    }
    ::close(pipe[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return said;
}

// What a start as an account said and left: its problems and what it did, by
// kind, then the set.
QByteArray startSaid(const QString &folder)
{
    const Start start = startIn(folder);
    QByteArray said;
    for (const FileProblem &p : start.problems)
        said += "problem " + QByteArray::number(int(p.kind)) + (p.holds ? " holds " + QByteArray::number(int(*p.holds)) : "")
                + '\n';
    for (const FileProblem &d : start.done)
        said += "done " + QByteArray::number(int(d.kind)) + '\n';
    return said + setIn(folder);
}

} // namespace

// Two accounts share a card folder. The first one's build is killed once its
// record and FRAME000.LMX are in; the second one's start completes it (its
// record is readable by the group, and the second account may write the
// folder), asking the disk with a file of its own, since it cannot write the
// record: nothing is kept aside as if the disk did not date a write. A build
// of the first account still running is left to it: the second one's start
// says nothing, and its build is kept away. A record only its owner can read
// (as an earlier version made it) is said to leave the card part old, part
// new, by the start and by the next build.
TEST(SaveRecord, AnotherAccountsSaveCutShortIsCompletedOnASharedFolder)
{
    if (::geteuid() != 0) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "this test becomes two accounts: run it as root";
        GTEST_SKIP() << "this test becomes two accounts: run it as root";
    }
    QTemporaryDir root;
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString card = root.filePath("card");
    ASSERT_TRUE(QDir().mkdir(card));
    ASSERT_EQ(::chown(QFile::encodeName(card).constData(), 0, ShiftGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(card).constData(), 02775), 0);
    const QString record = card + "/FRAME000.LMX" + CommitJournalMarker;
    const QByteArray completed = "done " + QByteArray::number(int(K::Completed)) + "\nnew|new|new|new";

    // Completed by the second account.
    ASSERT_EQ(asAccount(FirstShift, [&] {
                  writeOldSet(card);
                  return QByteArray(buildKilledBeforeRename(card, 3) ? "killed" : "not killed");
              }),
              QByteArray("killed"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(record).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(st.st_uid, FirstShift);
    EXPECT_EQ(asAccount(SecondShift, [&] { return startSaid(card); }), completed);
    EXPECT_EQ(ourNamesIn(card), QStringList());
    EXPECT_EQ(keptIn(card), (QMap<QString, QByteArray>()));

    // A build of the first account that still runs is left to it.
    {
        StoppedChild running(3, [&] {
            const gid_t groups[] = {ShiftGroup};
            if (::setgroups(1, groups) != 0 || ::setresgid(ShiftGroup, ShiftGroup, ShiftGroup) != 0
                || ::setresuid(FirstShift, FirstShift, FirstShift) != 0)
                return false;
            ::umask(002);
            return bool(buildNewSet(card));
        });
        ASSERT_TRUE(running.stopped());
        const QStringList before = everythingUnder(card);
        EXPECT_EQ(asAccount(SecondShift, [&] { return startSaid(card); }), "new|new|new|new");
        EXPECT_EQ(asAccount(SecondShift, [&] { return QByteArray::number(int(buildNewSet(card).problem.kind)); }),
                  QByteArray::number(int(K::RecordBusy)));
        EXPECT_EQ(everythingUnder(card), before);
        EXPECT_EQ(running.finish(), 0);
        EXPECT_EQ(ourNamesIn(card), QStringList());
    }

    // A record only its owner can read.
    ASSERT_EQ(asAccount(FirstShift, [&] {
                  writeOldSet(card);
                  return QByteArray(buildKilledBeforeRename(card, 3) ? "killed" : "not killed");
              }),
              QByteArray("killed"));
    ASSERT_EQ(::chmod(QFile::encodeName(record).constData(), 0600), 0);
    const QByteArray mixed = QByteArray::number(int(SetHolds::Mixed));
    EXPECT_EQ(asAccount(SecondShift, [&] { return startSaid(card).split('\n').value(0); }),
              "problem " + QByteArray::number(int(K::NotCompleted)) + " holds " + mixed);
    EXPECT_EQ(asAccount(SecondShift,
                        [&] {
                            const CommitResult build = buildNewSet(card);
                            return QByteArray(build.unsettled ? "unsettled " : "settled ")
                                   + QByteArray::number(int(build.holds));
                        }),
              "unsettled " + mixed);
    EXPECT_EQ(asAccount(FirstShift, [&] { return startSaid(card); }), completed);
}
