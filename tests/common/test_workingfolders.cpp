// The working folders of a program folder, as the program itself made them or
// as an older installation left them, and what a start-up repairs in them.
#include "common/workingfolders.h"
#include "platform/filenames.h"
#include "platform/filesetcommit.h"
#include "support/killatrename.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

// Folders copied over from an older installation in capitals are the working
// folders: none is made again beside them, and names inside are found in any
// case. Only a folder missing in every spelling is made, inside the one there.
TEST(WorkingFolders, FoldersInAnyLetterCaseAreUsedAsTheyAreSpelt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.path() + QLatin1Char('/');
    for (const char *d : {"DATA/TEXT", "DATA/IMAGE", "DATA/SCH", "SYS/SKIN", "sd_memory"})
        QDir().mkpath(exe + QLatin1String(d));
    writeAll(exe + "DATA/TEXT/TXT.LAG", "text");

    const WorkingFolders f(exe);
    f.make();
    EXPECT_EQ(f.DataDir, QStringLiteral("DATA/"));
    EXPECT_EQ(f.TextDir, QStringLiteral("DATA/TEXT"));
    EXPECT_EQ(f.ImageDir, QStringLiteral("DATA/IMAGE"));
    EXPECT_EQ(f.SchDir, QStringLiteral("DATA/SCH"));
    EXPECT_EQ(f.MovieDir, QStringLiteral("DATA/Movie"));
    EXPECT_EQ(f.SysDir, QStringLiteral("SYS"));
    EXPECT_EQ(f.SkinDir, QStringLiteral("SYS/SKIN"));
    EXPECT_EQ(f.SDMemoryDir, QStringLiteral("sd_memory"));
    EXPECT_EQ(everythingUnder(exe), (QStringList{"DATA", "DATA/IMAGE", "DATA/Movie", "DATA/SCH", "DATA/TEXT",
                                            "DATA/TEXT/TXT.LAG", "Log", "SYS", "SYS/SKIN", "sd_memory"}));
    EXPECT_EQ(f.path(QStringLiteral("Data/Text/txt.lag")), exe + "DATA/TEXT/TXT.LAG");
    EXPECT_EQ(f.path(f.TextDir + QStringLiteral("/new.lag")), exe + "DATA/TEXT/new.lag");

    // A fresh program folder gets the program's own names.
    QTemporaryDir fresh;
    const WorkingFolders n(fresh.path());
    n.make();
    EXPECT_EQ(n.TextDir, QStringLiteral("Data/Text"));
    EXPECT_EQ(everythingUnder(fresh.path()), (QStringList{"Data", "Data/Image", "Data/Movie", "Data/Sch", "Data/Text",
                                                     "Log", "SD_Memory", "Sys", "Sys/Skin"}));
}

// Each working folder that is something else under its name is named, with
// what it is; a link to a folder is a folder, a folder that is missing is
// not named here (the check of the program folder tells why it was not made).
TEST(WorkingFolders, EachFolderThatIsNoFolderIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.path() + QLatin1Char('/');
    const WorkingFolders made(exe);
    made.make();
    EXPECT_EQ(made.notFolders(false), QStringList());

    QDir().mkpath(exe + QStringLiteral("card"));
    ASSERT_TRUE(QDir(exe + QStringLiteral("SD_Memory")).removeRecursively());
    ASSERT_TRUE(QFile::link(exe + QStringLiteral("card"), exe + QStringLiteral("SD_Memory")));
    ASSERT_TRUE(QDir(exe + QStringLiteral("Sys/Skin")).removeRecursively());
    writeAll(exe + QStringLiteral("Sys/Skin"), "x");
    ASSERT_TRUE(QDir(exe + QStringLiteral("Data/Image")).removeRecursively());
    ASSERT_TRUE(QFile::link(exe + QStringLiteral("gone"), exe + QStringLiteral("Data/Image")));
    ASSERT_TRUE(QDir(exe + QStringLiteral("Log")).removeRecursively());
    ASSERT_EQ(::mkfifo(QFile::encodeName(exe + QStringLiteral("Log")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(exe + QStringLiteral("Data/Movie")).removeRecursively());
    const WorkingFolders f(exe);
    const QString cannot = QStringLiteral(": nothing can be kept in it.");
    EXPECT_EQ(f.notFolders(false),
              (QStringList{exe + QStringLiteral("Data/Image is not a folder but a link to nothing") + cannot,
                           exe + QStringLiteral("Sys/Skin is not a folder but a file") + cannot,
                           exe + QStringLiteral("Log is not a folder but a FIFO") + cannot}));
    EXPECT_EQ(f.notFolders(true).value(2),
              exe + QStringLiteral("Log은(는) 폴더가 아니라 FIFO입니다. 그 안에 아무것도 둘 수 없습니다."));
}

// The D-Day text is committed in Data, not Data/Text: a kill at any of its
// renames leaves the old set or the new one after the next start, with nothing
// of the save left over; in a folder spelt DATA too.
TEST(WorkingFolders, StartUpRepairsTheDDaySetInData)
{
    for (const char *data : {"Data", "DATA"}) {
        SCOPED_TRACE(data);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString exe = dir.path() + QLatin1Char('/');
        const QString folder = exe + QLatin1String(data);
        QDir().mkpath(folder);
        const QStringList paths = {folder + "/DDay.rbc", folder + "/DDay.lag2", folder + "/DDay.bzp"};
        expectOldOrNewSetAtEveryKill(
            paths, folder,
            [&] {
                for (const QString &p : paths)
                    writeAll(p, "old");
            },
            [&] {
                const WorkingFolders f(exe);
                const QString lag2 = f.path(f.DataDir + QStringLiteral("DDay.lag2"));
                ASSERT_TRUE(commitFileSet({{withExtension(lag2, ".rbc"), "new rbc"},
                                           {lag2, "new lag2"},
                                           {withExtension(lag2, ".bzp"), "new bzp"}}));
            },
            [&] { EXPECT_EQ(WorkingFolders(exe).completeInterruptedSaves(), QStringList()); });
    }
}

// A journal the start-up refuses is named in what it returns, for the log.
TEST(WorkingFolders, StartUpReportsWhatItLeavesAlone)
{
    QTemporaryDir dir;
    const QString exe = dir.path() + QLatin1Char('/');
    writeAll(exe + "Data/Text/a.lag" + CommitJournalMarker, "R\t\t../n[\n");
    writeAll(exe + "Data/Text/a.lag.lumor-save-Ab12Cd", "new");
    const QStringList problems = WorkingFolders(exe).completeInterruptedSaves();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().startsWith(exe + "Data/Text/a.lag" + CommitJournalMarker));
    EXPECT_TRUE(QFileInfo::exists(exe + "Data/Text/a.lag.lumor-save-Ab12Cd"));
}

namespace {

// What a user or another program can leave under a name like one the program
// removes: a link to a folder or to a file of theirs, the name in other
// letter case, a folder of theirs with a similar name.
enum class Planted { LinkToFolder, LinkToFile, OtherCase, UsersFolder };

struct Remover {
    const char *name;
    QString ours;                                          // the exact name it removes, relative to the program folder
    QString otherCase;                                     // that name in other letters
    QString similar;                                       // a user's folder of a similar name
    std::function<QString(const QString &exe)> run;        // runs it; what it said, one line
    bool linkGoes; // a link under its name is removed (as a link); else left, and said
};

QString startUp(const QString &exe)
{
    QStringList removed;
    const QStringList problems = WorkingFolders(exe).completeInterruptedSaves(&removed);
    return (removed + problems).join(u'\n');
}

} // namespace

// Every remover of the start-up and of a save, against each thing a user may
// have under a name like its own: what it points to is never touched, nothing
// but the exact name goes, and nothing goes or stays unsaid.
TEST(WorkingFolders, RemoversTakeOnlyTheirOwnNamesAndNeverFollowALink)
{
    const Remover removers[] = {
        {"an earlier version's build folder", "SD_Memory-build-AbCdEf", "sd_memory-build-abcdef",
         "SD_Memory-build-2024-01-05", startUp, false},
        {"a killed save's temporary file", "Data/Text/a.lag.lumor-save-AbCdEf", "Data/Text/a.lag.LUMOR-SAVE-ABCDEF",
         "Data/Text/a.lag.lumor-save-2024-01", startUp, true},
        {"a killed save's backup, before a new save", "Data/Text/a.lag.lumor-save-backup",
         "Data/Text/a.lag.Lumor-Save-Backup", "Data/Text/a.lag.lumor-save-backup2",
         [](const QString &exe) {
             QString error;
             commitFileSet({{exe + "Data/Text/a.lag", "new"}}, &error);
             return error;
         },
         false},
    };
    for (const Remover &remover : removers) {
        for (const Planted planted : {Planted::LinkToFolder, Planted::LinkToFile, Planted::OtherCase,
                                      Planted::UsersFolder}) {
            SCOPED_TRACE(std::string(remover.name) + " / " + std::to_string(int(planted)));
            QTemporaryDir dir;
            QTemporaryDir outside;
            const QString exe = dir.path() + QLatin1Char('/');
            WorkingFolders(exe).make();
            writeAll(exe + "Data/Text/a.lag", "old");
            const QString victimFolder = outside.filePath("card");
            const QString victimFile = outside.filePath("notes.txt");
            writeAll(victimFolder + "/file", "the card's");
            writeAll(victimFile, "the user's");
            QString name = exe + remover.ours;
            switch (planted) {
            case Planted::LinkToFolder:
                ASSERT_TRUE(QFile::link(victimFolder, name));
                break;
            case Planted::LinkToFile:
                ASSERT_TRUE(QFile::link(victimFile, name));
                break;
            case Planted::OtherCase:
                name = exe + remover.otherCase;
                writeAll(name + (remover.ours.contains("build") ? "/file" : ""), "the user's");
                break;
            case Planted::UsersFolder:
                name = exe + remover.similar;
                writeAll(name + "/file", "the user's");
                break;
            }
            const QString said = remover.run(exe);
            EXPECT_EQ(readAll(victimFolder + "/file"), "the card's");
            EXPECT_EQ(readAll(victimFile), "the user's");
            const bool isLink = planted == Planted::LinkToFolder || planted == Planted::LinkToFile;
            const bool gone = !QFileInfo(name).exists() && !QFileInfo(name).isSymLink();
            EXPECT_EQ(gone, isLink && remover.linkGoes) << said.toStdString();
            if (gone || (isLink && !remover.linkGoes)) {
                EXPECT_TRUE(said.contains(name)) << "not said: " << said.toStdString();
            }
            if (!gone && !isLink) {
                EXPECT_EQ(readAll(name + (QFileInfo(name).isDir() ? "/file" : "")), "the user's");
            }
        }
    }
}

// A build folder an earlier version left (its exact name: the folder's name,
// "-build-" and what a temporary folder gets for six X) goes at the next
// start, said in the log; a link inside it is removed, not followed. One that
// an interrupted swap set aside, with SD_Memory missing, is put back.
TEST(WorkingFolders, StartUpRemovesAnEarlierVersionsBuildFolderOnly)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString exe = dir.path() + QLatin1Char('/');
    QDir().mkpath(exe + "SD_Memory");
    // The names an earlier version made, exactly as it made them.
    QStringList made;
    for (int i = 0; i < 20; ++i) {
        QTemporaryDir old(exe + "SD_Memory-build-XXXXXX");
        old.setAutoRemove(false);
        made << QFileInfo(old.path()).fileName();
        writeAll(old.path() + "/FRAME000.LMX", "an old build");
    }
    writeAll(outside.filePath("card/file"), "the card's");
    ASSERT_TRUE(QFile::link(outside.filePath("card"), exe + made.first() + "/link"));
    writeAll(exe + "SD_Memory-build-aside/FRAME000.LMX", "the sign data set aside");
    QDir(exe + "SD_Memory").removeRecursively();
    WorkingFolders(exe).make(); // as a start does first

    QStringList removed;
    EXPECT_EQ(WorkingFolders(exe).completeInterruptedSaves(&removed), QStringList());
    EXPECT_EQ(removed.size(), made.size() + 1) << removed.join(u'\n').toStdString();
    for (const QString &m : made)
        EXPECT_TRUE(removed.join(u'\n').contains(exe + m)) << m.toStdString();
    EXPECT_EQ(readAll(outside.filePath("card/file")), "the card's");
    EXPECT_EQ(readAll(exe + "SD_Memory/FRAME000.LMX"), "the sign data set aside");
    EXPECT_EQ(QDir(exe).entryList({"SD_Memory*"}, QDir::AllEntries), QStringList{"SD_Memory"});
}

// With SD_Memory spelt in other letters, the build folders of either spelling
// an earlier version used go, and a third spelling is none of them.
TEST(WorkingFolders, EarlierBuildFoldersOfAFolderSpeltInOtherLetters)
{
    QTemporaryDir dir;
    const QString exe = dir.path() + QLatin1Char('/');
    QDir().mkpath(exe + "sd_memory");
    for (const char *name : {"SD_Memory-build-AbCdEf", "sd_memory-build-XyZabc", "Sd_Memory-build-AbCdEf"})
        writeAll(exe + name + "/FRAME000.LMX", "x");
    QStringList removed;
    const QStringList problems = WorkingFolders(exe).completeInterruptedSaves(&removed);
    EXPECT_EQ(problems, QStringList());
    EXPECT_EQ(removed.size(), 2) << removed.join(u'\n').toStdString();
    QStringList left = QDir(exe).entryList({"*_Memory*"}, QDir::AllEntries);
    left.sort();
    EXPECT_EQ(left, (QStringList{"Sd_Memory-build-AbCdEf", "sd_memory"}));
}
