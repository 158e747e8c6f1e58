// The working folders of a program folder, as the program itself made them or
// as an older installation left them, and what a start-up repairs in them.
#include "common/workingfolders.h"
#include "language/filetexts.h"
#include "platform/fileidentity.h"
#include "platform/filenames.h"
#include "platform/filesetcommit.h"
#include "platform/shownname.h"
#include "support/journallines.h"
#include "support/killatrename.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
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
    EXPECT_EQ(made.notFolders(false), QList<NoticeItem>());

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
    // Which folder and what it is, its path apart.
    const QString cannot = QStringLiteral(", so nothing can be kept in it");
    EXPECT_EQ(f.notFolders(false),
              (QList<NoticeItem>{
                  {QStringLiteral("Data/Image is not a folder but a link to nothing") + cannot, exe + "Data/Image"},
                  {QStringLiteral("Sys/Skin is not a folder but a file") + cannot, exe + "Sys/Skin"},
                  {QStringLiteral("Log is not a folder but a FIFO") + cannot, exe + "Log"}}));
    EXPECT_EQ(f.notFolders(true).value(2).text(),
              QStringLiteral("Log은(는) 폴더가 아니라 FIFO이므로 그 안에 아무것도 둘 수 없습니다: ") + exe + QStringLiteral("Log"));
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

// Runs a command of the system as a user would; false when it failed.
bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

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
        {"a killed save's temporary file", "Data/Text/a.lag.lumor-save-AbCdEf", "Data/Text/a.lag.LUMOR-SAVE-ABCDEF",
         "Data/Text/a.lag.lumor-save-2024-01", startUp, true},
        {"a killed save's backup, before a new save", "Data/Text/a.lag.lumor-save-backup",
         "Data/Text/a.lag.Lumor-Save-Backup", "Data/Text/a.lag.lumor-save-backup2",
         [](const QString &exe) {
             const CommitResult saved = commitFileSet({{exe + "Data/Text/a.lag", "new"}});
             QStringList said{saved.message()};
             for (const FileProblem &line : saved.log)
                 said << line.text();
             return said.join(u'\n');
         },
         true},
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
                writeAll(name, "the user's");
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

// A folder beside SD_Memory named like a build folder is the user's, whatever
// follows "-build-": a start takes none of them, nor anything in them, and
// has nothing to say about them.
TEST(WorkingFolders, FoldersNamedLikeBuildFoldersAreTheUsers)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString exe = dir.path() + QLatin1Char('/');
    QDir().mkpath(exe + "SD_Memory");
    writeAll(outside.filePath("card/file"), "the card's");
    QStringList planted;
    for (const char *name : {"SD_Memory-build-backup", "SD_Memory-build-August", "SD_Memory-build-aside",
                             "sd_memory-build-AbCdEf", "SD_Memory-build-2024-01-05"}) {
        writeAll(exe + name + "/FRAME000.LMX", "the user's");
        writeAll(exe + name + "/sub/notes.txt", "the user's");
        planted << name;
    }
    ASSERT_TRUE(QFile::link(outside.filePath("card"), exe + "SD_Memory-build-August/card"));
    ASSERT_TRUE(QFile::link(outside.filePath("card"), exe + "SD_Memory-build-Linked"));
    WorkingFolders(exe).make();
    const QStringList before = everythingUnder(exe);

    for (const bool sdMemoryMissing : {false, true}) {
        SCOPED_TRACE(sdMemoryMissing ? "SD_Memory missing" : "SD_Memory there");
        if (sdMemoryMissing)
            QDir(exe + "SD_Memory").removeRecursively();
        WorkingFolders(exe).make(); // as a start does first
        QStringList removed;
        EXPECT_EQ(WorkingFolders(exe).completeInterruptedSaves(&removed), QStringList());
        EXPECT_EQ(removed, QStringList());
        EXPECT_EQ(everythingUnder(exe), before);
        for (const QString &name : std::as_const(planted)) {
            EXPECT_EQ(readAll(exe + name + "/FRAME000.LMX"), "the user's") << name.toStdString();
            EXPECT_EQ(readAll(exe + name + "/sub/notes.txt"), "the user's") << name.toStdString();
        }
        EXPECT_EQ(readAll(outside.filePath("card/file")), "the card's");
        EXPECT_EQ(QDir(exe + "SD_Memory").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

// Only a journal this program could have written is obeyed: named after the
// first file of its set, renaming only its own temporary files and backups
// into place, removing only those and parts of its set. A hand-made one is
// left with everything beside it, and said once; a real one a kill
// interrupted is completed, and said with its set's name.
TEST(WorkingFolders, OnlyJournalsOfOurOwnAreObeyedAndEachIsSaid)
{
    struct Case {
        const char *what;
        QString journal; // relative to the program folder
        QByteArray text;
        bool obeyed;
    };
    const Case cases[] = {
        {"a removal of a user's file", "Data/Movie/todo.lumor-commit", "X\tKEEP.txt\n", false},
        {"a rename of a user's file over another", "Data/Sch/KEEP.Sch.lumor-commit", "R\tother.txt\tKEEP.Sch\n",
         false},
        {"a temporary file renamed over another name", "Data/Sch/KEEP.Sch.lumor-commit",
         "R\tother.txt.lumor-save-Ab12Cd\tKEEP.Sch\n", false},
        {"a removal of another set's part", "Data/Text/a.lag.lumor-commit",
         "R\ta.lag.lumor-save-Ab12Cd\ta.lag\nX\tKEEP.txt\n", false},
        {"a name that is only the marker", "Data/Text/.lumor-commit", "X\tKEEP.txt.lumor-save-backup\n", false},
        {"a link under a journal's name", "Data/Text/a.lag.lumor-commit", QByteArray(), false},
        {"a folder under a journal's name", "Data/Text/a.lag.lumor-commit", QByteArray(), false},
        // (its text is written below, once the files it notes are there)
        {"a kill after the first rename", "Data/Text/a.lag.lumor-commit", QByteArray(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString exe = dir.path() + QLatin1Char('/');
        WorkingFolders(exe).make();
        const QString folder = QFileInfo(exe + c.journal).absolutePath();
        // Names only a user gives, and (where no journal is obeyed, so nothing
        // of the folder is tidied) names like the program's own.
        QStringList users = {"KEEP.txt", "KEEP.Sch", "other.txt"};
        if (!c.obeyed)
            users << "other.txt.lumor-save-Ab12Cd" << "KEEP.txt.lumor-save-backup";
        for (const QString &name : std::as_const(users))
            writeAll(folder + "/" + name, "the user's");
        writeAll(outside.filePath("victim"), "the user's");
        if (c.obeyed) {
            // What a kill right after the first rename leaves.
            writeAll(folder + "/a.lag", "new lag");
            writeAll(folder + "/a.lag.lumor-save-backup", "old lag");
            writeAll(folder + "/a.rbc", "old rbc");
            writeAll(folder + "/a.rbc.lumor-save-backup", "old rbc");
            writeAll(folder + "/a.rbc.lumor-save-Cd34Ef", "new rbc");
            writeAll(folder + "/a.lag2", "old part");
        }
        QByteArray text = c.text;
        if (c.obeyed)
            text = renameLine("a.lag.lumor-save-Ab12Cd", "a.lag", NotedBefore, notedNow(folder + "/a.lag"))
                   + renameLine("a.rbc.lumor-save-Cd34Ef", "a.rbc", notedNow(folder + "/a.rbc"))
                   + removeLine("a.lag2", notedNow(folder + "/a.lag2")) + removeLine("a.lag.lumor-save-backup")
                   + removeLine("a.rbc.lumor-save-backup");
        if (QByteArray(c.what).contains("link"))
            ASSERT_TRUE(QFile::link(outside.filePath("victim"), exe + c.journal));
        else if (QByteArray(c.what).contains("folder"))
            writeAll(exe + c.journal + "/X\tKEEP.txt", "the user's");
        else
            writeAll(exe + c.journal, text);
        const QStringList before = everythingUnder(exe);

        QStringList removed;
        const QStringList problems = WorkingFolders(exe).completeInterruptedSaves(&removed);
        EXPECT_EQ(readAll(outside.filePath("victim")), "the user's");
        if (!c.obeyed) {
            EXPECT_EQ(everythingUnder(exe), before);
            for (const QString &name : std::as_const(users))
                EXPECT_EQ(readAll(folder + "/" + name), "the user's") << name.toStdString();
            ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
            EXPECT_TRUE(problems[0].startsWith(exe + c.journal)) << problems[0].toStdString();
            EXPECT_TRUE(problems[0].contains(QLatin1String("not obeyed"))) << problems[0].toStdString();
            EXPECT_EQ(removed, QStringList());
            // A save of the set meets it in the way, and it stays.
            const QString set = exe + c.journal.chopped(qsizetype(qstrlen(CommitJournalMarker)));
            if (!set.endsWith(QLatin1Char('/'))) {
                const CommitResult save = commitFileSet({{set, "new"}});
                EXPECT_FALSE(save);
                EXPECT_TRUE(save.inTheWay);
                EXPECT_TRUE(save.message().startsWith(exe + c.journal)) << save.message().toStdString();
                EXPECT_EQ(everythingUnder(exe), before);
            }
        } else {
            EXPECT_EQ(problems, QStringList());
            EXPECT_EQ(readAll(folder + "/a.lag"), "new lag");
            EXPECT_EQ(readAll(folder + "/a.rbc"), "new rbc");
            EXPECT_FALSE(QFileInfo::exists(folder + "/a.lag2"));
            EXPECT_FALSE(QFileInfo::exists(exe + c.journal));
            ASSERT_EQ(removed.size(), 1) << removed.join(u'\n').toStdString();
            EXPECT_EQ(removed[0], QLatin1String("completed an interrupted save of ") + folder
                                      + "/a.lag and the files saved with it (put in: a.rbc; removed: a.lag2, "
                                        "a.lag.lumor-save-backup, a.rbc.lumor-save-backup)");
            for (const QString &name : std::as_const(users))
                EXPECT_EQ(readAll(folder + "/" + name), "the user's") << name.toStdString();
        }
    }
}

// What the start-up's repair says goes to the log in the language in use:
// a journal it leaves, one it completes, and a temporary file it removes.
TEST(WorkingFoldersRepair, EveryLineIsInTheLanguageInUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.path() + QLatin1Char('/');
    const QString text = exe + QStringLiteral("Data/Text/");
    const QString sd = exe + QStringLiteral("SD_Memory/");
    writeAll(text + "a.lag" + CommitJournalMarker, "X\tnotes.txt\n");
    writeAll(text + "notes.txt", "the user's");
    writeAll(sd + "FRAME000.LMX", "new frames");
    writeAll(sd + "FRAME000.LMX" + SaveFileMarker + "backup", "old frames");
    writeAll(sd + "FRAME000.LMX" + CommitJournalMarker, removeLine("FRAME000.LMX.lumor-save-backup"));
    writeAll(exe + "Data/Sch/w.sch" + SaveFileMarker + "Ab12Cd", "cut short");
    QList<FileProblem> done;
    const QList<FileProblem> problems = WorkingFolders(exe).completeInterruptedSaves(&done);
    ASSERT_EQ(problems.size(), 1);
    ASSERT_EQ(done.size(), 2);
    const FLanguage &korean = builtInLanguage(true);
    EXPECT_EQ(fileProblemText(problems[0], korean),
              text + "a.lag" + CommitJournalMarker
                  + QStringLiteral(": 따르지 않았습니다: notes.txt을(를) 지우려 하는데, 그것은 임시 파일이나 백업이 아니고"
                                   " a.lag의 일부도 아닙니다. 그것과 옆의 파일들은 그대로 둡니다"));
    EXPECT_EQ(fileProblemText(done[0], korean), QStringLiteral("중단된 저장이 남긴 %1을(를) 지웠습니다")
                                                    .arg(exe + "Data/Sch/w.sch" + SaveFileMarker + "Ab12Cd"));
    EXPECT_EQ(fileProblemText(done[1], korean),
              QStringLiteral("%1 및 함께 저장한 파일들의 중단된 저장을 마쳤습니다 (지운 파일: FRAME000.LMX.lumor-save-backup)")
                  .arg(sd + "FRAME000.LMX"));
    EXPECT_EQ(readAll(text + "notes.txt"), "the user's");
}

// A journal is data on disk: copied in with a folder, left by another tool or
// written by hand, it never costs the user a file the program did not write,
// in any folder the start looks in, whatever it names and however well it
// identifies the user's files. It is left as it is and said once.
TEST(WorkingFolders, APlantedJournalNeverCostsTheUserAFile)
{
    const QList<QPair<QString, QByteArray>> users = {
        {"notes.txt", "the user's notes"},
        {"notes.txt\r", "a name ending in a carriage return"},
        {"logo.bmp", "BM the user's picture"},
        {"FRAME000.txt", "shares the sign data's base name"},
        {"lumor.ini", "[Main]\nLastSchName=week.Sch\n"},
        {"Show.Sch", "another schedule"},
        {"SCHED000.LMX", "a file named like the sign data's"},
        {"t.lag2", "a part named like a text's"},
    };
    const QByteArray planted = "planted";
    const struct {
        const char *what;
        QString journal;
        QByteArray text;
    } cases[] = {
        {"a rename and a removal of the user's file, no identities", "x.lumor-commit",
         "R\tnotes.txt.lumor-save-aaaaaa\tnotes.txt\nX\tnotes.txt\n"},
        {"the same with what the user's file held", "x.lumor-commit",
         renameLine("notes.txt.lumor-save-aaaaaa", "notes.txt", EarlierIdentity)
             + removeLine("notes.txt", EarlierIdentity)},
        {"named after the user's file", "notes.txt.lumor-commit", "X\tnotes.txt\n"},
        {"named after the user's file, noting what it held", "notes.txt.lumor-commit",
         removeLine("notes.txt", EarlierIdentity)},
        {"a name ending in a carriage return", "notes.txt\r.lumor-commit", removeLine("notes.txt\r", EarlierIdentity)},
        {"another name of the user's", "logo.zzz.lumor-commit", removeLine("logo.bmp", EarlierIdentity)},
        {"the sign data's base name", "FRAME000.LMX.lumor-commit", removeLine("FRAME000.txt", EarlierIdentity)},
        {"a file of the sign data that no save removes", "FRAME000.LMX.lumor-commit",
         removeLine("SCHED000.LMX", EarlierIdentity)},
        {"the settings file", "lumor.ini.lumor-commit", removeLine("lumor.ini", EarlierIdentity)},
        {"a planted temporary over the settings file", "lumor.ini.lumor-commit",
         renameLine("lumor.ini.lumor-save-aaaaaa", "lumor.ini", EarlierIdentity)},
        {"a planted temporary over the user's file", "a.lag.lumor-commit",
         renameLine("a.lag.lumor-save-aaaaaa", "notes.txt", EarlierIdentity)},
        {"a planted temporary over the user's link", "a.lag.lumor-commit",
         renameLine("a.lag.lumor-save-aaaaaa", "a.lag", FileIdentity::Nothing)
             + renameLine("link.lumor-save-aaaaaa", "link", FileIdentity::Nothing)},
        {"a folder under a part's name", "box.lag.lumor-commit", "X\tbox.lag2\tT40000\n"},
    };
    const QStringList folders = {"", "Data", "Data/Text", "Data/Image", "Data/Sch", "Data/Movie", "Sys", "SD_Memory",
                                 "Log"};
    for (const auto &c : cases) {
        for (const QString &at : folders) {
            SCOPED_TRACE(std::string(c.what) + " in '" + at.toStdString() + "'");
            QTemporaryDir dir;
            QTemporaryDir outside;
            const QString exe = dir.path() + QLatin1Char('/');
            WorkingFolders(exe).make();
            const QString folder = at.isEmpty() ? dir.path() : exe + at;
            for (const auto &[name, bytes] : users)
                writeAll(folder + "/" + name, bytes);
            writeAll(folder + "/box.lag2/inside", "the user's folder");
            writeAll(outside.filePath("target"), "what the link points to");
            ASSERT_TRUE(QFile::link(outside.filePath("target"), folder + "/link"));
            for (const char *temp : {"notes.txt.lumor-save-aaaaaa", "lumor.ini.lumor-save-aaaaaa",
                                     "a.lag.lumor-save-aaaaaa", "link.lumor-save-aaaaaa"})
                writeAll(folder + "/" + temp, planted);
            writeAll(folder + "/" + c.journal, c.text);
            const QStringList before = everythingUnder(exe);

            QStringList removed;
            const QStringList problems = WorkingFolders(exe).completeInterruptedSaves(&removed);
            for (const auto &[name, bytes] : users)
                EXPECT_EQ(readAll(folder + "/" + name), bytes) << name.toStdString();
            EXPECT_EQ(readAll(folder + "/box.lag2/inside"), "the user's folder");
            EXPECT_EQ(QFileInfo(folder + "/link").symLinkTarget(), outside.filePath("target"));
            EXPECT_EQ(readAll(outside.filePath("target")), "what the link points to");
            EXPECT_EQ(everythingUnder(exe), before);
            EXPECT_EQ(removed, QStringList());
            ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
            // A name with a line break in it is told escaped.
            EXPECT_TRUE(problems[0].startsWith(shownName(folder + "/" + c.journal) + ": not obeyed: "))
                << problems[0].toStdString();
        }
    }
}

// A text's record that takes out a part (a save of fewer parts cut short),
// where a file under that part's name has changed since the save: in every
// folder the start looks in, the record is completed, the part is moved aside
// and kept with the user's bytes, the log says where, and nothing else moves.
TEST(WorkingFolders, AChangedPartARecordWouldTakeOutIsKeptAsideInEveryFolder)
{
    const QStringList folders = {"", "Data", "Data/Text", "Data/Image", "Data/Sch", "Data/Movie", "Sys", "SD_Memory",
                                 "Log"};
    for (const QString &at : folders) {
        SCOPED_TRACE(at.toStdString());
        QTemporaryDir dir;
        const QString exe = dir.path() + QLatin1Char('/');
        WorkingFolders(exe).make();
        const QString folder = at.isEmpty() ? dir.path() : exe + at;
        writeAll(folder + "/t.lag", "one part");
        writeAll(folder + "/t.lag2", "the old second part");
        writeAll(folder + "/t.lag.lumor-commit", removeLine("t.lag2", notedNow(folder + "/t.lag2")));
        writeAll(folder + "/notes.txt", "the user's");
        ASSERT_TRUE(run("touch", {"-d", "+1 hour", folder + "/t.lag2"}));

        QStringList done;
        EXPECT_EQ(WorkingFolders(exe).completeInterruptedSaves(&done), QStringList());
        const QStringList kept = QDir(folder).entryList({"t.lag2.kept-*"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readAll(folder + "/" + kept[0]), "the old second part");
        EXPECT_EQ(QDir(folder).entryList({"t.*", "notes.txt"}, QDir::Files | QDir::Hidden),
                  (QStringList{"notes.txt", "t.lag", kept[0]}));
        EXPECT_EQ(readAll(folder + "/notes.txt"), "the user's");
        ASSERT_EQ(done.size(), 2) << done.join(u'\n').toStdString();
        EXPECT_TRUE(done[0].startsWith(folder + "/t.lag2: kept as " + kept[0] + ": ")) << done[0].toStdString();
    }
}

// The program's own journal of each writer, found by the start in the folder
// that writer saves in, is obeyed: a text's, the D-Day text's, a CDMA text's
// and the sign data's, each cut short after its first rename.
TEST(WorkingFolders, EachWritersOwnJournalIsObeyedWhereItSaves)
{
    const struct {
        const char *folder;
        const char *first;
        const char *second;
    } writers[] = {
        {"Data/Text", "week.lag", "week.rbc"},
        {"Data", "DDay.rbc", "DDay.lag2"},
        {"", "news.cdm", "news.cdm2"},
        {"Data/Text", "news.cdm", "news.bzp"},
        {"SD_Memory", "FRAME000.LMX", "MOVIE001.lmx"},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(std::string(w.folder) + "/" + w.first);
        QTemporaryDir dir;
        const QString exe = dir.path() + QLatin1Char('/');
        WorkingFolders(exe).make();
        const QString folder = QString::fromUtf8(w.folder).isEmpty() ? dir.path() : exe + w.folder;
        const QString first = QString::fromUtf8(w.first);
        const QString second = QString::fromUtf8(w.second);
        writeAll(folder + "/" + first, "new first");
        writeAll(folder + "/" + first + ".lumor-save-backup", "old first");
        writeAll(folder + "/" + second + ".lumor-save-Ab12Cd", "new second");
        writeAll(folder + "/" + second, "old second");
        writeAll(folder + "/" + second + ".lumor-save-backup", "old second");
        writeAll(folder + "/" + first + CommitJournalMarker,
                 renameLine(first + ".lumor-save-Zz99Yy", first, NotedBefore, notedNow(folder + "/" + first))
                     + renameLine(second + ".lumor-save-Ab12Cd", second, notedNow(folder + "/" + second))
                     + removeLine(first + ".lumor-save-backup") + removeLine(second + ".lumor-save-backup"));
        QStringList done;
        const QStringList problems = WorkingFolders(exe).completeInterruptedSaves(&done);
        EXPECT_EQ(problems, QStringList());
        EXPECT_EQ(readAll(folder + "/" + first), "new first");
        EXPECT_EQ(readAll(folder + "/" + second), "new second");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).filter(QStringLiteral(".lumor-")), QStringList());
        ASSERT_EQ(done.size(), 1) << done.join(u'\n').toStdString();
        EXPECT_TRUE(done[0].endsWith(QStringLiteral("(put in: %1; removed: %2.lumor-save-backup, %1.lumor-save-backup)")
                                         .arg(second, first)))
            << done[0].toStdString();
    }
}

// A text or CDMA text saved by Save As into one of the folders the start
// looks in, cut short by a kill at a rename or flush. The text loses its
// third part with the old set, as a save of fewer parts does. In the texts'
// own folder the save is killed at every rename and flush; in the others at
// every kind of step (see killPoints). Each kill is a fork and a few flushes,
// so each kind of text, folder and what comes after the kill is a test of its
// own: none runs long on a loaded machine.
namespace {

struct KilledTextSaveRow {
    const char *name;
    bool cdma;
    const char *folder; // "" is the program folder itself
};

void PrintTo(const KilledTextSaveRow &row, std::ostream *os)
{
    *os << row.name;
}

class KilledTextSave : public ::testing::TestWithParam<KilledTextSaveRow>
{
protected:
    struct Set {
        QList<FileContent> files;
        QStringList leaving;
    };

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WorkingFolders(exe).make();
        for (int i = 0; i < (cdma ? FileSetNaming::CdmaLines : FileSetNaming::TextParts); ++i)
            paths << (cdma ? FileSetNaming::cdmaLine(head, i) : FileSetNaming::textPart(head, i));
        paths << FileSetNaming::layoutOf(head) << FileSetNaming::bitmapOf(head);
    }

    // The old set has every part; the new ones leave a text's third part out.
    Set setOf(const QByteArray &tag) const
    {
        Set set;
        for (const QString &p : paths) {
            if (!cdma && p == FileSetNaming::textPart(head, 2) && tag != "old")
                set.leaving << p;
            else
                set.files << FileContent{p, tag + " " + QFileInfo(p).fileName().toUtf8()};
        }
        return set;
    }
    void writeOld() const
    {
        for (const FileContent &f : setOf("old").files)
            writeAll(f.path, f.bytes);
    }
    CommitResult save(const QByteArray &tag) const
    {
        const Set set = setOf(tag);
        return commitFileSet(set.files, set.leaving);
    }
    bool everyStep() const { return folder == exe + QLatin1String("Data/Text"); }

    QTemporaryDir dir;
    const QString exe = dir.path() + QLatin1Char('/');
    const bool cdma = GetParam().cdma;
    const QString folder = *GetParam().folder ? exe + QLatin1String(GetParam().folder) : dir.path();
    const QString head = folder + (cdma ? "/news.cdm" : "/note.lag");
    QStringList paths;
};

} // namespace

// The next start completes the save or puts the old set back, and nothing of
// the save is left (a kill before the journal was in leaves the old set).
TEST_P(KilledTextSave, TheNextStartFinishesIt)
{
    const QList<SaveStep> steps = expectOldOrNewSetAtKills(
        paths, folder, [this] { writeOld(); }, [this] { ASSERT_TRUE(save("new").saved()); },
        [this] { EXPECT_EQ(WorkingFolders(exe).completeInterruptedSaves(), QStringList()); }, KillStep::Any,
        everyStep());
    for (const KillStep kind : {KillStep::Rename, KillStep::Flush})
        EXPECT_GT(stepCount(steps, kind), 0);
}

// The next save of the text instead of a start, after each kill that left a
// journal: it completes or undoes the one cut short, goes in itself, and
// nothing of either is left.
TEST_P(KilledTextSave, TheNextSaveFinishesItAndGoesIn)
{
    // A kill at a step leaves the disk as the step found it, so a save run
    // here tells which steps find the journal in.
    const QString journal = head + CommitJournalMarker;
    QList<int> findTheJournal;
    int at = 0;
    auto probe = [&] {
        ++at;
        if (QFileInfo::exists(journal))
            findTheJournal << at;
    };
    writeOld();
    setRenameObserver([&](const QString &, const QString &) { probe(); });
    setFlushObserver([&](const QString &) { probe(); });
    const bool probed = save("new").saved();
    setRenameObserver({});
    setFlushObserver({});
    ASSERT_TRUE(probed);
    writeOld();
    const QList<SaveStep> steps = stepsOfSave([this] { ASSERT_TRUE(save("new").saved()); });
    QList<int> leaveAJournal;
    for (const int n : killPoints(steps, KillStep::Any, everyStep())) {
        if (findTheJournal.contains(n))
            leaveAJournal << n;
    }
    ASSERT_FALSE(leaveAJournal.isEmpty()) << "no kill leaves a journal for the next save";

    for (const int n : std::as_const(leaveAJournal)) {
        writeOld();
        ASSERT_EQ(saveKilledAt(KillStep::Any, n, [&] {
                      if (!save("new"))
                          ::_exit(3);
                  }),
                  KillOutcome::Killed)
            << "step " << n;
        ASSERT_TRUE(QFileInfo::exists(journal)) << "step " << n;
        const CommitResult saved = save("newer");
        EXPECT_EQ(saved.outcome, CommitResult::Outcome::Saved) << "step " << n << ": " << saved.message().toStdString();
        for (const FileContent &f : setOf("newer").files)
            EXPECT_EQ(readAll(f.path), f.bytes) << "step " << n;
        for (const QString &gone : setOf("newer").leaving)
            EXPECT_FALSE(QFileInfo::exists(gone)) << "step " << n;
        EXPECT_EQ(QDir(folder).entryList({"*.lumor-*"}, QDir::Files | QDir::Hidden), QStringList()) << "step " << n;
    }
}

constexpr KilledTextSaveRow KilledTextSaveRows[] = {
    {"Text_ProgramFolder", false, ""},
    {"Text_Data", false, "Data"},
    {"Text_DataText", false, "Data/Text"},
    {"Text_DataImage", false, "Data/Image"},
    {"Text_DataSch", false, "Data/Sch"},
    {"Text_DataMovie", false, "Data/Movie"},
    {"Text_Sys", false, "Sys"},
    {"Text_SDMemory", false, "SD_Memory"},
    {"Text_Log", false, "Log"},
    {"CdmaText_ProgramFolder", true, ""},
    {"CdmaText_Data", true, "Data"},
    {"CdmaText_DataText", true, "Data/Text"},
    {"CdmaText_DataImage", true, "Data/Image"},
    {"CdmaText_DataSch", true, "Data/Sch"},
    {"CdmaText_DataMovie", true, "Data/Movie"},
    {"CdmaText_Sys", true, "Sys"},
    {"CdmaText_SDMemory", true, "SD_Memory"},
    {"CdmaText_Log", true, "Log"},
};
INSTANTIATE_TEST_SUITE_P(EveryFolder, KilledTextSave, ::testing::ValuesIn(KilledTextSaveRows),
                         [](const ::testing::TestParamInfo<KilledTextSaveRow> &info) {
                             return std::string(info.param.name);
                         });
