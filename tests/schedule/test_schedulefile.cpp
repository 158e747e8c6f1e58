/*
 * Tests the schedule module from grid to disk and back. The grid's headings follow the zone count,
 * the date switch and the language. Grid rows become fixed 273-byte records, and saves keep a
 * backup, survive being killed or failing, and report why. Files read back into the grid with
 * checks on content names, page limits and the record cap, and the table model mirrors every grid
 * change. Tests share the ScheduleTest fixture's setup, schedule, language and reporter: they set
 * setup fields, build rows with newGrid or setItems, write or read, then check cells, files on
 * disk and reporter boxes and statuses.
 */
#include "scheduletesthelpers.h"

#include "common/backupsave.h"
#include "common/workingfolders.h"
#include "platform/foldernames.h"
#include "platform/systemerror.h"
#include "support/killatrename.h"
#include "schedule/schedulecells.h"
#include "schedule/scheduletablemodel.h"

#include <QFileInfo>

#include <cerrno>
#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

// A record as a hand-made file would hold it.
_STSchItem record(int no, int kind, const QString &name)
{
    // Builds one record with fixed field values: a side-zone effect and direction of 255 mean "not
    // used" (as the default-row test shows), and speed 20 and time 2 match what a default grid row
    // holds. Callers set No, FileType and FileName and may override the rest.
    _STSchItem it;
    it.No = quint8(no);
    it.Send = 1;
    it.FileType = quint8(kind);
    it.FileName = name;
    it.MainEffect = 1;
    it.MainDirect = 3;
    it.LeftEffect = 255;
    it.LeftDirect = 255;
    it.RightEffect = 255;
    it.RightDirect = 255;
    it.PageCount = 1;
    it.Speed = 20;
    it.Time = 2;
    it.Extra = 1;
    return it;
}

// A schedule file has no header: it is only the serialized records, one after another, so N
// records give N * 273 bytes.
QByteArray fileOf(const QList<_STSchItem> &items)
{
    QByteArray bytes;
    for (const _STSchItem &it : items)
        bytes += it.serialize();
    return bytes;
}

_STSchItem recordAt(const QByteArray &file, int index)
{
    // Records are 273 bytes each, so record 1 starts at offset 273; parse gets everything from
    // that offset to the end of the file.
    return _STSchItem::parse(file.mid(index * 273));
}

} // namespace

// ---------------------------------------------------------------------------
// Grid headings

// What the table view shows over the grid, for every zone count and the date
// switch, in both languages.
TEST_F(ScheduleTest, GridHeadingsAsTheTableViewShowsThem)
{
    const QStringList one{"No.", "FileType", "MainEffect", "Direct", "Speed", "Time"};
    const QStringList two{"No.", "FileType", "MainEffect", "Direct", "LeftEffect", "Direct", "Speed", "Time"};
    const QStringList three{"No.",    "FileType",    "MainEffect", "Direct", "LeftEffect",
                            "Direct", "RightEffect", "Direct",     "Speed",  "Time"};
    // Indexed by FormWidth + 1: widths -1, 0 and 1 show one zone, 2 shows two, and 3 to 5 show
    // three.
    const QStringList expected[] = {one, one, one, two, three, three, three}; // FormWidth -1 to 5
    // Rebuilds the grid for the given settings and reads the headings through a fresh model, so
    // each call sees only that layout.
    auto headings = [this](int formWidth, bool scheduleTime) {
        setup.FormWidth = formWidth;
        setup.ScheduleTime = scheduleTime;
        schedule.setUpGrid();
        const ScheduleTableModel model(schedule.Grid);
        QStringList shown;
        for (int c = 0; c < model.columnCount(); ++c)
            shown << model.headerData(c, Qt::Horizontal).toString();
        return shown;
    };
    for (int formWidth = -1; formWidth <= 5; ++formWidth) {
        EXPECT_EQ(headings(formWidth, false), expected[formWidth + 1]) << formWidth;
        // The date switch adds one trailing "Date" column to whichever zone layout is in use.
        EXPECT_EQ(headings(formWidth, true), expected[formWidth + 1] + QStringList{"Date"}) << formWidth;
    }
    // Loads the Korean built-in texts; the headings below must come from that language, not from
    // the English list above.
    language.loadBuiltIn(true, QStringLiteral("1.0.0.1"));
    EXPECT_EQ(headings(2, false),
              (QStringList{QStringLiteral("번호"), QStringLiteral("파일종류"), QStringLiteral("메인폼효과"),
                           QStringLiteral("효과방향"), QStringLiteral("좌측폼효과"), QStringLiteral("효과방향"),
                           QStringLiteral("효과속도"), QStringLiteral("표출시간")}));
}

// ---------------------------------------------------------------------------
// Writer

TEST_F(ScheduleTest, PageAndSeriesNumbersOverTheRows)
{
    // The test expects the first record to carry 3 pages, PartCount 2 and SideFormSize 1 from this
    // layout.
    writeLayout(QStringLiteral("a.rbc"), 3, 2, 1);
    setItems({QStringLiteral("a.lag"), QStringLiteral("b.bmp"), QStringLiteral("c.mid"), QStringLiteral("d.lmx"),
              QStringLiteral("e.lag"), QStringLiteral("f.lmx"), QStringLiteral("Message3"),
              QStringLiteral("미세먼지"), QStringLiteral("g.jpg"), QStringLiteral("h.sml")});
    // Converts the rows without writing; the result is empty when a cell cannot be converted, so
    // it is checked before use.
    const auto records = schedule.recordsFromGrid();
    ASSERT_TRUE(records);
    struct Expect {
        int kind;
        int start;
        int pages;
    };
    // Text, image and message rows share one running start page advanced by each row's page count:
    // a.lag takes pages 0 to 2, so b.bmp starts at 3, e.lag at 4, Message3 at 5 and g.jpg at 6.
    // Movies keep their own count (d.lmx 0, f.lmx 1), and the other kinds start at 0.
    const Expect expected[] = {{0, 0, 3}, {3, 3, 1}, {1, 0, 1},  {4, 0, 1}, {0, 4, 1},
                               {4, 1, 1}, {7, 5, 1}, {19, 0, 1}, {3, 6, 1}, {255, 0, 1}};
    ASSERT_EQ(records->size(), 10);
    for (int i = 0; i < 10; ++i) {
        const _STSchItem &it = records->at(i);
        EXPECT_EQ(it.FileType, expected[i].kind) << i;
        EXPECT_EQ(it.StartPage, expected[i].start) << i;
        EXPECT_EQ(it.PageCount, expected[i].pages) << i;
        EXPECT_EQ(it.Send, 1);
        EXPECT_EQ(it.Extra, 1);
        // No is the row's 1-based position, not a number read from the grid.
        EXPECT_EQ(it.No, i + 1);
    }
    // Only the row whose item has a layout carries the layout's part count and side form size.
    EXPECT_EQ(records->at(0).PartCount, 2);
    EXPECT_EQ(records->at(0).SideFormSize, 1);
    EXPECT_EQ(records->at(6).FileName, QStringLiteral("Message3"));
}

TEST_F(ScheduleTest, UnusedZonesAreStoredByLayout)
{
    struct Case {
        int formWidth;
        quint8 left;
        quint8 right;
    };
    // One zone: left 255, right 0; two zones: left from the grid (the default
    // row's "not used"), right 255; three zones: both from the grid.
    for (const Case c : {Case{1, 255, 0}, Case{2, 255, 255}, Case{3, 255, 255}}) {
        // Each case starts from a fresh grid, so the default row's side-zone cells hold their "not
        // used" values.
        setup.FormWidth = c.formWidth;
        newGrid();
        // Column 1 holds the item name; the other cells keep their defaults.
        schedule.Grid.setCell(1, 1, QStringLiteral("x.bmp"));
        const auto records = schedule.recordsFromGrid();
        ASSERT_TRUE(records);
        EXPECT_EQ(records->at(0).LeftEffect, c.left) << c.formWidth;
        EXPECT_EQ(records->at(0).LeftDirect, c.left) << c.formWidth;
        EXPECT_EQ(records->at(0).RightEffect, c.right) << c.formWidth;
        EXPECT_EQ(records->at(0).RightDirect, c.right) << c.formWidth;
        EXPECT_EQ(records->at(0).Speed, 20);
        EXPECT_EQ(records->at(0).Time, 2);
    }
}

TEST_F(ScheduleTest, CellsWithoutNumbersAreReadByName)
{
    // Three zones and the date column give the grid 11 columns, so columns 8, 9 and 10 are speed,
    // time and date.
    setup.FormWidth = 3;
    setup.ScheduleTime = true;
    newGrid();
    auto &g = schedule.Grid;
    g.setCell(1, 1, QStringLiteral("x.bmp"));
    // Column 2 is the main effect: a name with no stored number is looked up in the effect list,
    // giving 2.
    g.setCell(2, 1, schedule.Names.EffectNames[2]);   // typed by name: Wipe
    g.setCell(3, 1, schedule.Names.NoEffect);         // "not used"
    // A name found in no list becomes 255, like "not used".
    g.setCell(4, 1, QStringLiteral("no such effect"));
    // Surrounding spaces are trimmed, so " 35 " reads as speed 35.
    g.setCell(8, 1, QStringLiteral(" 35 "));
    g.setCell(9, 1, schedule.Names.NoEffect);         // a speed or time "not used" is 0
    // Differs from a valid date only in its one-digit month, and yields the empty date rather than
    // failing the save.
    g.setCell(10, 1, QStringLiteral("1/02-03 ~ 04/05-06_007"));
    auto records = schedule.recordsFromGrid();
    ASSERT_TRUE(records);
    const _STSchItem &it = records->at(0);
    EXPECT_EQ(it.MainEffect, 2);
    EXPECT_EQ(it.MainDirect, 255);
    EXPECT_EQ(it.LeftEffect, 255);
    EXPECT_EQ(it.Speed, 35);
    EXPECT_EQ(it.Time, 0);
    EXPECT_EQ(ScheduleCells::dateText(it), ScheduleCells::EmptyDate);

    // A well-formed date range passes through unchanged.
    g.setCell(10, 1, QStringLiteral("12/24-18 ~ 12/26-06_031"));
    records = schedule.recordsFromGrid();
    EXPECT_EQ(ScheduleCells::dateText(records->at(0)), QStringLiteral("12/24-18 ~ 12/26-06_031"));

    // A stored number wins over the name: two effects may share one name.
    schedule.Names.EffectNames[5] = schedule.Names.EffectNames[1];
    g.setCell(2, 1, schedule.Names.EffectNames[5], 5);
    EXPECT_EQ(schedule.recordsFromGrid()->at(0).MainEffect, 5);
}

TEST_F(ScheduleTest, LongItemNameIsCutWithoutTerminator)
{
    // 120 letters plus ".bmp" gives a 124-character name.
    const QString longName = QString(120, QLatin1Char('n')) + QStringLiteral(".bmp");
    schedule.Grid.setCell(1, 1, longName);
    ASSERT_TRUE(schedule.WriteScheduleFile(path(QStringLiteral("Data/Sch/Long.Sch"))));
    const QByteArray file = readFile(QStringLiteral("Data/Sch/Long.Sch"));
    ASSERT_EQ(file.size(), 273);
    // The name field spans bytes 12 to 111: the first 100 characters fill it with no terminating
    // zero, and the rest of the name is dropped.
    EXPECT_EQ(file.mid(12, 100), QByteArray(100, 'n'));
    EXPECT_EQ(file.at(112), '\0');
}

TEST_F(ScheduleTest, BackupRotationKeepsThePreviousFile)
{
    // The existing file and an older backup let the test check that the old file moves to the
    // backup name and the older backup is gone.
    writeFile(QStringLiteral("Data/Sch/Week.Sch"), QByteArray("old schedule"));
    writeFile(QStringLiteral("Data/Sch/Week.~Sch"), QByteArray("older backup"));
    schedule.Grid.setCell(1, 1, QStringLiteral("Message1"));
    ASSERT_TRUE(schedule.WriteScheduleFile(path(QStringLiteral("Data/Sch/Week.Sch"))));
    EXPECT_EQ(readFile(QStringLiteral("Data/Sch/Week.~Sch")), QByteArray("old schedule"));
    const QByteArray written = readFile(QStringLiteral("Data/Sch/Week.Sch"));
    ASSERT_EQ(written.size(), 273);
    // Message1 is stored as file type 5.
    EXPECT_EQ(recordAt(written, 0).FileType, 5);
    EXPECT_EQ(schedule.SchItemCount, 1);
    // Hidden files are listed too, so a temporary file left beside the two would be counted.
    EXPECT_EQ(QDir(path(QStringLiteral("Data/Sch"))).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file is left behind";

    // The '~' goes after the last dot of the file name only: dots in folder names are ignored, and
    // a name without an extension ends in ".~".
    EXPECT_EQ(backupFileName(QStringLiteral("/a/b.c/Week.Sch")), QStringLiteral("/a/b.c/Week.~Sch"));
    EXPECT_EQ(backupFileName(QStringLiteral("/a/b.c/Week")), QStringLiteral("/a/b.c/Week.~"));
}

// kill -9 at each rename of a save, sent by this process to the child that
// saves: the schedule file is the old or the new one at every instant, never
// missing, and the next start clears what the save left (and the temporary
// files of earlier versions).
TEST_F(ScheduleTest, SaveKilledAtEachRenameLeavesTheOldOrTheNewFile)
{
    // Starts from a one-record file, then sets two new rows, so old and new files differ in size
    // (273 versus 546 bytes).
    const QString week = path(QStringLiteral("Data/Sch/Week.Sch"));
    setItems({QStringLiteral("old.bmp")});
    ASSERT_TRUE(schedule.WriteScheduleFile(week));
    const QByteArray oldBytes = readAll(week);
    setItems({QStringLiteral("new1.bmp"), QStringLiteral("new2.bmp")});
    ASSERT_EQ(oldBytes.size(), 273);

    int renames = 0;
    // Round n kills the save at its n-th rename; rounds go on until a save finishes without
    // reaching a kill, so every rename point is tried.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Each round restores the old file and removes the backup, so every kill starts from the
        // same state.
        writeAll(week, oldBytes);
        QFile::remove(path(QStringLiteral("Data/Sch/Week.~Sch")));
        // A user's hidden file that merely looks like a temporary file stays.
        writeAll(path(QStringLiteral("Data/Sch/.Week.Sch.Ab12Cd")), "the user's");
        // The save runs in a child process; the outcome tells whether it was killed, finished, or
        // could not be run at all.
        const KillOutcome outcome = saveKilledAtRename(n, [&] { schedule.WriteScheduleFile(week); });
        ASSERT_NE(outcome, KillOutcome::Failed);
        const QByteArray now = readAll(week);
        if (outcome == KillOutcome::Finished) {
            // A finished save holds both new records, and the previous file has become the backup.
            EXPECT_EQ(now.size(), 2 * 273);
            EXPECT_EQ(recordAt(now, 1).FileName, QStringLiteral("new2.bmp"));
            EXPECT_EQ(readAll(path(QStringLiteral("Data/Sch/Week.~Sch"))), oldBytes);
            break;
        }
        ++renames;
        EXPECT_EQ(now, oldBytes) << "killed before the file was replaced";

        // Runs the start-up cleanup that a restart would run after the killed save.
        WorkingFolders(exeDir).completeInterruptedSaves();
        QStringList left = QDir(path(QStringLiteral("Data/Sch"))).entryList(QDir::Files | QDir::Hidden);
        // The backup may or may not exist depending on where the kill came, so it is left out of
        // the comparison.
        left.removeAll(QStringLiteral("Week.~Sch"));
        EXPECT_EQ(left, (QStringList{QStringLiteral(".Week.Sch.Ab12Cd"), QStringLiteral("Week.Sch")}));
        EXPECT_EQ(readAll(week), oldBytes);
    }
    // A save renames twice: once to put the old file under the backup name, once to put the new
    // file in place.
    EXPECT_EQ(renames, 2) << "the backup and the file";
}

TEST_F(ScheduleTest, FailedSaveLeavesTheOldFileAndNoBackup)
{
    writeFile(QStringLiteral("Data/Sch/Week.Sch"), QByteArray("old schedule"));
    setItems({QStringLiteral("a.bmp"), QStringLiteral("b.bmp"), QStringLiteral("c.bmp")});
    // Speed cell of row 3 gets a value that cannot be converted, so the save must fail before
    // anything is written.
    schedule.Grid.setCell(schedule.Grid.column(ColumnRole::Speed), 3, QStringLiteral("XXXX"));
    EXPECT_FALSE(schedule.WriteScheduleFile(path(QStringLiteral("Data/Sch/Week.Sch"))));
    EXPECT_EQ(readFile(QStringLiteral("Data/Sch/Week.Sch")), QByteArray("old schedule"));
    // No backup either: the failing conversion comes before the rotation.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Data/Sch/Week.~Sch"))));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(QStringLiteral("XXXX")));

    // A folder that does not exist cannot take the file: reported, nothing made.
    reporter.boxes.clear();
    // A valid speed again, with its stored number, so only the missing folder can fail this save.
    schedule.Grid.setCell(schedule.Grid.column(ColumnRole::Speed), 3, QStringLiteral("5"), 5);
    EXPECT_FALSE(schedule.WriteScheduleFile(path(QStringLiteral("NoSuchFolder/Week.Sch"))));
    EXPECT_EQ(reporter.boxes.size(), 1);
    // The status line carries message 32 as well as the one box.
    EXPECT_TRUE(reporter.lastStatus().contains(language.message(32)));
}

// A schedule saved under a name that an older installation's file has in
// capitals is that file: written over, its backup beside it in its spelling.
TEST_F(ScheduleTest, SaveOverAScheduleInCapitalsKeepsItsName)
{
    // The file exists only in capitals while the save names it in mixed case.
    writeFile(QStringLiteral("Data/Sch/WEEK.SCH"), QByteArray("old schedule"));
    setItems({QStringLiteral("a.bmp")});
    ASSERT_TRUE(schedule.WriteScheduleFile(path(QStringLiteral("Data/Sch/Week.Sch"))));
    QStringList names = QDir(path(QStringLiteral("Data/Sch"))).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    // The backup follows the capitals of the existing file, and no mixed-case copy appears.
    EXPECT_EQ(names, (QStringList{"WEEK.SCH", "WEEK.~SCH"}));
    EXPECT_EQ(readFile(QStringLiteral("Data/Sch/WEEK.SCH")).size(), 273);
    EXPECT_EQ(readFile(QStringLiteral("Data/Sch/WEEK.~SCH")), QByteArray("old schedule"));
}

// A backup an older installation left in other letters is the backup: the
// save replaces it rather than putting a second one beside it.
TEST_F(ScheduleTest, TheBackupIsReplacedInWhateverCaseItHas)
{
    writeFile(QStringLiteral("Data/Sch/SHOW.SCH"), QByteArray("current"));
    // The backup already exists in lower case beside an upper-case schedule.
    writeFile(QStringLiteral("Data/Sch/show.~sch"), QByteArray("older backup"));
    setItems({QStringLiteral("a.bmp")});
    ASSERT_TRUE(schedule.WriteScheduleFile(path(QStringLiteral("Data/Sch/SHOW.SCH"))));
    QStringList names = QDir(path(QStringLiteral("Data/Sch"))).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    // The old lower-case backup name is reused, not joined by a "SHOW.~SCH".
    EXPECT_EQ(names, (QStringList{"SHOW.SCH", "show.~sch"}));
    EXPECT_EQ(readFile(QStringLiteral("Data/Sch/show.~sch")), QByteArray("current"));
}

// A folder that cannot be read may hold the schedule in capitals: the save
// fails, says why, and writes nothing beside it.
TEST_F(ScheduleTest, ASaveIntoAFolderThatCannotBeReadFailsAndSaysWhy)
{
    writeFile(QStringLiteral("Data/Sch/WEEK.SCH"), QByteArray("old schedule"));
    setItems({QStringLiteral("a.bmp")});
    const QString folder = path(QStringLiteral("Data/Sch"));
    // Makes reading the schedule folder fail with EIO, so the save cannot tell whether the file
    // exists under other capitals; any other folder reads normally.
    FolderNames::setReadFailure([folder](const QString &read) { return QDir(read) == QDir(folder) ? EIO : 0; });
    const bool saved = schedule.WriteScheduleFile(path(QStringLiteral("Data/Sch/Week.Sch")));
    // Cleared before any ASSERT can end the test, so the hook cannot reach later tests.
    FolderNames::setReadFailure(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"WEEK.SCH"}));
    EXPECT_EQ(readFile(QStringLiteral("Data/Sch/WEEK.SCH")), QByteArray("old schedule"));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(systemError(EIO))) << reporter.boxes[0].text.toStdString();
}

// A save that cannot keep the previous file under the backup name (the link
// or copy, its flush, its rename or the folder's flush fails) does not replace
// the schedule: it fails, says why in the box, and the file is as it was.
TEST_F(ScheduleTest, ASaveThatCannotMakeItsBackupKeepsTheOldFile)
{
    const QString week = path(QStringLiteral("Data/Sch/Week.Sch"));
    const QString backup = path(QStringLiteral("Data/Sch/Week.~Sch"));
    // The temporary name under which the backup is prepared before being renamed to the backup
    // name.
    const QString link = backup + QLatin1String(SaveFileMarker) + QStringLiteral("backup");
    const struct {
        const char *what;
        DiskStep step;
        QString at;
    } faults[] = {
        {"the backup's rename", DiskStep::Rename, backup},
        {"the backup's flush", DiskStep::Flush, link},
        {"the folder's flush after it", DiskStep::Flush, path(QStringLiteral("Data/Sch"))},
    };
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.what);
        writeFile(QStringLiteral("Data/Sch/Week.Sch"), QByteArray("old schedule"));
        writeFile(QStringLiteral("Data/Sch/Week.~Sch"), QByteArray("older backup"));
        setItems({QStringLiteral("a.bmp")});
        reporter.boxes.clear();
        // Paths are compared absolute, so the fault hits whatever spelling of the path the save
        // uses, and only at the one step under test.
        setDiskFault([&](DiskStep step, const QString &at) {
            return step == fault.step && QFileInfo(at).absoluteFilePath() == QFileInfo(fault.at).absoluteFilePath()
                       ? EIO
                       : 0;
        });
        const bool saved = schedule.WriteScheduleFile(week);
        setDiskFault(nullptr);
        EXPECT_FALSE(saved);
        EXPECT_EQ(readAll(week), "old schedule");
        // No temporary backup is left behind after the failure.
        EXPECT_FALSE(QFileInfo::exists(link));
        ASSERT_EQ(reporter.boxes.size(), 1);
        EXPECT_TRUE(reporter.boxes[0].text.contains(systemError(EIO))) << reporter.boxes[0].text.toStdString();
        // The box names the backup file, the one that could not be made.
        EXPECT_TRUE(reporter.boxes[0].text.contains(QLatin1String("Week.~Sch"))) << reporter.boxes[0].text.toStdString();
        EXPECT_TRUE(reporter.lastStatus().contains(language.message(32)));
    }
}

// A save that fails says why in the language in use, the system's words
// included, once, and what became of the file: a backup that cannot be made
// (a folder under its name) or a full disk keeps the file as it was.
TEST_F(ScheduleTest, AFailedSaveSaysWhyAndThatTheFileIsKeptInTheLanguageInUse)
{
    const QString week = path(QStringLiteral("Data/Sch/Week.Sch"));
    const QString backup = path(QStringLiteral("Data/Sch/Week.~Sch"));
    const struct {
        const char *what;
        bool korean;
        bool backupIsAFolder; // else the disk is full at the write
        const char *expected; // after "Week.Sch <caption 32>\r\n"
    } rows[] = {
        {"backup, English", false, true,
         "%1: the backup could not be made (Is a directory); the file is left as it was"},
        {"backup, Korean", true, true, "%1: 백업을 만들지 못했습니다 (폴더입니다). 파일은 그대로 둡니다"},
        {"full disk, English", false, false, "%1: No space left on device. The file on the disk is left as it was."},
        {"full disk, Korean", true, false, "%1: 장치에 남은 공간이 없습니다. 디스크의 파일은 그대로 둡니다."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        language.loadBuiltIn(row.korean, QStringLiteral("1.0.0.1"));
        // The backup may be a folder or a file from an earlier row; both are removed so each row
        // starts clean.
        QDir(backup).removeRecursively();
        QFile::remove(backup);
        writeFile(QStringLiteral("Data/Sch/Week.Sch"), QByteArray("old schedule"));
        if (row.backupIsAFolder)
            QDir().mkpath(backup + QStringLiteral("/inside"));
        setItems({QStringLiteral("a.bmp")});
        reporter.boxes.clear();
        // In the full-disk rows only the write to the schedule path fails, with ENOSPC.
        setDiskFault([&](DiskStep step, const QString &at) {
            return !row.backupIsAFolder && step == DiskStep::Write && at == week ? ENOSPC : 0;
        });
        const bool saved = schedule.WriteScheduleFile(week);
        setDiskFault(nullptr);
        EXPECT_FALSE(saved);
        EXPECT_EQ(readAll(week), "old schedule");
        ASSERT_EQ(reporter.boxes.size(), 1);
        // The box starts with the file name and caption 32, then the row's text with the backup
        // path or the schedule path put in for %1.
        const QString expected = QStringLiteral("Week.Sch ") + language.message(32) + QStringLiteral("\r\n")
                                 + QString::fromUtf8(row.expected).arg(row.backupIsAFolder ? backup : week);
        EXPECT_TRUE(reporter.boxes[0].text.contains(expected)) << reporter.boxes[0].text.toStdString();
    }
    // Restores the English built-in texts that the last row left Korean.
    language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
}

// A save that changed nothing leaves the schedule and its backup one file
// under two names; the next save keeps that backup, leaves no spare name
// behind, and the next start finds nothing to call an interrupted save.
TEST_F(ScheduleTest, SavesThatChangeNothingLeaveNoSpareBackup)
{
    const QString week = path(QStringLiteral("Data/Sch/Test.Sch"));
    setItems({QStringLiteral("a.bmp")});
    ASSERT_TRUE(schedule.WriteScheduleFile(week));
    const QByteArray first = readAll(week);
    // Writing the same records again must neither fail nor leave an extra file.
    ASSERT_TRUE(schedule.WriteScheduleFile(week)); // nothing changed
    ASSERT_TRUE(schedule.WriteScheduleFile(week)); // nothing changed again
    setItems({QStringLiteral("b.bmp")});
    ASSERT_TRUE(schedule.WriteScheduleFile(week));
    QStringList names = QDir(path(QStringLiteral("Data/Sch"))).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Test.Sch", "Test.~Sch"}));
    // The backup holds the first content, the previous version of the file before the last save.
    EXPECT_EQ(readAll(path(QStringLiteral("Data/Sch/Test.~Sch"))), first);
    EXPECT_NE(readAll(week), first);
    QStringList removed;
    // Nothing is reported or removed: the unchanged saves left no half-finished state behind.
    EXPECT_EQ(WorkingFolders(exeDir).completeInterruptedSaves(&removed), QStringList());
    EXPECT_EQ(removed, QStringList());
}

// ---------------------------------------------------------------------------
// Reader

TEST_F(ScheduleTest, HandMadeFileShowsEveryCell)
{
    // Three zones plus the date column: 11 columns, matching the loop below.
    setup.FormWidth = 3;
    setup.ScheduleTime = true;
    newGrid();
    // Content files exist for the image and the text, so only small.sml lacks one.
    writeFile(QStringLiteral("Data/Image/pic.bmp"), "BM");
    writeFile(QStringLiteral("Data/Text/t.lag"), "{\\rtf1}");
    writeFile(QStringLiteral("Data/Text/t.bzp"), "x");
    _STSchItem a = record(1, 3, QStringLiteral("pic.bmp"));
    a.MainEffect = 9;    // no such effect
    a.MainDirect = 22;
    a.LeftEffect = 8;
    a.LeftDirect = 200;
    a.Speed = 100;       // above 99, still a number
    a.Time = 300;
    // The date fields print as "03/01-09 ~ 03/31-18_096": months, days and hours with two digits
    // and the week mask with three.
    a.OnMonth = 3; a.OnDay = 1; a.OnHour = 9; a.OffMonth = 3; a.OffDay = 31; a.OffHour = 18; a.WeekMask = 96;
    _STSchItem b = record(2, 0, QStringLiteral("t.lag"));
    // Trailing spaces are dropped when the name is shown, as row 3's check below expects.
    _STSchItem c = record(3, 16, QStringLiteral("오  존  "));
    _STSchItem d = record(4, 2, QStringLiteral("small.sml"));
    // One stray byte past the last full record is ignored: 4 records give rows 1 to 4.
    writeFile(QStringLiteral("Data/Sch/Hand.Sch"), fileOf({a, b, c, d}) + QByteArray(1, 'x'));

    ASSERT_TRUE(schedule.ReadScheduleFile(path(QStringLiteral("Data/Sch/Hand.Sch"))));
    const auto &g = schedule.Grid;
    // RowCount includes the heading row 0, so 4 records give 5.
    ASSERT_EQ(g.RowCount(), 5);
    const QString none = schedule.Names.NoEffect;
    // An unknown effect (9) and an out-of-range time (300) show "XXXX"; a left direction of 200
    // shows "not used"; a speed of 100 shows as a number.
    const QStringList row1{QStringLiteral("1"), QStringLiteral("pic.bmp"), QStringLiteral("XXXX"),
                           schedule.Names.DirNames[22], schedule.Names.EffectNames[8], none,
                           none, none, QStringLiteral("100"), QStringLiteral("XXXX"),
                           QStringLiteral("03/01-09 ~ 03/31-18_096")};
    for (int col = 0; col < 11; ++col)
        EXPECT_EQ(g.text(col, 1), row1[col]) << col;
    EXPECT_EQ(g.number(8, 1), 100);
    // The time cell shows "XXXX" with no number behind it.
    EXPECT_EQ(g.number(9, 1), std::nullopt);
    EXPECT_EQ(g.text(1, 2), QStringLiteral("t.lag"));
    EXPECT_EQ(g.text(2, 2), schedule.Names.EffectNames[1]);
    EXPECT_EQ(g.number(2, 2), 1);
    // Trailing spaces are cut while inner spaces stay.
    EXPECT_EQ(g.text(1, 3), QStringLiteral("오  존"));
    // The sml record's missing file leaves its cell empty, yet the read above still reports
    // success.
    EXPECT_EQ(g.text(1, 4), QString());

    // The table view sees grid row r as its row r - 1, row 0 as the header.
    ScheduleTableModel model(schedule.Grid);
    // The model hides the heading row, so 5 grid rows give 4 model rows.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 11);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), language.text(Caption::FormMainGrid1));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("pic.bmp"));
    // UserRole gives the number stored behind the cell's text.
    EXPECT_EQ(model.data(model.index(0, 8), Qt::UserRole).toInt(), 100);
    // Data cells open only the grid's own editors (the view's edit triggers
    // are off); the number column none. Nothing typed reaches the model.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // setData refuses edits, so cell changes go only through the grid.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("typed")));
}

TEST_F(ScheduleTest, SaveReadsBackToTheSameGrid)
{
    setup.FormWidth = 3;
    setup.ScheduleTime = true;
    newGrid();
    writeFile(QStringLiteral("Data/Image/pic.bmp"), "BM");
    writeFile(QStringLiteral("Data/Movie/m.lmx"), "LMX");
    writeFile(QStringLiteral("Data/Text/t.lag"), "{\\rtf1}");
    writeFile(QStringLiteral("Data/Text/t.bzp"), "x");
    setItems({QStringLiteral("pic.bmp"), QStringLiteral("m.lmx"), QStringLiteral("t.lag"), QStringLiteral("Message2")});
    // Effect cells get the stored number as well as the name, as the grid's own editors would set
    // them.
    schedule.Grid.setCell(2, 2, schedule.Names.EffectNames[4], 4);
    schedule.Grid.setCell(10, 3, QStringLiteral("01/02-03 ~ 04/05-06_007"));
    schedule.Grid.setCell(8, 4, QStringLiteral("250"), 250);
    const QString file = path(QStringLiteral("Data/Sch/Round.Sch"));
    ASSERT_TRUE(schedule.WriteScheduleFile(file));

    // The grid text, not the file bytes, is compared: the read must give the same cells as were
    // saved.
    QList<QStringList> before;
    for (int r = 1; r < schedule.Grid.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < schedule.Grid.ColCount(); ++c)
            cells << schedule.Grid.text(c, r);
        before << cells;
    }
    // A fresh grid first, so nothing left from before the save can make the rows look equal.
    newGrid();
    ASSERT_TRUE(schedule.ReadScheduleFile(file));
    ASSERT_EQ(schedule.Grid.RowCount(), 5);
    for (int r = 1; r < schedule.Grid.RowCount(); ++r)
        for (int c = 0; c < schedule.Grid.ColCount(); ++c)
            EXPECT_EQ(schedule.Grid.text(c, r), before[r - 1][c]) << r << "," << c;
}

TEST_F(ScheduleTest, ShortFilesAndMissingFiles)
{
    // A missing schedule file fails the read.
    EXPECT_FALSE(schedule.ReadScheduleFile(path(QStringLiteral("Data/Sch/None.Sch"))));
    // 272 bytes is one short of a record: the read succeeds with no records.
    writeFile(QStringLiteral("Data/Sch/Short.Sch"), QByteArray(272, '\1'));
    EXPECT_TRUE(schedule.ReadScheduleFile(path(QStringLiteral("Data/Sch/Short.Sch"))));
    EXPECT_EQ(schedule.Grid.RowCount(), 2);
    EXPECT_EQ(schedule.Grid.text(1, 1), QStringLiteral(" ")); // the default row stays

    // A missing content file empties its cell and is reported.
    writeFile(QStringLiteral("Data/Sch/Gone.Sch"), fileOf({record(1, 3, QStringLiteral("gone.bmp"))}));
    EXPECT_FALSE(schedule.ReadScheduleFile(path(QStringLiteral("Data/Sch/Gone.Sch"))));
    EXPECT_EQ(schedule.Grid.text(1, 1), QString());
    // The status names the missing item and gives message 6.
    EXPECT_EQ(reporter.lastStatus(), QStringLiteral("gone.bmp ") + language.message(6));
}

// Something that is no file under a content name (a FIFO, a folder, a socket,
// a device, a link to nothing) is no missing file: the row keeps naming it,
// so a save loses nothing, and the status bar says what stands there.
TEST_F(ScheduleTest, SomethingThatIsNoFileUnderAContentNameIsNamedAndKept)
{
    struct Thing {
        const char *what;
        std::function<void(const QString &)> make;
        const char *english;
        const char *korean;
    };
    // Each maker puts something that is no regular file under the content name: a FIFO, a folder,
    // a link to a device, or a link to a missing target.
    const Thing things[] = {
        {"FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "is not a regular file (a FIFO)", "일반 파일이 아닙니다(FIFO)"},
        {"folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }, "is a folder", "파일이 아니라 폴더입니다"},
        {"device", [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), p)); },
         "is not a regular file (a device)", "일반 파일이 아닙니다(장치)"},
        {"link to nothing", [](const QString &p) { ASSERT_TRUE(QFile::link(p + QStringLiteral(".gone"), p)); },
         "is a link to nothing", "아무것도 가리키지 않는 링크입니다"},
    };
    struct Kind {
        int fileType;
        const char *folder;
        const char *name;
    };
    // Image, movie and text records, each in its own content folder.
    const Kind kinds[] = {{3, "Data/Image/", "picA.bmp"}, {4, "Data/Movie/", "aniA.lmx"}, {0, "Data/Text/", "txtA.lag"}};
    for (const bool korean : {false, true}) {
        language.loadBuiltIn(korean, QStringLiteral("1.0.0.1"));
        for (const Thing &t : things) {
            for (const Kind &k : kinds) {
                SCOPED_TRACE(std::string(t.what) + " as " + k.name + (korean ? " (Korean)" : ""));
                const QString file = path(QLatin1String(k.folder) + QLatin1String(k.name));
                // Clears what the previous round left there, whether a folder or a file.
                QDir(file).removeRecursively();
                QFile::remove(file);
                t.make(file);
                // A fresh one-record schedule naming that content.
                writeFile(QStringLiteral("Data/Sch/Odd.Sch"), fileOf({record(1, k.fileType, QLatin1String(k.name))}));
                newGrid();
                EXPECT_TRUE(schedule.ReadScheduleFile(path(QStringLiteral("Data/Sch/Odd.Sch"))));
                EXPECT_EQ(schedule.Grid.text(1, 1), QLatin1String(k.name));
                // The status is the name, message 31 and, in parentheses, what stands there in the
                // language in use.
                EXPECT_EQ(reporter.lastStatus(), QLatin1String(k.name) + QLatin1Char(' ') + language.message(31)
                                                     + QStringLiteral(" (")
                                                     + QString::fromUtf8(korean ? t.korean : t.english)
                                                     + QLatin1Char(')'));
            }
        }
    }
}

TEST_F(ScheduleTest, NameWithAFolderIsABadRecord)
{
    // x.lag is outside the text folder and y.lag in a subfolder, so the names below reach real
    // files if folder parts were honoured.
    writeFile(QStringLiteral("Data/x.lag"), "{\\rtf1}");
    QDir().mkpath(path(QStringLiteral("Data/Text/sub")));
    writeFile(QStringLiteral("Data/Text/sub/y.lag"), "{\\rtf1}");
    // Names with folder parts (backslash, dot-dot, subfolder) are bad records; the kind-15 name is
    // no content file and stays.
    writeFile(QStringLiteral("Data/Sch/Bad.Sch"),
              fileOf({record(1, 0, QStringLiteral("..\\x.lag")), record(2, 0, QStringLiteral("../x.lag")),
                      record(3, 0, QStringLiteral("sub/y.lag")), record(4, 15, QStringLiteral("이산화질소"))}));
    int rendered = 0;
    // Counts text renderings: a rejected name must never reach the renderer.
    schedule.renderTextBitmap = [&](const QString &) { ++rendered; };
    EXPECT_FALSE(schedule.ReadScheduleFile(path(QStringLiteral("Data/Sch/Bad.Sch"))));
    // Each bad name leaves its item cell empty.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(schedule.Grid.text(1, r), QString()) << r;
    EXPECT_EQ(schedule.Grid.text(1, 4), QStringLiteral("이산화질소"));
    EXPECT_EQ(rendered, 0);
    EXPECT_TRUE(reporter.statuses.contains(QStringLiteral("../x.lag ") + language.message(31)));

    // The loader keeps all four records, but a bad one is stored with ftNone and an empty name.
    schedule.LoadScheduleRecords(path(QStringLiteral("Data/Sch/Bad.Sch")));
    EXPECT_EQ(schedule.SchItemCount, 4);
    EXPECT_EQ(schedule.SchItems[0].FileType, ftNone);
    EXPECT_EQ(schedule.SchItems[0].FileName, QString());
    EXPECT_EQ(schedule.SchItems[3].FileType, 15);
}

TEST_F(ScheduleTest, MissingBitmapOfATextIsRendered)
{
    // t.lag has no .bzp beside it while m.mid has m.bzp, so only t.lag needs rendering.
    writeFile(QStringLiteral("Data/Text/t.lag"), "{\\rtf1}");
    writeFile(QStringLiteral("Data/Text/m.mid"), "{\\rtf1}");
    writeFile(QStringLiteral("Data/Text/m.bzp"), "x");
    writeFile(QStringLiteral("Data/Sch/T.Sch"),
              fileOf({record(1, 0, QStringLiteral("t.lag")), record(2, 1, QStringLiteral("m.mid"))}));
    QStringList rendered;
    schedule.renderTextBitmap = [&](const QString &p) { rendered << p; };
    EXPECT_TRUE(schedule.ReadScheduleFile(path(QStringLiteral("Data/Sch/T.Sch"))));
    // The renderer receives the full path of the text file.
    EXPECT_EQ(rendered, QStringList{path(QStringLiteral("Data/Text/t.lag"))});
}

TEST_F(ScheduleTest, RecordsBeyondThePageLimitAreReportedAndNotSaved)
{
    // A limit of 3 pages with 5 one-page message records: rows 4 and 5 exceed it.
    setup.LimitSchCnt = 3;
    QList<_STSchItem> items;
    for (int i = 1; i <= 5; ++i)
        items << record(i, 5, QStringLiteral("Message1"));
    writeFile(QStringLiteral("Data/Sch/Five.Sch"), fileOf(items));
    EXPECT_FALSE(schedule.ReadScheduleFile(path(QStringLiteral("Data/Sch/Five.Sch"))));
    EXPECT_EQ(schedule.Grid.dataRowCount(), 3);
    // One box and one status, not one per extra record.
    EXPECT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(reporter.lastStatus(), language.message(34) + QStringLiteral(" 3 ") + language.message(35));
}

TEST_F(ScheduleTest, NoMoreThan256Records)
{
    // A page limit above 256, so only the record cap can stop the read.
    setup.LimitSchCnt = 1000;
    QList<_STSchItem> items;
    for (int i = 1; i <= 300; ++i)
        items << record(i, 5, QStringLiteral("Message1"));
    writeFile(QStringLiteral("Data/Sch/Big.Sch"), fileOf(items));
    EXPECT_FALSE(schedule.ReadScheduleFile(path(QStringLiteral("Data/Sch/Big.Sch"))));
    EXPECT_EQ(schedule.Grid.dataRowCount(), 256);
    // Record 256 has No 256, which stored as a byte reads back as 0.
    EXPECT_EQ(schedule.Grid.text(0, 256), QStringLiteral("0")); // No is a byte: 256 wraps
    EXPECT_TRUE(reporter.statuses.contains(QStringLiteral("Big.Sch ") + language.message(34) + QStringLiteral(" 256 ")
                                           + language.message(35)));

    reporter.statuses.clear();
    // The loader stops at 256 records too and reports it.
    schedule.LoadScheduleRecords(path(QStringLiteral("Data/Sch/Big.Sch")));
    EXPECT_EQ(schedule.SchItemCount, 256);
    EXPECT_EQ(schedule.SchItems[255].No, 0);
    EXPECT_FALSE(reporter.statuses.isEmpty());

    // And no row can be added past the record array either.
    EXPECT_FALSE(schedule.AddScheduleRow());
    EXPECT_EQ(schedule.Grid.dataRowCount(), 256);
}

TEST_F(ScheduleTest, LoadScheduleRecords)
{
    // A count set beforehand shows whether a failed load changes it.
    schedule.SchItemCount = 2;
    schedule.LoadScheduleRecords(path(QStringLiteral("Data/Sch/None.Sch")));
    // A missing file leaves the count as it was and reports message 6 with the file name.
    EXPECT_EQ(schedule.SchItemCount, 2);
    EXPECT_EQ(reporter.lastStatus(), QStringLiteral("None.Sch ") + language.message(6));

    writeFile(QStringLiteral("Data/Sch/Two.Sch"),
              fileOf({record(1, 3, QStringLiteral("a.bmp")), record(2, 4, QStringLiteral("b.lmx"))}) + "xx");
    // A slot past the loaded records is marked, so the test can see that the load clears it.
    schedule.SchItems[5].No = 99;
    schedule.LoadScheduleRecords(path(QStringLiteral("Data/Sch/Two.Sch")));
    EXPECT_EQ(schedule.SchItemCount, 2);
    EXPECT_EQ(schedule.SchItems[1].FileName, QStringLiteral("b.lmx"));
    // Slots past the loaded records are reset.
    EXPECT_EQ(schedule.SchItems[5].No, 0);
}

// Random damage to a schedule file never crashes the reader or the loader.
TEST_F(ScheduleTest, MutatedFilesAreReadSafely)
{
    writeFile(QStringLiteral("Data/Image/a.bmp"), "BM");
    const QByteArray base = fileOf({record(1, 3, QStringLiteral("a.bmp")), record(2, 0, QStringLiteral("t.lag")),
                                    record(3, 16, QStringLiteral("x"))});
    // A fixed seed makes every run try the same damage.
    QRandomGenerator rng(1234);
    // Text rendering is stubbed out, so damaged text names cause no real work.
    schedule.renderTextBitmap = [](const QString &) {};
    setup.ScheduleTime = true;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = base;
        // Each round changes 1 to 20 random bytes to random values.
        const int edits = 1 + int(rng.bounded(20));
        for (int e = 0; e < edits; ++e)
            bytes[int(rng.bounded(int(bytes.size())))] = char(rng.bounded(256));
        // Every seventh round also cuts the file at a random length, so partial records are tried.
        if (round % 7 == 0)
            bytes.truncate(int(rng.bounded(int(bytes.size()))));
        writeFile(QStringLiteral("Data/Sch/M.Sch"), bytes);
        newGrid();
        // Results are ignored: only a crash or a failing check inside fails this test.
        schedule.ReadScheduleFile(path(QStringLiteral("Data/Sch/M.Sch")));
        schedule.LoadScheduleRecords(path(QStringLiteral("Data/Sch/M.Sch")));
        schedule.recordsFromGrid();
    }
    SUCCEED();
}

// ---------------------------------------------------------------------------
// Rows and the page limit

TEST_F(ScheduleTest, AddOpensADefaultRowBelowTheCurrentOne)
{
    setup.FormWidth = 2;
    newGrid();
    setItems({QStringLiteral("a.lag"), QStringLiteral("b.bmp"), QStringLiteral("c.mid")});
    // With row 1 current, the new row goes in at row 2 and the rows below move down.
    schedule.Grid.setCurrentRow(1);
    ASSERT_TRUE(schedule.AddScheduleRow());
    const auto &g = schedule.Grid;
    ASSERT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.currentRow(), 2);
    const QStringList numbers{g.text(0, 1), g.text(0, 2), g.text(0, 3), g.text(0, 4)};
    // Every row is renumbered after the insert.
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4"}));
    const QStringList items{g.text(1, 1), g.text(1, 2), g.text(1, 3), g.text(1, 4)};
    // The new default row shows a single space as its item.
    EXPECT_EQ(items, (QStringList{"a.lag", " ", "b.bmp", "c.mid"}));
    // The default row: main effect and direction 0, side zones not used (255).
    EXPECT_EQ(g.text(2, 2), schedule.Names.EffectNames[0]);
    EXPECT_EQ(g.number(2, 2), 0);
    EXPECT_EQ(g.text(4, 2), schedule.Names.NoEffect);
    EXPECT_EQ(g.number(4, 2), 255);
    EXPECT_EQ(g.number(5, 2), 255);
    EXPECT_EQ(g.text(6, 2), QStringLiteral("20"));
    EXPECT_EQ(g.text(7, 2), QStringLiteral("2"));
    // Adding a row enables Delete and marks the schedule unsaved.
    EXPECT_TRUE(schedule.Controls.isEnabled(QStringLiteral("BDelete")));
    EXPECT_FALSE(schedule.SchSaved);

    // Adding at the last row numbers the new row after it.
    schedule.Grid.setCurrentRow(4);
    ASSERT_TRUE(schedule.AddScheduleRow());
    EXPECT_EQ(g.text(0, 5), QStringLiteral("5"));
    EXPECT_EQ(g.currentRow(), 5);
}

TEST_F(ScheduleTest, PageLimitCountsEachRowByItsOwnItem)
{
    setup.LimitSchCnt = 8;
    // Layouts for five.lag and zero.lag; nolayout.lag has none.
    writeLayout(QStringLiteral("five.rbc"), 5);
    writeLayout(QStringLiteral("zero.rbc"), 0);
    setItems({QStringLiteral("five.lag"), QStringLiteral("pic.bmp"), QStringLiteral("zero.lag"),
              QStringLiteral("nolayout.lag")});
    // Records loaded earlier belong to another order: they do not count.
    schedule.SchItems[0].FileType = ftImage;
    // The record array is filled with other types on purpose: the count must come from the grid
    // rows.
    schedule.SchItems[1].FileType = ftText;
    // five.lag counts 5 pages and the other three rows together 3, making 8, which equals the
    // limit.
    EXPECT_EQ(schedule.schedulePageCount(), 8);
    // One more row would exceed the limit of 8, so the add is refused and both add controls are
    // disabled.
    EXPECT_FALSE(schedule.AddScheduleRow());
    EXPECT_FALSE(schedule.Controls.isEnabled(QStringLiteral("BAdd")));
    EXPECT_FALSE(schedule.Controls.isEnabled(QStringLiteral("PAdd")));
    const QString text = language.message(34) + QStringLiteral(" 8 ") + language.message(35);
    EXPECT_EQ(reporter.lastStatus(), text);
    ASSERT_EQ(reporter.boxes.size(), 1);
    // The box shows the same text as the status, with a line break before and after, and one
    // button.
    EXPECT_EQ(reporter.boxes[0].text, QStringLiteral("\r\n") + text + QStringLiteral("\r\n"));
    EXPECT_EQ(reporter.boxes[0].buttons, 1);
    EXPECT_EQ(reporter.boxes[0].button1, language.messageButton(4));

    setup.LimitSchCnt = 9;
    // Raising the limit to 9 leaves room for one more row.
    EXPECT_TRUE(schedule.AddScheduleRow());
}

// The view's model stays consistent through every kind of grid change.
TEST_F(ScheduleTest, TableModelFollowsTheGrid)
{
    ScheduleTableModel model(schedule.Grid);
    // Fatal mode stops the test at the first broken model rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int inserted = 0;
    int removed = 0;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // The new grid holds one default row, so two adds give 3 model rows, each reported as an
    // insertion.
    ASSERT_TRUE(schedule.AddScheduleRow());
    ASSERT_TRUE(schedule.AddScheduleRow());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(inserted, 2);
    // Removing a row is reported as a removal, not a reset.
    schedule.Grid.removeLastRow();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(resets, 0);
    setup.FormWidth = 3;
    // Rebuilding the grid for three zones resets the model once: 10 columns, with no date column,
    // and only the default row.
    newGrid();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.columnCount(), 10);
    EXPECT_EQ(model.rowCount(), 1);
}
