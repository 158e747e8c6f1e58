// The program itself, started as a user starts it, and its check for a copy
// already running on its program folder.
#include "platform/instancelock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <iostream>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace runningcopytest {

struct Start {
    QTemporaryDir root;
    QString program() const { return root.filePath("program"); }
    QString home() const { return root.filePath("home"); }
    QString documents() const { return root.filePath("home/Documents"); }
    QString sharedTemp() const { return root.filePath("tmp"); }
    Start()
    {
        for (const QString &folder : {program(), documents(), sharedTemp()}) {
            QDir().mkpath(folder);
            ::chmod(QFile::encodeName(folder).constData(), 0700);
        }
        ::chmod(QFile::encodeName(home()).constData(), 0700);
        ::chmod(QFile::encodeName(sharedTemp()).constData(), 01777);
    }
    // What a start's environment may differ in.
    struct Environment {
        QString runtimeDir;
        QString cacheHome;
        QString home; // home() when empty
        mode_t umask = 022;
        uid_t user = ::geteuid();
        QString program{}; // program() when empty
        // A file mounted over the kernel's boot id (another machine's), in a
        // mount namespace of the start's own.
        QString bootId{};
    };
    static constexpr int kNoNamespace = 112;
    // Unattended, offscreen, every box answered "closed" and told on standard error.
    void launch(QProcess &process, const QString &locale, const QString &runtimeDir = QString()) const
    {
        launch(process, locale, Environment{runtimeDir, {}, {}});
    }
    // mountedAtProgram: another machine's own program folder at the same
    // path, this folder mounted at program() in a mount namespace of the
    // start's own.
    void launch(QProcess &process, const QString &locale, const Environment &as,
                const QString &mountedAtProgram = QString()) const
    {
        // Nothing of the environment the tests run in: a session bus, a
        // display or an input method of the desktop there would make the
        // start wait on services that have nothing to do with it.
        const QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
        QProcessEnvironment environment;
        for (const char *name : {"PATH", "LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (outside.contains(name))
                environment.insert(name, outside.value(name));
        }
        if (!as.runtimeDir.isEmpty())
            environment.insert("XDG_RUNTIME_DIR", as.runtimeDir);
        if (!as.cacheHome.isEmpty())
            environment.insert("XDG_CACHE_HOME", as.cacheHome);
        environment.insert("HOME", as.home.isEmpty() ? home() : as.home);
        environment.insert("TMPDIR", sharedTemp());
        environment.insert("LUMOR_HOME", as.program.isEmpty() ? program() : as.program);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("LUMOR_MODAL_ANSWERS", "");
        environment.insert("LANG", locale);
        environment.insert("LC_ALL", locale);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        const mode_t mask = as.umask;
        const uid_t user = as.user;
        const QByteArray mountFrom = QFile::encodeName(mountedAtProgram);
        const QByteArray mountAt = QFile::encodeName(program());
        const QByteArray bootId = QFile::encodeName(as.bootId);
        process.setChildProcessModifier([mask, user, mountFrom, mountAt, bootId] {
            if ((!mountFrom.isEmpty() || !bootId.isEmpty())
                && (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || (!mountFrom.isEmpty()
                        && ::mount(mountFrom.constData(), mountAt.constData(), nullptr, MS_BIND, nullptr) != 0)
                    || (!bootId.isEmpty()
                        && ::mount(bootId.constData(), "/proc/sys/kernel/random/boot_id", nullptr, MS_BIND, nullptr)
                            != 0)))
                ::_exit(kNoNamespace);
            ::umask(mask);
            if (user != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0
                                        || ::setresuid(user, user, user) != 0))
                ::_exit(111);
        });
        process.start(LUMOR_PROGRAM, QStringList());
    }
};

// Reads the program's output until it holds text or the program has ended.
bool waitForOutput(QProcess &process, const QByteArray &text, QByteArray &output)
{
    const QDeadlineTimer deadline(60000);
    for (;;) {
        output += process.readAllStandardOutput();
        if (output.contains(text))
            return true;
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

// What the program's log files hold.
QByteArray logOf(const QString &program)
{
    QByteArray log;
    const QDir logs(program + "/Log");
    for (const QString &name : logs.entryList({"*.log"}, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            log += file.readAll();
    }
    return log;
}

// Waits until the program has written its start line (it then holds its lock
// and ends on SIGTERM by its own shut-down), or has ended.
bool waitForStartLine(QProcess &process, const QString &program, QByteArray &output)
{
    const QDeadlineTimer deadline(60000);
    for (;;) {
        output += process.readAllStandardOutput();
        if (!logOf(program).isEmpty())
            return true;
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        process.waitForReadyRead(10); // what it says wakes this early
    }
}

// How many starts the program folder's log tells of, in either language.
qsizetype startsIn(const QString &program)
{
    const QByteArray log = logOf(program);
    return log.count("Start Program") + log.count("프로그램 시작");
}

// Sets the times of a file to days ago.
void age(const QString &path, int days)
{
    const timespec then{::time(nullptr) - time_t(days) * 24 * 60 * 60, 0};
    const timespec times[] = {then, then};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

// What a folder holds, as one line ("" when nothing or no folder).
std::string entriesOf(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(", ")
        .toStdString();
}

TEST(RunningCopy, SecondCopyOnOneFolderSaysOneIsRunningAndTouchesNothing)
{
    Start start;
    InstanceLock first(start.program(), {QString(), QString(), start.home()});
    ASSERT_EQ(first.tryLock(), InstanceLock::Result::Acquired) << first.errorString().toStdString();
    const std::string before = entriesOf(start.program());

    QProcess second;
    start.launch(second, "ko_KR.UTF-8");
    QByteArray output;
    EXPECT_TRUE(waitForOutput(second, "프로그램이 이미 실행중입니다", output)) << output.toStdString();
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(entriesOf(start.program()), before);
}

// Two starts on one program folder never run together, whatever the
// environment of each: a desktop session, a terminal without
// $XDG_RUNTIME_DIR, another cache folder, umask 002, ~/.cache a link of the
// user's own, or (as root) su from another account, whose runtime folder is
// that account's. Neither shows a box: the first runs until told to end.
TEST(RunningCopy, TwoStartsInAnyTwoEnvironmentsNeverRunTogether)
{
    const bool root = ::geteuid() == 0;
    struct Row {
        const char *name;
        std::function<Start::Environment(const Start &)> make;
    };
    const auto folder = [](const Start &start, const QString &name, uid_t owner = ::geteuid()) {
        const QString path = start.root.filePath(name);
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0700);
        if (::chown(QFile::encodeName(path).constData(), owner, owner) != 0)
            ADD_FAILURE() << "chown " << path.toStdString();
        return path;
    };
    std::vector<Row> rows = {
        {"desktop", [&](const Start &s) { return Start::Environment{folder(s, "run"), {}, {}}; }},
        {"terminal", [](const Start &) { return Start::Environment{}; }},
        {"another cache folder", [&](const Start &s) { return Start::Environment{{}, folder(s, "cache"), {}}; }},
        {"umask 002", [](const Start &) { return Start::Environment{{}, {}, {}, 002}; }},
        {"cache a link of the user's",
         [&](const Start &s) {
             const QString home = folder(s, "home-link");
             QFile::link(folder(s, "disk"), home + "/.cache");
             return Start::Environment{{}, {}, home};
         }},
    };
    if (root)
        rows.push_back({"su from another account",
                        [&](const Start &s) { return Start::Environment{folder(s, "run-other", 65534), {}, {}}; }});
    else
        std::cout << "[ NOTE     ] su from another account not tried: needs root (chown)\n";
    // Every pair with the desktop, either first, all at once: each pair has
    // a program folder of its own.
    struct Pair {
        std::string name;
        Start start;
        Start::Environment first;
        Start::Environment second;
        QProcess firstProcess;
        QProcess secondProcess;
        QByteArray firstSaid;
        QByteArray secondSaid;
    };
    std::vector<std::unique_ptr<Pair>> pairs;
    for (const Row &a : rows) {
        for (const Row &b : rows) {
            if (&a == &b || (std::string(a.name) != "desktop" && std::string(b.name) != "desktop"))
                continue;
            auto pair = std::make_unique<Pair>();
            pair->name = std::string(a.name) + " then " + b.name;
            pair->first = a.make(pair->start);
            pair->second = b.make(pair->start);
            pairs.push_back(std::move(pair));
        }
    }
    for (const auto &pair : pairs)
        pair->start.launch(pair->firstProcess, "en_US.UTF-8", pair->first);
    for (const auto &pair : pairs) {
        ASSERT_TRUE(waitForStartLine(pair->firstProcess, pair->start.program(), pair->firstSaid))
            << pair->name << ": " << pair->firstSaid.toStdString();
    }
    for (const auto &pair : pairs)
        pair->start.launch(pair->secondProcess, "ko_KR.UTF-8", pair->second);
    for (const auto &pair : pairs) {
        SCOPED_TRACE(pair->name);
        EXPECT_TRUE(waitForOutput(pair->secondProcess, "프로그램이 이미 실행중입니다", pair->secondSaid))
            << pair->secondSaid.toStdString();
        ASSERT_TRUE(pair->secondProcess.waitForFinished(60000));
        EXPECT_EQ(pair->secondProcess.exitCode(), 0);
        EXPECT_NE(pair->firstProcess.state(), QProcess::NotRunning); // the first runs on
    }
    for (const auto &pair : pairs)
        pair->firstProcess.terminate();
    for (const auto &pair : pairs) {
        SCOPED_TRACE(pair->name);
        ASSERT_TRUE(pair->firstProcess.waitForFinished(60000));
        pair->firstSaid += pair->firstProcess.readAllStandardOutput();
        const QByteArray log = logOf(pair->start.program());
        EXPECT_TRUE(log.contains("Shut down by SIGTERM")) << log.toStdString();
        EXPECT_FALSE(log.contains("could not check")) << log.toStdString();
        EXPECT_FALSE(pair->firstSaid.contains("could not check")) << pair->firstSaid.toStdString();
    }
}

// sudo -E: a user's copy and root's with the user's environment, either
// first, on the user's program folder: one of them runs, and the lock file
// stays the user's.
TEST(RunningCopy, AUsersCopyAndRootsWithTheUsersEnvironmentNeverRunTogether)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user's process needs root";
    constexpr uid_t kUser = 65534;
    for (const bool userFirst : {true, false}) {
        SCOPED_TRACE(userFirst ? "user first" : "root first");
        Start start;
        ::chmod(QFile::encodeName(start.root.path()).constData(), 0755);
        const QString runtime = start.root.filePath("run");
        QDir().mkpath(runtime);
        for (const QString &path : {start.home(), start.documents(), start.program(), runtime}) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kUser), 0);
            ::chmod(QFile::encodeName(path).constData(), 0700);
        }
        const Start::Environment user{runtime, {}, {}, 022, kUser};
        const Start::Environment sudo{runtime, {}, {}, 022, 0};
        QProcess first;
        start.launch(first, "en_US.UTF-8", userFirst ? user : sudo);
        QByteArray firstSaid;
        ASSERT_TRUE(waitForStartLine(first, start.program(), firstSaid)) << firstSaid.toStdString();
        QProcess second;
        start.launch(second, "ko_KR.UTF-8", userFirst ? sudo : user);
        QByteArray secondSaid;
        EXPECT_TRUE(waitForOutput(second, "프로그램이 이미 실행중입니다", secondSaid)) << secondSaid.toStdString();
        ASSERT_TRUE(second.waitForFinished(60000));
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(60000));
        firstSaid += first.readAllStandardOutput();
        EXPECT_FALSE(firstSaid.contains("could not check")) << firstSaid.toStdString();
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(start.program() + "/lumor.lock").constData(), &st), 0);
        EXPECT_EQ(st.st_uid, kUser);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

// While a copy runs, the user opens the program folder to readers or a backup
// tool hard-links it elsewhere: a second start still says a copy is running,
// even one with a home of its own (so no private place in common), and the
// first runs on without a box.
TEST(RunningCopy, ChangesToTheProgramFolderWhileACopyRunsLetNoSecondOneStart)
{
    struct Change {
        const char *name;
        QStringList command; // %1: the program folder, %2: a folder beside it
    };
    const Change changes[] = {
        {"chmod -R go+r", {"chmod", "-R", "go+r", "%1"}},
        {"cp -al", {"cp", "-al", "%1", "%2"}},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        Start start;
        const QString otherHome = start.root.filePath("other-home");
        QDir().mkpath(otherHome);
        ::chmod(QFile::encodeName(otherHome).constData(), 0700);
        QProcess first;
        start.launch(first, "en_US.UTF-8");
        QByteArray firstSaid;
        ASSERT_TRUE(waitForStartLine(first, start.program(), firstSaid)) << firstSaid.toStdString();

        QStringList arguments = change.command.mid(1);
        for (QString &argument : arguments)
            argument.replace("%1", start.program()).replace("%2", start.root.filePath("backup"));
        QProcess tool;
        tool.start(change.command.first(), arguments);
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

        QProcess second;
        start.launch(second, "ko_KR.UTF-8", Start::Environment{{}, {}, otherHome});
        QByteArray secondSaid;
        EXPECT_TRUE(waitForOutput(second, "프로그램이 이미 실행중입니다", secondSaid)) << secondSaid.toStdString();
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(first.state(), QProcess::Running);

        first.terminate();
        ASSERT_TRUE(first.waitForFinished(60000));
        firstSaid += first.readAllStandardOutput();
        EXPECT_FALSE(firstSaid.contains("message box")) << firstSaid.toStdString();
    }
}

// Another user's process that opens a file for reading now and takes flock()
// on it when told: one that kept its descriptor from before a chmod. It lets
// go when destroyed.
class KeptDescriptor
{
public:
    KeptDescriptor(const QString &path, uid_t as)
    {
        int told[2];
        int tell[2];
        if (::pipe2(told, O_CLOEXEC) != 0 || ::pipe2(tell, O_CLOEXEC) != 0)
            return;
        const QByteArray name = QFile::encodeName(path);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only its own pipe ends stay open, or it never sees the end of its orders.
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != told[1] && fd != tell[0])
                    ::close(fd);
            }
            char c = ::setgroups(0, nullptr) == 0 && ::setresgid(as, as, as) == 0 && ::setresuid(as, as, as) == 0
                ? 'O'
                : 'U';
            const int fd = c == 'O' ? ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK) : -1;
            c = fd >= 0 ? 'P' : c;
            if (::write(told[1], &c, 1) != 1 || ::read(tell[0], &c, 1) != 1)
                ::_exit(1);
            c = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'L' : 'B';
            if (::write(told[1], &c, 1) != 1)
                ::_exit(1);
            while (::read(tell[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(tell[0]);
        m_told = told[0];
        m_tell = tell[1];
        answer();
    }
    ~KeptDescriptor()
    {
        ::close(m_tell);
        ::close(m_told);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    KeptDescriptor(const KeptDescriptor &) = delete;
    KeptDescriptor &operator=(const KeptDescriptor &) = delete;
    // 'P' opened, 'L' locked; 'O' not opened, 'B' not locked, 'U' not that user.
    char status() const { return m_status; }
    char flockNow()
    {
        if (m_status != 'P' || ::write(m_tell, "g", 1) != 1)
            return 0;
        answer();
        return m_status;
    }

private:
    void answer()
    {
        pollfd told{m_told, POLLIN, 0};
        if (m_pid <= 0 || ::poll(&told, 1, 10000) != 1 || ::read(m_told, &m_status, 1) != 1)
            m_status = 0;
    }
    pid_t m_pid = -1;
    int m_told = -1;
    int m_tell = -1;
    char m_status = 0;
};

// The user opens the program folder to readers for a while (chmod -R go+r),
// another user opens lumor.lock then and keeps the descriptor, the user closes
// the folder again (chmod -R go-rwx), and the other user takes flock() on it:
// a desktop start still runs, and a terminal start after it still says a copy
// is running.
TEST(RunningCopy, AnotherUsersDescriptorKeptFromBeforeAChmodKeepsNoStartOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's process needs root";
    Start start;
    // Folders others may enter, as umask 022 makes them.
    for (const QString &folder : {start.root.path(), start.program()})
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    {
        InstanceLock once(start.program(), {QString(), QString(), start.home()});
        ASSERT_EQ(once.tryLock(), InstanceLock::Result::Acquired) << once.errorString().toStdString();
    }
    ASSERT_EQ(QProcess::execute("chmod", {"-R", "go+r", start.program()}), 0);
    KeptDescriptor stranger(start.program() + "/lumor.lock", 65534);
    ASSERT_EQ(stranger.status(), 'P');
    ASSERT_EQ(QProcess::execute("chmod", {"-R", "go-rwx", start.program()}), 0);
    ASSERT_EQ(stranger.flockNow(), 'L');

    const QString runtime = start.root.filePath("run");
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    QProcess desktop;
    start.launch(desktop, "ko_KR.UTF-8", runtime);
    QByteArray desktopSaid;
    EXPECT_TRUE(waitForStartLine(desktop, start.program(), desktopSaid)) << desktopSaid.toStdString();
    EXPECT_FALSE(desktopSaid.contains("프로그램이 이미 실행중입니다")) << desktopSaid.toStdString();
    ASSERT_EQ(desktop.state(), QProcess::Running);

    QProcess terminal;
    start.launch(terminal, "ko_KR.UTF-8");
    QByteArray terminalSaid;
    EXPECT_TRUE(waitForOutput(terminal, "프로그램이 이미 실행중입니다", terminalSaid)) << terminalSaid.toStdString();
    ASSERT_TRUE(terminal.waitForFinished(60000));
    desktop.terminate();
    ASSERT_TRUE(desktop.waitForFinished(60000));
}

// Two machines with one network home, each with a program folder of its own at
// one path (LUMOR_HOME the same on both): a copy on one keeps no start on the
// other out. The other machine is a mount namespace of its own where another
// folder is mounted at that path; the home and its cache folder are shared.
TEST(RunningCopy, ACopyOnAnotherMachineSharingTheHomeKeepsNoStartOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount namespace needs root";
    Start start;
    const QString theirs = start.root.filePath("their-disk");
    QDir().mkpath(theirs);
    ::chmod(QFile::encodeName(theirs).constData(), 0700);
    QProcess copy;
    start.launch(copy, "en_US.UTF-8", Start::Environment{}, theirs);
    QByteArray copySaid;
    if (!waitForStartLine(copy, theirs, copySaid)) { // it writes its log in its own folder
        if (copy.state() == QProcess::NotRunning && copy.exitCode() == Start::kNoNamespace)
            GTEST_SKIP() << "no mount namespace of its own here";
        FAIL() << copySaid.toStdString();
    }

    QProcess here;
    start.launch(here, "ko_KR.UTF-8");
    QByteArray hereSaid;
    EXPECT_TRUE(waitForStartLine(here, start.program(), hereSaid)) << hereSaid.toStdString();
    EXPECT_FALSE(hereSaid.contains("프로그램이 이미 실행중입니다")) << hereSaid.toStdString();
    EXPECT_EQ(copy.state(), QProcess::Running);
    for (QProcess *process : {&copy, &here}) {
        process->terminate();
        EXPECT_TRUE(process->state() == QProcess::NotRunning || process->waitForFinished(60000));
    }
}

// Two machines started from one disk image share a network home, LUMOR_HOME
// the same on both: their program folders have the same device and inode
// numbers, and only the boot id tells the cache folder's lock files apart. A
// copy on one keeps no start on the other out, and a start on the same machine
// still says that a copy is running. The other machine is a mount namespace of
// its own with its boot id mounted over the kernel's; its program folder is
// the same folder here and takes no lock (lumor.lock is a folder there, as a
// machine's own lumor.lock never meets the other's), so the cache folder decides.
TEST(RunningCopy, MachinesWithTheSameProgramFolderNumbersAreToldApartByTheirBootIds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount namespace needs root";
    Start start;
    ASSERT_TRUE(QDir().mkpath(start.program() + "/lumor.lock"));
    QFile kernels("/proc/sys/kernel/random/boot_id");
    ASSERT_TRUE(kernels.open(QIODevice::ReadOnly)) << kernels.errorString().toStdString();
    QByteArray theirId = kernels.readAll();
    ASSERT_GT(theirId.size(), 1);
    theirId[0] = theirId[0] == '0' ? '1' : '0';
    QFile theirs(start.root.filePath("their-boot-id"));
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    theirs.write(theirId);
    theirs.close();
    Start::Environment anotherMachine;
    anotherMachine.bootId = theirs.fileName();

    QProcess copy;
    start.launch(copy, "en_US.UTF-8", anotherMachine);
    QByteArray copySaid;
    if (!waitForStartLine(copy, start.program(), copySaid)) {
        if (copy.state() == QProcess::NotRunning && copy.exitCode() == Start::kNoNamespace)
            GTEST_SKIP() << "no mount namespace of its own here";
        FAIL() << copySaid.toStdString();
    }

    QProcess here;
    start.launch(here, "ko_KR.UTF-8");
    QByteArray hereSaid;
    const QDeadlineTimer deadline(60000);
    while (startsIn(start.program()) < 2 && here.state() != QProcess::NotRunning && !deadline.hasExpired())
        here.waitForFinished(10); // what it says or its end wakes this early
    hereSaid += here.readAllStandardOutput();
    EXPECT_EQ(here.state(), QProcess::Running) << hereSaid.toStdString();
    EXPECT_EQ(startsIn(start.program()), 2);

    QProcess again;
    start.launch(again, "ko_KR.UTF-8");
    QByteArray againSaid;
    EXPECT_TRUE(waitForOutput(again, "프로그램이 이미 실행중입니다", againSaid)) << againSaid.toStdString();
    EXPECT_TRUE(again.waitForFinished(60000));
    EXPECT_EQ(copy.state(), QProcess::Running);
    for (QProcess *process : {&copy, &here}) {
        process->terminate();
        EXPECT_TRUE(process->state() == QProcess::NotRunning || process->waitForFinished(60000));
    }
}

// Two starts race on one program folder whose cache folder's file is a
// leftover (nobody took it for a week, its lock is free), while the first
// start on another program folder, with the same home, removes the leftovers
// there: one of the two runs, the other says that a copy is running, the
// start on the other folder runs, and the leftovers of boots that are over are
// gone. The program folder takes no lock (lumor.lock is a folder) and no start
// has a runtime folder, so the cache folder decides.
TEST(RunningCopy, StartsRacingWithAStartThatRemovesLeftoversLetOneRun)
{
    for (int race = 0; race < 3; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        Start start;
        ASSERT_TRUE(QDir().mkpath(start.program() + "/lumor.lock"));
        Start::Environment elsewhere;
        elsewhere.program = start.root.filePath("other-program");
        ASSERT_TRUE(QDir().mkpath(elsewhere.program));
        const InstanceLock::Places places{QString(), QString(), start.home()};
        QString file;
        {
            InstanceLock once(start.program(), places);
            ASSERT_EQ(once.tryLock(), InstanceLock::Result::Acquired) << once.errorString().toStdString();
            file = once.lockFilePath();
        }
        const QString cache = start.home() + "/.cache/lumor";
        ASSERT_EQ(QFileInfo(file).absolutePath().toStdString(), cache.toStdString());
        age(file, 8);
        QStringList leftovers;
        for (int boot = 0; boot < 5; ++boot) {
            const QByteArray key
                = QCryptographicHash::hash("boot " + QByteArray::number(boot), QCryptographicHash::Sha256);
            QFile leftover(cache + "/lumor-id-" + QString::fromLatin1(key.toHex().left(32)) + ".lock");
            ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
            leftover.write("4242\n/srv/lumor\n");
            leftover.close();
            ASSERT_EQ(::chmod(QFile::encodeName(leftover.fileName()).constData(), 0600), 0); // as a start makes it
            age(leftover.fileName(), 8 + boot);
            leftovers << leftover.fileName();
        }

        QProcess racing[2];
        QProcess other;
        for (QProcess &process : racing)
            start.launch(process, "ko_KR.UTF-8");
        start.launch(other, "ko_KR.UTF-8", elsewhere);
        // Until each racing start has run (its start line) or ended.
        const QDeadlineTimer deadline(60000);
        const auto ended = [&] {
            return std::count_if(std::begin(racing), std::end(racing),
                                 [](const QProcess &p) { return p.state() == QProcess::NotRunning; });
        };
        while (ended() + startsIn(start.program()) < 2 && !deadline.hasExpired()) {
            for (QProcess &process : racing)
                process.waitForFinished(5); // each one's end is seen only while waiting on it
        }
        EXPECT_EQ(startsIn(start.program()), 1);
        ASSERT_EQ(ended(), 1);
        QProcess &refused = racing[0].state() == QProcess::NotRunning ? racing[0] : racing[1];
        QProcess &running = &refused == &racing[0] ? racing[1] : racing[0];
        const QByteArray refusedSaid = refused.readAllStandardOutput();
        EXPECT_TRUE(refusedSaid.contains("프로그램이 이미 실행중입니다")) << refusedSaid.toStdString();
        EXPECT_EQ(refused.exitCode(), 0);
        QByteArray otherSaid;
        EXPECT_TRUE(waitForStartLine(other, elsewhere.program, otherSaid)) << otherSaid.toStdString();

        for (const QString &leftover : std::as_const(leftovers))
            EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
        InstanceLock probe(start.program(), places);
        EXPECT_EQ(probe.tryLock(), InstanceLock::Result::AlreadyRunning);
        EXPECT_EQ(probe.lockFilePath().toStdString(), file.toStdString());

        for (QProcess *process : {&running, &other}) {
            process->terminate();
            EXPECT_TRUE(process->waitForFinished(60000));
            const QByteArray said = process->readAllStandardOutput();
            EXPECT_FALSE(said.contains("message box")) << said.toStdString();
        }
    }
}

// No place takes the lock (the lock file's name in the program folder, the
// runtime folder, the cache folder and the name in the shared temporary folder
// where the lock once went are links to nothing): the program starts all the
// same and says so once, on the box and in the log, in the language in use.
TEST(RunningCopy, WithoutALockTheProgramStartsAndSaysWhyOnce)
{
    struct Language {
        const char *locale;
        QByteArray said;
        QByteArray why;
    };
    const Language languages[] = {
        {"en_US.UTF-8", "could not check whether another copy of it is running on", "is a link"},
        {"ko_KR.UTF-8", "이미 실행 중인지 확인할 수 없어 그대로 시작합니다", "링크입니다"},
    };
    for (const Language &language : languages) {
        SCOPED_TRACE(language.locale);
        Start start;
        const QString runtime = start.root.filePath("run");
        const QString oldPlace = start.sharedTemp() + "/lumor-" + QString::number(::getuid());
        ASSERT_TRUE(QFile::link(start.root.filePath("gone"), runtime));
        ASSERT_TRUE(QFile::link(start.root.filePath("nowhere"), start.home() + "/.cache"));
        ASSERT_TRUE(QFile::link(start.root.filePath("nothing"), oldPlace));
        ASSERT_TRUE(QFile::link(start.root.filePath("none"), start.program() + "/lumor.lock"));

        QProcess program;
        start.launch(program, language.locale, runtime);
        QByteArray output;
        ASSERT_TRUE(waitForOutput(program, language.said, output)) << output.toStdString();
        EXPECT_EQ(program.state(), QProcess::Running); // it goes on after the box
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(60000));
        output += program.readAllStandardOutput();

        EXPECT_EQ(output.count(language.said), 1) << output.toStdString();
        const QByteArray box = output.mid(output.lastIndexOf('\n', output.indexOf(language.said)) + 1);
        EXPECT_TRUE(box.startsWith("lumor: message box answered")) << box.toStdString();
        EXPECT_TRUE(box.left(box.indexOf('\n')).contains(language.why)) << box.toStdString();
        QByteArray log;
        const QDir logs(start.program() + "/Log");
        for (const QString &name : logs.entryList({"*.log"}, QDir::Files)) {
            QFile file(logs.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            log += file.readAll();
        }
        EXPECT_EQ(log.count(language.said), 1) << log.toStdString();
        for (const char *target : {"gone", "nowhere", "nothing", "none"})
            EXPECT_FALSE(QFileInfo::exists(start.root.filePath(target))) << target;
        EXPECT_EQ(QFileInfo(oldPlace).symLinkTarget(), start.root.filePath("nothing"));
    }
}

// A log folder that takes no file is said at start-up in the language in use,
// the system's reason too.
TEST(RunningCopy, ALogFolderThatTakesNoFileIsSaidInTheLanguageInUse)
{
    const std::pair<const char *, QByteArray> languages[] = {
        {"en_US.UTF-8", "/Log (" + QByteArray(std::strerror(ENOTDIR)) + ")."},
        {"ko_KR.UTF-8", "/Log에 로그를 쓸 수 없습니다 (폴더가 아닙니다)."},
    };
    for (const auto &[locale, said] : languages) {
        SCOPED_TRACE(locale);
        Start start;
        QFile log(start.program() + "/Log");
        ASSERT_TRUE(log.open(QIODevice::WriteOnly)); // a file where the log folder should be
        log.close();
        QProcess program;
        start.launch(program, locale);
        QByteArray output;
        EXPECT_TRUE(waitForOutput(program, said, output)) << output.toStdString();
        // The box's line, not the English words the program writes to standard error.
        if (QByteArray(locale).startsWith("ko")) {
            for (const QByteArray &line : output.split('\n')) {
                if (line.contains(said)) {
                    EXPECT_FALSE(line.contains(std::strerror(ENOTDIR))) << line.toStdString();
                }
            }
        }
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(60000));
    }
}

} // namespace runningcopytest
