#include "platform/instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using Result = InstanceLock::Result;

namespace {

struct Folders {
    QTemporaryDir root;
    QString programA() const { return root.filePath("a"); }
    QString programB() const { return root.filePath("b"); }
    QString locks() const { return root.filePath("run"); }
    Folders()
    {
        QDir().mkpath(programA());
        QDir().mkpath(programB());
        QDir().mkpath(locks());
    }
};

} // namespace

TEST(InstanceLock, OneHolderPerProgramFolderWhateverItsSpelling)
{
    Folders f;
    InstanceLock first(f.programA(), f.locks());
    ASSERT_EQ(first.tryLock(), Result::Acquired) << first.errorString().toStdString();
    EXPECT_FALSE(first.lockFilePath().startsWith(f.programA())); // nothing in the program folder

    InstanceLock same(f.programA() + "/", f.locks());
    EXPECT_EQ(same.tryLock(), Result::AlreadyRunning);
    ASSERT_TRUE(QFile::link(f.programA(), f.root.filePath("alias")));
    InstanceLock throughLink(f.root.filePath("alias"), f.locks());
    EXPECT_EQ(throughLink.tryLock(), Result::AlreadyRunning);

    InstanceLock other(f.programB(), f.locks());
    EXPECT_EQ(other.tryLock(), Result::Acquired);

    first.unlock();
    EXPECT_EQ(same.tryLock(), Result::Acquired);
}

// Lock files that a crash, a power cut or a copied folder leave behind never
// keep the program from starting: only a live holder does.
TEST(InstanceLock, LeftoverLockFilesDoNotCount)
{
    Folders f;
    const QString path = InstanceLock(f.programA(), f.locks()).lockFilePath();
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
        InstanceLock lock(f.programA(), f.locks());
        EXPECT_EQ(lock.tryLock(), Result::Acquired) << content.toStdString();
    }
}

TEST(InstanceLock, LiveHolderInAnotherProcessAndItsEnd)
{
    const QString flock = QStandardPaths::findExecutable("flock");
    if (flock.isEmpty())
        GTEST_SKIP() << "no flock tool";
    Folders f;
    InstanceLock lock(f.programA(), f.locks());
    QProcess holder;
    // Holds the lock until its input closes.
    holder.start(flock, {"-n", lock.lockFilePath(), "-c", "echo held; read line"});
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
    InstanceLock lock(f.programA(), blocker.fileName());
    EXPECT_EQ(lock.tryLock(), Result::Failed);
    EXPECT_TRUE(lock.errorString().contains(blocker.fileName())) << lock.errorString().toStdString();
}

// Anyone may make the lock folder first in a shared temporary folder and put
// a link under the lock's name: no file of the user's is opened or emptied
// through it, and a folder others can write in is not used at all.
TEST(InstanceLock, NothingButAPlainFileInAFolderOfTheUsersIsTaken)
{
    Folders f;
    const QString victim = f.root.filePath("mine.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's");
    }
    InstanceLock linked(f.programA(), f.locks());
    ASSERT_TRUE(QFile::link(victim, linked.lockFilePath()));
    EXPECT_EQ(linked.tryLock(), Result::Failed);
    EXPECT_TRUE(linked.errorString().contains(linked.lockFilePath())) << linked.errorString().toStdString();
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's"));

    const QString shared = f.root.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    InstanceLock open(f.programA(), shared);
    EXPECT_EQ(open.tryLock(), Result::Failed);
    EXPECT_TRUE(open.errorString().contains(shared)) << open.errorString().toStdString();
    EXPECT_FALSE(QFile::exists(open.lockFilePath()));
}
