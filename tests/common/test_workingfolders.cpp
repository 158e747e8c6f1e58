// The working folders of a program folder, as the program itself made them or
// as an older installation left them, and what a start-up repairs in them.
#include "common/workingfolders.h"
#include "platform/filenames.h"
#include "platform/filesetcommit.h"
#include "support/killatrename.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
