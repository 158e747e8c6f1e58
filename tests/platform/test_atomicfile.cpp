#include "platform/atomicfile.h"
#include "platform/folderswap.h"
#include "platform/programfolder.h"
#include "support/testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

    // A link is followed: the file it points to changes, the link stays.
    const QString link = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(writeFileAtomically(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(path), QByteArray("through the link"));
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

// A sign data folder swap that a kill cut between its two renames (on a file
// system that cannot swap two names in one step) gets its old folder back at
// the next start; build folders of killed builds go.
TEST(FolderSwap, StartUpPutsBackAFolderLeftAsideAndRemovesBuildFolders)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("SD_Memory"));
    writeAll(target + QStringLiteral("-build-aside/FRAME000.LMX"), "old");
    writeAll(target + QStringLiteral("-build-Ab12Cd/FRAME000.LMX"), "half built");
    writeAll(dir.filePath(QStringLiteral("SD_Memory.keep/x")), "not ours");
    removeFolderSwapLeftovers(target);
    EXPECT_EQ(readAll(target + QStringLiteral("/FRAME000.LMX")), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"SD_Memory", "SD_Memory.keep"}));

    // A finished swap: the new folder in place, the old one where the new was.
    writeAll(dir.filePath(QStringLiteral("SD_Memory-build-Zz99Zz/FRAME000.LMX")), "new");
    ASSERT_TRUE(swapFolderIntoPlace(dir.filePath(QStringLiteral("SD_Memory-build-Zz99Zz")), target));
    EXPECT_EQ(readAll(target + QStringLiteral("/FRAME000.LMX")), "new");
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("SD_Memory-build-Zz99Zz/FRAME000.LMX"))), "old");
}

// A folder where no file can be made is told apart from one that takes files.
TEST(ProgramFolderWrite, AFolderThatTakesNoFileIsNoticed)
{
    QTemporaryDir dir;
    QString why;
    EXPECT_TRUE(ProgramFolder::canWriteIn(dir.path(), &why));
    writeAll(dir.filePath(QStringLiteral("Log")), "a file where the folder should be");
    EXPECT_FALSE(ProgramFolder::canWriteIn(dir.filePath(QStringLiteral("Log")), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Log"}) << "no probe left";
}
