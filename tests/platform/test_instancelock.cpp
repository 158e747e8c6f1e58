#include "platform/instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <sys/stat.h>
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

struct Folders {
    QTemporaryDir root;
    QString programA() const { return root.filePath("a"); }
    QString programB() const { return root.filePath("b"); }
    QString locks() const { return root.filePath("run"); }
    InstanceLock::Places runtimeOnly() const { return {locks(), {}, {}}; }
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
    {"RuntimeFolderLinkToAFolderOfOurs", false,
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

class InstanceLockPlanted : public ::testing::TestWithParam<Plant>
{
};

// Whatever another user made, in the shared temporary folder or where the
// environment points, the program starts with the lock in a folder of its
// user's, writes nothing into what was made, and one copy per program folder
// still holds.
TEST_P(InstanceLockPlanted, StartGoesOnAndNothingGoesIntoWhatWasPlanted)
{
    const Plant &row = GetParam();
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

    // The user's own folder, made for the user alone.
    EXPECT_EQ(QFileInfo(first.lockFilePath()).absolutePath().toStdString(), account.cacheLocks().toStdString());
    struct stat st;
    ASSERT_EQ(::lstat(path8(account.cacheLocks()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(WhatAnotherUserMade, InstanceLockPlanted, ::testing::ValuesIn(kPlants),
                         [](const ::testing::TestParamInfo<Plant> &info) { return std::string(info.param.name); });

// A runtime folder that passes is the first choice: it is where every session
// of the user's looks, and where earlier versions kept the lock.
TEST(InstanceLock, UsableRuntimeFolderComesFirst)
{
    LockEnvironment environment;
    Account account;
    const QString runtime = account.makeFolder("run", 0700);
    LockEnvironment::set("XDG_RUNTIME_DIR", runtime);
    LockEnvironment::set("HOME", account.home());
    LockEnvironment::set("XDG_CACHE_HOME", QString());
    InstanceLock lock(account.program());
    ASSERT_EQ(lock.tryLock(), Result::Acquired) << lock.errorString().toStdString();
    EXPECT_EQ(QFileInfo(lock.lockFilePath()).absolutePath().toStdString(), runtime.toStdString());
    EXPECT_FALSE(QFileInfo::exists(account.home() + "/.cache"));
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
    const QString runtime = account.makeLink(account.root.filePath("run"), account.documents(), false);
    const QString cache = account.makeFolder("cache", 0777);
    QFile notAFolder(account.root.filePath("home-file"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    InstanceLock lock(account.program(), {runtime, cache, notAFolder.fileName()});
    EXPECT_EQ(lock.tryLock(), Result::Failed);
    EXPECT_EQ(lock.lockFilePath().toStdString(), "");

    struct Said {
        bool korean;
        QStringList parts;
    };
    const Said said[] = {
        {false,
         {runtime + ": is a link", cache + ": other users can write in it",
          notAFolder.fileName() + "/.cache: " + QString::fromLocal8Bit(std::strerror(ENOTDIR))}},
        {true,
         {runtime + ": 링크입니다", cache + ": 다른 사용자도 쓸 수 있습니다",
          notAFolder.fileName() + "/.cache: " + QStringLiteral("폴더가 아닙니다")}},
    };
    for (const Said &s : said)
        EXPECT_EQ(lock.errorString(s.korean).toStdString(), s.parts.join("; ").toStdString()) << s.korean;
    EXPECT_EQ(entriesOf(account.documents()), "");
    EXPECT_EQ(entriesOf(cache), "");

    InstanceLock nowhere(account.program(), {});
    EXPECT_EQ(nowhere.tryLock(), Result::Failed);
    EXPECT_TRUE(nowhere.errorString().contains("$HOME")) << nowhere.errorString().toStdString();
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
    InstanceLock lock(account.program(), {runtime, cache, home});
    EXPECT_EQ(lock.tryLock(), Result::Failed);
    const QStringList said = {runtime + ": belongs to another user", cache + ": belongs to another user",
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
    EXPECT_FALSE(first.lockFilePath().startsWith(f.programA())); // nothing in the program folder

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
    const QString flock = QStandardPaths::findExecutable("flock");
    if (flock.isEmpty())
        GTEST_SKIP() << "no flock tool";
    Folders f;
    const QString path = lockPathOf(f.programA(), f.runtimeOnly());
    InstanceLock lock(f.programA(), f.runtimeOnly());
    QProcess holder;
    // Holds the lock until its input closes.
    holder.start(flock, {"-n", path, "-c", "echo held; read line"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAll(), QByteArray("held\n"));
    EXPECT_EQ(lock.tryLock(), Result::AlreadyRunning);
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(lock.tryLock(), Result::Acquired);
}

TEST(InstanceLock, ALockThatCannotBeTriedSaysWhy)
{
    Folders f;
    QFile blocker(f.root.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    InstanceLock lock(f.programA(), {blocker.fileName(), {}, {}});
    EXPECT_EQ(lock.tryLock(), Result::Failed);
    EXPECT_TRUE(lock.errorString().contains(blocker.fileName())) << lock.errorString().toStdString();
}

// A link under the lock's name opens and empties no file of the user's, and a
// folder others can write in is not used at all.
TEST(InstanceLock, NothingButAPlainFileInAFolderOfTheUsersIsTaken)
{
    Folders f;
    const QString victim = f.root.filePath("mine.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's");
    }
    const QString path = lockPathOf(f.programA(), f.runtimeOnly());
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(victim, path));
    InstanceLock linked(f.programA(), f.runtimeOnly());
    EXPECT_EQ(linked.tryLock(), Result::Failed);
    EXPECT_TRUE(linked.errorString().contains(path)) << linked.errorString().toStdString();
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's"));

    const QString shared = f.root.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    InstanceLock open(f.programA(), {shared, {}, {}});
    EXPECT_EQ(open.tryLock(), Result::Failed);
    EXPECT_TRUE(open.errorString().contains(shared)) << open.errorString().toStdString();
    EXPECT_EQ(entriesOf(shared), "");
}

} // namespace instancelocktest
