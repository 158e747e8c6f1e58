// The program itself, started as a user starts it, and its check for a copy
// already running on its program folder.
#include "platform/instancelock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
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
    // Unattended, offscreen, every box answered "closed" and told on standard error.
    void launch(QProcess &process, const QString &locale, const QString &runtimeDir = QString()) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_DATA_HOME", "LANGUAGE", "LC_MESSAGES"})
            environment.remove(name);
        if (!runtimeDir.isEmpty())
            environment.insert("XDG_RUNTIME_DIR", runtimeDir);
        environment.insert("HOME", home());
        environment.insert("TMPDIR", sharedTemp());
        environment.insert("LUMOR_HOME", program());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("LUMOR_MODAL_ANSWERS", "");
        environment.insert("LANG", locale);
        environment.insert("LC_ALL", locale);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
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

    QProcess second;
    start.launch(second, "ko_KR.UTF-8");
    QByteArray output;
    EXPECT_TRUE(waitForOutput(second, "프로그램이 이미 실행중입니다", output)) << output.toStdString();
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(entriesOf(start.program()), "");
}

// No place takes the lock (the runtime folder, the cache folder and the name
// in the shared temporary folder where the lock once went are links to
// nothing): the program starts all the same and says so once, on the box and
// in the log, in the language in use.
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
        for (const char *target : {"gone", "nowhere", "nothing"})
            EXPECT_FALSE(QFileInfo::exists(start.root.filePath(target))) << target;
        EXPECT_EQ(QFileInfo(oldPlace).symLinkTarget(), start.root.filePath("nothing"));
    }
}

// A log folder that takes no file is said at start-up in the language in use.
TEST(RunningCopy, ALogFolderThatTakesNoFileIsSaidInTheLanguageInUse)
{
    const std::pair<const char *, QByteArray> languages[] = {
        {"en_US.UTF-8", "cannot write its log in"},
        {"ko_KR.UTF-8", "로그를 쓸 수 없습니다"},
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
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(60000));
    }
}

} // namespace runningcopytest
