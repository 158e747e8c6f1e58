// Sets of files committed together: names that differ in letter case, files
// that leave the set, and what a start-up does with the journals it finds.
#include "platform/atomicfile.h"
#include "platform/fileidentity.h"
#include "platform/filesetcommit.h"
#include "platform/foldernames.h"
#include "platform/systemerror.h"
#include "support/bytemutator.h"
#include "support/bytesread.h"
#include "support/journallines.h"
#include "support/killatrename.h"
#include "support/testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}


QStringList texts(const QList<FileProblem> &problems)
{
    QStringList all;
    for (const FileProblem &p : problems)
        all << p.text();
    return all;
}

} // namespace

// A text an older installation saved in capitals is one set with the names
// the program derives in its own case: written over under the names it has,
// its parts beyond the new part count taken away with it.
TEST(FileSetCommit, NamesThatDifferInCaseAreTheSetsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"TXT.LAG", "TXT.RBC", "TXT.LAG2", "TXT.LAG3", "other.lag2"})
        writeAll(dir.filePath(name), "old");
    const QString lag = dir.filePath(QStringLiteral("TXT.LAG"));
    ASSERT_TRUE(commitFileSet({{lag, "lag"}, {dir.filePath("TXT.lag2"), "part 2"}, {dir.filePath("TXT.rbc"), "rbc"},
                               {dir.filePath("TXT.bzp"), "bzp"}},
                              {dir.filePath("TXT.lag3"), dir.filePath("other.lag3")}));
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"TXT.LAG", "TXT.LAG2", "TXT.RBC", "TXT.bzp", "other.lag2"}));
    EXPECT_EQ(readAll(dir.filePath("TXT.LAG2")), "part 2");
    EXPECT_EQ(readAll(dir.filePath("TXT.RBC")), "rbc");
    EXPECT_EQ(readAll(dir.filePath("other.lag2")), "old");

    // One part now: the second part goes too, whatever its case. Two names
    // of one file in a set are that file, written once.
    ASSERT_TRUE(commitFileSet({{dir.filePath("txt.lag"), "first"}, {dir.filePath("TXT.LAG"), "one part"}},
                              {dir.filePath("txt.lag2")}));
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"TXT.LAG", "TXT.RBC", "TXT.bzp", "other.lag2"}));
    EXPECT_EQ(readAll(lag), "one part");

    // A name a journal line cannot hold is refused before anything changes.
    const CommitResult tab = commitFileSet({{lag, "x"}, {dir.filePath("TXT\tB.rbc"), "x"}});
    EXPECT_FALSE(tab);
    const QString why = tab.message();
    EXPECT_TRUE(why.contains(QLatin1String("tab"))) << why.toStdString();
    EXPECT_EQ(readAll(lag), "one part");

    // A set is one folder's files: the journal names nothing else.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const CommitResult outside = commitFileSet({{lag, "x"}, {dir.filePath("sub/TXT.RBC"), "x"}});
    EXPECT_FALSE(outside);
    const QString error = outside.message();
    EXPECT_TRUE(error.contains(QLatin1String("sub/TXT.RBC"))) << error.toStdString();
    EXPECT_EQ(readAll(lag), "one part");
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"TXT.LAG", "TXT.RBC", "TXT.bzp", "other.lag2", "sub"}));

    // Only the set's own parts leave with it: a journal naming another file
    // is one no start would obey, so none is written.
    const CommitResult foreign = commitFileSet({{lag, "x"}}, {dir.filePath("other.lag2")});
    EXPECT_FALSE(foreign);
    EXPECT_EQ(foreign.problem.kind, FileProblem::Kind::NotAPart);
    EXPECT_EQ(readAll(dir.filePath("other.lag2")), "old");
    EXPECT_EQ(readAll(lag), "one part");
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"TXT.LAG", "TXT.RBC", "TXT.bzp", "other.lag2", "sub"}));
}

// A kill at any rename of a save with fewer parts than the set had: the next
// start finds the old set with its parts, or the new one without them.
TEST(FileSetCommit, PartsLeaveWithTheOldSetAtEveryKill)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList paths = {dir.filePath("a.lag"), dir.filePath("a.lag2"), dir.filePath("a.lag3"),
                               dir.filePath("a.rbc"), dir.filePath("a.bzp")};
    expectOldOrNewSetAtEveryKill(
        paths, dir.path(),
        [&] {
            for (const QString &p : paths)
                writeAll(p, "old");
        },
        [&] {
            ASSERT_TRUE(commitFileSet({{paths[0], "new"}, {paths[3], "new"}, {paths[4], "new"}}, {paths[1], paths[2]}));
        },
        [&] {
            completeInterruptedCommits(dir.path());
            removeStaleSaveFiles(dir.path());
        });
    EXPECT_FALSE(QFileInfo::exists(paths[1]));
}

// Journals a start-up must not obey: damaged, planted, or naming anything
// outside their own folder. Nothing is moved or removed, neither they nor the
// files beside them, and each is reported.
TEST(FileSetCommit, AJournalNamingAnythingButPlainNamesIsRefused)
{
    const char *journals[] = {
        "R\t\t../n[\n",
        "R\ta.lag.lumor-save-Ab12Cd\t../a.lag\n",
        "R\ta.lag.lumor-save-Ab12Cd\t/tmp/a.lag\n",
        "R\ta.lag.lumor-save-Ab12Cd\tsub/a.lag\n",
        "X\t..\n",
        "X\t\n",
        "R\ta.lag.lumor-save-Ab12Cd\ta.lag\nX\t../victim\n", // one bad step refuses all
        "R\tonly-one-name\n",
        "Q\ta.lag\n",
    };
    for (const char *text : journals) {
        SCOPED_TRACE(QByteArray(text).replace('\t', "<TAB>").replace('\n', "<NL>").toStdString());
        EXPECT_FALSE(readCommitJournal(text).has_value());
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString folder = root.filePath("Data");
        writeAll(root.filePath("victim"), "outside");
        writeAll(folder + "/a.lag", "old");
        writeAll(folder + "/a.lag.lumor-save-Ab12Cd", "new");
        writeAll(folder + "/a.lag.lumor-save-backup", "old");
        writeAll(folder + "/a.lag" + CommitJournalMarker, text);
        const QStringList before = namesIn(folder);
        QStringList problems;
        EXPECT_EQ(completeInterruptedCommits(folder, &problems), 0);
        EXPECT_EQ(removeStaleSaveFiles(folder), 0);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems.first().contains(QLatin1String("a.lag") + CommitJournalMarker));
        EXPECT_EQ(namesIn(folder), before);
        EXPECT_EQ(readAll(folder + "/a.lag"), "old");
        EXPECT_EQ(readAll(root.filePath("victim")), "outside");
        EXPECT_EQ(namesIn(root.path()), (QStringList{"Data", "victim"}));
    }
    // A journal far longer than any the program writes is none of its own.
    QTemporaryDir big;
    writeAll(big.filePath("a.lag") + CommitJournalMarker, QByteArray("X\tq\n").repeated(20000));
    writeAll(big.filePath("q"), "kept");
    QStringList problems;
    EXPECT_EQ(completeInterruptedCommits(big.path(), &problems), 0);
    EXPECT_EQ(problems.size(), 1);
    EXPECT_EQ(readAll(big.filePath("q")), "kept");

    const std::optional<QList<CommitStep>> good = readCommitJournal("R\ta b\tc\n\nX\t.d\n");
    ASSERT_TRUE(good.has_value());
    ASSERT_EQ(good->size(), 2);
    EXPECT_EQ(good->at(0).from, QStringLiteral("a b"));
    EXPECT_EQ(good->at(1).to, QStringLiteral(".d"));
}

// A set that cannot go in and whose old files cannot be put back either (the
// rename that would put one back fails): the journal and the backup stay, so
// that nothing removes the only copy of the old file, and the next start puts
// it back.
TEST(FileSetCommit, ARollbackThatFailsKeepsItsJournalAndBackups)
{
    QTemporaryDir dir;
    QTemporaryDir aside;
    ASSERT_TRUE(dir.isValid() && aside.isValid());
    const QString lag = dir.filePath("a.lag");
    const QString rbc = dir.filePath("a.rbc");
    writeAll(lag, "old lag");
    writeAll(rbc, "old rbc");
    const QString backup = lag + SaveFileMarker + "backup";
    const QString hidden = aside.filePath("backup");
    QStringList renames;
    setRenameObserver([&](const QString &from, const QString &to) {
        renames << QFileInfo(to).fileName();
        // The second file's rename fails; then so does putting the first back.
        if (to == rbc)
            QFile::rename(from, aside.filePath("temp"));
        if (from == backup)
            QFile::rename(from, hidden);
    });
    const CommitResult failed = commitFileSet({{lag, "new lag"}, {rbc, "new rbc"}});
    EXPECT_FALSE(failed);
    const QString error = failed.message();
    setRenameObserver(nullptr);
    const QString journalName = QStringLiteral("a.lag") + CommitJournalMarker;
    EXPECT_EQ(renames, (QStringList{journalName, "a.lag", "a.rbc", journalName, "a.lag"}));
    EXPECT_TRUE(error.startsWith(rbc)) << error.toStdString();
    ASSERT_EQ(failed.log.size(), 1) << "the old file that could not be put back is said";
    EXPECT_TRUE(texts(failed.log)[0].contains(QLatin1String("could not all be put back"))) << texts(failed.log)[0].toStdString();
    EXPECT_EQ(readAll(lag), "new lag");
    const QString journal = lag + CommitJournalMarker;
    ASSERT_TRUE(QFileInfo::exists(journal));

    // The disk comes back: the start-up puts the old file back, and only then
    // lets the backup go.
    ASSERT_TRUE(QFile::rename(hidden, backup));
    QStringList problems;
    EXPECT_EQ(removeStaleSaveFiles(dir.path()), 0) << "the journal still needs the backup";
    EXPECT_EQ(completeInterruptedCommits(dir.path(), &problems), 1);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    removeStaleSaveFiles(dir.path());
    EXPECT_EQ(readAll(lag), "old lag");
    EXPECT_EQ(readAll(rbc), "old rbc");
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"a.lag", "a.rbc"}));

    // Where the backup is still missing at a start, the journal stays for the next.
    writeAll(journal, "R\ta.lag.lumor-save-backup\ta.lag\n");
    writeAll(dir.filePath("a.lag.lumor-save-backup"), "x");
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    problems.clear();
    const int completed = completeInterruptedCommits(dir.path(), &problems);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) {
        EXPECT_EQ(completed, 0);
        EXPECT_EQ(problems.size(), 1);
        EXPECT_TRUE(QFileInfo::exists(journal));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("a.lag.lumor-save-backup")));
    }
}

// Mutated journals: whatever one says, a start-up that obeys it touches
// nothing outside its folder and no folder inside it, and one it refuses
// leaves the folder as it was.
TEST(FileSetCommit, MutatedJournalsStayInTheirFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString in = root.filePath("in");
    // Identities of the files as planted below, so that a mutation may still be obeyed.
    const QByteArray seed = renameLine("a.lag.lumor-save-Ab12Cd", "a.lag", "a.lag.lumor-save-Ab12Cd", "a.lag")
                            + renameLine("a.rbc.lumor-save-Cd34Ef", "a.rbc", "a.rbc.lumor-save-Cd34Ef", std::nullopt)
                            + removeLine("a.lag.lumor-save-backup", "a.lag.lumor-save-backup") + "X\tsub\t-\n";
    const char specials[] = {'\t', '\n', '/', '.', 'R', 'X', '\0'};
    ByteMutator mutator(0xC0FFEEu, specials, 4, 6);
    for (int round = 0; round < 150; ++round) {
        const QByteArray text = mutator.mutate(seed);
        SCOPED_TRACE(text.toHex().toStdString());
        QDir(in).removeRecursively();
        writeAll(root.filePath("outside"), "outside");
        writeAll(in + "/sub/b.rbc", "b");
        for (const char *name : {"a.lag", "a.lag.lumor-save-Ab12Cd", "a.lag.lumor-save-backup", "a.rbc.lumor-save-Cd34Ef"})
            writeAll(in + "/" + name, name);
        writeAll(in + "/a.lag" + CommitJournalMarker, text);
        const QStringList before = namesIn(in);
        QStringList problems;
        completeInterruptedCommits(in, &problems);
        ASSERT_EQ(namesIn(root.path()), (QStringList{"in", "outside"}));
        ASSERT_EQ(readAll(root.filePath("outside")), "outside");
        ASSERT_EQ(namesIn(in + "/sub"), QStringList{"b.rbc"});
        if (!readCommitJournal(text)) {
            ASSERT_EQ(namesIn(in), before);
        }
    }
}

// A folder that cannot be read (a disk error, no descriptor left, no
// permission) may hold the set's files in other letters: a save there fails,
// says why and leaves the old set as it was, and a start-up says it could not
// look for interrupted saves rather than finding none.
TEST(FileSetCommit, AFolderThatCannotBeReadFailsTheSaveAndKeepsTheOldSet)
{
    for (const int code : {EIO, EMFILE, EACCES}) {
        SCOPED_TRACE(code);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"T.LAG", "T.LAG2", "T.RBC"})
            writeAll(dir.filePath(name), "old");
        const QStringList before = namesIn(dir.path());
        const QString folder = dir.path();
        FolderNames::setReadFailure([folder, code](const QString &read) { return read == folder ? code : 0; });
        struct Save {
            QList<FileContent> files;
            QStringList leaving;
        };
        const Save saves[] = {
            // The names in the program's own case: written beside the capitals.
            {{{dir.filePath("t.lag"), "new"}, {dir.filePath("t.rbc"), "new"}}, {}},
            // The names as they are, one part now: the old second part would stay.
            {{{dir.filePath("T.LAG"), "new"}, {dir.filePath("T.RBC"), "new"}}, {dir.filePath("T.LAG2")}},
            {{{dir.filePath("T.LAG"), "new"}}, {dir.filePath("t.lag2")}},
        };
        for (const Save &save : saves) {
            const CommitResult failed = commitFileSet(save.files, save.leaving);
            EXPECT_FALSE(failed);
            const QString error = failed.message();
            EXPECT_TRUE(error.contains(systemError(code))) << error.toStdString();
            EXPECT_EQ(namesIn(dir.path()), before);
            EXPECT_EQ(readAll(dir.filePath("T.LAG")), "old");
        }
        QString why;
        EXPECT_EQ(FolderNames::find(folder, QStringLiteral("t.lag"), &why), std::nullopt);
        EXPECT_TRUE(why.contains(systemError(code)));
        QStringList problems;
        EXPECT_EQ(completeInterruptedCommits(folder, &problems), 0);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(systemError(code))) << problems[0].toStdString();
        FolderNames::setReadFailure(nullptr);

        // A missing folder is no failure: it holds no such name.
        EXPECT_EQ(FolderNames::find(dir.filePath("none"), QStringLiteral("t.lag")), QString());
        EXPECT_EQ(FolderNames::find(folder, QStringLiteral("t.lag")), QStringLiteral("T.LAG"));
    }
}

// A one-part save takes away every spelling of the old parts (t.lag2 and
// T.LAG2 of two installations); one that cannot be removed is said, the new
// set is saved, and the journal keeps the removal for the next save or start,
// which completes it before anything else once it can.
TEST(FileSetCommit, EverySpellingOfALeavingPartGoesOrTheSaveSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"T.LAG", "t.lag2", "T.LAG2", "T.Lag3"})
        writeAll(dir.filePath(name), "old");
    ASSERT_TRUE(commitFileSet({{dir.filePath("T.LAG"), "one part"}}, {dir.filePath("T.lag2"), dir.filePath("T.lag3")}));
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"T.LAG"}));

    // A folder under a part's name is none the program wrote: it stays as it is.
    writeAll(dir.filePath("t.LAG2/inside"), "x");
    const CommitResult folder = commitFileSet({{dir.filePath("T.LAG"), "again"}}, {dir.filePath("T.LAG2")});
    EXPECT_EQ(folder.outcome, CommitResult::Outcome::Saved) << folder.message().toStdString();
    EXPECT_EQ(readAll(dir.filePath("t.LAG2/inside")), "x");
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"T.LAG", "t.LAG2"}));
    ASSERT_TRUE(QDir(dir.filePath("t.LAG2")).removeRecursively());

    // A part that cannot be removed (a disk error).
    writeAll(dir.filePath("t.LAG2"), "old");
    const QString part = dir.filePath("t.LAG2");
    setDiskFault([&](DiskStep step, const QString &at) { return step == DiskStep::Remove && at == part ? EIO : 0; });
    const CommitResult left = commitFileSet({{dir.filePath("T.LAG"), "again"}}, {dir.filePath("T.LAG2")});
    const QString error = left.message();
    EXPECT_EQ(left.outcome, CommitResult::Outcome::SavedLeftOver) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("t.LAG2"))) << error.toStdString();
    EXPECT_TRUE(error.startsWith(QLatin1String("saved; an old file could not be removed"))) << error.toStdString();
    EXPECT_EQ(readAll(dir.filePath("T.LAG")), "again");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("T.LAG") + CommitJournalMarker));

    // While the part still cannot go, the next save says so and changes nothing.
    const CommitResult blocked = commitFileSet({{dir.filePath("T.LAG"), "third"}});
    EXPECT_FALSE(blocked);
    EXPECT_TRUE(blocked.message().contains(QLatin1String("t.LAG2"))) << blocked.message().toStdString();
    EXPECT_EQ(readAll(dir.filePath("T.LAG")), "again");

    // Once it can, the next save completes the journal first and is saved,
    // and says what it removed.
    setDiskFault(nullptr);
    const CommitResult next = commitFileSet({{dir.filePath("T.LAG"), "third"}});
    EXPECT_EQ(next.outcome, CommitResult::Outcome::Saved) << next.message().toStdString();
    ASSERT_EQ(next.log.size(), 1) << texts(next.log).join(u'\n').toStdString();
    EXPECT_TRUE(texts(next.log)[0].contains(dir.filePath("T.LAG"))) << texts(next.log)[0].toStdString();
    EXPECT_TRUE(texts(next.log)[0].endsWith(QLatin1String("(removed: t.LAG2)"))) << texts(next.log)[0].toStdString();
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"T.LAG"}));
    EXPECT_EQ(readAll(dir.filePath("T.LAG")), "third");
}

// A journal whose new file or backup is gone although its rename was not
// done: running the rest would leave old and new files mixed. It is kept,
// nothing changes, and the start-up says which file is missing. A journal
// whose renames were done before a kill still completes.
TEST(FileSetCommit, AJournalWithALostFileIsKeptAndTold)
{
    const QString marker = QString::fromLatin1(SaveFileMarker);
    struct Row {
        const char *what;
        QStringList present; // besides the journal and a.rbc's pair
        bool lagRenamed;     // a.lag is already the new file
        bool completes;
        const char *missing;
    };
    const Row rows[] = {
        {"the new a.lag lost, the old one still there", {"a.lag", "a.lag" + marker + "backup"}, false, false,
         "a.lag.lumor-save-Ab12Cd"},
        {"the new a.lag lost, no old one", {}, false, false, "a.lag.lumor-save-Ab12Cd"},
        {"a.lag renamed before a kill", {"a.lag", "a.lag" + marker + "backup"}, true, true, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        writeAll(dir.filePath("a.rbc"), "old rbc");
        ASSERT_EQ(::link(QFile::encodeName(dir.filePath("a.rbc")).constData(),
                         QFile::encodeName(dir.filePath("a.rbc" + marker + "backup")).constData()),
                  0);
        writeAll(dir.filePath("a.rbc" + marker + "Cd34Ef"), "new rbc");
        if (row.present.contains("a.lag")) {
            writeAll(dir.filePath("a.lag"), "old lag");
            ASSERT_EQ(::link(QFile::encodeName(dir.filePath("a.lag")).constData(),
                             QFile::encodeName(dir.filePath("a.lag" + marker + "backup")).constData()),
                      0);
        }
        if (row.lagRenamed) {
            QFile::remove(dir.filePath("a.lag"));
            writeAll(dir.filePath("a.lag"), "new lag");
        }
        const QString journal = dir.filePath("a.lag") + CommitJournalMarker;
        const std::optional<QByteArray> oldLag =
            row.present.contains("a.lag") ? std::optional<QByteArray>("old lag") : std::nullopt;
        writeAll(journal, renameLine("a.lag.lumor-save-Ab12Cd", "a.lag", "new lag", oldLag)
                              + renameLine("a.rbc.lumor-save-Cd34Ef", "a.rbc", "new rbc", "old rbc")
                              + removeLine("a.lag.lumor-save-backup", "old lag")
                              + removeLine("a.rbc.lumor-save-backup", "old rbc"));
        const QStringList before = namesIn(dir.path());
        QStringList problems;
        EXPECT_EQ(completeInterruptedCommits(dir.path(), &problems), row.completes ? 1 : 0);
        if (row.completes) {
            EXPECT_TRUE(problems.isEmpty());
            EXPECT_EQ(namesIn(dir.path()), (QStringList{"a.lag", "a.rbc"}));
            EXPECT_EQ(readAll(dir.filePath("a.rbc")), "new rbc");
            continue;
        }
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(QLatin1String(row.missing))) << problems[0].toStdString();
        EXPECT_EQ(namesIn(dir.path()), before);
        EXPECT_EQ(readAll(dir.filePath("a.rbc")), "old rbc");
    }
}

// Links planted under the names a save writes (the target, the journal, the
// backup, a temporary file) are never written through: what they point to
// stays as it was. A link at the target is replaced by the new file; one at
// the journal's or the backup's name stops the save, said, and stays.
TEST(FileSetCommit, PlantedLinksAreNeverWrittenThrough)
{
    const struct {
        const char *name;
        QString planted; // the name the link is planted under
        bool saved;
    } cases[] = {
        {"target", "a.lag", true},
        {"second target", "a.rbc", true},
        {"journal", QStringLiteral("a.lag") + CommitJournalMarker, false},
        {"backup", QStringLiteral("a.rbc") + SaveFileMarker + "backup", false},
    };
    for (const auto &c : cases) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dangling ? " (dangling)" : ""));
            QTemporaryDir dir;
            QTemporaryDir outside;
            writeAll(dir.filePath("a.lag"), "old lag");
            writeAll(dir.filePath("a.rbc"), "old rbc");
            const QString victim = outside.filePath("victim");
            if (!dangling)
                writeAll(victim, "the user's");
            const QString link = dir.filePath(c.planted);
            QFile::remove(link);
            ASSERT_TRUE(QFile::link(victim, link));
            const CommitResult result =
                commitFileSet({{dir.filePath("a.lag"), "new lag"}, {dir.filePath("a.rbc"), "new rbc"}});
            const QString error = result.message();
            EXPECT_EQ(result.saved(), c.saved) << error.toStdString();
            EXPECT_EQ(QFileInfo::exists(victim), !dangling);
            if (!dangling) {
                EXPECT_EQ(readAll(victim), "the user's");
            }
            if (c.saved) {
                EXPECT_FALSE(QFileInfo(link).isSymLink());
                EXPECT_EQ(readAll(dir.filePath("a.rbc")), "new rbc");
            } else {
                EXPECT_TRUE(QFileInfo(link).isSymLink());
                EXPECT_TRUE(error.contains(link)) << error.toStdString();
                EXPECT_EQ(readAll(dir.filePath("a.lag")), "old lag");
                EXPECT_EQ(readAll(dir.filePath("a.rbc")), "old rbc");
                QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
                left.removeAll(c.planted);
                EXPECT_EQ(left, (QStringList{"a.lag", "a.rbc"}));
            }
        }
    }

    // A temporary file is made afresh: a link under a name it might take is never opened.
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    writeAll(victim, "the user's");
    const QString temp = dir.filePath(QStringLiteral("a.lag") + SaveFileMarker + "Ab12Cd");
    ASSERT_TRUE(QFile::link(victim, temp));
    EXPECT_LT(createNewFile(temp, 0644), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(linkOrCopy(dir.filePath("victim"), temp));
    setHardLinksAllowed(false);
    EXPECT_FALSE(linkOrCopy(dir.filePath("victim"), temp));
    setHardLinksAllowed(true);
    EXPECT_EQ(readAll(victim), "the user's");
}

// A journal the start-up refused and said it left stays through later saves
// of its set: the save fails and says why, and the journal is as it was.
TEST(FileSetCommit, ASaveNeverTakesAwayAJournalTheStartUpLeft)
{
    QTemporaryDir dir;
    writeAll(dir.filePath("a.lag"), "old");
    const QString journal = dir.filePath(QStringLiteral("a.lag") + CommitJournalMarker);
    writeAll(journal, "R\t../outside\ta.lag\n");
    QStringList problems;
    EXPECT_EQ(completeInterruptedCommits(dir.path(), &problems), 0);
    ASSERT_EQ(problems.size(), 1);
    const CommitResult refused = commitFileSet({{dir.filePath("a.lag"), "new"}, {dir.filePath("a.rbc"), "new"}});
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.inTheWay);
    EXPECT_TRUE(refused.message().contains(journal)) << refused.message().toStdString();
    EXPECT_EQ(readAll(journal), "R\t../outside\ta.lag\n");
    EXPECT_EQ(readAll(dir.filePath("a.lag")), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.lag", QStringLiteral("a.lag") + CommitJournalMarker}));
}

// Without hard links (a FAT card) the backups are copies, and a set still goes
// in old or new at every kill; a copy a kill cut short is removed at the next start.
TEST(FileSetCommit, WithoutHardLinksEveryKillStillLeavesOldOrNew)
{
    QTemporaryDir dir;
    const QStringList paths = {dir.filePath("FRAME000.LMX"), dir.filePath("SCHED000.LMX")};
    setHardLinksAllowed(false);
    for (const KillStep step : {KillStep::Rename, KillStep::Flush}) {
        expectOldOrNewSetAtEveryKill(
            paths, dir.path(),
            [&] {
                writeAll(paths[0], QByteArray((1 << 20) + 4096, 'o'));
                writeAll(paths[1], "old");
            },
            [&] { ASSERT_TRUE(commitFileSet({{paths[0], QByteArray((1 << 20) + 4096, 'n')}, {paths[1], "new"}})); },
            [&] {
                completeInterruptedCommits(dir.path());
                removeStaleSaveFiles(dir.path());
            },
            step);
    }
    setHardLinksAllowed(true);
}

// A disk error at any one step of a save (a write, a flush of a file or of the
// folder, a rename, a removal), the steps of its roll-back included: a failed
// save leaves the old set and says which file or folder and why; a removal
// that fails once the new files are in is a save with an old file left over,
// and the journal completes it at the next start. Nothing of the save is left
// after that start, and the start has nothing to complain of.
TEST(FileSetCommit, ADiskErrorAtAnyStepLeavesOldOrNewAndSaysWhy)
{
    QTemporaryDir dir;
    const QStringList paths = {dir.filePath("FRAME000.LMX"), dir.filePath("SCHED000.LMX"),
                               dir.filePath("MOVIE001.lmx")};
    const QList<QByteArray> oldSet = {"old frames", "old schedule", "(missing)"};
    const QList<QByteArray> newSet = {"new frames", "new schedule", "new movie"};
    auto contents = [&] {
        QList<QByteArray> all;
        for (const QString &p : paths)
            all << (QFileInfo::exists(p) ? readAll(p) : QByteArray("(missing)"));
        return all;
    };
    for (const DiskStep step : {DiskStep::Write, DiskStep::Flush, DiskStep::Rename, DiskStep::Remove}) {
        for (const bool hardLinks : {true, false}) {
            int seen = 0;
            for (int n = 1; n < 100; ++n) {
                SCOPED_TRACE(testing::Message() << "step kind " << int(step) << ", occurrence " << n
                                                << (hardLinks ? "" : ", without hard links"));
                QDir(dir.path()).removeRecursively();
                QDir().mkpath(dir.path());
                writeAll(paths[0], oldSet[0]);
                writeAll(paths[1], oldSet[1]);
                setHardLinksAllowed(hardLinks);
                int count = 0;
                setDiskFault([&](DiskStep s, const QString &) { return s == step && ++count == n ? EIO : 0; });
                const CommitResult result =
                    commitFileSet({{paths[0], newSet[0]}, {paths[1], newSet[1]}, {paths[2], newSet[2]}});
                setDiskFault(nullptr);
                setHardLinksAllowed(true);
                const QList<QByteArray> after = contents();
                if (count < n) {
                    EXPECT_EQ(result.outcome, CommitResult::Outcome::Saved);
                    EXPECT_EQ(after, newSet);
                    break;
                }
                ++seen;
                if (result.outcome == CommitResult::Outcome::Failed) {
                    EXPECT_EQ(after, oldSet);
                } else if (result.outcome == CommitResult::Outcome::Saved) {
                    // Only the journal could not be removed: said for the log.
                    EXPECT_EQ(step, DiskStep::Remove);
                    EXPECT_EQ(after, newSet);
                    ASSERT_EQ(result.log.size(), 1);
                    EXPECT_TRUE(texts(result.log)[0].contains(QLatin1String("could not be removed")));
                } else {
                    EXPECT_EQ(result.outcome, CommitResult::Outcome::SavedLeftOver) << result.message().toStdString();
                    EXPECT_EQ(step, DiskStep::Remove);
                    EXPECT_EQ(after, newSet);
                    EXPECT_TRUE(result.message().startsWith(QLatin1String("saved; an old file could not be removed")));
                }
                if (result.outcome != CommitResult::Outcome::Saved) {
                    EXPECT_TRUE(result.message().contains(systemError(EIO))) << result.message().toStdString();
                    EXPECT_TRUE(result.path.startsWith(dir.path())) << result.path.toStdString();
                    EXPECT_EQ(result.code, EIO);
                }

                QStringList problems;
                completeInterruptedCommits(dir.path(), &problems);
                removeStaleSaveFiles(dir.path(), nullptr, &problems);
                EXPECT_EQ(problems, QStringList());
                EXPECT_EQ(contents(), after);
                EXPECT_EQ(namesIn(dir.path()).filter(QStringLiteral(".lumor-")), QStringList());
            }
            EXPECT_GT(seen, 0);
        }
    }
}

// An error at every removal of a save, the journal's own removal included:
// the new files are the saved set, the old ones stay listed in the journal,
// and the next save completes it first and goes in; so would a start.
TEST(FileSetCommit, FailedRemovalsNeverBlockTheNextSave)
{
    QTemporaryDir dir;
    const QString frame = dir.filePath("FRAME000.LMX");
    const QString sched = dir.filePath("SCHED000.LMX");
    writeAll(frame, "old frames");
    writeAll(sched, "old schedule");
    setDiskFault([](DiskStep step, const QString &) { return step == DiskStep::Remove ? EIO : 0; });
    const CommitResult first = commitFileSet({{frame, "new frames"}, {sched, "new schedule"}});
    setDiskFault(nullptr);
    EXPECT_EQ(first.outcome, CommitResult::Outcome::SavedLeftOver);
    EXPECT_EQ(first.path, frame + SaveFileMarker + "backup");
    EXPECT_EQ(readAll(frame), "new frames");
    EXPECT_EQ(readAll(sched), "new schedule");
    EXPECT_TRUE(QFileInfo::exists(frame + CommitJournalMarker));

    const CommitResult second = commitFileSet({{frame, "newer frames"}, {sched, "newer schedule"}});
    EXPECT_EQ(second.outcome, CommitResult::Outcome::Saved) << second.message().toStdString();
    ASSERT_EQ(second.log.size(), 1) << texts(second.log).join(u'\n').toStdString();
    EXPECT_EQ(texts(second.log)[0],
              QStringLiteral("completed an interrupted save of %1 and the files saved with it (removed: "
                             "FRAME000.LMX.lumor-save-backup, SCHED000.LMX.lumor-save-backup)")
                  .arg(frame));
    EXPECT_EQ(readAll(frame), "newer frames");
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"FRAME000.LMX", "SCHED000.LMX"}));

    // Only the journal's own removal fails: the save is done, and the journal
    // that stays (every step done) is said, and goes at the next save.
    setDiskFault([&](DiskStep step, const QString &at) {
        return step == DiskStep::Remove && at.endsWith(CommitJournalMarker) ? EIO : 0;
    });
    const CommitResult third = commitFileSet({{frame, "third frames"}});
    setDiskFault(nullptr);
    EXPECT_EQ(third.outcome, CommitResult::Outcome::Saved);
    ASSERT_EQ(third.log.size(), 1);
    EXPECT_TRUE(texts(third.log)[0].startsWith(frame + CommitJournalMarker + ": could not be removed (" + systemError(EIO)))
        << texts(third.log)[0].toStdString();
    EXPECT_TRUE(commitFileSet({{frame, "fourth frames"}}));
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"FRAME000.LMX", "SCHED000.LMX"}));
    QStringList problems;
    EXPECT_EQ(completeInterruptedCommits(dir.path(), &problems), 0);
    EXPECT_EQ(problems, QStringList());
}

namespace {

// A set with a member new to the folder (MOVIE002.lmx), as a sign data build
// with one animation more than the last makes it.
struct GrowingSet {
    QTemporaryDir dir;
    QStringList paths;
    QList<QByteArray> oldSet;
    QList<QByteArray> newSet;

    GrowingSet()
    {
        for (const char *name :
             {"FRAME000.LMX", "SCHED000.LMX", "PARAM000.LMX", "MOVIE000.lmx", "MOVIE001.lmx", "MOVIE002.lmx"}) {
            paths << dir.filePath(name);
            oldSet << (paths.size() < 6 ? QByteArray("old ") + name : QByteArray("(missing)"));
            newSet << QByteArray("new ") + name;
        }
    }
    void writeOld() const
    {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        for (qsizetype i = 0; i < 5; ++i)
            writeAll(paths[i], oldSet[i]);
    }
    CommitResult save() const
    {
        QList<FileContent> files;
        for (qsizetype i = 0; i < paths.size(); ++i)
            files << FileContent{paths[i], newSet[i]};
        return commitFileSet(files);
    }
    QList<QByteArray> contents() const
    {
        QList<QByteArray> all;
        for (const QString &p : paths)
            all << (QFileInfo::exists(p) ? readAll(p) : QByteArray("(missing)"));
        return all;
    }
    // The folder flush after the renames fails, then moving the new member
    // back fails; from there on the step numbered `third` (from 1) fails too.
    // *after counts the steps the roll-back made.
    DiskFault faults(int third, int *after) const
    {
        struct State {
            bool renamedNew = false;
            bool flushFailed = false;
            bool moveBackFailed = false;
        };
        auto state = std::make_shared<State>();
        const QString folder = dir.path();
        const QString movie = paths[5];
        return [=](DiskStep step, const QString &path) {
            if (state->moveBackFailed)
                return ++*after == third ? EIO : 0;
            if (step == DiskStep::Rename && path == movie)
                state->renamedNew = true;
            else if (state->renamedNew && !state->flushFailed && step == DiskStep::Flush && path == folder)
                return (state->flushFailed = true), EIO;
            else if (state->flushFailed && step == DiskStep::Rename && path.startsWith(movie + SaveFileMarker))
                return (state->moveBackFailed = true), EIO;
            return 0;
        };
    }
    // What the next start finds: the old set or the new one, nothing of the
    // save left, nothing to complain of, and the next save goes in.
    void expectCleanStart() const
    {
        QStringList problems;
        QStringList done;
        completeInterruptedCommits(dir.path(), &problems, &done);
        removeStaleSaveFiles(dir.path(), nullptr, &problems);
        EXPECT_EQ(problems, QStringList());
        const QList<QByteArray> now = contents();
        EXPECT_TRUE(now == oldSet || now == newSet) << "a mixed set after the start";
        EXPECT_EQ(namesIn(dir.path()).filter(QStringLiteral(".lumor-")), QStringList());
        const CommitResult next = save();
        EXPECT_EQ(next.outcome, CommitResult::Outcome::Saved) << next.message().toStdString();
        EXPECT_EQ(contents(), newSet);
    }
};

} // namespace

// Three faults in one save of a set that gains a member: the folder flush
// after the renames fails, moving the brand-new member back fails, and the
// roll-back is cut short at any of its steps (an error, or a kill). The
// journal the save leaves is its own, and the next start obeys it: old set or
// new, nothing of the save left, and the next save works. A save that leaves
// the set mixed until then says so.
TEST(FileSetCommit, ARollBackCutShortAfterTwoFaultsIsObeyedAtTheNextStart)
{
    GrowingSet set;
    int rollBackSteps = 0;
    int unsettled = 0;
    for (int third = 1; third < 100; ++third) {
        SCOPED_TRACE(testing::Message() << "an error at roll-back step " << third);
        set.writeOld();
        int after = 0;
        setDiskFault(set.faults(third, &after));
        const CommitResult result = set.save();
        setDiskFault(nullptr);
        EXPECT_EQ(result.outcome, CommitResult::Outcome::Failed);
        // Unless the save says the set is unsettled, the old set is in place;
        // when it says so, the journal that settles it is there.
        if (result.unsettled) {
            EXPECT_TRUE(QFileInfo::exists(set.paths[0] + CommitJournalMarker));
            ++unsettled;
        } else {
            EXPECT_EQ(set.contents(), set.oldSet) << result.message().toStdString();
        }
        set.expectCleanStart();
        if (after < third) {
            rollBackSteps = third - 1;
            break;
        }
    }
    EXPECT_GT(rollBackSteps, 3);
    EXPECT_GT(unsettled, 0);

    for (const KillStep step : {KillStep::Rename, KillStep::Flush}) {
        for (int n = 1; n < 200; ++n) {
            SCOPED_TRACE(testing::Message() << "killed at step " << n << " of kind " << int(step));
            set.writeOld();
            const KillOutcome outcome = saveKilledAt(step, n, [&] {
                int after = 0;
                setDiskFault(set.faults(0, &after));
                set.save();
            });
            ASSERT_NE(outcome, KillOutcome::Failed);
            QStringList problems;
            completeInterruptedCommits(set.dir.path(), &problems);
            removeStaleSaveFiles(set.dir.path(), nullptr, &problems);
            EXPECT_EQ(problems, QStringList());
            const QList<QByteArray> now = set.contents();
            EXPECT_TRUE(now == set.oldSet || now == set.newSet);
            EXPECT_EQ(namesIn(set.dir.path()).filter(QStringLiteral(".lumor-")), QStringList());
            EXPECT_TRUE(set.save());
            EXPECT_EQ(set.contents(), set.newSet);
            if (outcome == KillOutcome::Finished)
                break;
        }
    }
}

// A journal may touch only the files its set's writer makes: a rename puts a
// temporary file or backup in under the file of the set it was made for, and a
// removal names such a file, a part the writer takes out of a set (a text's
// second and third part) or a file the journal puts in from a temporary file.
// Every step says what identifies its files. Anything else refuses the whole
// journal, whatever the folder.
TEST(FileSetCommit, AJournalTouchesOnlyItsWritersFiles)
{
    using W = FileSetNaming::Writer;
    const QByteArray x = "bytes";
    const struct {
        const char *journal; // after the name, before ".lumor-commit"
        QByteArray steps;
        QList<W> writers;
        bool ours;
    } rows[] = {
        // The sign data's own: a roll-back of a new animation, backups and temporary files.
        {"FRAME000.LMX", renameLine("MOVIE002.lmx.lumor-save-Ab12Cd", "MOVIE002.lmx", x, std::nullopt)
                             + removeLine("MOVIE002.lmx", x), {W::SignData}, true},
        {"FRAME000.LMX", removeLine("FRAME000.LMX.lumor-save-backup", x) + removeLine("MOVIE001.lmx.lumor-save-Zz99Yy", x),
         {W::SignData}, true},
        {"FRAME000.LMX", renameLine("SCHED000.LMX.lumor-save-backup", "SCHED000.LMX", x, x), {W::SignData}, true},
        // A file that only shares the set's base name, or no file of the set.
        {"FRAME000.LMX", removeLine("FRAME000.txt", x), {W::SignData}, false},
        {"FRAME000.LMX", removeLine("frame000.lag2", x), {W::SignData}, false},
        {"FRAME000.LMX", removeLine("MOVIE002.lmx", x), {W::SignData}, false},
        {"FRAME000.LMX", renameLine("MOVIE002.lmx.lumor-save-backup", "MOVIE002.lmx", x, x)
                             + removeLine("MOVIE002.lmx", x), {W::SignData}, false},
        {"FRAME000.LMX", renameLine("MOVIE001.lmx.lumor-save-Ab12Cd", "MOVIE001.lmx", x, x)
                             + removeLine("MOVIE002.lmx", x), {W::SignData}, false},
        {"FRAME000.LMX", renameLine("other.lumor-save-Ab12Cd", "MOVIE002.lmx", x, x), {W::SignData}, false},
        {"FRAME000.LMX", renameLine("notes.txt.lumor-save-aaaaaa", "notes.txt", x, x) + removeLine("notes.txt", x),
         {W::SignData}, false},
        {"FRAME000.LMX", removeLine("notes.txt.lumor-save-backup", x), {W::SignData}, false},
        {"SCHED000.LMX", removeLine("SCHED000.LMX.lumor-save-backup", x), {W::SignData}, false},
        // A text's parts leave with it; the set's other files never go alone.
        {"t.lag", removeLine("t.lag2", x) + removeLine("T.LAG3", x), FileSetNaming::all(), true},
        {"t.lag", renameLine("t.rbc.lumor-save-Ab12Cd", "t.rbc", x, std::nullopt) + removeLine("t.rbc", x),
         FileSetNaming::all(), true},
        {"t.lag", removeLine("t.rbc", x), FileSetNaming::all(), false},
        {"t.lag", removeLine("t.lag", x), FileSetNaming::all(), false},
        {"t.lag", removeLine("t.txt", x), FileSetNaming::all(), false},
        {"t.lag", removeLine("t.lag2", x), {W::SignData}, false},
        {"t.lag", removeLine("t.lag2", x), {}, false},
        // A journal named after a user's file, and one for a settings file.
        {"notes.txt", removeLine("notes.txt", x), FileSetNaming::all(), false},
        {"logo.zzz", removeLine("logo.bmp", x), FileSetNaming::all(), false},
        {"lumor.ini", removeLine("lumor.ini", x), FileSetNaming::all(), false},
        {"lumor.ini", renameLine("lumor.ini.lumor-save-aaaaaa", "lumor.ini", x, x), {W::SignData}, false},
        // Without what identifies the files (an older program's journal, or one written by hand).
        {"t.lag", "X\tt.lag2\n", FileSetNaming::all(), false},
        {"FRAME000.LMX", "R\tFRAME000.LMX.lumor-save-backup\tFRAME000.LMX\n", {W::SignData}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QByteArray(row.journal + QByteArray(": ") + row.steps).replace('\t', "<TAB>").replace('\n', "<NL>").toStdString());
        const std::optional<QList<CommitStep>> steps = readCommitJournal(row.steps);
        ASSERT_TRUE(steps.has_value());
        EXPECT_EQ(notAJournalOfOurs(QLatin1String(row.journal) + CommitJournalMarker, *steps, row.writers).isEmpty(),
                  row.ours);
    }
}

// What identifies a file is decided by the cheapest look first: the kind and
// size, then what the file system says, and only then the content, read for
// no more than the bound. A content identity that matches only by size is
// no match; neither is a stat identity of a file written in place since.
TEST(FileIdentity, AFileMatchesOnlyWhatItHolds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("f");
    const QByteArray bytes = "the bytes a save wrote";
    writeAll(file, bytes);
    const QByteArray content = FileIdentity::ofBytes(bytes);
    const QByteArray looked = FileIdentity::ofStat(file).value_or(QByteArray());
    ASSERT_TRUE(looked.startsWith('M')) << looked.toStdString();
    ASSERT_TRUE(::link(QFile::encodeName(file).constData(), QFile::encodeName(dir.filePath("twin")).constData()) == 0);
    writeAll(dir.filePath("copy"), bytes);
    writeAll(dir.filePath("same size"), QByteArray(bytes.size(), 'x'));
    FileIdentity::Digest pieces;
    for (const char c : bytes)
        pieces.add(QByteArrayView(&c, 1));
    EXPECT_EQ(pieces.identity(), content) << "the digest does not depend on how the bytes come";

    using M = FileIdentity::Match;
    const qint64 any = qint64(1) << 40;
    const struct {
        const char *what;
        QString path;
        QList<QByteArray> ids;
        qint64 readAtMost;
        M expected;
    } rows[] = {
        {"its content", file, {content}, any, M::Yes},
        {"its look", file, {looked}, 0, M::Yes},
        {"its hard link's look", dir.filePath("twin"), {looked}, 0, M::Yes},
        {"a copy, by content", dir.filePath("copy"), {content}, any, M::Yes},
        {"a copy, by the original's look", dir.filePath("copy"), {looked}, any, M::No},
        // An earlier version's look held the inode number too, which a folder
        // copied or moved since does not keep: only its size and time count.
        {"an earlier version's look, under another inode", file,
         {"S" + QByteArray::number(bytes.size()) + "-1" + looked.mid(looked.indexOf('-'))}, 0, M::Yes},
        {"an earlier version's look of another time", file,
         {"S" + QByteArray::number(bytes.size()) + "-1-1-0"}, 0, M::No},
        {"the same size, other bytes", dir.filePath("same size"), {content}, any, M::No},
        {"larger than the bound", file, {content}, bytes.size() - 1, M::No},
        {"another size", file, {FileIdentity::ofBytes(bytes + "!")}, any, M::No},
        {"a SHA-1 of an earlier version", file,
         {"F" + QByteArray::number(bytes.size()) + "-" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()},
         any, M::Yes},
        {"nothing there", dir.filePath("none"), {FileIdentity::Nothing}, any, M::Yes},
        {"a file where nothing was", file, {FileIdentity::Nothing}, any, M::No},
        {"a folder", dir.path(), {content}, any, M::No},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(FileIdentity::matches(row.path, row.ids, row.readAtMost), row.expected);
    }
    // A large file is told by its samples: one differing in a byte of its
    // first or last 64 KB, or in a run longer than the gaps between its
    // samples (64 KB here), is another.
    QByteArray large(3 << 20, 'a');
    for (qsizetype i = 0; i < large.size(); i += 997)
        large[i] = char(i);
    writeAll(dir.filePath("large"), large);
    const QByteArray sampledId = FileIdentity::ofBytes(large);
    EXPECT_TRUE(sampledId.startsWith('P')) << sampledId.toStdString();
    EXPECT_EQ(FileIdentity::ofFile(dir.filePath("large"), any), sampledId);
    EXPECT_EQ(FileIdentity::matches(dir.filePath("large"), {sampledId}, any), M::Yes);
    for (const qsizetype at : {qsizetype(0), large.size() / 2, large.size() - 1}) {
        SCOPED_TRACE(at);
        QByteArray other = large;
        for (qsizetype i = at; i < qMin(at + (64 << 10), other.size()); ++i)
            other[i] = char(other[i] ^ 1);
        writeAll(dir.filePath("large"), other);
        EXPECT_EQ(FileIdentity::matches(dir.filePath("large"), {sampledId}, any), M::No);
    }
    // Written in place with bytes of the same size: its look is another.
    writeAll(file, QByteArray(bytes.size(), 'y'));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    EXPECT_EQ(FileIdentity::matches(file, {looked}, any), M::No);
    EXPECT_EQ(FileIdentity::matches(file, {content}, any), M::No);

    // Two names hold the same bytes when they are one file (read from
    // nothing) or when their bytes are the same, compared whole: a change in
    // the middle of a large file, between any samples, is seen.
    qint64 budget = qint64(1) << 30;
    const qint64 before = bytesReadSoFar();
    EXPECT_EQ(FileIdentity::sameContent(file, dir.filePath("twin"), 0, &budget), M::Yes);
    EXPECT_LT(bytesReadSoFar() - before, 4096) << "bytes read";
    writeAll(dir.filePath("large copy"), large);
    writeAll(dir.filePath("large"), large);
    EXPECT_EQ(FileIdentity::sameContent(dir.filePath("large"), dir.filePath("large copy"), any, &budget), M::Yes);
    QByteArray between = large;
    between[large.size() / 2 + 1000] = char(between[large.size() / 2 + 1000] ^ 1);
    writeAll(dir.filePath("large"), between);
    EXPECT_EQ(FileIdentity::ofBytes(between), sampledId) << "the change misses every sample";
    EXPECT_EQ(FileIdentity::sameContent(dir.filePath("large"), dir.filePath("large copy"), any, &budget), M::No);
    EXPECT_EQ(FileIdentity::sameContent(dir.filePath("large"), file, any, &budget), M::No) << "another size";
    // What it cannot pay for it does not read.
    budget = 2 * large.size() - 1;
    const qint64 unpaid = bytesReadSoFar();
    EXPECT_EQ(FileIdentity::sameContent(dir.filePath("large"), dir.filePath("large copy"), any, &budget), M::Beyond);
    EXPECT_LT(bytesReadSoFar() - unpaid, 4096) << "bytes read";

}

// A journal that names a huge file (a sparse one of 8 GB) holds no start:
// what the start reads of it is bounded by what a file of the set can hold,
// whatever size the journal says, and the journal is refused.
TEST(FileSetCommit, AJournalNamingAHugeFileIsDecidedWithoutReadingIt)
{
    const qint64 huge = qint64(8) << 30;
    for (const QByteArray kind : {"C", "P"})
    for (const qint64 said : {huge, qint64(16), qint64(2) << 20}) {
        SCOPED_TRACE(kind.toStdString() + std::to_string(said));
        QTemporaryDir dir;
        const QString backup = dir.filePath("MOVIE001.lmx.lumor-save-backup");
        QFile sparse(backup);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(huge));
        sparse.close();
        writeAll(dir.filePath("MOVIE001.lmx"), "new");
        const QByteArray fake = kind + QByteArray::number(said) + "-0123456789abcdef";
        writeAll(dir.filePath("FRAME000.LMX") + CommitJournalMarker,
                 "R\tMOVIE001.lmx.lumor-save-backup\tMOVIE001.lmx\t" + fake + "\t" + FileIdentity::ofBytes("new")
                     + "\n");
        const qint64 before = bytesReadSoFar();
        QList<FileProblem> problems;
        EXPECT_EQ(completeInterruptedCommits(dir.path(), &problems, nullptr, {FileSetNaming::Writer::SignData}), 0);
        const qint64 read = bytesReadSoFar() - before;
        EXPECT_LT(read, 1 << 20) << "bytes read";
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0].kind, FileProblem::Kind::NotObeyed);
        EXPECT_EQ(QFileInfo(backup).size(), huge);
        EXPECT_EQ(readAll(dir.filePath("MOVIE001.lmx")), "new");
    }
}

// The first save over a set this run did not write (the card as an earlier
// run or another machine left it) reads none of it back where the backups
// are hard links, and each old byte once, to copy it, where they are copies
// (a card without hard links), and then at most 1 MB of each copy.
TEST(FileSetCommit, SavingOverASetOnTheCardReadsNoneOfItBack)
{
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "copies");
        QTemporaryDir dir;
        const QByteArray frames(16 << 20, 'f');
        const QByteArray movie(4 << 20, 'm');
        writeAll(dir.filePath("FRAME000.LMX"), frames);
        writeAll(dir.filePath("SCHED000.LMX"), "old schedule");
        writeAll(dir.filePath("MOVIE000.lmx"), movie);
        const qint64 old = frames.size() + movie.size() + 12;
        setHardLinksAllowed(hardLinks);
        const qint64 before = bytesReadSoFar();
        const CommitResult saved = commitFileSet({{dir.filePath("FRAME000.LMX"), QByteArray(16 << 20, 'F')},
                                                  {dir.filePath("SCHED000.LMX"), "new schedule"},
                                                  {dir.filePath("MOVIE000.lmx"), QByteArray(4 << 20, 'M')}});
        const qint64 read = bytesReadSoFar() - before;
        setHardLinksAllowed(true);
        ASSERT_TRUE(saved.saved()) << saved.message().toStdString();
        EXPECT_LT(read, (hardLinks ? 0 : old + 3 * (1 << 20)) + (64 << 10)) << "bytes read";
        EXPECT_EQ(readAll(dir.filePath("SCHED000.LMX")), "new schedule");
        EXPECT_EQ(namesIn(dir.path()), (QStringList{"FRAME000.LMX", "MOVIE000.lmx", "SCHED000.LMX"}));
    }
}

// A card without hard links that is mounted again between a kill and the
// next start (new inode numbers and times for every file, here by copying
// each file to a fresh folder): the save's own journal is still obeyed,
// since what it identifies is content, and the set is old or new.
TEST(FileSetCommit, AJournalOnACardWithoutHardLinksOutlastsARemount)
{
    const QStringList names = {"FRAME000.LMX", "SCHED000.LMX", "MOVIE000.lmx"};
    for (const KillStep step : {KillStep::Rename, KillStep::Flush}) {
        for (int n = 1; n < 40; ++n) {
            SCOPED_TRACE(testing::Message() << "killed at step " << n << " of kind " << int(step));
            QTemporaryDir card;
            QTemporaryDir remounted;
            for (const QString &name : names)
                writeAll(card.filePath(name), "old " + name.toUtf8());
            setHardLinksAllowed(false);
            const KillOutcome outcome = saveKilledAt(step, n, [&] {
                QList<FileContent> set;
                for (const QString &name : names)
                    set << FileContent{card.filePath(name), "new " + name.toUtf8()};
                if (!commitFileSet(set))
                    ::_exit(3);
            });
            setHardLinksAllowed(true);
            ASSERT_NE(outcome, KillOutcome::Failed);
            for (const QString &name : namesIn(card.path())) {
                ASSERT_TRUE(QFile::copy(card.filePath(name), remounted.filePath(name)));
                const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(remounted.filePath(name)).constData(), times, 0), 0);
            }
            QList<FileProblem> problems;
            completeInterruptedCommits(remounted.path(), &problems, nullptr, {FileSetNaming::Writer::SignData});
            EXPECT_EQ(texts(problems), QStringList());
            QStringList now;
            for (const QString &name : names)
                now << QString::fromUtf8(readAll(remounted.filePath(name)).left(3));
            EXPECT_TRUE(now == QStringList({"old", "old", "old"}) || now == QStringList({"new", "new", "new"}))
                << now.join(u' ').toStdString();
            EXPECT_EQ(QDir(remounted.path()).entryList({"*.lumor-commit"}, QDir::Files), QStringList());
            if (outcome == KillOutcome::Finished)
                break;
        }
    }
}

// A journal refused (an older version's, without what identifies its files,
// or one whose files changed since) whose renames were cut short leaves its
// set part old, part new: the start and the next save of the set say so and
// how to finish it, never that the files were kept as they were; one cut
// short before its first rename left the old files and says nothing of a mix.
TEST(FileSetCommit, ARefusedJournalThatLeftAMixedSetSaysSo)
{
    for (const bool renamedOne : {true, false}) {
        SCOPED_TRACE(renamedOne ? "one rename done" : "no rename done");
        QTemporaryDir dir;
        const QString marker = QLatin1String(SaveFileMarker);
        writeAll(dir.filePath("FRAME000.LMX"), renamedOne ? "new frames" : "old frames");
        writeAll(dir.filePath("FRAME000.LMX") + marker + "backup", "old frames");
        if (!renamedOne)
            writeAll(dir.filePath("FRAME000.LMX") + marker + "Ab12Cd", "new frames");
        writeAll(dir.filePath("SCHED000.LMX"), "old schedule");
        writeAll(dir.filePath("SCHED000.LMX") + marker + "backup", "old schedule");
        writeAll(dir.filePath("SCHED000.LMX") + marker + "Zz99Yy", "new schedule");
        // As the version before identities wrote it.
        writeAll(dir.filePath("FRAME000.LMX") + CommitJournalMarker,
                 "R\tFRAME000.LMX.lumor-save-Ab12Cd\tFRAME000.LMX\nR\tSCHED000.LMX.lumor-save-Zz99Yy\tSCHED000.LMX\n"
                 "X\tFRAME000.LMX.lumor-save-backup\nX\tSCHED000.LMX.lumor-save-backup\n");
        const QStringList before = namesIn(dir.path());

        QList<FileProblem> problems;
        completeInterruptedCommits(dir.path(), &problems, nullptr, {FileSetNaming::Writer::SignData});
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0].kind, FileProblem::Kind::NotObeyed);
        EXPECT_EQ(problems[0].mixed, renamedOne);
        EXPECT_EQ(problems[0].text().contains("part old, part new"), renamedOne) << problems[0].text().toStdString();
        EXPECT_EQ(namesIn(dir.path()), before);

        const CommitResult saved = commitFileSet(
            {{dir.filePath("FRAME000.LMX"), "newer frames"}, {dir.filePath("SCHED000.LMX"), "newer schedule"}});
        EXPECT_FALSE(saved.saved());
        EXPECT_TRUE(saved.inTheWay);
        EXPECT_EQ(saved.problem.mixed, renamedOne);
        const QString told = saved.problem.text();
        EXPECT_EQ(told.contains("part old, part new") && told.contains("save them again"), renamedOne)
            << told.toStdString();
        EXPECT_EQ(namesIn(dir.path()), before);
    }
}

// Every file a writer names is a file of its set, as the start's check reads
// it, and one no larger than that check reads for.
TEST(FileSetNaming, TheWritersNamesAreTheirSetsFiles)
{
    using W = FileSetNaming::Writer;
    const QString text = "/x/Data/Text/week.lag";
    EXPECT_TRUE(FileSetNaming::isUsualHead(W::Text, "week.lag"));
    for (int part = 0; part < FileSetNaming::TextParts; ++part)
        EXPECT_TRUE(FileSetNaming::isMember(W::Text, "week.lag", QFileInfo(FileSetNaming::textPart(text, part)).fileName()));
    for (const QString &path : {FileSetNaming::layoutOf(text), FileSetNaming::bitmapOf(text)}) {
        EXPECT_TRUE(FileSetNaming::isMember(W::Text, "week.lag", QFileInfo(path).fileName()));
        EXPECT_GT(FileSetNaming::largest(W::Text, "week.lag", QFileInfo(path).fileName()), 0);
    }
    const QString dday = FileSetNaming::layoutOf(QLatin1String(FileSetNaming::DDayPart));
    EXPECT_TRUE(FileSetNaming::isUsualHead(W::Text, dday));
    for (const QString &name : {QString(FileSetNaming::DDayPart), FileSetNaming::bitmapOf(dday)})
        EXPECT_TRUE(FileSetNaming::isMember(W::Text, dday, name));
    for (int line = 0; line < FileSetNaming::CdmaLines; ++line)
        EXPECT_TRUE(FileSetNaming::isMember(W::CdmaText, "news.cdm", FileSetNaming::cdmaLine("news.cdm", line)));
    EXPECT_FALSE(FileSetNaming::isMember(W::CdmaText, "news.cdm", "news.cdm5"));
    const QString frame = QLatin1String(FileSetNaming::FrameFile);
    EXPECT_TRUE(FileSetNaming::isUsualHead(W::SignData, frame));
    for (const QString &name : {frame, QString(FileSetNaming::ScheduleFile), QString(FileSetNaming::ParamFile),
                                FileSetNaming::movieFile(0), FileSetNaming::movieFile(FileSetNaming::MaxMovies - 1)}) {
        EXPECT_TRUE(FileSetNaming::isMember(W::SignData, frame, name)) << name.toStdString();
        EXPECT_GT(FileSetNaming::largest(W::SignData, frame, name), 0);
    }
    EXPECT_FALSE(FileSetNaming::isMember(W::SignData, frame, "MOVIE1000.lmx"));
    EXPECT_EQ(FileSetNaming::largest(W::SignData, frame, "notes.txt"), 0);
}

// A file the save found (identified by what the file system says of it, a
// hard link its backup) that is written in place between a kill and the
// next start, with its time moved and its size changed: the journal is
// refused, the user's bytes stay, and where the kill came between the
// renames the set is said to be mixed.
TEST(FileSetCommit, AFoundFileChangedAfterAKillIsNeverReplaced)
{
    for (const int killedAt : {2, 3}) {
        SCOPED_TRACE(killedAt);
        QTemporaryDir dir;
        writeAll(dir.filePath("FRAME000.LMX"), "old frames");
        writeAll(dir.filePath("SCHED000.LMX"), "old schedule");
        const KillOutcome outcome = saveKilledAtRename(killedAt, [&] {
            if (!commitFileSet({{dir.filePath("FRAME000.LMX"), "new frames"},
                                {dir.filePath("SCHED000.LMX"), "new schedule"}}))
                ::_exit(3);
        });
        ASSERT_EQ(outcome, KillOutcome::Killed);
        ASSERT_TRUE(QFileInfo::exists(dir.filePath("FRAME000.LMX") + CommitJournalMarker));
        const QString sched = dir.filePath("SCHED000.LMX");
        ASSERT_EQ(readAll(sched), "old schedule");
        {
            // Its backup is a hard link of it: the edit's new size shows.
            QFile inPlace(sched);
            ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
            inPlace.write("OLD");
            ASSERT_TRUE(inPlace.seek(inPlace.size()));
            inPlace.write(", edited");
        }
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(sched).constData(), &st), 0);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 2, st.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sched).constData(), times, 0), 0);
        const QStringList before = namesIn(dir.path());

        QList<FileProblem> problems;
        EXPECT_EQ(completeInterruptedCommits(dir.path(), &problems, nullptr, {FileSetNaming::Writer::SignData}), 0);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0].kind, FileProblem::Kind::NotObeyed);
        ASSERT_TRUE(problems[0].cause);
        EXPECT_EQ(problems[0].cause->kind, FileProblem::Kind::NotWhatWasSaved);
        EXPECT_EQ(problems[0].mixed, killedAt == 3);
        EXPECT_EQ(readAll(sched), "OLD schedule, edited");
        EXPECT_EQ(namesIn(dir.path()), before);
    }
}

namespace {

// Runs a command of the system (cp, mv) as a user would; false when it failed.
bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// Sets a file's time of the last change.
bool setTime(const QString &path, const struct timespec &when)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

struct timespec timeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

} // namespace

// A save killed after its journal (before its renames, or after the first),
// then, before the next start, its folder carried elsewhere as a restore or a
// new machine does, or a file the save found written again: the journal is
// obeyed wherever the found file is still the one the save found (its
// backup's other name, or the same bytes), and refused, with the user's
// bytes kept, where it holds other bytes now.
TEST(FileSetCommit, AJournalIsObeyedAfterItsFolderIsCarriedOrItsFoundFileWrittenAgain)
{
    // The found file written anew under its name (a new file, renamed over it).
    auto rewrite = [](const QString &path, const QByteArray &bytes) {
        writeAll(path + ".new", bytes);
        return ::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()) == 0;
    };
    QTemporaryDir otherDisk(QStringLiteral("/dev/shm/lumor-test-XXXXXX"));
    struct stat here {};
    struct stat there {};
    const bool twoDisks = otherDisk.isValid() && ::stat(QFile::encodeName(QDir::tempPath()).constData(), &here) == 0
                          && ::stat(QFile::encodeName(otherDisk.path()).constData(), &there) == 0
                          && here.st_dev != there.st_dev;
    using Carry = std::function<bool(const QString &from, const QString &to)>;
    const struct {
        const char *what;
        Carry carry; // makes `to` the folder the start finds
        bool obeyed;
    } rows[] = {
        {"left where it was", [](const QString &from, const QString &to) { return run("mv", {from, to}); }, true},
        {"copied with cp -a", [](const QString &from, const QString &to) { return run("cp", {"-a", from, to}); },
         true},
        {"copied as hard links with cp -al",
         [](const QString &from, const QString &to) { return run("cp", {"-al", from, to}); }, true},
        {"moved to another disk with mv", [](const QString &from, const QString &to) { return run("mv", {from, to}); },
         true},
        {"copied with its times but not its hard links (as rsync -a without -H)",
         [](const QString &from, const QString &to) { return run("cp", {"-a", "--no-preserve=links", from, to}); },
         true},
        {"the found file written again with the same bytes",
         [&](const QString &from, const QString &to) {
             return rewrite(from + "/SCHED000.LMX", "old schedule") && run("mv", {from, to});
         },
         true},
        {"the found file touched",
         [](const QString &from, const QString &to) {
             return run("touch", {from + "/SCHED000.LMX"}) && run("mv", {from, to});
         },
         true},
        {"copied without its hard links or times (cp -r)",
         [](const QString &from, const QString &to) { return run("cp", {"-r", from, to}); }, true},
        {"copied without its hard links, then the found file touched",
         [](const QString &from, const QString &to) {
             return run("cp", {"-a", "--no-preserve=links", from, to}) && run("touch", {to + "/SCHED000.LMX"});
         },
         true},
        {"the found file written again with other bytes",
         [&](const QString &from, const QString &to) {
             return rewrite(from + "/SCHED000.LMX", "OLD schedule") && run("mv", {from, to});
         },
         false},
        {"the found file written again with other bytes and its time put back",
         [&](const QString &from, const QString &to) {
             const struct timespec was = timeOf(from + "/SCHED000.LMX");
             return rewrite(from + "/SCHED000.LMX", "OLD schedule") && setTime(from + "/SCHED000.LMX", was)
                    && run("mv", {from, to});
         },
         false},
        {"copied without its hard links, then the found file written in place with its time put back",
         [](const QString &from, const QString &to) {
             if (!run("cp", {"-a", "--no-preserve=links", from, to}))
                 return false;
             const QString sched = to + "/SCHED000.LMX";
             const struct timespec was = timeOf(sched);
             QFile inPlace(sched);
             if (!inPlace.open(QIODevice::ReadWrite) || inPlace.write("OLD") != 3)
                 return false;
             inPlace.close();
             return setTime(sched, was);
         },
         false},
    };
    const QByteArray oldFrames((2 << 20) + 5, 'f');
    const QByteArray newFrames((2 << 20) + 5, 'F');
    for (const auto &row : rows) {
        if (QByteArray(row.what).contains("another disk") && !twoDisks)
            continue;
        for (const int killedAt : {2, 3}) {
            SCOPED_TRACE(testing::Message() << row.what << ", killed at rename " << killedAt);
            QTemporaryDir parent;
            const QString saved = parent.filePath("saved");
            const QString start = QByteArray(row.what).contains("another disk") ? otherDisk.filePath("start")
                                                                                 : parent.filePath("start");
            QDir(start).removeRecursively();
            QDir().mkpath(saved);
            writeAll(saved + "/FRAME000.LMX", oldFrames);
            writeAll(saved + "/SCHED000.LMX", "old schedule");
            const KillOutcome outcome = saveKilledAtRename(killedAt, [&] {
                if (!commitFileSet({{saved + "/FRAME000.LMX", newFrames}, {saved + "/SCHED000.LMX", "new schedule"}}))
                    ::_exit(3);
            });
            ASSERT_EQ(outcome, KillOutcome::Killed);
            ASSERT_TRUE(row.carry(saved, start));
            const QByteArray userBytes = readAll(start + "/SCHED000.LMX");

            QList<FileProblem> problems;
            completeInterruptedCommits(start, &problems, nullptr, {FileSetNaming::Writer::SignData});
            if (row.obeyed) {
                EXPECT_EQ(texts(problems), QStringList());
                removeStaleSaveFiles(start);
                EXPECT_EQ(readAll(start + "/FRAME000.LMX"), newFrames);
                EXPECT_EQ(readAll(start + "/SCHED000.LMX"), "new schedule");
                EXPECT_EQ(namesIn(start), (QStringList{"FRAME000.LMX", "SCHED000.LMX"}));
            } else {
                ASSERT_EQ(problems.size(), 1);
                EXPECT_EQ(problems[0].kind, FileProblem::Kind::NotObeyed);
                ASSERT_TRUE(problems[0].cause);
                EXPECT_EQ(problems[0].cause->kind, FileProblem::Kind::NotWhatWasSaved);
                EXPECT_EQ(problems[0].cause->path, start + "/SCHED000.LMX");
                EXPECT_EQ(readAll(start + "/SCHED000.LMX"), userBytes);
                EXPECT_EQ(userBytes.left(3), "OLD");
            }
        }
    }
}

// A journal naming many large files (here 32 animations, each with a backup,
// identified by an earlier version's SHA-1 of all their bytes, so that each
// would be read whole) is decided after reading no more than what one journal
// may make the start read, and refused; its files stay.
TEST(FileSetCommit, AJournalNamingManyLargeFilesIsDecidedWithinOneBound)
{
    QTemporaryDir dir;
    const qint64 size = qint64(64) << 20;
    QCryptographicHash zeros(QCryptographicHash::Sha1);
    const QByteArray block(1 << 20, '\0');
    for (qint64 done = 0; done < size; done += block.size())
        zeros.addData(block);
    const QByteArray id = "F" + QByteArray::number(size) + "-" + zeros.result().toHex();
    QByteArray journal;
    for (int n = 0; n < 32; ++n) {
        const QString movie = FileSetNaming::movieFile(n);
        for (const QString &name : {movie, movie + SaveFileMarker + "backup"}) {
            QFile sparse(dir.filePath(name));
            ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
            ASSERT_TRUE(sparse.resize(size));
        }
        journal += "R\t" + movie.toUtf8() + SaveFileMarker + "backup\t" + movie.toUtf8() + "\t" + id + "\t" + id + "\n";
    }
    writeAll(dir.filePath("FRAME000.LMX") + CommitJournalMarker, journal);
    const QStringList before = namesIn(dir.path());

    const qint64 readBefore = bytesReadSoFar();
    QList<FileProblem> problems;
    EXPECT_EQ(completeInterruptedCommits(dir.path(), &problems, nullptr, {FileSetNaming::Writer::SignData}), 0);
    const qint64 read = bytesReadSoFar() - readBefore;
    EXPECT_LE(read, (qint64(512) << 20) + (1 << 20)) << "bytes read";
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].kind, FileProblem::Kind::NotObeyed);
    ASSERT_TRUE(problems[0].cause);
    EXPECT_EQ(problems[0].cause->kind, FileProblem::Kind::TooMuchToRead) << problems[0].text().toStdString();
    EXPECT_EQ(namesIn(dir.path()), before);
}

// On a card without hard links a large found file's backup is a copy, told by
// samples; the found file itself is told by the copy's bytes, all of them: a
// change written in place after a kill, between any two samples and with the
// time put back, keeps the user's bytes and refuses the journal.
TEST(FileSetCommit, AFoundFileChangedBetweenItsSamplesIsNeverReplaced)
{
    QTemporaryDir dir;
    const QString frame = dir.filePath("FRAME000.LMX");
    const QString movie = dir.filePath("MOVIE000.lmx");
    QByteArray old(3 << 20, 'o');
    for (qsizetype i = 0; i < old.size(); i += 991)
        old[i] = char(i);
    writeAll(frame, "old frames");
    writeAll(movie, old);
    setHardLinksAllowed(false);
    const KillOutcome outcome = saveKilledAtRename(2, [&] {
        if (!commitFileSet({{frame, "new frames"}, {movie, QByteArray(3 << 20, 'n')}}))
            ::_exit(3);
    });
    setHardLinksAllowed(true);
    ASSERT_EQ(outcome, KillOutcome::Killed);
    // A byte in the middle, where no sample reaches.
    QByteArray edited = old;
    const qsizetype at = old.size() / 2 + 1000;
    edited[at] = char(edited[at] ^ 1);
    ASSERT_EQ(FileIdentity::ofBytes(edited), FileIdentity::ofBytes(old)) << "the change misses every sample";
    const struct timespec was = timeOf(movie);
    {
        QFile inPlace(movie);
        ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
        ASSERT_TRUE(inPlace.seek(at));
        ASSERT_EQ(inPlace.write(edited.mid(at, 1)), 1);
    }
    ASSERT_TRUE(setTime(movie, was));
    const QStringList before = namesIn(dir.path());

    QList<FileProblem> problems;
    EXPECT_EQ(completeInterruptedCommits(dir.path(), &problems, nullptr, {FileSetNaming::Writer::SignData}), 0);
    ASSERT_EQ(problems.size(), 1);
    ASSERT_TRUE(problems[0].cause);
    EXPECT_EQ(problems[0].cause->kind, FileProblem::Kind::NotWhatWasSaved);
    EXPECT_EQ(problems[0].cause->path, movie);
    EXPECT_EQ(readAll(movie), edited);
    EXPECT_EQ(namesIn(dir.path()), before);
}
