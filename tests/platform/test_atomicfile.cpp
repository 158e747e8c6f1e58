#include "platform/atomicfile.h"
#include "platform/programfolder.h"
#include "platform/systemerror.h"
#include "support/testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

TEST(AtomicFile, ReplacesContentsKeepsPermissionsAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lumor.ini");
    writeAll(path, "old");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    ASSERT_TRUE(writeFileAtomically(path, "new contents", &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("new contents"));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_TRUE(QFile::permissions(path).testFlags(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(QFile::permissions(path) & others);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lumor.ini"});

}

// Start-up writes the settings back every time: unchanged bytes cost no write
// (and no wait for the disk); the file stays the same file.
TEST(AtomicFile, SameBytesLeaveTheFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lumor.ini");
    writeAll(path, "same");
    const QDateTime old = QDateTime::currentDateTime().addDays(-1);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(writeFileAtomically(path, "same"));
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    ASSERT_TRUE(writeFileAtomically(path, "diff"));
    EXPECT_EQ(readAll(path), QByteArray("diff"));
}

TEST(AtomicFile, FailureSaysWhy)
{
    QString error;
    EXPECT_FALSE(writeFileAtomically(QStringLiteral("/nonexistent-folder/lumor.ini"), "new", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A save killed half-way leaves its temporary file; the next start removes it
// and nothing else that merely looks alike: a user's hidden files of the same
// shape stay, and so does everything while a commit journal may still need it.
TEST(AtomicFile, StaleSaveFilesAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    const QStringList stale = {QStringLiteral("lumor.ini") + SaveFileMarker + "Ab12Cd",
                               QStringLiteral("Lumor.Ssf") + SaveFileMarker + "zz99ZZ",
                               QStringLiteral("a.lag") + SaveFileMarker + "backup"};
    const QStringList kept = {"lumor.ini", "lumor.ini.backup", "lumor.ini.Ab12Cd", ".Week.Sch.toolong7", ".hidden",
                              ".Week.Sch.Ab12Cd", ".Week.Sch.backup", ".notes.txt.2024v1",
                              QStringLiteral("notes") + SaveFileMarker + "toolong7"};
    for (const QString &name : stale + kept)
        writeAll(dir.filePath(name), "x");
    auto left = [&] {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    };
    const QString journal = dir.filePath(QStringLiteral("a.lag") + CommitJournalMarker);
    writeAll(journal, "X\tb.lag\n");
    EXPECT_EQ(removeStaleSaveFiles(dir.path()), 0);
    QFile::remove(journal);
    QStringList all = stale + kept;
    all.sort();
    EXPECT_EQ(left(), all);

    EXPECT_EQ(removeStaleSaveFiles(dir.path()), 3);
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left(), expected);
}

// A folder where no file can be made is told apart from one that takes files.
TEST(ProgramFolderWrite, AFolderThatTakesNoFileIsNoticed)
{
    QTemporaryDir dir;
    int error = -1;
    EXPECT_TRUE(ProgramFolder::canWriteIn(dir.path(), &error));
    EXPECT_EQ(error, 0);
    // Why not, as the system's error number, for words in the language in use.
    writeAll(dir.filePath(QStringLiteral("Log")), "a file where the folder should be");
    EXPECT_FALSE(ProgramFolder::canWriteIn(dir.filePath(QStringLiteral("Log")), &error));
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_FALSE(ProgramFolder::canWriteIn(dir.filePath(QStringLiteral("gone")), &error));
    EXPECT_EQ(error, ENOENT);
    if (::geteuid() != 0) { // root writes in any folder
        const QByteArray readOnly = QFile::encodeName(dir.filePath(QStringLiteral("ro")));
        ASSERT_EQ(::mkdir(readOnly.constData(), 0500), 0);
        EXPECT_FALSE(ProgramFolder::canWriteIn(dir.filePath(QStringLiteral("ro")), &error));
        EXPECT_EQ(error, EACCES);
        ::rmdir(readOnly.constData());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Log"}) << "no probe left";
}

// A link under a file's name is replaced, never written through, whether it
// points to a file, to nothing or to a file with the same bytes.
TEST(AtomicFile, ReplacedLinkIsNotFollowed)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    writeAll(victim, "same");
    for (const QString &to : {victim, dir.filePath("nothing")}) {
        const QString link = dir.filePath("feed.dat");
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(to, link));
        ASSERT_TRUE(writeFileAtomically(link, "same", nullptr, Durability::Kill));
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(readAll(link), QByteArray("same"));
        EXPECT_EQ(readAll(victim), QByteArray("same"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("nothing")));
    }
}

// A flush that fails, of the new file or of its folder after the rename, fails
// the save and says why: a file that may not outlast a power cut is not
// reported saved. A failed file flush leaves the old file and nothing beside it.
TEST(AtomicFile, AFailedFlushFailsTheSaveAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lumor.ini");
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "the folder" : "the file");
        writeAll(path, "old");
        setDiskFault([&](DiskStep step, const QString &at) {
            const bool isFolder = QFileInfo(at).absoluteFilePath() == QFileInfo(dir.path()).absoluteFilePath();
            return step == DiskStep::Flush && isFolder == folder ? EIO : 0;
        });
        QString error;
        const bool saved = writeFileAtomically(path, "new", &error);
        setDiskFault(nullptr);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.contains(systemError(EIO))) << error.toStdString();
        EXPECT_EQ(error.contains(dir.path()), folder) << error.toStdString();
        EXPECT_EQ(readAll(path), folder ? "new" : "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lumor.ini"});
    }
}
