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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    // A record of the program's own, so that a mutation may still be completed.
    const QByteArray seed = renameLine("a.lag.lumor-save-Ab12Cd", "a.lag", EarlierIdentity)
                            + renameLine("a.rbc.lumor-save-Cd34Ef", "a.rbc", FileIdentity::Nothing)
                            + removeLine("a.lag.lumor-save-backup") + "X\tsub\t-\n";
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
        // The file under the set's own name is never lost: still there, or
        // moved aside and kept.
        const QStringList keeping = QDir(in).entryList({"a.lag", "a.lag.kept-*"}, QDir::Files);
        ASSERT_TRUE(std::any_of(keeping.begin(), keeping.end(),
                                [&](const QString &name) { return readAll(in + "/" + name) == "a.lag"; }))
            << keeping.join(u' ').toStdString();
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

namespace {

// The names of the files a start moved aside and kept in folder, sorted.
QStringList keptNamesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList({"*.kept-*"}, QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// The files a start moved aside and kept in folder, by name, with their bytes.
QMap<QString, QByteArray> keptIn(const QString &folder)
{
    QMap<QString, QByteArray> kept;
    for (const QString &name : keptNamesIn(folder))
        kept.insert(name, readAll(folder + "/" + name));
    return kept;
}

// Writes a file as an earlier save left it: an hour before the next one.
// (A file written in the same tick of the clock as the save's own new file,
// with its size, would look as that file does.)
void writeEarlier(const QString &path, const QByteArray &bytes)
{
    writeAll(path, bytes);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

QList<FileProblem::Kind> kindsOf(const QList<FileProblem> &problems)
{
    QList<FileProblem::Kind> kinds;
    for (const FileProblem &p : problems)
        kinds << p.kind;
    return kinds;
}

} // namespace

// A save cut short whose temporary files or backups the user took away before
// the next start (a clean-up after a crash, a copy that skips such names):
// where the new files are gone the set ends all old, where the old ones are
// gone all new, and where neither can be had whole the start completes what
// it can and says the set is part old, part new. Each way the record goes,
// nothing of the program's is left, the next save goes in, and every file
// the start cannot tell is kept aside, never removed.
TEST(FileSetCommit, ARecordWhoseFilesAreGoneEndsWholeTheOtherWayOrSaysSo)
{
    using K = FileProblem::Kind;
    const QByteArray oldSet = "old lag|old rbc";
    const QByteArray newSet = "new lag|new rbc";
    const struct {
        const char *what;
        int killedAt;                   // at this rename (2: before a.lag, 3: before a.rbc), 0: the roll-back case
        QStringList remove;             // patterns of the names the user takes away
        QByteArray set;                 // what a.lag and a.rbc hold after the start
        QList<K> did;                   // what the start says it did
        QList<QByteArray> kept;         // the bytes of the files it kept aside
    } rows[] = {
        {"the new a.rbc taken away after a.lag went in", 3, {"a.rbc.lumor-save-??????"}, oldSet,
         {K::KeptNew, K::PutBack}, {"new lag"}},
        {"the new a.lag taken away before it went in", 2, {"a.lag.lumor-save-??????"}, oldSet, {K::PutBack}, {}},
        {"every new file taken away", 2, {"*.lumor-save-??????"}, oldSet, {K::PutBack}, {}},
        {"a.lag's backup taken away after it went in", 3, {"a.lag.lumor-save-backup"}, newSet, {K::Completed}, {}},
        {"every backup taken away", 3, {"*.lumor-save-backup"}, newSet, {K::KeptChanged, K::Completed},
         {"old rbc"}},
        {"every file of the save taken away after a.lag went in", 3, {"*.lumor-save-*"}, "new lag|old rbc",
         {K::NotWhole}, {}},
        {"the backup of a roll-back cut short taken away", 0, {"a.lag.lumor-save-backup"}, newSet,
         {K::KeptUnnoted, K::Completed}, {"old rbc"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        const QString lag = dir.filePath("a.lag");
        const QString rbc = dir.filePath("a.rbc");
        writeEarlier(lag, "old lag");
        writeEarlier(rbc, "old rbc");
        auto save = [&](const QByteArray &tag) { return commitFileSet({{lag, tag + " lag"}, {rbc, tag + " rbc"}}); };
        if (row.killedAt > 0) {
            ASSERT_EQ(saveKilledAtRename(row.killedAt, [&] {
                          if (!save("new"))
                              ::_exit(3);
                      }),
                      KillOutcome::Killed);
        } else {
            // a.rbc cannot go in, and then a.lag cannot be put back: the
            // record that puts the old files back stays.
            int lagRenames = 0;
            setDiskFault([&](DiskStep step, const QString &at) {
                return step == DiskStep::Rename && (at == rbc || (at == lag && ++lagRenames > 1)) ? EIO : 0;
            });
            const CommitResult failed = save("new");
            setDiskFault(nullptr);
            ASSERT_FALSE(failed);
            ASSERT_TRUE(failed.unsettled);
        }
        ASSERT_TRUE(QFileInfo::exists(lag + CommitJournalMarker));
        // ("??????" stands for a temporary file's six letters, never "backup")
        for (const QString &pattern : row.remove) {
            for (const QString &name : QDir(dir.path()).entryList({pattern}, QDir::Files | QDir::Hidden)) {
                if (!(pattern.endsWith("??????") && name.endsWith("backup"))) {
                    ASSERT_TRUE(QFile::remove(dir.filePath(name)));
                }
            }
        }

        QList<FileProblem> problems;
        QList<FileProblem> done;
        completeInterruptedCommits(dir.path(), &problems, &done);
        QList<FileProblem> said = done;
        said << problems;
        EXPECT_EQ(kindsOf(said), row.did) << texts(said).join(u'\n').toStdString();
        EXPECT_EQ(readAll(lag) + "|" + readAll(rbc), row.set);
        EXPECT_EQ(keptIn(dir.path()).values(), row.kept);
        EXPECT_EQ(namesIn(dir.path()).filter(".lumor-"), QStringList());
        if (row.did.contains(K::NotWhole)) {
            ASSERT_EQ(problems.size(), 1);
            EXPECT_EQ(problems[0].gone, QStringList{"a.rbc"});
            EXPECT_TRUE(problems[0].text().contains("part old, part new")) << problems[0].text().toStdString();
        }
        EXPECT_TRUE(save("newer"));
        EXPECT_EQ(readAll(lag) + "|" + readAll(rbc), "newer lag|newer rbc");
        EXPECT_EQ(keptIn(dir.path()).values(), row.kept) << "a kept file is never removed";
    }
}

// Links planted under the names a save writes (the target, the journal, the
// backup, a temporary file) are never written through: what they point to
// stays as it was. A link at the target is replaced by the new file, one at
// the backup's name (a name only the program makes) goes as a link; one at
// the journal's name stops the save, said, and stays.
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
        // A backup is the program's by its name: a link there goes as a link.
        {"backup", QStringLiteral("a.rbc") + SaveFileMarker + "backup", true},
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
                EXPECT_EQ(namesIn(dir.path()), (QStringList{"a.lag", "a.rbc"})) << result.message().toStdString() << texts(result.log).join(u'\n').toStdString();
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
                // The old files as an earlier save left them, an hour before:
                // on a disk without hard links an old file of the new one's
                // size written in its tick would look as that one.
                for (int i = 0; i < 2; ++i) {
                    writeAll(paths[i], oldSet[i]);
                    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
                    ::utimensat(AT_FDCWD, QFile::encodeName(paths[i]).constData(), times, 0);
                }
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
        // As an earlier build left them, an hour before this one.
        for (qsizetype i = 0; i < 5; ++i) {
            writeAll(paths[i], oldSet[i]);
            const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(paths[i]).constData(), times, 0);
        }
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
    const QByteArray x = EarlierIdentity;
    const struct {
        const char *journal; // after the name, before ".lumor-commit"
        QByteArray steps;
        QList<W> writers;
        bool ours;
    } rows[] = {
        // The sign data's own: a roll-back of a new animation, backups and temporary files.
        {"FRAME000.LMX", renameLine("MOVIE002.lmx.lumor-save-Ab12Cd", "MOVIE002.lmx", "-")
                             + removeLine("MOVIE002.lmx", x), {W::SignData}, true},
        {"FRAME000.LMX", removeLine("FRAME000.LMX.lumor-save-backup", x) + removeLine("MOVIE001.lmx.lumor-save-Zz99Yy", x),
         {W::SignData}, true},
        {"FRAME000.LMX", renameLine("SCHED000.LMX.lumor-save-backup", "SCHED000.LMX", x), {W::SignData}, true},
        // A file that only shares the set's base name, or no file of the set.
        {"FRAME000.LMX", removeLine("FRAME000.txt", x), {W::SignData}, false},
        {"FRAME000.LMX", removeLine("frame000.lag2", x), {W::SignData}, false},
        {"FRAME000.LMX", removeLine("MOVIE002.lmx", x), {W::SignData}, false},
        {"FRAME000.LMX", renameLine("MOVIE002.lmx.lumor-save-backup", "MOVIE002.lmx", x)
                             + removeLine("MOVIE002.lmx", x), {W::SignData}, false},
        {"FRAME000.LMX", renameLine("MOVIE001.lmx.lumor-save-Ab12Cd", "MOVIE001.lmx", x)
                             + removeLine("MOVIE002.lmx", x), {W::SignData}, false},
        {"FRAME000.LMX", renameLine("other.lumor-save-Ab12Cd", "MOVIE002.lmx", x), {W::SignData}, false},
        {"FRAME000.LMX", renameLine("notes.txt.lumor-save-aaaaaa", "notes.txt", x) + removeLine("notes.txt", x),
         {W::SignData}, false},
        {"FRAME000.LMX", removeLine("notes.txt.lumor-save-backup", x), {W::SignData}, false},
        {"SCHED000.LMX", removeLine("SCHED000.LMX.lumor-save-backup", x), {W::SignData}, false},
        // A text's parts leave with it; the set's other files never go alone.
        {"t.lag", removeLine("t.lag2", x) + removeLine("T.LAG3", x), FileSetNaming::all(), true},
        {"t.lag", renameLine("t.rbc.lumor-save-Ab12Cd", "t.rbc", "-") + removeLine("t.rbc", x),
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
        {"lumor.ini", renameLine("lumor.ini.lumor-save-aaaaaa", "lumor.ini", x), {W::SignData}, false},
        // Without what the files held (an early version's record): the names tell.
        {"t.lag", "X\tt.lag2\n", FileSetNaming::all(), true},
        {"FRAME000.LMX", "R\tFRAME000.LMX.lumor-save-backup\tFRAME000.LMX\n", {W::SignData}, true},
        // A file of the set noted as no file (a folder, a FIFO) is none a save takes out.
        {"t.lag", "X\tt.lag2\tT40000\n", FileSetNaming::all(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QByteArray(row.journal + QByteArray(": ") + row.steps).replace('\t', "<TAB>").replace('\n', "<NL>").toStdString());
        const std::optional<QList<CommitStep>> steps = readCommitJournal(row.steps);
        ASSERT_TRUE(steps.has_value());
        EXPECT_EQ(journalNotOurs(QLatin1String(row.journal) + CommitJournalMarker, *steps, row.writers).isNone(),
                  row.ours);
    }
}

// What a record notes of a file is what the file system says of it, read
// from nothing; a file is as noted only while nothing has changed it since,
// its change time included, which no tool can set back. Its size and time of
// last write alone (which a copy that keeps times keeps) only say what it
// looks like.
TEST(FileIdentity, AFileIsAsNotedOnlyWhileNothingChangedIt)
{
    auto run = [](const QStringList &argv) { return QProcess::execute(argv[0], argv.mid(1)) == 0; };
    auto mtime = [](const QString &path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mtim;
    };
    auto setTime = [](const QString &path, const struct timespec &when) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, when};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const struct {
        const char *what;
        bool linked; // noted as linked with its backup, which is made first
        std::function<bool(const QString &file, const QString &backup)> change;
        bool asNoted;
        bool looksAsNoted;
    } rows[] = {
        {"left alone", false, [](const QString &, const QString &) { return true; }, true, true},
        {"left alone, its backup a hard link", true, [](const QString &, const QString &) { return true; }, true, true},
        {"touched", false, [&](const QString &f, const QString &) { return run({"touch", "-d", "+1 hour", f}); },
         false, false},
        {"written in place with its size and time kept", false,
         [&](const QString &f, const QString &) {
             const struct timespec was = mtime(f);
             QFile inPlace(f);
             if (!inPlace.open(QIODevice::ReadWrite) || inPlace.write("X") != 1)
                 return false;
             inPlace.close();
             return setTime(f, was);
         },
         false, true},
        {"its mode changed", false,
         [](const QString &f, const QString &) { return ::chmod(QFile::encodeName(f).constData(), 0600) == 0; }, false,
         true},
        {"a copy with its times renamed over it", false,
         [&](const QString &f, const QString &) {
             return run({"cp", "-a", f, f + ".copy"}) && run({"mv", f + ".copy", f});
         },
         false, true},
        {"given another hard link", false,
         [](const QString &f, const QString &) {
             return ::link(QFile::encodeName(f).constData(), QFile::encodeName(f + ".twin").constData()) == 0;
         },
         false, true},
        {"its backup taken away", true, [](const QString &, const QString &b) { return QFile::remove(b); }, false,
         true},
        {"another file renamed over its backup", true,
         [](const QString &, const QString &b) {
             return ::rename(QFile::encodeName(b + ".spare").constData(), QFile::encodeName(b).constData()) == 0;
         },
         false, true},
        {"removed", false, [](const QString &f, const QString &) { return QFile::remove(f); }, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        const QString file = dir.filePath("SCHED000.LMX");
        const QString backup = file + SaveFileMarker + "backup";
        writeAll(file, "the schedule");
        writeAll(backup + ".spare", "the schedule");
        if (row.linked) {
            ASSERT_TRUE(::link(QFile::encodeName(file).constData(), QFile::encodeName(backup).constData()) == 0);
        }
        const std::optional<QByteArray> noted = FileIdentity::noted(file, row.linked);
        ASSERT_TRUE(noted.has_value());
        EXPECT_TRUE(noted->startsWith(row.linked ? 'H' : 'A')) << noted->toStdString();
        ASSERT_TRUE(row.change(file, backup));
        EXPECT_EQ(FileIdentity::stillAsNoted(file, *noted, backup), row.asNoted);
        EXPECT_EQ(FileIdentity::looksAsNoted(file, *noted), row.looksAsNoted);
    }

    // Nothing under a name is as noted where nothing was; anything else is
    // not, and neither is anything an earlier version's record notes, nor a folder.
    QTemporaryDir dir;
    writeAll(dir.filePath("f"), "bytes");
    EXPECT_TRUE(FileIdentity::stillAsNoted(dir.filePath("none"), FileIdentity::Nothing));
    EXPECT_FALSE(FileIdentity::stillAsNoted(dir.filePath("f"), FileIdentity::Nothing));
    EXPECT_EQ(FileIdentity::noted(dir.filePath("none")), QByteArray(FileIdentity::Nothing));
    for (const QByteArray &earlier : {QByteArray(EarlierIdentity), QByteArray("M5-1-1"), QByteArray("S5-1-1-1"),
                                     QByteArray("F5-0123"), QByteArray(FileIdentity::Unnoted)})
        EXPECT_FALSE(FileIdentity::stillAsNoted(dir.filePath("f"), earlier)) << earlier.toStdString();
    const QByteArray folder = FileIdentity::noted(dir.path()).value_or(QByteArray());
    EXPECT_FALSE(FileIdentity::stillAsNoted(dir.path(), folder));
    // A link is noted as the link, never what it points to.
    ASSERT_TRUE(QFile::link(dir.filePath("f"), dir.filePath("link")));
    const QByteArray link = FileIdentity::noted(dir.filePath("link")).value_or(QByteArray());
    writeAll(dir.filePath("f"), "other bytes");
    EXPECT_TRUE(FileIdentity::stillAsNoted(dir.filePath("link"), link));
}

// A record of an earlier version naming huge files (a sparse backup of 8 GB,
// or 32 animations of 64 MB noted by a SHA-1 of all their bytes, each with
// its backup) is completed without reading any of them: each file under a
// name of the set that the record cannot vouch for is moved aside and kept.
TEST(FileSetCommit, ARecordOfAnEarlierVersionNamingHugeFilesIsCompletedReadingNone)
{
    auto sparse = [](const QString &path, qint64 size) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(size);
    };
    const struct {
        const char *what;
        int movies;
        qint64 size;
        QByteArray id;
    } rows[] = {
        {"one backup of 8 GB, noted by its content", 1, qint64(8) << 30, "C8589934592-0123456789abcdef"},
        {"one backup of 8 GB, noted by samples", 1, qint64(8) << 30, "P16-0123456789abcdef"},
        {"32 animations of 64 MB, noted by SHA-1", 32, qint64(64) << 20,
         "F67108864-da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        QByteArray journal;
        for (int n = 0; n < row.movies; ++n) {
            const QString movie = FileSetNaming::movieFile(n);
            ASSERT_TRUE(sparse(dir.filePath(movie + SaveFileMarker + "backup"), row.size));
            writeAll(dir.filePath(movie), "new " + movie.toUtf8());
            journal += "R\t" + movie.toUtf8() + SaveFileMarker + "backup\t" + movie.toUtf8() + "\t" + row.id + "\t"
                       + row.id + "\n";
        }
        writeAll(dir.filePath("FRAME000.LMX") + CommitJournalMarker, journal);

        const qint64 before = bytesReadSoFar();
        QList<FileProblem> problems;
        QList<FileProblem> done;
        EXPECT_EQ(completeInterruptedCommits(dir.path(), &problems, &done, {FileSetNaming::Writer::SignData}), 1);
        EXPECT_LT(bytesReadSoFar() - before, 64 << 10) << "bytes read";
        EXPECT_EQ(texts(problems), QStringList());
        ASSERT_EQ(done.size(), row.movies + 1) << texts(done).join(u'\n').toStdString();
        EXPECT_EQ(done.last().kind, FileProblem::Kind::PutBack);
        for (int n = 0; n < row.movies; ++n) {
            const QString movie = FileSetNaming::movieFile(n);
            EXPECT_EQ(done[n].kind, FileProblem::Kind::KeptUnnoted);
            EXPECT_EQ(done[n].path, dir.filePath(movie));
            EXPECT_EQ(QFileInfo(dir.filePath(movie)).size(), row.size);
            EXPECT_EQ(readAll(done[n].other), "new " + movie.toUtf8());
        }
        EXPECT_EQ(namesIn(dir.path()).filter(".lumor-"), QStringList());
    }
}

// The first save over a set this run did not write (the card as an earlier
// run or another machine left it) reads none of it back where the backups
// are hard links, and each old byte once, to copy it, where they are copies
// (a card without hard links).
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
        EXPECT_LT(read, (hardLinks ? 0 : old) + (64 << 10)) << "bytes read";
        EXPECT_EQ(readAll(dir.filePath("SCHED000.LMX")), "new schedule");
        EXPECT_EQ(namesIn(dir.path()), (QStringList{"FRAME000.LMX", "MOVIE000.lmx", "SCHED000.LMX"}));
    }
}

// A card without hard links whose files all change what the file system
// says of them between a kill and the next start (new inode numbers and
// times for every file, here by copying each file to a fresh folder): the
// save's own journal is still completed, the set is old or new, and a found
// file that the record no longer vouches for is kept aside with its old bytes.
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
            removeStaleSaveFiles(remounted.path(), nullptr, &problems);
            // A file renamed in before the kill looks now as much the old one
            // as the new (times gone, no link, the same size): the start says
            // it cannot tell, and keeps the old bytes.
            for (const FileProblem &p : std::as_const(problems)) {
                EXPECT_EQ(p.kind, FileProblem::Kind::NotWhole) << p.text().toStdString();
                EXPECT_EQ(p.gone, QStringList());
                EXPECT_FALSE(p.unsure.isEmpty());
            }
            QStringList now;
            for (const QString &name : names)
                now << QString::fromUtf8(readAll(remounted.filePath(name)).left(3));
            EXPECT_TRUE(now == QStringList({"old", "old", "old"}) || now == QStringList({"new", "new", "new"}))
                << now.join(u' ').toStdString();
            EXPECT_EQ(QDir(remounted.path()).entryList({"*.lumor-*"}, QDir::Files), QStringList());
            for (const QByteArray &kept : keptIn(remounted.path()))
                EXPECT_TRUE(kept.startsWith("old ")) << kept.toStdString();
            if (outcome == KillOutcome::Finished)
                break;
        }
    }
}

// The record of a save an earlier version of the program cut short (noting
// nothing of its files, or noting them by SHA-1, content digest, inode or
// size and time) before or between its renames: the next start completes it
// by what the file system says, the set ends all new, each found file it
// would replace is kept aside with its old bytes, nothing of the save is
// left and the next save goes in.
TEST(FileSetCommit, ARecordOfAnEarlierVersionIsCompletedWithoutReadingItsFiles)
{
    const struct {
        const char *version;
        QByteArray frames; // what the rename of the frame file notes, as "<from>\t<to>"; empty: nothing
        QByteArray schedule;
    } versions[] = {
        {"noting nothing", {}, {}},
        {"by SHA-1", "F10-3aa8ab2a8e5b1f0e9a9b1d05f7b2f8d1c2e3f4a5\tF10-0f1e2d3c4b5a69788796a5b4c3d2e1f0a9b8c7d6",
         "F12-aa\tF12-bb"},
        {"by content digest", "C10-0123456789abcdef\tC10-fedcba9876543210", "C12-0123456789abcdef\tC12-0011"},
        {"by inode, size and time", "C10-0123456789abcdef\tS10-123456-1700000000-5", "C12-01\tS12-99-1700000000-7"},
        {"by size and time", "C10-0123456789abcdef\tM10-1700000000-5", "C12-01\tM12-1700000000-7"},
    };
    for (const auto &version : versions) {
        for (const bool renamedOne : {true, false}) {
            SCOPED_TRACE(std::string(version.version) + (renamedOne ? ", one rename done" : ", no rename done"));
            QTemporaryDir dir;
            const QString marker = QLatin1String(SaveFileMarker);
            const QString frame = dir.filePath("FRAME000.LMX");
            const QString sched = dir.filePath("SCHED000.LMX");
            writeAll(frame, renamedOne ? "new frames" : "old frames");
            writeAll(frame + marker + "backup", "old frames");
            if (!renamedOne)
                writeAll(frame + marker + "Ab12Cd", "new frames");
            writeAll(sched, "old schedule");
            writeAll(sched + marker + "backup", "old schedule");
            writeAll(sched + marker + "Zz99Yy", "new schedule");
            auto ids = [](const QByteArray &both) { return both.isEmpty() ? QByteArray() : '\t' + both; };
            writeAll(frame + CommitJournalMarker,
                     "R\tFRAME000.LMX.lumor-save-Ab12Cd\tFRAME000.LMX" + ids(version.frames)
                         + "\nR\tSCHED000.LMX.lumor-save-Zz99Yy\tSCHED000.LMX" + ids(version.schedule)
                         + "\nX\tFRAME000.LMX.lumor-save-backup\nX\tSCHED000.LMX.lumor-save-backup\n");

            const qint64 before = bytesReadSoFar();
            QList<FileProblem> problems;
            QList<FileProblem> done;
            completeInterruptedCommits(dir.path(), &problems, &done, {FileSetNaming::Writer::SignData});
            EXPECT_LT(bytesReadSoFar() - before, 64 << 10) << "bytes read";
            EXPECT_EQ(texts(problems), QStringList());
            EXPECT_EQ(readAll(frame), "new frames");
            EXPECT_EQ(readAll(sched), "new schedule");
            EXPECT_EQ(namesIn(dir.path()).filter(".lumor-"), QStringList());
            QList<QByteArray> kept = keptIn(dir.path()).values();
            std::sort(kept.begin(), kept.end());
            const QList<QByteArray> keptBefore =
                renamedOne ? QList<QByteArray>{"old schedule"} : QList<QByteArray>{"old frames", "old schedule"};
            EXPECT_EQ(kept, keptBefore);
            ASSERT_FALSE(done.isEmpty());
            EXPECT_EQ(done.last().kind, FileProblem::Kind::Completed) << texts(done).join(u'\n').toStdString();
            EXPECT_TRUE(commitFileSet({{frame, "newer frames"}, {sched, "newer schedule"}}));
            EXPECT_EQ(readAll(sched), "newer schedule");
        }
    }
}

// Every file a writer names is a file of its set, as the start's check reads it.
TEST(FileSetNaming, TheWritersNamesAreTheirSetsFiles)
{
    using W = FileSetNaming::Writer;
    const QString text = "/x/Data/Text/week.lag";
    EXPECT_TRUE(FileSetNaming::isUsualHead(W::Text, "week.lag"));
    for (int part = 0; part < FileSetNaming::TextParts; ++part)
        EXPECT_TRUE(FileSetNaming::isMember(W::Text, "week.lag", QFileInfo(FileSetNaming::textPart(text, part)).fileName()));
    for (const QString &path : {FileSetNaming::layoutOf(text), FileSetNaming::bitmapOf(text)})
        EXPECT_TRUE(FileSetNaming::isMember(W::Text, "week.lag", QFileInfo(path).fileName()));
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
                                FileSetNaming::movieFile(0), FileSetNaming::movieFile(FileSetNaming::MaxMovies - 1)})
        EXPECT_TRUE(FileSetNaming::isMember(W::SignData, frame, name)) << name.toStdString();
    EXPECT_FALSE(FileSetNaming::isMember(W::SignData, frame, "MOVIE1000.lmx"));
    EXPECT_FALSE(FileSetNaming::isMember(W::SignData, frame, "notes.txt"));
}

namespace {

// Runs a command of the system as a user would; false when it failed.
bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

struct timespec timeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// Sets a file's time of the last write.
bool setTime(const QString &path, const struct timespec &when)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Writes bytes into a file in place (as an editor does with a file of two
// links, or cp into a file that exists): the same file, its size kept.
bool writeInPlace(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(bytes) == bytes.size();
}

// What a file of a set holds: bytes, repeated to size. A large animation is
// one mebibyte repeated, a line saying which file and which build it is,
// then zeros: its old file is written sparse, the save is handed its new
// bytes as that one mebibyte mapped again and again, and it is compared a
// mebibyte at a time, so that hundreds of megabytes cost no memory (a buffer
// of zeros never written would not do: some kernels give every page read a
// page of its own), and yet a mebibyte of another file or of the other build
// in it shows.
struct SetFile {
    QByteArray bytes;
    qint64 size;
};

SetFile largeFile(const QByteArray &line, qint64 size)
{
    QByteArray block(1 << 20, '\0');
    block.replace(0, line.size(), line);
    return {block, size};
}

// Writes f's file; the zeros of a repeated block are holes.
bool writeSetFile(const QString &path, const SetFile &f)
{
    if (f.size == f.bytes.size())
        return writeAll(path, f.bytes);
    QByteArray line = f.bytes;
    while (line.endsWith('\0'))
        line.chop(1);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (qint64 at = 0; at < f.size; at += f.bytes.size())
        if (!file.seek(at) || file.write(line) != line.size())
            return false;
    return file.resize(f.size);
}

// Whether the file holds f's bytes, read a block at a time into one buffer.
bool holds(const QString &path, const SetFile &f)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != f.size)
        return false;
    QByteArray read(f.bytes.size(), Qt::Uninitialized);
    for (qint64 at = 0; at < f.size; at += f.bytes.size()) {
        const qint64 n = qMin(qint64(f.bytes.size()), f.size - at);
        if (file.read(read.data(), n) != n || std::memcmp(read.constData(), f.bytes.constData(), size_t(n)) != 0)
            return false;
    }
    return true;
}

// f's bytes in memory, as a save is handed them. A repeated block is one
// memory file of it mapped after itself over the whole length: the bytes
// take the memory of the block, however long they are. Empty where that
// cannot be done.
class SetFileInMemory
{
public:
    explicit SetFileInMemory(const SetFile &f)
    {
        if (f.size == f.bytes.size()) {
            bytes = f.bytes;
            return;
        }
        const qint64 block = f.bytes.size(); // a whole number of pages
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        const int fd = ::memfd_create("lumor-test-block", MFD_CLOEXEC);
        if (fd < 0 || block % page != 0 || ::pwrite(fd, f.bytes.constData(), size_t(block), 0) != block) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        m_length = (f.size + page - 1) / page * page;
        m_base = ::mmap(nullptr, size_t(m_length), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        bool mapped = m_base != MAP_FAILED;
        for (qint64 at = 0; mapped && at < m_length; at += block)
            mapped = ::mmap(static_cast<char *>(m_base) + at, size_t(qMin(block, m_length - at)), PROT_READ,
                            MAP_SHARED | MAP_FIXED, fd, 0)
                     != MAP_FAILED;
        ::close(fd);
        if (mapped)
            bytes = QByteArray::fromRawData(static_cast<const char *>(m_base), f.size);
    }
    ~SetFileInMemory()
    {
        bytes.clear();
        if (m_base != MAP_FAILED)
            ::munmap(m_base, size_t(m_length));
    }
    SetFileInMemory(const SetFileInMemory &) = delete;
    SetFileInMemory &operator=(const SetFileInMemory &) = delete;

    QByteArray bytes;

private:
    void *m_base = MAP_FAILED;
    qint64 m_length = 0;
};

// What became of a sign data build killed after its record was in, before
// the next start: where its folder went (from the folder the build saved in
// to the one the start finds) and what was done to its files on the way.
struct CarriedSave {
    const char *tag;
    const char *what;
    bool card;        // saved on a card without hard links
    int bigMovies;    // animations of bigSize each (else one small one)
    qint64 bigSize;
    QList<int> killedAt; // the renames the build is killed before (2: before the first file, 3: after it)
    std::function<bool(const QString &saved, const QString &start)> carry;
    const char *wrote; // the file of the set the user wrote meanwhile, if any
    // The file renamed in before the kill that nothing tells from the old
    // one after the carry (its times gone with them), if any: the start says
    // the set may be part old, part new and keeps the old bytes.
    const char *unsure = nullptr;
};

// Takes every backup of a save away, as a clean-up after a crash or a copy
// that skips such names does.
bool removeBackups(const QString &folder)
{
    for (const QString &name : QDir(folder).entryList({"*.lumor-save-backup"}, QDir::Files))
        if (!QFile::remove(folder + "/" + name))
            return false;
    return true;
}

bool leftWhereItWas(const QString &saved, const QString &start)
{
    return ::rename(QFile::encodeName(saved).constData(), QFile::encodeName(start).constData()) == 0;
}

// In a folder, then carried to the start's folder where it was.
std::function<bool(const QString &, const QString &)> then(std::function<bool(const QString &)> change)
{
    return [change](const QString &saved, const QString &start) {
        return change(saved) && leftWhereItWas(saved, start);
    };
}

const CarriedSave carriedSaves[] = {
    // The card without hard links, with large animations: each old file
    // was copied for its backup; the start reads none of them.
    {"Card256MB", "a card without hard links, an animation of 256 MB, left as it was", true, 1, qint64(256) << 20, {3},
     leftWhereItWas, nullptr},
    {"Card3x100MB", "a card without hard links, 3 animations of 100 MB, left as it was", true, 3, qint64(100) << 20,
     {3}, leftWhereItWas, nullptr},
    {"CopiedWithCpR256MB", "an animation of 256 MB, the folder copied with cp -r", false, 1, qint64(256) << 20, {3},
     [](const QString &saved, const QString &start) { return run("cp", {"-r", saved, start}); }, nullptr,
     "FRAME000.LMX"},
    // The backups taken away after the kill.
    {"BackupsRemoved", "every backup taken away", false, 0, 0, {2, 3},
     then(removeBackups),
     nullptr},
    {"BackupsRemovedOnCard", "every backup taken away on a card without hard links", true, 0, 0, {3},
     then(removeBackups),
     nullptr},
    // A file the build had not replaced yet, written by the user.
    {"InPlaceSizeKept", "SCHED000.LMX written in place, its size kept", false, 0, 0, {2, 3},
     then([](const QString &saved) { return writeInPlace(saved + "/SCHED000.LMX", 0, "OLD"); }), "SCHED000.LMX"},
    {"InPlaceTimePutBack", "SCHED000.LMX written in place, its size kept and its time put back", false, 0, 0, {2, 3},
     then([](const QString &saved) {
         const struct timespec was = timeOf(saved + "/SCHED000.LMX");
         return writeInPlace(saved + "/SCHED000.LMX", 0, "OLD") && setTime(saved + "/SCHED000.LMX", was);
     }),
     "SCHED000.LMX"},
    {"InPlaceOnCardTimePutBack", "a card without hard links, MOVIE000.lmx written in its middle, its time put back",
     true, 0, 0, {3},
     then([](const QString &saved) {
         const struct timespec was = timeOf(saved + "/MOVIE000.lmx");
         return writeInPlace(saved + "/MOVIE000.lmx", (3 << 20) / 2 + 1000, "X")
                && setTime(saved + "/MOVIE000.lmx", was);
     }),
     "MOVIE000.lmx"},
    {"CpOverParam", "another parameter block copied over PARAM000.LMX with cp", false, 0, 0, {2, 3},
     then([](const QString &saved) {
         writeAll(saved + "/../other.bin", QByteArray(31, 'U'));
         return run("cp", {saved + "/../other.bin", saved + "/PARAM000.LMX"});
     }),
     "PARAM000.LMX"},
    {"CpOverMovie", "a file of its size copied over MOVIE000.lmx with cp", false, 0, 0, {3},
     then([](const QString &saved) {
         writeAll(saved + "/../other.lmx", QByteArray(3 << 20, 'U'));
         return run("cp", {saved + "/../other.lmx", saved + "/MOVIE000.lmx"});
     }),
     "MOVIE000.lmx"},
    // The folder carried as a restore or a new machine does, or a found file
    // touched or written again with its own bytes: finished as before.
    {"LeftAsItWas", "left as it was", false, 0, 0, {2, 3}, leftWhereItWas, nullptr},
    {"CopiedWithCpA", "copied with cp -a", false, 0, 0, {2, 3},
     [](const QString &saved, const QString &start) { return run("cp", {"-a", saved, start}); }, nullptr},
    {"CopiedWithCpAl", "copied as hard links with cp -al", false, 0, 0, {2, 3},
     [](const QString &saved, const QString &start) { return run("cp", {"-al", saved, start}); }, nullptr},
    {"MovedToAnotherDisk", "moved to another disk with mv", false, 0, 0, {2, 3},
     [](const QString &saved, const QString &start) { return run("mv", {saved, start}); }, nullptr},
    {"CopiedWithRsyncA", "copied with rsync -a", false, 0, 0, {2, 3},
     [](const QString &saved, const QString &start) { return run("rsync", {"-a", saved + "/", start + "/"}); },
     nullptr},
    {"CopiedWithTar", "carried in a tar archive", false, 0, 0, {2, 3},
     [](const QString &saved, const QString &start) {
         const QString archive = saved + ".tar";
         return run("tar", {"-C", saved, "-cf", archive, "."}) && QDir().mkpath(start)
                && run("tar", {"-C", start, "-xf", archive});
     },
     nullptr},
    {"Touched", "SCHED000.LMX touched", false, 0, 0, {2, 3},
     then([](const QString &saved) { return run("touch", {saved + "/SCHED000.LMX"}); }), nullptr},
    {"SameBytesAgain", "SCHED000.LMX written again with the same bytes", false, 0, 0, {2, 3},
     then([](const QString &saved) {
         writeAll(saved + "/SCHED000.LMX.new", "old schedule");
         return ::rename(QFile::encodeName(saved + "/SCHED000.LMX.new").constData(),
                         QFile::encodeName(saved + "/SCHED000.LMX").constData())
                == 0;
     }),
     nullptr},
};

class CarriedSaveTest : public testing::TestWithParam<int>
{
};

} // namespace

// A sign data build killed after its record was in (before its renames, or
// after the first), then, before the next start, its folder carried or its
// files changed as a user, a card reader or a backup tool does. Whatever the
// row, the start finishes the build: the set is all new, nothing of the
// program's is left, the next build goes in, nothing of the found files is
// read, and every byte the user wrote meanwhile is on the disk, under its
// name or under the name of a kept file the log gives.
TEST_P(CarriedSaveTest, TheBuildIsFinishedAndEveryByteTheUserWroteStays)
{
    const CarriedSave &row = carriedSaves[GetParam()];
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const qint64 movieSize = row.bigMovies > 0 ? row.bigSize : qint64(3) << 20;
    // Moving to another disk needs one, with room for the old and the new
    // set twice over.
    const bool anotherDisk = QByteArray(row.tag) == "MovedToAnotherDisk";
    std::unique_ptr<QTemporaryDir> otherDisk;
    if (anotherDisk) {
        otherDisk = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/lumor-test-XXXXXX"));
        struct stat here {};
        struct stat there {};
        if (!otherDisk->isValid() || ::stat(QFile::encodeName(parent.path()).constData(), &here) != 0
            || ::stat(QFile::encodeName(otherDisk->path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
            GTEST_SKIP() << "no second disk";
        if (QStorageInfo(otherDisk->path()).bytesAvailable() < 4 * movieSize)
            GTEST_SKIP() << "no room on the second disk, " << otherDisk->path().toStdString();
    }
    if (QByteArray(row.tag) == "CopiedWithRsyncA" && QStandardPaths::findExecutable("rsync").isEmpty())
        GTEST_SKIP() << "no rsync";
    QStringList names = {"FRAME000.LMX", "SCHED000.LMX", "PARAM000.LMX"};
    for (int n = 0; n < qMax(row.bigMovies, 1); ++n)
        names << FileSetNaming::movieFile(n);
    auto contentOf = [&](const QString &name, char tag) -> SetFile {
        if (name.startsWith("MOVIE")) {
            if (row.bigMovies > 0)
                return largeFile(QByteArray(tag == 'o' ? "old " : "new ") + name.toLatin1(), movieSize);
            QByteArray bytes(movieSize, tag);
            bytes[0] = name[7].toLatin1();
            return {bytes, movieSize};
        }
        const QByteArray bytes = name == "PARAM000.LMX"
                                     ? QByteArray(31, tag)
                                     : QByteArray(tag == 'o' ? "old " : "new ")
                                           + (name == "FRAME000.LMX" ? "frames" : "schedule");
        return {bytes, bytes.size()};
    };
    for (const int killedAt : row.killedAt) {
        SCOPED_TRACE(testing::Message() << row.what << ", killed before rename " << killedAt);
        const QString saved = parent.filePath("saved");
        const QString start = anotherDisk ? otherDisk->filePath("start") : parent.filePath("start");
        QDir(saved).removeRecursively();
        QDir(start).removeRecursively();
        QDir().mkpath(saved);
        for (const QString &name : std::as_const(names))
            ASSERT_TRUE(writeSetFile(saved + "/" + name, contentOf(name, 'o'))) << name.toStdString();
        setHardLinksAllowed(!row.card);
        const KillOutcome outcome = saveKilledAtRename(killedAt, [&] {
            std::vector<std::unique_ptr<SetFileInMemory>> inMemory;
            QList<FileContent> set;
            for (const QString &name : std::as_const(names)) {
                inMemory.push_back(std::make_unique<SetFileInMemory>(contentOf(name, 'n')));
                if (inMemory.back()->bytes.isEmpty())
                    ::_exit(4);
                set << FileContent{saved + "/" + name, inMemory.back()->bytes};
            }
            if (!commitFileSet(set))
                ::_exit(3);
        });
        setHardLinksAllowed(true);
        ASSERT_EQ(outcome, KillOutcome::Killed);
        ASSERT_TRUE(row.carry(saved, start));
        QByteArray userBytes;
        if (row.wrote)
            userBytes = readAll(start + "/" + row.wrote);

        const qint64 before = bytesReadSoFar();
        QList<FileProblem> problems;
        QList<FileProblem> done;
        completeInterruptedCommits(start, &problems, &done, {FileSetNaming::Writer::SignData});
        EXPECT_LT(bytesReadSoFar() - before, 64 << 10) << "bytes read";
        if (row.unsure) {
            ASSERT_EQ(problems.size(), 1) << texts(problems).join(u'\n').toStdString();
            EXPECT_EQ(problems[0].kind, FileProblem::Kind::NotWhole);
            EXPECT_EQ(problems[0].unsure, QStringList{row.unsure});
        } else {
            EXPECT_EQ(texts(problems), QStringList());
        }
        for (const QString &name : std::as_const(names))
            EXPECT_TRUE(holds(start + "/" + name, contentOf(name, 'n'))) << name.toStdString() << " is not new";
        EXPECT_EQ(QDir(start).entryList({"*.lumor-*"}, QDir::Files | QDir::Hidden), QStringList());
        // Each file kept aside is in the log, and holds what the user wrote
        // or what the found file held.
        QStringList logged;
        for (const FileProblem &d : std::as_const(done))
            if (!d.other.isEmpty())
                logged << QFileInfo(d.other).fileName();
        logged.sort();
        const QStringList kept = keptNamesIn(start);
        EXPECT_EQ(kept, logged) << texts(done).join(u'\n').toStdString();
        const SetFile user{userBytes, userBytes.size()};
        if (row.wrote) {
            EXPECT_TRUE(holds(start + "/" + row.wrote, user)
                        || std::any_of(kept.begin(), kept.end(),
                                       [&](const QString &k) { return holds(start + "/" + k, user); }))
                << "the bytes the user wrote are lost";
        }
        for (const QString &k : kept) {
            const QString of = k.left(k.indexOf(".kept-"));
            EXPECT_TRUE(holds(start + "/" + k, contentOf(of, 'o')) || holds(start + "/" + k, user))
                << k.toStdString();
        }
        // The next build goes in (small files: the size is not what it is about).
        QList<FileContent> next;
        for (const QString &name : std::as_const(names))
            next << FileContent{start + "/" + name, "newer " + name.toUtf8()};
        setHardLinksAllowed(!row.card);
        const CommitResult again = commitFileSet(next);
        setHardLinksAllowed(true);
        EXPECT_TRUE(again.saved()) << again.message().toStdString();
        EXPECT_EQ(readAll(start + "/SCHED000.LMX"), "newer SCHED000.LMX");
        EXPECT_EQ(keptNamesIn(start), kept) << "a kept file is never removed";
    }
}

INSTANTIATE_TEST_SUITE_P(FileSetCommit, CarriedSaveTest,
                         testing::Range(0, int(sizeof(carriedSaves) / sizeof(carriedSaves[0]))),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(carriedSaves[info.param].tag);
                         });

// A start killed at any step of its own completion of a record (a file kept
// aside, a rename, the record turned round and written again, a flush, a
// removal): the next start finishes it as one start would have, with nothing
// of the program's left and every byte of the user's on the disk.
TEST(FileSetCommit, AStartKilledWhileItCompletesARecordIsFinishedByTheNext)
{
    const QStringList names = {"FRAME000.LMX", "SCHED000.LMX", "PARAM000.LMX"};
    const struct {
        const char *what;
        std::function<bool(const QString &folder)> change; // after the build was killed at its third rename
        QByteArray set;                                     // FRAME, SCHED and PARAM after the start
        QByteArray user;                                    // bytes the user wrote, to be found on the disk
    } rows[] = {
        {"SCHED000.LMX written in place", [](const QString &f) { return writeInPlace(f + "/SCHED000.LMX", 0, "OLD"); },
         "new FRAME000.LMX|new SCHED000.LMX|new PARAM000.LMX", "OLD SCHED000.LMX"},
        {"the new SCHED000.LMX taken away",
         [](const QString &f) {
             QStringList temp = QDir(f).entryList({"SCHED000.LMX.lumor-save-??????"}, QDir::Files);
             temp.removeAll("SCHED000.LMX.lumor-save-backup");
             return temp.size() == 1 && QFile::remove(f + "/" + temp[0]);
         },
         "old FRAME000.LMX|old SCHED000.LMX|old PARAM000.LMX", {}},
        {"every file of the build taken away",
         [](const QString &f) {
             for (const QString &name : QDir(f).entryList({"*.lumor-save-*"}, QDir::Files))
                 if (!QFile::remove(f + "/" + name))
                     return false;
             return true;
         },
         "new FRAME000.LMX|old SCHED000.LMX|old PARAM000.LMX", {}},
    };
    for (const auto &row : rows) {
        int steps = 0;
        for (int n = 1; n < 100; ++n) {
            SCOPED_TRACE(testing::Message() << row.what << ", the start killed at its step " << n);
            QTemporaryDir dir;
            for (const QString &name : names)
                writeEarlier(dir.filePath(name), "old " + name.toUtf8());
            ASSERT_EQ(saveKilledAtRename(3, [&] {
                          QList<FileContent> set;
                          for (const QString &name : names)
                              set << FileContent{dir.filePath(name), "new " + name.toUtf8()};
                          if (!commitFileSet(set))
                              ::_exit(3);
                      }),
                      KillOutcome::Killed);
            ASSERT_TRUE(row.change(dir.path()));
            const KillOutcome start = saveKilledAt(KillStep::Any, n, [&] {
                QList<FileProblem> ignored;
                completeInterruptedCommits(dir.path(), &ignored, nullptr, {FileSetNaming::Writer::SignData});
            });
            ASSERT_NE(start, KillOutcome::Failed);
            QList<FileProblem> problems;
            completeInterruptedCommits(dir.path(), &problems, nullptr, {FileSetNaming::Writer::SignData});
            removeStaleSaveFiles(dir.path(), nullptr, &problems);
            QByteArray set;
            for (const QString &name : names)
                set += (set.isEmpty() ? "" : "|") + readAll(dir.filePath(name));
            EXPECT_EQ(set, row.set);
            EXPECT_EQ(namesIn(dir.path()).filter(".lumor-"), QStringList());
            if (!row.user.isEmpty()) {
                EXPECT_TRUE(keptIn(dir.path()).values().contains(row.user)) << "the user's bytes are lost";
            }
            for (const FileProblem &p : std::as_const(problems))
                EXPECT_EQ(p.kind, FileProblem::Kind::NotWhole) << p.text().toStdString();
            if (start == KillOutcome::Finished) {
                steps = n - 1;
                break;
            }
        }
        EXPECT_GT(steps, 1) << row.what;
    }
}

// What a user may put under a name of the set between a kill and the start
// that is no plain file (a FIFO, a folder with files in it, a link to their
// own file, a link to nothing): the start moves it aside as it is, opening
// nothing (a FIFO must not hang it), following no link, and finishes the set.
TEST(FileSetCommit, WhatIsNoFileUnderASetsNameIsKeptAsideAsItIs)
{
    const struct {
        const char *what;
        std::function<bool(const QString &path, const QString &outside)> make;
        std::function<bool(const QString &kept, const QString &outside)> keptAsItWas;
    } rows[] = {
        {"a FIFO",
         [](const QString &p, const QString &) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         [](const QString &k, const QString &) {
             struct stat st {};
             return ::lstat(QFile::encodeName(k).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"a folder with a file in it",
         [](const QString &p, const QString &) {
             writeAll(p + "/inside", "the user's");
             return true;
         },
         [](const QString &k, const QString &) { return readAll(k + "/inside") == "the user's"; }},
        {"a link to the user's file", [](const QString &p, const QString &o) { return QFile::link(o, p); },
         [](const QString &k, const QString &o) {
             return QFileInfo(k).symLinkTarget() == o && readAll(o) == "the user's";
         }},
        {"a link to nothing", [](const QString &p, const QString &o) { return QFile::link(o + ".gone", p); },
         [](const QString &k, const QString &o) {
             return QFileInfo(k).isSymLink() && QFileInfo(k).symLinkTarget() == o + ".gone";
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString user = outside.filePath("notes.txt");
        writeAll(user, "the user's");
        const QString frame = dir.filePath("FRAME000.LMX");
        const QString sched = dir.filePath("SCHED000.LMX");
        writeAll(frame, "old frames");
        writeAll(sched, "old schedule");
        ASSERT_EQ(saveKilledAtRename(3, [&] {
                      if (!commitFileSet({{frame, "new frames"}, {sched, "new schedule"}}))
                          ::_exit(3);
                  }),
                  KillOutcome::Killed);
        ASSERT_TRUE(QFile::remove(sched));
        ASSERT_TRUE(row.make(sched, user));

        QList<FileProblem> problems;
        QList<FileProblem> done;
        completeInterruptedCommits(dir.path(), &problems, &done, {FileSetNaming::Writer::SignData});
        EXPECT_EQ(texts(problems), QStringList());
        EXPECT_EQ(readAll(frame), "new frames");
        EXPECT_EQ(readAll(sched), "new schedule");
        ASSERT_EQ(done.size(), 2) << texts(done).join(u'\n').toStdString();
        EXPECT_EQ(done[0].kind, FileProblem::Kind::KeptChanged);
        EXPECT_TRUE(row.keptAsItWas(done[0].other, user)) << done[0].other.toStdString();
        EXPECT_EQ(namesIn(dir.path()).filter(".lumor-"), QStringList());
    }
}
