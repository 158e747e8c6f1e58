#include "platform/instancelock.h"
#include "platform/systemerror.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <latch>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <string>
#include <unistd.h>
#include <vector>

using Result = InstanceLock::Result;

void PrintTo(Result result, std::ostream *out)
{
    *out << (result == Result::Acquired ? "Acquired" : result == Result::AlreadyRunning ? "AlreadyRunning" : "Failed");
}

namespace instancelocktest {

QByteArray path8(const QString &path)
{
    return QFile::encodeName(path);
}

// Runs body on a thread of its own in a mount namespace of its own, once
// mounted (what that namespace mounts) succeeds there. Empty, or why no such
// namespace could be had (body has not run then).
std::string inOwnMountNamespace(const std::function<bool()> &mounted, const std::function<void()> &body)
{
    std::string noNamespace;
    std::thread([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || !mounted()) {
            noNamespace = std::strerror(errno);
            return;
        }
        body();
    }).join();
    return noNamespace;
}

struct Folders {
    QTemporaryDir root;
    QString programA() const { return root.filePath("a"); }
    QString programB() const { return root.filePath("b"); }
    QString locks() const { return root.filePath("run"); }
    InstanceLock::Places runtimeOnly() const { return {locks(), {}, {}}; }
    QString inProgramA() const { return programA() + "/lumor.lock"; }
    Folders()
    {
        QDir().mkpath(programA());
        QDir().mkpath(programB());
        QDir().mkpath(locks());
        ::chmod(path8(locks()).constData(), 0700);
    }
};

// Where a lock of programFolder on places goes, found by taking it once.
QString lockPathOf(const QString &programFolder, const InstanceLock::Places &places)
{
    InstanceLock probe(programFolder, places);
    EXPECT_EQ(probe.tryLock(), Result::Acquired) << probe.errorString().toStdString();
    return probe.lockFilePath();
}

// The environment the lock reads, set for one test and put back after it.
class LockEnvironment
{
public:
    LockEnvironment()
    {
        for (const char *name : kNames)
            m_saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    ~LockEnvironment()
    {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (m_saved[i])
                qputenv(kNames[i], *m_saved[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    static void set(const char *name, const QString &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, path8(value));
    }

private:
    static constexpr const char *kNames[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME", "TMPDIR"};
    std::vector<std::optional<QByteArray>> m_saved;
};

constexpr uid_t kOtherUser = 65534;

// A folder where the lock file belongs: the program folder takes no lock,
// whoever runs the test (root passes every permission check).
void blockProgramFolder(const QString &program)
{
    ASSERT_TRUE(QDir().mkpath(program + "/lumor.lock"));
}

// Another process holding a lock on a file, as it opened it, until destroyed;
// optionally as another user. Its classic fcntl() locks meet the program's
// open-file-description locks as another process's would.
class Holder
{
public:
    enum class Kind { Flock, ReadLock, WriteLock };
    enum Status : char {
        NoAnswer = 0,
        Held = 'L',
        Opened = 'P', // and waiting for lockNow()
        CannotOpen = 'O',
        CannotLock = 'B',
        CannotBecome = 'U',
    };

    // With lockLater, the file is opened now and locked at lockNow() only, as
    // by a process that kept a descriptor from before the file's mode changed.
    Holder(const QString &path, int openFlags, Kind kind, std::optional<uid_t> as = std::nullopt,
           bool lockLater = false)
    {
        int ready[2];
        int stay[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stay, O_CLOEXEC) != 0)
            return;
        const QByteArray name = path8(path);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only system calls between fork() and _exit(). Nothing but its
            // own pipe ends stays open, or another holder never sees its end.
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != ready[1] && fd != stay[0])
                    ::close(fd);
            }
            char status = Held;
            if (as
                && (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, *as, *as, *as) != 0
                    || ::syscall(SYS_setresuid, *as, *as, *as) != 0))
                status = CannotBecome;
            const int fd = status == Held ? ::open(name.constData(), openFlags | O_NOFOLLOW | O_NONBLOCK) : -1;
            if (status == Held && fd < 0)
                status = CannotOpen;
            if (fd >= 0 && lockLater) {
                char c = Opened;
                if (::write(ready[1], &c, 1) != 1 || ::read(stay[0], &c, 1) != 1)
                    ::_exit(1);
            }
            if (fd >= 0) {
                struct flock lock{};
                lock.l_type = short(kind == Kind::ReadLock ? F_RDLCK : F_WRLCK);
                lock.l_whence = SEEK_SET;
                const bool locked = kind == Kind::Flock ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                                                        : ::fcntl(fd, F_SETLK, &lock) == 0;
                if (!locked)
                    status = CannotLock;
            }
            if (::write(ready[1], &status, 1) != 1)
                ::_exit(1);
            char c;
            while (::read(stay[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stay[0]);
        m_stay = stay[1];
        m_ready = ready[0];
        if (m_pid > 0)
            answer();
    }
    ~Holder()
    {
        if (m_stay >= 0)
            ::close(m_stay);
        if (m_ready >= 0)
            ::close(m_ready);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    char status() const { return m_status; }
    // Locks the file opened before; what the holder got.
    char lockNow()
    {
        const char go = 'g';
        if (m_status != Opened || ::write(m_stay, &go, 1) != 1)
            return m_status = NoAnswer;
        answer();
        return m_status;
    }

private:
    void answer()
    {
        pollfd answer{m_ready, POLLIN, 0};
        if (::poll(&answer, 1, 10000) != 1 || ::read(m_ready, &m_status, 1) != 1)
            m_status = NoAnswer;
    }

    pid_t m_pid = -1;
    int m_stay = -1;
    int m_ready = -1;
    char m_status = NoAnswer;
};

// What the user's account looks like to the lock: a home of its own, a shared
// temporary folder (sticky, everyone writes) and a folder of the user's that
// nothing may be put into behind the user's back.
struct Account {
    QTemporaryDir root;
    QString home() const { return root.filePath("home"); }
    QString sharedTemp() const { return root.filePath("tmp"); }
    QString documents() const { return root.filePath("home/Documents"); }
    // The name the fallback folder once had in the shared temporary folder.
    QString oldFallback() const { return sharedTemp() + "/lumor-" + QString::number(::getuid()); }
    QString program() const { return root.filePath("program"); }
    QString cacheLocks() const { return home() + "/.cache/lumor"; }
    Account()
    {
        for (const QString &folder : {home(), sharedTemp(), documents(), program()})
            QDir().mkpath(folder);
        ::chmod(path8(home()).constData(), 0700);
        ::chmod(path8(documents()).constData(), 0700);
        ::chmod(path8(sharedTemp()).constData(), 01777);
    }
    QString makeFolder(const QString &name, mode_t mode, std::optional<uid_t> owner = std::nullopt) const
    {
        const QString path = root.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chmod(path8(path).constData(), mode), 0);
        if (owner) {
            EXPECT_EQ(::chown(path8(path).constData(), *owner, *owner), 0);
        }
        return path;
    }
    QString makeLink(const QString &path, const QString &target, bool byOtherUser) const
    {
        EXPECT_TRUE(QFile::link(target, path));
        if (byOtherUser && ::geteuid() == 0) {
            EXPECT_EQ(::lchown(path8(path).constData(), kOtherUser, kOtherUser), 0);
        }
        return path;
    }
};

struct StatSnapshot {
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    QString linkTarget;
    bool operator==(const StatSnapshot &) const = default;
};

void PrintTo(const StatSnapshot &s, std::ostream *out)
{
    if (!s.exists)
        *out << "missing";
    else
        *out << "mode " << std::oct << s.mode << std::dec << " owner " << s.owner << " link " << s.linkTarget.toStdString();
}

StatSnapshot snapshot(const QString &path)
{
    struct stat st;
    if (::lstat(path8(path).constData(), &st) != 0)
        return {};
    return {true, st.st_mode, st.st_uid, QFileInfo(path).symLinkTarget()};
}

// What a folder holds, as one line ("" when nothing or no folder).
std::string entriesOf(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(", ")
        .toStdString();
}

// What another user put where the lock used to go, or where the environment
// sends it. Sets the environment; returns the folders nothing may be written into.
struct Plant {
    const char *name;
    bool needsAnotherOwner;
    std::function<QStringList(const Account &)> plant;
};

const Plant kPlants[] = {
    {"SharedTempFolder0755", true,
     [](const Account &a) {
         a.makeFolder("tmp/lumor-" + QString::number(::getuid()), 0755, kOtherUser);
         return QStringList{a.oldFallback()};
     }},
    {"SharedTempFolder0777", true,
     [](const Account &a) {
         a.makeFolder("tmp/lumor-" + QString::number(::getuid()), 0777, kOtherUser);
         return QStringList{a.oldFallback()};
     }},
    {"SharedTempLinkToNothing", false,
     [](const Account &a) {
         a.makeLink(a.oldFallback(), a.root.filePath("nowhere"), true);
         return QStringList{a.root.filePath("nowhere")};
     }},
    {"SharedTempLinkToAFolderOfOurs", false,
     [](const Account &a) {
         a.makeLink(a.oldFallback(), a.documents(), true);
         return QStringList{a.documents()};
     }},
    {"RuntimeFolderOfAnotherUser", true,
     [](const Account &a) {
         LockEnvironment::set("XDG_RUNTIME_DIR", a.makeFolder("run-other", 0700, kOtherUser));
         return QStringList{a.root.filePath("run-other")};
     }},
    {"RuntimeFolderOthersCanWriteIn", false,
     [](const Account &a) {
         LockEnvironment::set("XDG_RUNTIME_DIR", a.makeFolder("run-open", 0777));
         return QStringList{a.root.filePath("run-open")};
     }},
    {"RuntimeFolderLinkToAFolderOfOurs", true, // a link of the user's own is followed
     [](const Account &a) {
         LockEnvironment::set("XDG_RUNTIME_DIR", a.makeLink(a.root.filePath("run-link"), a.documents(), true));
         return QStringList{a.documents()};
     }},
    {"RuntimeFolderLinkToNothing", false,
     [](const Account &a) {
         const QString link = a.makeLink(a.root.filePath("run-gone"), a.root.filePath("gone"), true);
         LockEnvironment::set("XDG_RUNTIME_DIR", link);
         return QStringList{a.root.filePath("gone")};
     }},
    {"RuntimeFolderThroughALinkOfAnotherUserOnTheWay", true,
     [](const Account &a) {
         const QString run = a.makeFolder("real/run", 0700);
         a.makeLink(a.root.filePath("other-link"), a.root.filePath("real"), true);
         LockEnvironment::set("XDG_RUNTIME_DIR", a.root.filePath("other-link/run"));
         return QStringList{run};
     }},
    {"CacheFolderSetToTheSharedTemp", false,
     [](const Account &a) {
         LockEnvironment::set("XDG_CACHE_HOME", a.sharedTemp());
         return QStringList{a.sharedTemp()};
     }},
    {"CacheSubfolderLinkToAFolderOfOurs", false,
     [](const Account &a) {
         LockEnvironment::set("XDG_CACHE_HOME", a.makeFolder("cache", 0700));
         a.makeLink(a.root.filePath("cache/lumor"), a.documents(), false);
         return QStringList{a.documents()};
     }},
};

void PrintTo(const Plant &plant, std::ostream *out)
{
    *out << plant.name;
}

class InstanceLockPlanted : public ::testing::TestWithParam<std::tuple<Plant, bool>>
{
};

// Whatever another user made, in the shared temporary folder or where the
// environment points, the program starts with the lock in its program folder
// or, where that takes none, in a folder of its user's; writes nothing into
// what was made, and one copy per program folder still holds.
TEST_P(InstanceLockPlanted, StartGoesOnAndNothingGoesIntoWhatWasPlanted)
{
    const auto &[row, programFolderTakesIt] = GetParam();
    if (row.needsAnotherOwner && ::geteuid() != 0)
        GTEST_SKIP() << "making a folder another user's needs root (chown)";
    LockEnvironment environment;
    Account account;
    LockEnvironment::set("HOME", account.home());
    LockEnvironment::set("TMPDIR", account.sharedTemp());
    LockEnvironment::set("XDG_RUNTIME_DIR", QString());
    LockEnvironment::set("XDG_CACHE_HOME", QString());
    const QStringList untouchable = row.plant(account);
    std::vector<StatSnapshot> before;
    for (const QString &path : untouchable)
        before.push_back(snapshot(path));
    const StatSnapshot plantedOld = snapshot(account.oldFallback());
    if (!programFolderTakesIt)
        blockProgramFolder(account.program());

    InstanceLock first(account.program());
    EXPECT_EQ(first.tryLock(), Result::Acquired) << first.errorString().toStdString();
    InstanceLock second(account.program());
    EXPECT_EQ(second.tryLock(), Result::AlreadyRunning);
    EXPECT_EQ(second.lockFilePath().toStdString(), first.lockFilePath().toStdString());
    InstanceLock elsewhere(account.root.filePath("other-program"));
    EXPECT_EQ(elsewhere.tryLock(), Result::Acquired) << elsewhere.errorString().toStdString();

    for (qsizetype i = 0; i < untouchable.size(); ++i) {
        EXPECT_EQ(snapshot(untouchable[i]), before[size_t(i)]) << untouchable[i].toStdString();
        EXPECT_EQ(entriesOf(untouchable[i]), "") << untouchable[i].toStdString();
    }
    EXPECT_EQ(snapshot(account.oldFallback()), plantedOld);
    EXPECT_EQ(entriesOf(account.sharedTemp()),
              plantedOld.exists ? QFileInfo(account.oldFallback()).fileName().toStdString() : "");

    if (programFolderTakesIt) {
        EXPECT_EQ(first.lockFilePath().toStdString(), (account.program() + "/lumor.lock").toStdString());
        return;
    }
    // The user's own folder, made for the user alone.
    EXPECT_EQ(QFileInfo(first.lockFilePath()).absolutePath().toStdString(), account.cacheLocks().toStdString());
    struct stat st;
    ASSERT_EQ(::lstat(path8(account.cacheLocks()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(WhatAnotherUserMade, InstanceLockPlanted,
                         ::testing::Combine(::testing::ValuesIn(kPlants), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Plant, bool>> &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "_InProgramFolder" : "_InPrivatePlace");
                         });

QString privateNameOf(const QString &programFolder);

// The program folder is where every start on it looks, whatever its
// environment; every private place is taken too, so that a start meets a copy
// that could take only some of them. In each private place, one file after
// what the folder is; in the runtime folder, the machine's own, one after the
// folder's path too (where earlier versions lock), which a cache folder other
// machines may share never holds.
TEST(InstanceLock, TheProgramFolderAndEveryPrivatePlace)
{
    LockEnvironment environment;
    Account account;
    const QString runtime = account.makeFolder("run", 0700);
    LockEnvironment::set("XDG_RUNTIME_DIR", runtime);
    LockEnvironment::set("HOME", account.home());
    LockEnvironment::set("XDG_CACHE_HOME", QString());
    std::string names;
    std::string cached;
    {
        InstanceLock lock(account.program());
        ASSERT_EQ(lock.tryLock(), Result::Acquired) << lock.errorString().toStdString();
        EXPECT_EQ(lock.lockFilePath().toStdString(), (account.program() + "/lumor.lock").toStdString());
        struct stat st;
        ASSERT_EQ(::lstat(path8(lock.lockFilePath()).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        names = entriesOf(runtime);
        EXPECT_EQ(std::count(names.begin(), names.end(), ','), 1) << names;
        EXPECT_NE(names.find(privateNameOf(account.program()).toStdString()), std::string::npos) << names;
        cached = entriesOf(account.cacheLocks());
        EXPECT_EQ(cached.find(','), std::string::npos) << cached;
        EXPECT_NE(names.find(cached), std::string::npos) << cached;
    }
    ASSERT_TRUE(QFile::remove(account.program() + "/lumor.lock"));
    blockProgramFolder(account.program());
    InstanceLock lock(account.program());
    ASSERT_EQ(lock.tryLock(), Result::Acquired) << lock.errorString().toStdString();
    EXPECT_EQ(QFileInfo(lock.lockFilePath()).absolutePath().toStdString(), runtime.toStdString());
    EXPECT_EQ(entriesOf(runtime), names);
    EXPECT_EQ(entriesOf(account.cacheLocks()), cached);
}

// After sudo -E, $HOME is still the calling user's: the cache folder is then
// the one of the account the program runs as.
TEST(InstanceLock, HomeOfAnotherUserGivesWayToTheAccountsOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder another user's needs root (chown)";
    LockEnvironment environment;
    Account account;
    const QString callers = account.makeFolder("callers-home", 0700, kOtherUser);
    LockEnvironment::set("HOME", callers);
    LockEnvironment::set("XDG_RUNTIME_DIR", "/run/user/65534");
    LockEnvironment::set("XDG_CACHE_HOME", callers + "/.cache");
    const InstanceLock::Places places = InstanceLock::Places::fromEnvironment();
    const passwd *entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(places.home.toStdString(), entry->pw_dir);
    EXPECT_EQ(places.runtimeDir.toStdString(), "/run/user/65534"); // refused when tried, as another user's
    EXPECT_EQ(places.cacheHome.toStdString(), (callers + "/.cache").toStdString());

    LockEnvironment::set("HOME", account.home());
    EXPECT_EQ(InstanceLock::Places::fromEnvironment().home.toStdString(), account.home().toStdString());
}

// When no place takes the lock, the start goes on; what it says names every
// place tried and what was wrong with it, in either language, and nothing was
// made in a place that was refused.
TEST(InstanceLock, NoPlaceTakesTheLockAndEachSaysWhy)
{
    Account account;
    blockProgramFolder(account.program());
    const QString cache = account.makeFolder("cache", 0777);
    QFile notAFolder(account.root.filePath("home-file"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    // A relative $XDG_RUNTIME_DIR is set, and wrong: said so, not "not set".
    InstanceLock lock(account.program(), {"run/user", cache, notAFolder.fileName()});
    EXPECT_EQ(lock.tryLock(), Result::Failed);
    EXPECT_EQ(lock.lockFilePath().toStdString(), "");

    struct Said {
        bool korean;
        QStringList parts;
    };
    const QString inProgram = account.program() + "/lumor.lock";
    const Said said[] = {
        {false,
         {inProgram + ": is not a plain file of this user's", "run/user: is not an absolute path",
          cache + ": other users can write in it", notAFolder.fileName() + "/.cache: is not a folder"}},
        {true,
         {inProgram + ": 이 사용자의 일반 파일이 아닙니다", "run/user: 절대 경로가 아닙니다",
          cache + ": 다른 사용자도 쓸 수 있습니다", notAFolder.fileName() + "/.cache: 폴더가 아닙니다"}},
    };
    for (const Said &s : said)
        EXPECT_EQ(lock.errorString(s.korean).toStdString(), s.parts.join("; ").toStdString()) << s.korean;
    EXPECT_EQ(entriesOf(cache), "");

    InstanceLock nowhere(account.program(), {});
    EXPECT_EQ(nowhere.tryLock(), Result::Failed);
    EXPECT_TRUE(nowhere.errorString().contains("$HOME")) << nowhere.errorString().toStdString();
}

// A machine whose boot id cannot be read cannot name a lock so that another
// machine sharing the cache folder never meets it: the cache folder takes none
// and says why, in either language; the runtime folder, the machine's own,
// still takes the lock.
TEST(InstanceLock, WithoutTheMachinesBootIdTheCacheFolderTakesNoLock)
{
    Account account;
    blockProgramFolder(account.program());
    const QString runtime = account.makeFolder("run", 0700);
    Result withoutRuntime = Result::Acquired;
    QString english;
    QString korean;
    Result withRuntime = Result::Failed;
    // /proc/sys/kernel/random hidden, in a mount namespace of its own.
    const std::string noNamespace = inOwnMountNamespace(
        [] { return ::mount("none", "/proc/sys/kernel/random", "tmpfs", 0, nullptr) == 0; },
        [&] {
            InstanceLock terminal(account.program(), {{}, {}, account.home()});
            withoutRuntime = terminal.tryLock();
            english = terminal.errorString();
            korean = terminal.errorString(true);
            InstanceLock desktop(account.program(), {runtime, {}, account.home()});
            withRuntime = desktop.tryLock();
        });
    if (!noNamespace.empty())
        GTEST_SKIP() << "no mount namespace of its own here: " << noNamespace;
    EXPECT_EQ(withoutRuntime, Result::Failed);
    const QString folder = account.home() + "/.cache/lumor";
    EXPECT_TRUE(english.endsWith(folder + ": other computers may share it, and this one cannot be told apart from them"))
        << english.toStdString();
    EXPECT_TRUE(korean.endsWith(folder + ": 다른 컴퓨터와 함께 쓰일 수 있는데 이 컴퓨터를 구별할 수 없습니다"))
        << korean.toStdString();
    EXPECT_EQ(entriesOf(account.home() + "/.cache"), "");
    EXPECT_EQ(withRuntime, Result::Acquired);
    EXPECT_EQ(entriesOf(runtime), privateNameOf(account.program()).toStdString());
}

// A folder of another user's is refused at each step: the runtime folder, the
// cache folder and its subfolder.
TEST(InstanceLock, FoldersOfAnotherUserAreRefusedAtEachStep)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder another user's needs root (chown)";
    Account account;
    const QString runtime = account.makeFolder("run", 0700, kOtherUser);
    const QString cache = account.makeFolder("cache", 0700, kOtherUser);
    const QString home = account.makeFolder("home2", 0700);
    account.makeFolder("home2/.cache", 0700);
    const QString subfolder = account.makeFolder("home2/.cache/lumor", 0700, kOtherUser);
    blockProgramFolder(account.program());
    InstanceLock lock(account.program(), {runtime, cache, home});
    EXPECT_EQ(lock.tryLock(), Result::Failed);
    const QStringList said = {account.program() + "/lumor.lock: is not a plain file of this user's",
                              runtime + ": belongs to another user", cache + ": belongs to another user",
                              subfolder + ": belongs to another user"};
    EXPECT_EQ(lock.errorString().toStdString(), said.join("; ").toStdString());
    for (const QString &folder : {runtime, cache, subfolder})
        EXPECT_EQ(entriesOf(folder), "") << folder.toStdString();
}

TEST(InstanceLock, OneHolderPerProgramFolderWhateverItsSpelling)
{
    Folders f;
    InstanceLock first(f.programA(), f.runtimeOnly());
    ASSERT_EQ(first.tryLock(), Result::Acquired) << first.errorString().toStdString();
    EXPECT_EQ(first.lockFilePath().toStdString(), f.inProgramA().toStdString());

    InstanceLock same(f.programA() + "/", f.runtimeOnly());
    EXPECT_EQ(same.tryLock(), Result::AlreadyRunning);
    ASSERT_TRUE(QFile::link(f.programA(), f.root.filePath("alias")));
    InstanceLock throughLink(f.root.filePath("alias"), f.runtimeOnly());
    EXPECT_EQ(throughLink.tryLock(), Result::AlreadyRunning);

    InstanceLock other(f.programB(), f.runtimeOnly());
    EXPECT_EQ(other.tryLock(), Result::Acquired);

    first.unlock();
    EXPECT_EQ(same.tryLock(), Result::Acquired);
}

// Lock files that a crash, a power cut or a copied folder leave behind never
// keep the program from starting: only a live holder does.
TEST(InstanceLock, LeftoverLockFilesDoNotCount)
{
    Folders f;
    const QString path = lockPathOf(f.programA(), f.runtimeOnly());
    const QByteArray leftovers[] = {
        QByteArray(),                                                  // empty: power cut right after start
        QByteArray::number(QCoreApplication::applicationPid()) + "\n", // our own process number
        "12345\nother-host\n",                                         // copied from another machine
    };
    for (const QByteArray &content : leftovers) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        InstanceLock lock(f.programA(), f.runtimeOnly());
        EXPECT_EQ(lock.tryLock(), Result::Acquired) << content.toStdString();
    }
}

TEST(InstanceLock, LiveHolderInAnotherProcessAndItsEnd)
{
    Folders f;
    const QString path = lockPathOf(f.programA(), f.runtimeOnly());
    InstanceLock lock(f.programA(), f.runtimeOnly());
    {
        const Holder holder(path, O_RDWR, Holder::Kind::WriteLock);
        ASSERT_EQ(holder.status(), Holder::Held);
        EXPECT_EQ(lock.tryLock(), Result::AlreadyRunning);
        EXPECT_EQ(lock.lockFilePath().toStdString(), path.toStdString());
    }
    EXPECT_EQ(lock.tryLock(), Result::Acquired);
    // And the other way round: what this process holds, another one cannot take.
    const Holder second(path, O_RDWR, Holder::Kind::WriteLock);
    EXPECT_EQ(second.status(), Holder::CannotLock);
}

TEST(InstanceLock, ALockThatCannotBeTriedSaysWhy)
{
    Folders f;
    QFile blocker(f.root.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    blockProgramFolder(f.programA());
    InstanceLock lock(f.programA(), {blocker.fileName(), {}, {}});
    EXPECT_EQ(lock.tryLock(), Result::Failed);
    EXPECT_TRUE(lock.errorString().contains(blocker.fileName())) << lock.errorString().toStdString();
}

// What may stand under the lock file's name in the program folder: a file left
// by a start that ended, one copied in with the folder, one others could open
// (and hold open, locked as they can), a link, a folder, a FIFO. The start
// always goes on, never says "already running" for a file others could open,
// opens and changes no file of the user's, and one copy per folder still holds.
struct Standing {
    const char *name;
    bool needsRoot;
    // Puts it there; returns a file of the user's that must stay as it was ("" for none).
    std::function<QString(const Folders &)> put;
    struct Hold {
        int openFlags;
        Holder::Kind kind;
        char status; // what the holder gets
    };
    std::optional<Hold> hold; // by another user when run as root, else by this one
    enum Where { SameFile, MadeAfresh, PrivatePlace } where;
};

QString writeFile(const QString &path, const QByteArray &content, mode_t mode)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    EXPECT_EQ(::chmod(path8(path).constData(), mode), 0);
    return path;
}

const Standing kStanding[] = {
    {"Nothing", false, [](const Folders &) { return QString(); }, std::nullopt, Standing::MadeAfresh},
    {"LeftByAStartThatEnded", false,
     [](const Folders &f) {
         writeFile(f.inProgramA(), "12345\n", 0600);
         return QString();
     },
     std::nullopt, Standing::SameFile},
    {"CopiedInReadableByAll", false,
     [](const Folders &f) {
         writeFile(f.inProgramA(), "12345\n", 0644);
         return QString();
     },
     std::nullopt, Standing::MadeAfresh},
    {"WritableByAll", false,
     [](const Folders &f) {
         writeFile(f.inProgramA(), "", 0666);
         return QString();
     },
     std::nullopt, Standing::MadeAfresh},
    {"HardLinkToAUsersFile", false,
     [](const Folders &f) {
         const QString mine = writeFile(f.root.filePath("mine.txt"), "the user's", 0600);
         EXPECT_EQ(::link(path8(mine).constData(), path8(f.inProgramA()).constData()), 0);
         return mine;
     },
     std::nullopt, Standing::MadeAfresh},
    {"LinkToAUsersFile", false,
     [](const Folders &f) {
         const QString mine = writeFile(f.root.filePath("mine.txt"), "the user's", 0600);
         EXPECT_TRUE(QFile::link(mine, f.inProgramA()));
         return mine;
     },
     std::nullopt, Standing::PrivatePlace},
    {"LinkToNothing", false,
     [](const Folders &f) {
         EXPECT_TRUE(QFile::link(f.root.filePath("nothing"), f.inProgramA()));
         return f.root.filePath("nothing");
     },
     std::nullopt, Standing::PrivatePlace},
    {"Folder", false,
     [](const Folders &f) {
         blockProgramFolder(f.programA());
         return QString();
     },
     std::nullopt, Standing::PrivatePlace},
    {"Fifo", false,
     [](const Folders &f) {
         EXPECT_EQ(::mkfifo(path8(f.inProgramA()).constData(), 0600), 0);
         return QString();
     },
     std::nullopt, Standing::PrivatePlace},
    {"AnotherUsersPrivateFile", true,
     [](const Folders &f) {
         writeFile(f.inProgramA(), "", 0600);
         EXPECT_EQ(::chown(path8(f.inProgramA()).constData(), kOtherUser, kOtherUser), 0);
         return QString();
     },
     std::nullopt, Standing::MadeAfresh},
    // Held through a descriptor opened for reading only: flock() does not
    // meet the program's write lock, a read lock does; neither is a copy of
    // ours, and the file is made afresh.
    {"ReadableByAllFlockedByAReader", false,
     [](const Folders &f) {
         writeFile(f.inProgramA(), "", 0644);
         return QString();
     },
     Standing::Hold{O_RDONLY, Holder::Kind::Flock, Holder::Held}, Standing::MadeAfresh},
    {"ReadableByAllReadLockedByAReader", false,
     [](const Folders &f) {
         writeFile(f.inProgramA(), "", 0644);
         return QString();
     },
     Standing::Hold{O_RDONLY, Holder::Kind::ReadLock, Holder::Held}, Standing::MadeAfresh},
    {"WritableByAllWriteLockedByAnother", false,
     [](const Folders &f) {
         writeFile(f.inProgramA(), "", 0666);
         return QString();
     },
     Standing::Hold{O_RDWR, Holder::Kind::WriteLock, Holder::Held}, Standing::PrivatePlace},
    // Another user's own file, which they opened for writing and lock: not a
    // copy of ours, whatever its mode now.
    {"AnotherUsersFileWriteLockedByThem", true,
     [](const Folders &f) {
         writeFile(f.inProgramA(), "", 0644);
         EXPECT_EQ(::chown(path8(f.inProgramA()).constData(), kOtherUser, kOtherUser), 0);
         return QString();
     },
     Standing::Hold{O_RDWR, Holder::Kind::WriteLock, Holder::Held}, Standing::MadeAfresh},
    // The file the program makes: another user cannot even open it.
    {"PrivateFileAnotherUserTriesToRead", true,
     [](const Folders &f) {
         writeFile(f.inProgramA(), "", 0600);
         return QString();
     },
     Standing::Hold{O_RDONLY, Holder::Kind::ReadLock, Holder::CannotOpen}, Standing::SameFile},
};

void PrintTo(const Standing &row, std::ostream *out)
{
    *out << row.name;
}

class InstanceLockStanding : public ::testing::TestWithParam<Standing>
{
};

TEST_P(InstanceLockStanding, StartGoesOnAndOneCopyHolds)
{
    const Standing &row = GetParam();
    const bool root = ::geteuid() == 0;
    if (row.needsRoot && !root)
        GTEST_SKIP() << "a file or process of another user needs root";
    Folders f;
    if (root) // the other user reaches the program folder, and may read what it lets them
        ::chmod(path8(f.root.path()).constData(), 0755);
    const QString mine = row.put(f);
    const StatSnapshot mineBefore = mine.isEmpty() ? StatSnapshot{} : snapshot(mine);
    struct stat before{};
    const bool existed = ::lstat(path8(f.inProgramA()).constData(), &before) == 0;
    // Kept open, so that a file made afresh cannot get the old one's number.
    struct Keep {
        int fd;
        ~Keep()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } keep{::open(path8(f.inProgramA()).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    std::optional<Holder> holder;
    if (row.hold) {
        holder.emplace(f.inProgramA(), row.hold->openFlags, row.hold->kind,
                       root ? std::optional<uid_t>(kOtherUser) : std::nullopt);
        ASSERT_EQ(holder->status(), row.hold->status);
    }

    InstanceLock lock(f.programA(), f.runtimeOnly());
    ASSERT_EQ(lock.tryLock(), Result::Acquired) << lock.errorString().toStdString();
    InstanceLock second(f.programA(), f.runtimeOnly());
    EXPECT_EQ(second.tryLock(), Result::AlreadyRunning);
    EXPECT_EQ(second.lockFilePath().toStdString(), lock.lockFilePath().toStdString());

    if (row.where == Standing::PrivatePlace) {
        EXPECT_EQ(QFileInfo(lock.lockFilePath()).absolutePath().toStdString(), f.locks().toStdString());
        struct stat now{};
        EXPECT_EQ(::lstat(path8(f.inProgramA()).constData(), &now), 0);
        EXPECT_EQ(now.st_ino, before.st_ino); // left as it was
        EXPECT_EQ(now.st_mode, before.st_mode);
    } else {
        EXPECT_EQ(lock.lockFilePath().toStdString(), f.inProgramA().toStdString());
        struct stat now{};
        ASSERT_EQ(::lstat(path8(f.inProgramA()).constData(), &now), 0);
        EXPECT_TRUE(S_ISREG(now.st_mode));
        EXPECT_EQ(now.st_mode & 07777, 0600u);
        EXPECT_EQ(now.st_uid, ::geteuid());
        EXPECT_EQ(now.st_nlink, 1u);
        if (existed) {
            EXPECT_EQ(now.st_ino == before.st_ino, row.where == Standing::SameFile);
        }
    }
    if (!mine.isEmpty()) {
        EXPECT_EQ(snapshot(mine), mineBefore);
        QFile file(mine);
        if (mineBefore.exists && file.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(file.readAll(), QByteArray("the user's"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(UnderTheLocksName, InstanceLockStanding, ::testing::ValuesIn(kStanding),
                         [](const ::testing::TestParamInfo<Standing> &info) { return std::string(info.param.name); });

// Starts that race on a file others could open (copied in with the folder),
// free or read-locked by a reader: while one makes it afresh the others find
// the one it made, never take it away, and exactly one runs. Each start has a
// private place of its own, so the program folder alone decides; nothing but
// the lock file is left there.
TEST(InstanceLock, StartsRacingOnAFileOthersCouldOpenLetOneRun)
{
    constexpr int kStarts = 6;
    const std::optional<uid_t> reader = ::geteuid() == 0 ? std::optional<uid_t>(kOtherUser) : std::nullopt;
    for (const bool readLocked : {false, true}) {
        for (int race = 0; race < 20; ++race) {
            SCOPED_TRACE(std::string(readLocked ? "read-locked, race " : "free, race ") + std::to_string(race));
            Folders f;
            if (reader)
                ::chmod(path8(f.root.path()).constData(), 0755);
            writeFile(f.inProgramA(), "copied", 0644);
            std::optional<Holder> holder;
            if (readLocked) {
                holder.emplace(f.inProgramA(), O_RDONLY, Holder::Kind::ReadLock, reader);
                ASSERT_EQ(holder->status(), Holder::Held);
            }
            std::vector<std::unique_ptr<InstanceLock>> locks;
            for (int i = 0; i < kStarts; ++i) {
                const QString own = f.root.filePath("run-" + QString::number(i));
                QDir().mkpath(own);
                ::chmod(path8(own).constData(), 0700);
                locks.push_back(std::make_unique<InstanceLock>(f.programA(), InstanceLock::Places{own, {}, {}}));
            }
            std::vector<Result> results(kStarts, Result::Failed);
            std::latch go(kStarts);
            std::vector<std::thread> threads;
            for (int i = 0; i < kStarts; ++i) {
                threads.emplace_back([&, i] {
                    go.arrive_and_wait();
                    results[size_t(i)] = locks[size_t(i)]->tryLock();
                });
            }
            for (std::thread &thread : threads)
                thread.join();
            EXPECT_EQ(std::count(results.begin(), results.end(), Result::Acquired), 1);
            EXPECT_EQ(std::count(results.begin(), results.end(), Result::AlreadyRunning), kStarts - 1);
            for (const auto &lock : locks)
                EXPECT_EQ(lock->lockFilePath().toStdString(), f.inProgramA().toStdString());
            EXPECT_EQ(entriesOf(f.programA()), "lumor.lock");
        }
    }
}

// A reader who holds the program folder's own flock() and a read lock on a
// lock file others could open keeps that file from being made afresh, and
// nothing more: the start goes on with its private place, without saying that
// a copy is running, and one copy still holds.
TEST(InstanceLock, AReaderHoldingTheFoldersFlockDoesNotStopTheStart)
{
    const std::optional<uid_t> reader = ::geteuid() == 0 ? std::optional<uid_t>(kOtherUser) : std::nullopt;
    Folders f;
    if (reader) {
        ::chmod(path8(f.root.path()).constData(), 0755);
        ::chmod(path8(f.programA()).constData(), 0755);
    }
    writeFile(f.inProgramA(), "copied", 0644);
    const Holder onTheFile(f.inProgramA(), O_RDONLY, Holder::Kind::ReadLock, reader);
    ASSERT_EQ(onTheFile.status(), Holder::Held);
    const Holder onTheFolder(f.programA(), O_RDONLY, Holder::Kind::Flock, reader);
    ASSERT_EQ(onTheFolder.status(), Holder::Held);

    InstanceLock first(f.programA(), f.runtimeOnly());
    ASSERT_EQ(first.tryLock(), Result::Acquired) << first.errorString().toStdString();
    EXPECT_EQ(QFileInfo(first.lockFilePath()).absolutePath().toStdString(), f.locks().toStdString());
    InstanceLock second(f.programA(), f.runtimeOnly());
    EXPECT_EQ(second.tryLock(), Result::AlreadyRunning);
    EXPECT_EQ(entriesOf(f.programA()), "lumor.lock");
}

// Under sudo -E or su, root starts on a user's program folder: root and the
// folder's owner meet at one file, which stays the owner's.
TEST(InstanceLock, RootAndTheFolderOwnerMeetAtOneFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root";
    Folders f;
    ::chmod(path8(f.root.path()).constData(), 0755);
    ASSERT_EQ(::chown(path8(f.programA()).constData(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(path8(f.programA()).constData(), 0755), 0);
    const auto ownerOf = [](const QString &path) {
        struct stat st{};
        EXPECT_EQ(::lstat(path8(path).constData(), &st), 0);
        return std::pair<uid_t, mode_t>(st.st_uid, st.st_mode & 07777);
    };
    {
        InstanceLock asRoot(f.programA(), f.runtimeOnly());
        ASSERT_EQ(asRoot.tryLock(), Result::Acquired) << asRoot.errorString().toStdString();
        EXPECT_EQ(asRoot.lockFilePath().toStdString(), f.inProgramA().toStdString());
        EXPECT_EQ(ownerOf(f.inProgramA()), std::make_pair(kOtherUser, mode_t(0600)));
        const Holder owner(f.inProgramA(), O_RDWR, Holder::Kind::WriteLock, kOtherUser);
        EXPECT_EQ(owner.status(), Holder::CannotLock); // opened, and found held
    }
    {
        const Holder owner(f.inProgramA(), O_RDWR, Holder::Kind::WriteLock, kOtherUser);
        ASSERT_EQ(owner.status(), Holder::Held);
        InstanceLock asRoot(f.programA(), f.runtimeOnly());
        EXPECT_EQ(asRoot.tryLock(), Result::AlreadyRunning);
    }
    // A file root made there before goes back to the folder's owner.
    ASSERT_TRUE(QFile::remove(f.inProgramA()));
    writeFile(f.inProgramA(), "", 0600);
    InstanceLock asRoot(f.programA(), f.runtimeOnly());
    ASSERT_EQ(asRoot.tryLock(), Result::Acquired) << asRoot.errorString().toStdString();
    EXPECT_EQ(ownerOf(f.inProgramA()), std::make_pair(kOtherUser, mode_t(0600)));
}

// A program folder on a read-only file system, with its lock file or without:
// no write lock can be had there, and the private places keep a second copy
// out. An flock() on the file there keeps out a copy of an earlier version,
// which takes that, and counts for nothing else.
TEST(InstanceLock, AReadOnlyFileSystem)
{
    Folders f;
    const QString mount = f.root.filePath("mnt");
    ASSERT_TRUE(QDir().mkpath(mount));
    if (::mount("lumor-test", path8(mount).constData(), "tmpfs", 0, "size=1m,mode=0755") != 0)
        GTEST_SKIP() << "mounting a file system needs root: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{path8(mount)};
    const QString withFile = mount + "/with";
    const QString without = mount + "/without";
    ASSERT_TRUE(QDir().mkpath(withFile));
    ASSERT_TRUE(QDir().mkpath(without));
    writeFile(withFile + "/lumor.lock", "", 0600);
    ASSERT_EQ(::mount(nullptr, path8(mount).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);

    InstanceLock first(withFile, f.runtimeOnly());
    ASSERT_EQ(first.tryLock(), Result::Acquired) << first.errorString().toStdString();
    EXPECT_EQ(QFileInfo(first.lockFilePath()).absolutePath().toStdString(), f.locks().toStdString());
    InstanceLock second(withFile, f.runtimeOnly());
    EXPECT_EQ(second.tryLock(), Result::AlreadyRunning);
    const int earlier = ::open(path8(withFile + "/lumor.lock").constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(earlier, LOCK_EX | LOCK_NB), 0);
    ::close(earlier);

    InstanceLock elsewhere(without, f.runtimeOnly());
    ASSERT_EQ(elsewhere.tryLock(), Result::Acquired) << elsewhere.errorString().toStdString();
    EXPECT_EQ(QFileInfo(elsewhere.lockFilePath()).absolutePath().toStdString(), f.locks().toStdString());
    InstanceLock elsewhereAgain(without, f.runtimeOnly());
    EXPECT_EQ(elsewhereAgain.tryLock(), Result::AlreadyRunning);
}

// Where the program folder takes no lock, two starts of one user in any two
// of the environments a start may have still meet: with and without a
// runtime folder, another cache folder, a runtime folder reached through a
// link of the user's own, ~/.cache a link of the user's own, umask 002.
TEST(InstanceLock, EveryTwoEnvironmentsMeetInAPrivatePlace)
{
    Account account;
    blockProgramFolder(account.program());
    const QString runtime = account.makeFolder("run", 0700);
    const QString otherCache = account.makeFolder("other-cache", 0700);
    const QString runtimeLink = account.makeLink(account.sharedTemp() + "/run-link", runtime, false);
    struct Environment {
        const char *name;
        InstanceLock::Places places;
    };
    const Environment environments[] = {
        {"desktop", {runtime, {}, account.home()}},
        {"terminal", {{}, {}, account.home()}},
        {"another cache folder", {{}, otherCache, account.home()}},
        {"runtime and another cache folder", {runtime, otherCache, account.home()}},
        {"runtime through a link of the user's", {runtimeLink, {}, account.home()}},
        {"a relative runtime folder", {"run", {}, account.home()}},
    };
    for (const Environment &a : environments) {
        for (const Environment &b : environments) {
            if (&a == &b)
                continue;
            SCOPED_TRACE(std::string(a.name) + " then " + b.name);
            InstanceLock first(account.program(), a.places);
            ASSERT_EQ(first.tryLock(), Result::Acquired) << first.errorString().toStdString();
            InstanceLock second(account.program(), b.places);
            EXPECT_EQ(second.tryLock(), Result::AlreadyRunning);
        }
    }

    // ~/.cache a link of the user's own to another disk, or open to the
    // user's own group (umask 002): used, and shared by both starts.
    const QString disk = account.makeFolder("disk/cache", 0700);
    struct Cache {
        const char *name;
        std::function<bool(const QString &home)> make;
        bool usable = true;
    };
    // Only a group of the user's name with nobody else in it is the user's own.
    const passwd *user = ::getpwuid(::geteuid());
    const group *own = user ? ::getgrgid(user->pw_gid) : nullptr;
    const bool privateGroup = own && std::strcmp(own->gr_name, user->pw_name) == 0
        && (!own->gr_mem[0] || (std::strcmp(own->gr_mem[0], user->pw_name) == 0 && !own->gr_mem[1]));
    const Cache caches[] = {
        {"link of the user's own", [&](const QString &home) { return QFile::link(disk, home + "/.cache"); }},
        {"open to the user's own group",
         [](const QString &home) {
             const passwd *user = ::getpwuid(::geteuid());
             return user && QDir().mkpath(home + "/.cache")
                 && ::chown(path8(home + "/.cache").constData(), ::geteuid(), user->pw_gid) == 0
                 && ::chmod(path8(home + "/.cache").constData(), 0775) == 0;
         },
         privateGroup},
    };
    for (const Cache &cache : caches) {
        SCOPED_TRACE(cache.name);
        if (!cache.usable) {
            std::cout << "[ NOTE     ] not tried, the account's group is not its own: " << cache.name << "\n";
            continue;
        }
        const QString home = account.makeFolder(QString("home-") + cache.name, 0700);
        ASSERT_TRUE(cache.make(home));
        InstanceLock first(account.program(), {runtime, {}, home});
        ASSERT_EQ(first.tryLock(), Result::Acquired) << first.errorString().toStdString();
        InstanceLock second(account.program(), {{}, {}, home});
        ASSERT_EQ(second.tryLock(), Result::AlreadyRunning) << second.errorString().toStdString();
        EXPECT_EQ(second.lockFilePath().toStdString(),
                  (home + "/.cache/lumor/" + QFileInfo(first.lockFilePath()).fileName()).toStdString());
    }
}

// chmod() of path by another user (this one when not root); 0 or its errno.
int chmodAs(std::optional<uid_t> as, const QString &path, mode_t mode)
{
    const QByteArray name = path8(path);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (as
            && (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, *as, *as, *as) != 0
                || ::syscall(SYS_setresuid, *as, *as, *as) != 0))
            ::_exit(255);
        ::_exit(::chmod(name.constData(), mode) == 0 ? 0 : errno);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// What may change under the lock file while a copy runs, done by the user, a
// backup tool or another user, between the first start and the next: the next
// start still finds the copy running, and once the copy ends it starts. The
// next start may have private places of its own (root and a user have none in
// common), so it meets the running copy in the program folder alone.
TEST(InstanceLock, WhatChangesWhileACopyRunsDoesNotLetASecondOneStart)
{
    const bool root = ::geteuid() == 0;
    const std::optional<uid_t> stranger = root ? std::optional<uid_t>(kOtherUser) : std::nullopt;
    struct Change {
        const char *name;
        bool needsRoot;
        std::function<void(const Folders &, std::optional<Holder> &)> before; // the first start
        std::function<void(const Folders &, std::optional<Holder> &)> after;  // it, before the next start
        bool inTheProgramFolder = true; // else met in the private places the starts share
    };
    const auto nothing = [](const Folders &, std::optional<Holder> &) {};
    const auto strangersFile = [](const Folders &f, mode_t mode) {
        writeFile(f.inProgramA(), "", mode);
        EXPECT_EQ(::chown(path8(f.inProgramA()).constData(), kOtherUser, kOtherUser), 0);
    };
    const Change changes[] = {
        {"chmod -R go+r on the program folder", false, nothing,
         [](const Folders &f, std::optional<Holder> &) {
             EXPECT_EQ(::chmod(path8(f.programA()).constData(), 0755), 0);
             EXPECT_EQ(::chmod(path8(f.inProgramA()).constData(), 0644), 0);
         }},
        // Others may now write the file: whoever holds it could be anybody,
        // and the private places decide.
        {"chmod -R a+w on the program folder", false, nothing,
         [](const Folders &f, std::optional<Holder> &) {
             EXPECT_EQ(::chmod(path8(f.programA()).constData(), 0777), 0);
             EXPECT_EQ(::chmod(path8(f.inProgramA()).constData(), 0666), 0);
         },
         false},
        {"a hard-linked backup (cp -al)", false, nothing,
         [](const Folders &f, std::optional<Holder> &) {
             ASSERT_TRUE(QDir().mkpath(f.root.filePath("backup")));
             EXPECT_EQ(::link(path8(f.inProgramA()).constData(), path8(f.root.filePath("backup/lumor.lock")).constData()),
                       0);
         }},
        {"another user's read lock on the user's 0644 leftover, let go after the first start", false,
         [&](const Folders &f, std::optional<Holder> &holder) {
             writeFile(f.inProgramA(), "12345\n", 0644);
             holder.emplace(f.inProgramA(), O_RDONLY, Holder::Kind::ReadLock, stranger);
             EXPECT_EQ(holder->status(), Holder::Held);
         },
         [](const Folders &, std::optional<Holder> &holder) { holder.reset(); }},
        {"another user's 0666 leftover", true, [&](const Folders &f, std::optional<Holder> &) { strangersFile(f, 0666); },
         nothing},
        {"another user's 0666 leftover, open for writing and locked by them", true,
         [&](const Folders &f, std::optional<Holder> &holder) {
             strangersFile(f, 0666);
             holder.emplace(f.inProgramA(), O_RDWR, Holder::Kind::WriteLock, stranger);
             EXPECT_EQ(holder->status(), Holder::Held);
         },
         nothing},
        {"another user's chmod 666 of their read-locked 0644 leftover after the first start", true,
         [&](const Folders &f, std::optional<Holder> &holder) {
             strangersFile(f, 0644);
             holder.emplace(f.inProgramA(), O_RDONLY, Holder::Kind::ReadLock, stranger);
             EXPECT_EQ(holder->status(), Holder::Held);
         },
         [&](const Folders &f, std::optional<Holder> &holder) {
             holder.reset();
             EXPECT_EQ(chmodAs(stranger, f.inProgramA(), 0666), EPERM); // the file there is the user's now
         }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        if (change.needsRoot && !root) {
            std::cout << "[ NOTE     ] not tried, another user's file needs root: " << change.name << "\n";
            continue;
        }
        Folders f;
        if (root) // the other user reaches the program folder
            ::chmod(path8(f.root.path()).constData(), 0755);
        const QString elsewhere = f.root.filePath("run-of-the-next");
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ::chmod(path8(elsewhere).constData(), 0700);
        const InstanceLock::Places itsOwn{elsewhere, {}, {}};
        std::optional<Holder> holder;
        change.before(f, holder);

        auto first = std::make_unique<InstanceLock>(f.programA(), f.runtimeOnly());
        ASSERT_EQ(first->tryLock(), Result::Acquired) << first->errorString().toStdString();
        EXPECT_EQ(first->lockFilePath().toStdString(), f.inProgramA().toStdString());
        struct stat held{};
        ASSERT_EQ(::lstat(path8(f.inProgramA()).constData(), &held), 0);
        change.after(f, holder);

        for (const auto &[places, which] : {std::pair{f.runtimeOnly(), "the first's private places"},
                                            std::pair{itsOwn, "private places of its own"}}) {
            if (!change.inTheProgramFolder && places.runtimeDir == elsewhere)
                continue;
            InstanceLock next(f.programA(), places);
            EXPECT_EQ(next.tryLock(), Result::AlreadyRunning) << which << ": " << next.errorString().toStdString();
            if (change.inTheProgramFolder) {
                EXPECT_EQ(next.lockFilePath().toStdString(), f.inProgramA().toStdString()) << which;
            }
            struct stat now{};
            EXPECT_EQ(::lstat(path8(f.inProgramA()).constData(), &now), 0);
            EXPECT_EQ(now.st_ino, held.st_ino) << which; // the running copy's file stays
        }
        first.reset();
        InstanceLock after(f.programA(), itsOwn);
        EXPECT_EQ(after.tryLock(), Result::Acquired) << after.errorString().toStdString();
    }
}

// Another user opened a lock file while the user had opened it to readers
// (chmod -R go+rX), kept the descriptor after the user closed it again
// (chmod -R go-rwx), and locks it as a reader can: that says nothing about a
// copy of ours. The start goes on, and one copy still holds. Each file a start
// takes in the program folder and in the cache folder, by flock() or a read
// lock.
TEST(InstanceLock, ADescriptorKeptFromBeforeAChmodKeepsNoStartOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's process needs root";
    struct Where {
        const char *name;
        std::function<QStringList(const Account &)> files;
    };
    const Where wheres[] = {
        {"the program folder's file", [](const Account &a) { return QStringList{a.program() + "/lumor.lock"}; }},
        {"the cache folder's files",
         [](const Account &a) {
             QStringList files;
             for (const QString &name : QDir(a.cacheLocks()).entryList(QDir::Files))
                 files << a.cacheLocks() + "/" + name;
             return files;
         }},
    };
    const auto chmodAll = [](const char *how, const QString &path) {
        return QProcess::execute("chmod", {"-R", how, path});
    };
    for (const Where &where : wheres) {
        for (const Holder::Kind kind : {Holder::Kind::Flock, Holder::Kind::ReadLock}) {
            SCOPED_TRACE(std::string(where.name) + (kind == Holder::Kind::Flock ? ", flock()" : ", a read lock"));
            Account account;
            const InstanceLock::Places places{{}, {}, account.home()};
            {
                InstanceLock once(account.program(), places);
                ASSERT_EQ(once.tryLock(), Result::Acquired) << once.errorString().toStdString();
            }
            const QStringList files = where.files(account);
            ASSERT_FALSE(files.isEmpty());
            ASSERT_EQ(chmodAll("go+rX", account.root.path()), 0);
            std::vector<std::unique_ptr<Holder>> holders;
            for (const QString &file : files) {
                holders.push_back(std::make_unique<Holder>(file, O_RDONLY, kind, kOtherUser, true));
                ASSERT_EQ(holders.back()->status(), Holder::Opened) << file.toStdString();
            }
            ASSERT_EQ(chmodAll("go-rwx", account.root.path()), 0);
            for (const auto &holder : holders)
                ASSERT_EQ(holder->lockNow(), Holder::Held);

            InstanceLock start(account.program(), places);
            EXPECT_EQ(start.tryLock(), Result::Acquired) << start.errorString().toStdString();
            InstanceLock second(account.program(), places);
            EXPECT_EQ(second.tryLock(), Result::AlreadyRunning);
        }
    }
}

// Two machines with one network home, each with a program folder of its own at
// one path: a copy on one never keeps a start on the other out, with or without
// runtime folders (each machine's own). The other machine is a mount namespace
// of its own with another folder mounted at that path, so the path and the
// home's cache folder are shared and the folder is not. That folder reached by
// its own path here is the copy's folder, and meets it.
TEST(InstanceLock, ACopyOnAnotherMachineSharingTheHomeKeepsNoStartOut)
{
    for (const bool runtimeFolders : {false, true}) {
        SCOPED_TRACE(runtimeFolders ? "each with a runtime folder" : "without runtime folders");
        Account account;
        const QString theirs = account.makeFolder("their-disk/program", 0700);
        const auto placesOf = [&](const char *runtime) {
            return InstanceLock::Places{runtimeFolders ? account.makeFolder(runtime, 0700) : QString(), {},
                                        account.home()};
        };
        const InstanceLock::Places there = placesOf("run-there");
        const InstanceLock::Places here = placesOf("run-here");
        std::unique_ptr<InstanceLock> copy;
        // Their folder at the same path, in a mount namespace of its own.
        const std::string noNamespace = inOwnMountNamespace(
            [&] {
                return ::mount(path8(theirs).constData(), path8(account.program()).constData(), nullptr, MS_BIND,
                               nullptr)
                       == 0;
            },
            [&] {
                copy = std::make_unique<InstanceLock>(account.program(), there);
                EXPECT_EQ(copy->tryLock(), Result::Acquired) << copy->errorString().toStdString();
            });
        if (!noNamespace.empty())
            GTEST_SKIP() << "no mount namespace of its own here: " << noNamespace;
        ASSERT_TRUE(QFileInfo::exists(theirs + "/lumor.lock")); // it ran on their folder

        InstanceLock start(account.program(), here);
        EXPECT_EQ(start.tryLock(), Result::Acquired) << start.errorString().toStdString();
        InstanceLock theirFolder(theirs, here);
        EXPECT_EQ(theirFolder.tryLock(), Result::AlreadyRunning);
    }
}

// Two machines started from one disk image share a network home: their
// program folders have the same device and inode numbers, and only the boot
// id tells their cache folder's lock files apart. A copy on one keeps no start
// on the other out, with or without runtime folders (each machine's own), and
// a start on the same machine still meets it there. The other machine is a
// mount namespace of its own with its boot id mounted over the kernel's; the
// program folder, the same folder here, takes no lock (each machine's own
// lumor.lock), so the private places decide.
TEST(InstanceLock, MachinesWithTheSameProgramFolderNumbersAreToldApartByTheirBootIds)
{
    QFile ours("/proc/sys/kernel/random/boot_id");
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly)) << ours.errorString().toStdString();
    const QByteArray bootId = ours.readAll().trimmed();
    ASSERT_EQ(bootId.size(), 36) << bootId.toStdString();
    QByteArray anotherId = bootId;
    anotherId[0] = anotherId[0] == '0' ? '1' : '0';
    struct Row {
        const char *name;
        QByteArray theirBootId;
        bool runtimeFolders;
        Result here;
    };
    const Row rows[] = {
        {"another machine, without runtime folders", anotherId, false, Result::Acquired},
        {"another machine, each with a runtime folder", anotherId, true, Result::Acquired},
        {"this machine, another mount namespace", bootId, false, Result::AlreadyRunning},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Account account;
        blockProgramFolder(account.program());
        const QString theirBootId = writeFile(account.root.filePath("their-boot-id"), row.theirBootId + "\n", 0444);
        const auto placesOf = [&](const char *runtime) {
            return InstanceLock::Places{row.runtimeFolders ? account.makeFolder(runtime, 0700) : QString(), {},
                                        account.home()};
        };
        const InstanceLock::Places there = placesOf("run-there");
        const InstanceLock::Places here = placesOf("run-here");
        std::unique_ptr<InstanceLock> copy;
        // A mount namespace of its own, where the kernel's boot id is theirs.
        const std::string noNamespace = inOwnMountNamespace(
            [&] {
                return ::mount(path8(theirBootId).constData(), "/proc/sys/kernel/random/boot_id", nullptr, MS_BIND,
                               nullptr)
                       == 0;
            },
            [&] {
                QFile seen("/proc/sys/kernel/random/boot_id");
                EXPECT_TRUE(seen.open(QIODevice::ReadOnly));
                EXPECT_EQ(seen.readAll().trimmed(), row.theirBootId);
                copy = std::make_unique<InstanceLock>(account.program(), there);
                EXPECT_EQ(copy->tryLock(), Result::Acquired) << copy->errorString().toStdString();
            });
        if (!noNamespace.empty())
            GTEST_SKIP() << "no mount namespace of its own here: " << noNamespace;

        InstanceLock start(account.program(), here);
        EXPECT_EQ(start.tryLock(), row.here) << start.errorString().toStdString();
        if (row.here == Result::Acquired) {
            InstanceLock second(account.program(), here);
            EXPECT_EQ(second.tryLock(), Result::AlreadyRunning);
            EXPECT_EQ(QDir(account.cacheLocks()).entryList(QDir::Files).size(), 2); // one for each machine
        }
    }
}

// A name of the kind a start gives a cache folder's lock file, made of seed.
QString identityNameOf(const QByteArray &seed)
{
    const QByteArray key = QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex();
    return "lumor-id-" + QString::fromLatin1(key.left(32)) + ".lock";
}

// Sets the times of a file, or of a link itself, to days ago.
void age(const QString &path, int days)
{
    const timespec then{::time(nullptr) - time_t(days) * 24 * 60 * 60, 0};
    const timespec times[] = {then, then};
    EXPECT_EQ(::utimensat(AT_FDCWD, path8(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

// What is under a name, to tell that it stayed as it was.
struct Kept {
    StatSnapshot stat;
    ino_t inode = 0;
    QByteArray content;
    bool operator==(const Kept &) const = default;
};

void PrintTo(const Kept &kept, std::ostream *out)
{
    PrintTo(kept.stat, out);
    *out << " inode " << kept.inode << " content " << kept.content.toStdString();
}

Kept keptOf(const QString &path)
{
    Kept kept;
    kept.stat = snapshot(path);
    struct stat st{};
    if (::lstat(path8(path).constData(), &st) == 0)
        kept.inode = st.st_ino;
    QFile file(path);
    if (S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly))
        kept.content = file.readAll();
    return kept;
}

// What a cache folder may hold besides a start's own file. The start that
// makes its file there (the first on its program folder after a boot) removes
// the files of boots that are over: of the name it gives them, plain files of
// the user's, mode 0600 as a start makes them, that no start has taken for a
// week, whose lock it can take. Nothing else: not one taken within the week (a
// machine sharing the folder may hold it unseen from here), nor one held, nor
// another name, a link, a file with a second name, one others can read or of
// another mode, another user's; and nothing at all in a folder others can
// write in, or while another holds the folder's flock(). The start goes on in
// every case.
TEST(InstanceLock, TheFirstStartAfterABootRemovesOnlyLeftoversOfTheCacheFolder)
{
    const bool root = ::geteuid() == 0;
    struct Row {
        const char *name;
        bool goes;
        bool needsRoot;
        // Puts it into the folder (the user's documents at hand); the names it made.
        std::function<QStringList(const QString &folder, const Account &, std::vector<std::unique_ptr<Holder>> &)> put;
    };
    const auto leftover = [](const QString &folder, const QByteArray &seed, const QByteArray &content, int days) {
        const QString path = writeFile(folder + "/" + identityNameOf(seed), content, 0600);
        age(path, days);
        return path;
    };
    // A leftover but for its mode.
    const auto ofMode = [&](const QString &folder, const QByteArray &seed, mode_t mode) {
        const QString path = leftover(folder, seed, "4242\n", 30);
        EXPECT_EQ(::chmod(path8(path).constData(), mode), 0);
        age(path, 30);
        return QStringList{path};
    };
    using Holders = std::vector<std::unique_ptr<Holder>>;
    const Row rows[] = {
        {"a year of boots", true, false,
         [&](const QString &folder, const Account &, Holders &) {
             QStringList made;
             for (int boot = 0; boot < 365; ++boot)
                 made << leftover(folder, "boot " + QByteArray::number(boot), "4242\n/srv/lumor\n", 8 + boot);
             return made;
         }},
        {"empty, a power cut before its note", true, false,
         [&](const QString &folder, const Account &, Holders &) {
             return QStringList{leftover(folder, "cut", "", 8)};
         }},
        {"taken six days ago", false, false,
         [&](const QString &folder, const Account &, Holders &) {
             return QStringList{leftover(folder, "lately", "4242\n", 6)};
         }},
        {"held, taken a month ago", false, false,
         [&](const QString &folder, const Account &, Holders &holders) {
             const QString path = leftover(folder, "held", "4242\n", 30);
             holders.push_back(std::make_unique<Holder>(path, O_RDWR, Holder::Kind::WriteLock));
             EXPECT_EQ(holders.back()->status(), Holder::Held);
             return QStringList{path};
         }},
        {"other names", false, false,
         [&](const QString &folder, const Account &, Holders &) {
             const QString name = identityNameOf("named");
             const QString hex = name.mid(9, 32);
             QStringList made;
             for (const QString &other : {name + "~", name + ".tmp", "lumor-id-" + hex.toUpper() + ".lock",
                                          "lumor-id-" + hex.left(31) + ".lock", "lumor-" + hex + ".lock",
                                          "x" + name, QString("notes.txt")}) {
                 made << writeFile(folder + "/" + other, "the user's", 0600);
                 age(made.back(), 30);
             }
             return made;
         }},
        {"a link to a file of the user's", false, false,
         [&](const QString &folder, const Account &account, Holders &) {
             const QString mine = writeFile(account.documents() + "/mine.txt", "the user's", 0600);
             age(mine, 30);
             const QString link = folder + "/" + identityNameOf("link");
             EXPECT_TRUE(QFile::link(mine, link));
             age(link, 30);
             return QStringList{link, mine};
         }},
        {"a link to nothing", false, false,
         [&](const QString &folder, const Account &account, Holders &) {
             const QString link = folder + "/" + identityNameOf("nothing");
             EXPECT_TRUE(QFile::link(account.root.filePath("nothing"), link));
             age(link, 30);
             return QStringList{link};
         }},
        {"a second name of a file of the user's", false, false,
         [&](const QString &folder, const Account &account, Holders &) {
             const QString mine = writeFile(account.documents() + "/mine.txt", "the user's", 0600);
             const QString name = folder + "/" + identityNameOf("hard link");
             EXPECT_EQ(::link(path8(mine).constData(), path8(name).constData()), 0);
             age(mine, 30);
             return QStringList{name, mine};
         }},
        {"readable by others", false, false,
         [&](const QString &folder, const Account &, Holders &) {
             const QString path = leftover(folder, "readable", "4242\n", 30);
             EXPECT_EQ(::chmod(path8(path).constData(), 0644), 0);
             age(path, 30);
             return QStringList{path};
         }},
        // A start makes its file 0600: one of that name with another mode,
        // the user's alone all the same, is left as it is.
        {"the user's alone, mode 0700", false, false,
         [&](const QString &folder, const Account &, Holders &) { return ofMode(folder, "executable", 0700); }},
        {"the user's alone, mode 0400", false, false,
         [&](const QString &folder, const Account &, Holders &) { return ofMode(folder, "read-only", 0400); }},
        {"a folder", false, false,
         [&](const QString &folder, const Account &, Holders &) {
             const QString path = folder + "/" + identityNameOf("folder");
             EXPECT_TRUE(QDir().mkpath(path + "/inside"));
             age(path, 30);
             return QStringList{path, path + "/inside"};
         }},
        {"a FIFO", false, false,
         [&](const QString &folder, const Account &, Holders &) {
             const QString path = folder + "/" + identityNameOf("fifo");
             EXPECT_EQ(::mkfifo(path8(path).constData(), 0600), 0);
             age(path, 30);
             return QStringList{path};
         }},
        {"another user's", false, true,
         [&](const QString &folder, const Account &, Holders &) {
             const QString path = leftover(folder, "stranger", "4242\n", 30);
             EXPECT_EQ(::chown(path8(path).constData(), kOtherUser, kOtherUser), 0);
             age(path, 30);
             return QStringList{path};
         }},
    };
    enum class Folder { Private, OthersCanWrite, FlockHeldByAnother };
    for (const Folder kind : {Folder::Private, Folder::OthersCanWrite, Folder::FlockHeldByAnother}) {
        SCOPED_TRACE(kind == Folder::Private ? "a private folder"
                     : kind == Folder::OthersCanWrite ? "a folder others can write in"
                                                      : "another holds the folder's flock()");
        Account account;
        const QString folder = account.makeFolder("home/.cache/lumor", 0700);
        ::chmod(path8(account.home() + "/.cache").constData(), 0700);
        Holders holders;
        std::vector<std::pair<const Row *, QStringList>> put;
        for (const Row &row : rows) {
            if (row.needsRoot && !root) {
                std::cout << "[ NOTE     ] not tried, another user's file needs root: " << row.name << "\n";
                continue;
            }
            put.emplace_back(&row, row.put(folder, account, holders));
        }
        std::map<QString, Kept> before;
        for (const auto &[row, paths] : put) {
            for (const QString &path : paths)
                before[path] = keptOf(path);
        }
        if (kind == Folder::OthersCanWrite) {
            ASSERT_EQ(::chmod(path8(folder).constData(), 0777), 0);
        }
        if (kind == Folder::FlockHeldByAnother) {
            holders.push_back(std::make_unique<Holder>(folder, O_RDONLY, Holder::Kind::Flock));
            ASSERT_EQ(holders.back()->status(), Holder::Held);
        }

        InstanceLock start(account.program(), {{}, {}, account.home()});
        ASSERT_EQ(start.tryLock(), Result::Acquired) << start.errorString().toStdString();
        const bool swept = kind == Folder::Private;
        QStringList stay;
        for (const auto &[row, paths] : put) {
            SCOPED_TRACE(row->name);
            for (const QString &path : paths) {
                if (row->goes && swept) {
                    EXPECT_FALSE(snapshot(path).exists) << path.toStdString();
                    continue;
                }
                EXPECT_EQ(keptOf(path), before[path]) << path.toStdString();
                if (QFileInfo(path).absolutePath() == folder)
                    stay << QFileInfo(path).fileName();
            }
        }
        // Besides what stayed, its own file, where the folder took one.
        QStringList made
            = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : std::as_const(stay))
            EXPECT_TRUE(made.removeOne(name)) << name.toStdString();
        EXPECT_EQ(made.size(), kind == Folder::OthersCanWrite ? 0 : 1) << made.join(", ").toStdString();
        for (const QString &name : std::as_const(made))
            EXPECT_TRUE(name.startsWith("lumor-id-")) << name.toStdString();
        InstanceLock second(account.program(), {{}, {}, account.home()});
        EXPECT_EQ(second.tryLock(), Result::AlreadyRunning);
    }
}

// Whether thread tid of this process is asleep (a wait of its own, not a lock's).
bool asleep(pid_t tid)
{
    QFile call(QString("/proc/self/task/%1/syscall").arg(tid));
    if (!call.open(QIODevice::ReadOnly))
        return false;
    bool number = false;
    const long which = call.readAll().split(' ').value(0).toLong(&number);
    return number && (which == SYS_clock_nanosleep || which == SYS_nanosleep);
}

// A start removing a leftover of the cache folder holds its lock for a moment,
// under the folder's flock(). A start on that leftover's program folder that
// finds it locked meanwhile waits for the flock(), looks again and runs; one
// that finds a running copy's lock so still says that a copy is running. Here
// this thread is the other start, which holds the folder's flock() until the
// start waits for it, and then removes the leftover (the program folder takes
// no lock, so the cache folder decides).
TEST(InstanceLock, AStartMeetingAnotherThatRemovesItsFileAsALeftoverLooksAgain)
{
    for (const bool leftover : {true, false}) {
        SCOPED_TRACE(leftover ? "held by a start removing it" : "held by a running copy");
        Account account;
        blockProgramFolder(account.program());
        const InstanceLock::Places places{{}, {}, account.home()};
        const QString file = lockPathOf(account.program(), places);
        ASSERT_EQ(QFileInfo(file).absolutePath().toStdString(), account.cacheLocks().toStdString());
        age(file, 8);

        InstanceLock copy(account.program(), places);
        const int folder = ::open(path8(account.cacheLocks()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
        int removing = -1;
        if (leftover) {
            removing = ::open(path8(file).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            struct flock lock{};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            ASSERT_EQ(::fcntl(removing, F_OFD_SETLK, &lock), 0);
        } else {
            ASSERT_EQ(copy.tryLock(), Result::Acquired);
        }

        InstanceLock start(account.program(), places);
        std::atomic<pid_t> tid{0};
        std::atomic<bool> done{false};
        Result result = Result::Failed;
        std::thread starting([&] {
            tid = ::gettid();
            result = start.tryLock();
            done = true;
        });
        const QDeadlineTimer deadline(10000);
        while (!done && !(tid && asleep(tid)) && !deadline.hasExpired())
            std::this_thread::yield();
        const bool waited = !done;
        if (leftover) {
            EXPECT_EQ(::unlink(path8(file).constData()), 0);
            ::close(removing);
        }
        ::flock(folder, LOCK_UN);
        ::close(folder);
        starting.join();
        EXPECT_TRUE(waited);
        EXPECT_EQ(result, leftover ? Result::Acquired : Result::AlreadyRunning) << start.errorString().toStdString();
        InstanceLock second(account.program(), places);
        EXPECT_EQ(second.tryLock(), Result::AlreadyRunning);
    }
}

// Starts racing on a program folder whose cache folder's file is a leftover
// (nobody took it for a week, its lock is free) while starts on other program
// folders remove the leftovers there: exactly one start on that folder runs,
// the others say that a copy is running, and each other folder's start runs.
// The program folder takes no lock, so the cache folder decides.
TEST(InstanceLock, StartsRacingWithStartsThatRemoveLeftoversLetOneRun)
{
    constexpr int kStarts = 4; // on the folder, and as many on others
    for (int race = 0; race < 20; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        Account account;
        blockProgramFolder(account.program());
        const InstanceLock::Places places{{}, {}, account.home()};
        age(lockPathOf(account.program(), places), 8);
        QStringList leftovers;
        for (int boot = 0; boot < 8; ++boot) {
            const QString name = identityNameOf("boot " + QByteArray::number(boot));
            leftovers << writeFile(account.cacheLocks() + "/" + name, "", 0600);
            age(leftovers.back(), 8 + boot);
        }
        std::vector<std::unique_ptr<InstanceLock>> locks;
        for (int i = 0; i < 2 * kStarts; ++i) {
            const QString folder
                = i < kStarts ? account.program() : account.root.filePath("other-" + QString::number(i));
            QDir().mkpath(folder);
            locks.push_back(std::make_unique<InstanceLock>(folder, places));
        }
        std::vector<Result> results(locks.size(), Result::Failed);
        std::latch go(std::ptrdiff_t(locks.size()));
        std::vector<std::thread> threads;
        for (size_t i = 0; i < locks.size(); ++i) {
            threads.emplace_back([&, i] {
                go.arrive_and_wait();
                results[i] = locks[i]->tryLock();
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(std::count(results.begin(), results.begin() + kStarts, Result::Acquired), 1);
        EXPECT_EQ(std::count(results.begin(), results.begin() + kStarts, Result::AlreadyRunning), kStarts - 1);
        EXPECT_EQ(std::count(results.begin() + kStarts, results.end(), Result::Acquired), kStarts);
        InstanceLock probe(account.program(), places);
        EXPECT_EQ(probe.tryLock(), Result::AlreadyRunning);
        for (const QString &path : std::as_const(leftovers))
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }
}

// The name a lock file of the program folder's path has in a private place,
// as the earlier versions name it.
QString privateNameOf(const QString &programFolder)
{
    const QByteArray key = QCryptographicHash::hash(QFileInfo(programFolder).canonicalFilePath().toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex();
    return "lumor-" + QString::fromLatin1(key.left(32)) + ".lock";
}

// A lock as an earlier version takes it, in this process (open-file-description
// locks and flock() meet every other open of the file, this process's too).
// The descriptor that holds it, or -1 when it was found held.
struct EarlierLock {
    const char *name;
    std::function<QString(const Folders &)> file;
    enum Kind { Flock, WriteLock } kind;
    bool metWhenFirst;
};

int takeEarlierLock(const EarlierLock &how, const Folders &f)
{
    const int fd = ::open(path8(how.file(f)).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = how.kind == EarlierLock::Flock ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                                                       : ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    if (!locked) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A copy of an earlier version and one of this version on one program folder
// never run together, whichever starts first: the one before the last locked
// its private place only (flock(), the runtime folder first), the last one the
// program folder (a write lock; flock() where the folder was read-only) or,
// where that took none, every private place. Its flock() in the program folder
// is met only when it starts second: whoever could once read the file can hold
// one there, so it is nobody's sign of a running copy.
TEST(InstanceLock, ACopyOfAnEarlierVersionAndOneOfThisVersionMeet)
{
    const EarlierLock earlier[] = {
        {"flock() in the runtime folder",
         [](const Folders &f) { return f.locks() + "/" + privateNameOf(f.programA()); }, EarlierLock::Flock, true},
        {"write lock in the program folder", [](const Folders &f) { return f.inProgramA(); }, EarlierLock::WriteLock, true},
        {"flock() in the program folder", [](const Folders &f) { return f.inProgramA(); }, EarlierLock::Flock, false},
        {"write lock in the runtime folder",
         [](const Folders &f) { return f.locks() + "/" + privateNameOf(f.programA()); }, EarlierLock::WriteLock, true},
    };
    for (const EarlierLock &how : earlier) {
        SCOPED_TRACE(how.name);
        {
            Folders f;
            const int held = takeEarlierLock(how, f);
            ASSERT_GE(held, 0);
            InstanceLock now(f.programA(), f.runtimeOnly());
            if (how.metWhenFirst) {
                EXPECT_EQ(now.tryLock(), Result::AlreadyRunning) << now.errorString().toStdString();
                EXPECT_EQ(now.lockFilePath().toStdString(), how.file(f).toStdString());
            } else {
                EXPECT_EQ(now.tryLock(), Result::Acquired) << now.errorString().toStdString();
                now.unlock();
            }
            ::close(held);
            EXPECT_EQ(now.tryLock(), Result::Acquired) << now.errorString().toStdString();
        }
        Folders f;
        InstanceLock now(f.programA(), f.runtimeOnly());
        ASSERT_EQ(now.tryLock(), Result::Acquired) << now.errorString().toStdString();
        EXPECT_EQ(takeEarlierLock(how, f), -1);
    }
}

// The program folder reached read-only and read-write (a bind mount): the
// copies on either view never run together, with or without the lock file in
// the folder when the read-only one starts. A copy through the read-write
// path is met in the program folder, whatever the private places of each;
// one through the read-only view can lock nothing there, and is met where the
// two share a private place: the runtime folder, or the cache folder alone.
TEST(InstanceLock, AReadOnlyAndAReadWriteViewOfOneFolderMeet)
{
    Folders f;
    const QString view = f.root.filePath("view");
    ASSERT_TRUE(QDir().mkpath(view));
    if (::mount(path8(f.programA()).constData(), path8(view).constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a bind mount needs root: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{path8(view)};
    ASSERT_EQ(::mount(nullptr, path8(view).constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    ASSERT_EQ(::open(path8(view + "/probe").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600), -1);
    ASSERT_EQ(errno, EROFS);

    // Private places the two starts share: one runtime folder, or the cache
    // folder only (each a runtime folder of its own), or none.
    const QString home = f.root.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home));
    ::chmod(path8(home).constData(), 0700);
    const QString otherRuntime = f.root.filePath("run-other");
    ASSERT_TRUE(QDir().mkpath(otherRuntime));
    ::chmod(path8(otherRuntime).constData(), 0700);
    struct Shared {
        const char *name;
        InstanceLock::Places first;
        InstanceLock::Places second;
        bool any;
    };
    const Shared sharing[] = {
        {"one runtime folder", f.runtimeOnly(), f.runtimeOnly(), true},
        {"the cache folder only", {f.locks(), {}, home}, {otherRuntime, {}, home}, true},
        {"no private place", f.runtimeOnly(), {otherRuntime, {}, {}}, false},
    };
    struct Order {
        const char *name;
        QString first;
        QString second;
        bool fileThere;
    };
    const Order orders[] = {
        {"read-write first", f.programA(), view, true},
        {"read-only first, the file there", view, f.programA(), true},
        {"read-only first, no file", view, f.programA(), false},
    };
    for (const Shared &shared : sharing) {
        for (const Order &order : orders) {
            // A copy through the read-only view holds nothing in the program
            // folder: a start after it is met only in a private place.
            if (order.first == view && !shared.any)
                continue;
            SCOPED_TRACE(std::string(shared.name) + ", " + order.name);
            QFile::remove(f.inProgramA());
            if (order.fileThere)
                writeFile(f.inProgramA(), "", 0600);
            InstanceLock first(order.first, shared.first);
            ASSERT_EQ(first.tryLock(), Result::Acquired) << first.errorString().toStdString();
            InstanceLock second(order.second, shared.second);
            EXPECT_EQ(second.tryLock(), Result::AlreadyRunning) << second.errorString().toStdString();
            first.unlock();
            EXPECT_EQ(second.tryLock(), Result::Acquired) << second.errorString().toStdString();
        }
    }
}

// The reasons a lock gives are in the language in use: the system's words for
// what may go wrong with a lock have Korean words of their own.
TEST(InstanceLock, TheSystemsReasonsForALockAreSaidInKorean)
{
    for (const int code : {ENOLCK, EROFS, EACCES, EPERM, ELOOP, EBUSY, EAGAIN, ENOENT, ENOTDIR, EIO}) {
        SCOPED_TRACE(std::strerror(code));
        const QString korean = systemError(code, true);
        EXPECT_NE(korean, systemError(code));
        EXPECT_TRUE(std::any_of(korean.begin(), korean.end(),
                                [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; }))
            << korean.toStdString();
    }
}

} // namespace instancelocktest
