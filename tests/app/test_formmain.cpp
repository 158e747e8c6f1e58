#include "app/formmain.h"
#include "app/noticebutton.h"
#include "app/session.h"
#include "common/reporter.h"
#include "common/savelog.h"
#include "common/modalseam.h"
#include "control/datafilefeed.h"
#include "signlink/formcomport.h"
#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/fileidentity.h"
#include "platform/filesetcommit.h"
#include "platform/shownname.h"
#include "schedule/schedulelayout.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QRadioButton>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "childcontrol.h"
#include "mainwindowfixture.h"
#include "support/deadport.h"
#include "support/notafile.h"
#include "support/scratchfolder.h"
#include "support/testfiles.h"

namespace {

class MainWindowTest : public MainWindowFixture
{
};

// Every text the status bar shows now, as the user reads it.
QStringList statusBarShows(TFormMain &m)
{
    QStringList texts;
    for (QWidget *w : m.statusBar()->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&m))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    }
    return texts;
}

bool showsLineStartingWith(TFormMain &m, const QString &start)
{
    const QStringList texts = statusBarShows(m);
    return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.startsWith(start); });
}

// A journal the start cannot obey: one that names files outside its folder.
void plantRefusedJournal(const QString &path)
{
    writeAll(path, "R\t\t../n[\n");
}

// The notices a session gives, and nothing else of it.
struct Notices : Reporter {
    QList<Notice> shown;
    void showStatus(const QString &, int) override {}
    void showNotice(const Notice &notice) override { shown << notice; }
    void addLogLine(const QString &, const QString &) override {}
    int showMessageBox(const MessageBoxRequest &) override { return MbClosed; }
};

} // namespace

TEST_F(MainWindowTest, FirstStartBuildsTheProgramFolder)
{
    TFormMain &m = start();
    for (const char *folder : {"Data", "Data/Text", "Data/Image", "Data/Sch", "Data/Movie", "Sys", "Sys/Skin",
                               "SD_Memory", "Log"})
        EXPECT_TRUE(QDir(exeDir + folder).exists()) << folder;

    const QByteArray ini = readAll(exeDir + QStringLiteral("lumor.ini"));
    EXPECT_TRUE(ini.startsWith("[Main]\r\nPortUse1=COM1\r\nBaudRate1=6\r\n"));
    EXPECT_EQ(ini.count('='), 220); // every written key

    const QByteArray param = readAll(exeDir + QStringLiteral("SD_Memory/PARAM000.LMX"));
    ASSERT_EQ(param.size(), 31);
    EXPECT_EQ(param.mid(7, 3), QByteArray("\x26\x03\x09")); // today's date in BCD
    EXPECT_EQ(quint8(param[10]), 6);
    EXPECT_EQ(quint8(param[11]), 2);

    EXPECT_TRUE(readAll(logFile()).endsWith("\t Start Program\r\n"));

    // A new empty schedule, and no last schedule: the transfer buttons are off.
    EXPECT_FALSE(ctl<QTableView>(m, "StringGrid")->isHidden());
    EXPECT_EQ(m.gridCell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(m.gridCell(1, 1), QStringLiteral(" "));
    EXPECT_EQ(m.gridCell(2, 1), m.session().language().effectNames().value(0));
    EXPECT_EQ(m.gridCell(3, 1), m.session().language().dirNames().value(0));
    EXPECT_FALSE(ctl<QToolButton>(m, "SpeedButtonSchTransfer")->isEnabled());
    EXPECT_EQ(m.session().FileVersion().size(), 4);
    EXPECT_TRUE(m.windowTitle().contains(QStringLiteral(" - [Ver ")));
    EXPECT_TRUE(asked.isEmpty());
}

// A start completes the saves a kill cut short, in Data (the D-Day text) as
// in the working folders, and logs a journal it does not obey, leaving it and
// the files beside it for the user.
TEST_F(MainWindowTest, StartCompletesCutSavesAndLogsAJournalItRefuses)
{
    // The D-Day text's journal as its save writes it, cut short before its rename.
    writeAll(exeDir + "Data/DDay.rbc", "rbc");
    writeAll(exeDir + "Data/DDay.lag2", "old");
    writeAll(exeDir + "Data/DDay.lag2.lumor-save-backup", "old");
    writeAll(exeDir + "Data/DDay.lag2.lumor-save-Ab12Cd", "new");
    writeAll(exeDir + "Data/DDay.rbc.lumor-commit",
             "R\tDDay.lag2.lumor-save-Ab12Cd\tDDay.lag2\tU\t" + *FileIdentity::noted(exeDir + "Data/DDay.lag2")
                 + "\nX\tDDay.lag2.lumor-save-backup\n");
    writeAll(exeDir + "Data/Text/a.lag.lumor-commit", "R\t\t../n[\n");
    writeAll(exeDir + "Data/Text/a.lag.lumor-save-Cd34Ef", "new");
    TFormMain &m = start();
    EXPECT_EQ(readAll(exeDir + "Data/DDay.lag2"), "new");
    EXPECT_EQ(QDir(exeDir + "Data").entryList({"DDay*"}, QDir::Files | QDir::Hidden),
              (QStringList{"DDay.lag2", "DDay.rbc"}));
    const QByteArray log = readAll(logFile());
    EXPECT_TRUE(log.contains("(put in: DDay.lag2; removed: DDay.lag2.lumor-save-backup)")) << log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(exeDir + "Data/Text/a.lag.lumor-commit"));
    EXPECT_TRUE(QFileInfo::exists(exeDir + "Data/Text/a.lag.lumor-save-Cd34Ef"));
    EXPECT_TRUE(log.contains((exeDir + "Data/Text/a.lag.lumor-commit: not obeyed").toUtf8())) << log.toStdString();
    // The one it left is told on the status bar too, once: what became of it first, the path last.
    EXPECT_TRUE(m.noticeText().startsWith("Save record not obeyed: ")) << m.noticeText().toStdString();
    EXPECT_TRUE(m.noticeText().endsWith(": " + exeDir + "Data/Text/a.lag.lumor-commit"))
        << m.noticeText().toStdString();
}

// A start that finishes a save cut short, where a file it would replace has
// changed since: the file is kept aside under a name of its own, and both
// the log and the notice say which and why, the path last.
TEST_F(MainWindowTest, AFileKeptAsideAtTheStartIsNamedInTheLogAndTheNotice)
{
    const QString text = exeDir + "Data/Text/";
    writeAll(text + "b.lag", "the user's edit");
    writeAll(text + "b.lag.lumor-save-backup", "old");
    writeAll(text + "b.lag.lumor-save-Xy12Zz", "new");
    writeAll(text + "b.lag.lumor-commit", "R\tb.lag.lumor-save-Xy12Zz\tb.lag\tU\tA3-1-1-1-1\n"
                                          "X\tb.lag.lumor-save-backup\n");
    TFormMain &m = start();
    EXPECT_EQ(readAll(text + "b.lag"), "new");
    EXPECT_EQ(readAll(text + "b.lag.kept-20260309-1405"), "the user's edit");
    EXPECT_EQ(QDir(text).entryList({"b.lag*"}, QDir::Files | QDir::Hidden),
              (QStringList{"b.lag", "b.lag.kept-20260309-1405"}));
    const QByteArray log = readAll(logFile());
    EXPECT_TRUE(log.contains((text + "b.lag: kept as b.lag.kept-20260309-1405: ").toUtf8())) << log.toStdString();
    EXPECT_TRUE(m.noticeText().startsWith("Kept as b.lag.kept-20260309-1405: ")) << m.noticeText().toStdString();
    EXPECT_TRUE(m.noticeText().endsWith(": " + text + "b.lag")) << m.noticeText().toStdString();
}

// The start's notice names a file it kept aside as it is on the disk, in
// either language, also where the name begins the notice's words.
TEST_F(MainWindowTest, AKeptFileIsNamedInTheStartNoticeAsItIsOnTheDisk)
{
    const struct {
        const char *code;
        QString begins;
    } rows[] = {
        {"eng", QStringLiteral("Kept as note.lag.kept-20260309-1405: ")},
        {"kor", QStringLiteral("note.lag.kept-20260309-1405(으)로 옮겨 두었습니다: ")},
    };
    const QString text = exeDir + "Data/Text/";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        QDir(exeDir).removeRecursively();
        writeAll(text + "note.lag", "the user's edit");
        writeAll(text + "note.lag.lumor-save-backup", "old");
        writeAll(text + "note.lag.lumor-save-Xy12Zz", "new");
        writeAll(text + "note.lag.lumor-commit", "R\tnote.lag.lumor-save-Xy12Zz\tnote.lag\tU\tA3-1-1-1-1\n"
                                                 "X\tnote.lag.lumor-save-backup\n");
        Notices reporter;
        Session session(exeDir, reporter);
        session.LoadSetup();
        session.LoadLanguage(QString::fromLatin1(row.code));
        session.reportStartupProblems();
        ASSERT_EQ(QDir(text).entryList({"note.lag*"}, QDir::Files | QDir::Hidden),
                  (QStringList{"note.lag", "note.lag.kept-20260309-1405"}));
        ASSERT_EQ(reporter.shown.size(), 1);
        const Notice &notice = reporter.shown.constFirst();
        EXPECT_TRUE(notice.words.startsWith(row.begins)) << notice.words.toStdString();
        EXPECT_EQ(notice.path, text + "note.lag");
    }
}

namespace {

// A text save killed once b.lag went in, its b.rbc still to come: a start
// that cannot rename leaves it part old, part new.
void writeTextLeftMixed(const QString &text)
{
    writeAll(text + "b.lag", "new lag");
    writeAll(text + "b.lag.lumor-save-backup", "old lag");
    writeAll(text + "b.rbc", "old rbc");
    writeAll(text + "b.rbc.lumor-save-backup", "old rbc");
    writeAll(text + "b.rbc.lumor-save-Cd34Ef", "new rbc");
    writeAll(text + "b.lag.lumor-commit",
             "R\tb.lag.lumor-save-Ab12Cd\tb.lag\t" + FileIdentity::noted(text + "b.lag").value_or("?")
                 + "\tA1-1-1-1-1\nR\tb.rbc.lumor-save-Cd34Ef\tb.rbc\t"
                 + FileIdentity::noted(text + "b.rbc.lumor-save-Cd34Ef").value_or("?") + "\t"
                 + FileIdentity::noted(text + "b.rbc").value_or("?")
                 + "\nX\tb.lag.lumor-save-backup\nX\tb.rbc.lumor-save-backup\n");
}

} // namespace

// A record the start could not complete (a disk that refuses its renames)
// is in the start's notice, with what its set holds until the next start:
// here one file new and one old.
TEST_F(MainWindowTest, ARecordTheStartCannotCompleteIsInTheNoticeWithWhatTheSetHolds)
{
    const struct {
        const char *code;
        QString says;
    } rows[] = {
        {"eng", QStringLiteral("until then the files are part old, part new")},
        {"kor", QStringLiteral("그때까지 파일들은 예전 것과 새것이 섞여 있습니다")},
    };
    const QString text = exeDir + "Data/Text/";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        QDir(exeDir).removeRecursively();
        writeTextLeftMixed(text);
        setDiskFault([](DiskStep step, const QString &) { return step == DiskStep::Rename ? EROFS : 0; });
        Notices reporter;
        Session session(exeDir, reporter);
        setDiskFault(nullptr);
        session.LoadSetup();
        session.LoadLanguage(QString::fromLatin1(row.code));
        session.reportStartupProblems();
        ASSERT_EQ(reporter.shown.size(), 1);
        const Notice &notice = reporter.shown.constFirst();
        EXPECT_TRUE(notice.words.contains(row.says)) << notice.words.toStdString();
        EXPECT_EQ(notice.path, text + "b.lag.lumor-commit");
        EXPECT_EQ(readAll(text + "b.rbc"), "old rbc");
    }
}

// Problems at one start: the notice shows the first, what it is about, then
// how many more the log window has, its path last; the log has each of them.
// The whole notice is the button's tool tip and what a screen reader reads,
// as text (the tool tip's markup stays in the tool tip).
TEST_F(MainWindowTest, AStartNoticeShowsTheFirstProblemAndHowManyMore)
{
    const QString notAFolder = QStringLiteral(" is not a folder but a file, so nothing can be kept in it");
    const QString journal = QStringLiteral("Data/Text/a.lag.lumor-commit");
    const struct {
        const char *name;
        QStringList files, journals;
        QString begins, ends; // what the notice begins and ends with
        QStringList logged;
    } rows[] = {
        {"three kinds",
         {"Sys/Skin", "SD_Memory"},
         {journal},
         "Sys/Skin" + notAFolder + " (and 3 more in the log window): ",
         ": " + exeDir + "Sys/Skin",
         {"Sys/Skin" + notAFolder + ": " + exeDir + "Sys/Skin", "SD_Memory" + notAFolder + ": " + exeDir + "SD_Memory",
          "The sign's parameter file cannot be written: ", exeDir + journal + ": not obeyed: "}},
        {"the card and its parameter file",
         {"SD_Memory"},
         {},
         "SD_Memory" + notAFolder + " (and 1 more in the log window): ",
         ": " + exeDir + "SD_Memory",
         {"The sign's parameter file cannot be written: ", ": " + exeDir + "SD_Memory/PARAM000.LMX"}},
        {"a save record alone",
         {},
         {journal},
         "Save record not obeyed: ",
         ": " + exeDir + journal,
         {exeDir + journal + ": not obeyed: "}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        main.reset();
        QDir(exeDir).removeRecursively();
        for (const QString &file : row.files)
            writeAll(exeDir + file, "a file where a folder should be");
        for (const QString &record : row.journals)
            plantRefusedJournal(exeDir + record);
        TFormMain &m = start();
        const QString notice = m.noticeText();
        EXPECT_TRUE(notice.startsWith(row.begins) && notice.endsWith(row.ends)) << notice.toStdString();
        EXPECT_EQ(notice.count(QStringLiteral(" more in the log window)")), row.begins.contains(" more ") ? 1 : 0);
        EXPECT_EQ(notice.count(exeDir), 1) << notice.toStdString();
        const QString log = QString::fromUtf8(readAll(logFile()));
        for (const QString &line : row.logged)
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();

        auto *button = ctl<QPushButton>(m, "StatusNotice");
        EXPECT_TRUE(button->toolTip().contains(notice.toHtmlEscaped())) << button->toolTip().toStdString();
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name).toStdString(), notice.toStdString());
        EXPECT_EQ(read->text(QAccessible::Description).toStdString(), "Click to dismiss this notice.");
        // Clicked away, it says nothing more.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(read->text(QAccessible::Name), QString());
        EXPECT_EQ(read->text(QAccessible::Description), QString());
    }
}

// The same start in either language, as the session tells it: one notice,
// the first problem and how many more, every word in the language in use.
TEST_F(MainWindowTest, AStartNoticeIsInTheLanguageInUse)
{
    const struct {
        const char *code;
        QString words, more;
    } rows[] = {
        {"eng", QStringLiteral("SD_Memory is not a folder but a FIFO, so nothing can be kept in it"),
         QStringLiteral(" (and 2 more in the log window)")},
        {"kor", QStringLiteral("SD_Memory은(는) 폴더가 아니라 FIFO이므로 그 안에 아무것도 둘 수 없습니다"),
         QStringLiteral(" (그 밖에 2개, 로그 창에 있습니다)")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        QDir(exeDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(exeDir + "Data/Text"));
        ASSERT_TRUE(makeNotAFile(NotAFile::Fifo, exeDir + "SD_Memory", 0));
        plantRefusedJournal(exeDir + "Data/Text/a.lag.lumor-commit");
        Notices reporter;
        Session session(exeDir, reporter);
        session.LoadSetup();
        session.LoadLanguage(QString::fromLatin1(row.code));
        session.refreshParamFile();
        session.reportStartupProblems();
        ASSERT_EQ(reporter.shown.size(), 1);
        const Notice &notice = reporter.shown.constFirst();
        EXPECT_EQ(notice.text().toStdString(), (row.words + row.more + ": " + exeDir + "SD_Memory").toStdString());
        EXPECT_EQ(notice.path, exeDir + "SD_Memory");
        EXPECT_EQ(notice.moreShort, QStringLiteral(" (+2)"));
    }
}

// A notice wider than its room gives up its path first, cut in the middle,
// then all of it (": …" stands for it), then the end of its words; the count
// stays whole after them, in short where the long one would leave too few
// of the words. What it shows fits the room and is cut between glyphs, with
// "…" where it is cut.
TEST_F(MainWindowTest, ANoticeThatDoesNotFitGivesUpItsPathBeforeItsWordsAndCount)
{
    const QFontMetrics fm(QApplication::font());
    const QChar cut(0x2026);
    const QString words = QStringLiteral("SD_Memory is not a folder but a file, so nothing can be kept in it");
    const QString more = QStringLiteral(" (and 3 more in the log window)");
    const QString path = QStringLiteral("/home/someone/.local/share/Lumor/SD_Memory");
    const Notice three{words, more, QStringLiteral(" (+3)"), path};
    const Notice pathless{words, more, QStringLiteral(" (+3)")};
    const Notice single{words, {}, {}, path};
    const QString lead = words + more + ": ";
    const int width = fm.horizontalAdvance(three.text());
    const struct {
        const char *name;
        const Notice &notice;
        int room;
        QString begins, ends;
    } rows[] = {
        {"all of it", three, width, three.text(), path},
        {"the path cut in the middle", three, fm.horizontalAdvance(lead + path.left(20)), lead + "/home", "Memory"},
        {"the path dropped", three, fm.horizontalAdvance(lead + path.left(3)), lead + cut, lead + cut},
        {"the words cut", three, fm.horizontalAdvance(words.left(20) + more), words.left(10), more},
        {"the count in short", three, fm.horizontalAdvance(words.left(12) + " (+3)"), words.left(6), " (+3)"},
        {"no path: the words cut", pathless, fm.horizontalAdvance(words.left(20) + more), words.left(10), more},
        {"one problem: its words cut", single, fm.horizontalAdvance(words.left(20)), words.left(10), QString(cut)},
        {"a bar narrower still: a letter and the count", three, fm.horizontalAdvance(words.left(2) + cut + " (+3)"),
         words.left(1), QString(cut) + " (+3)"},
    };
    for (const auto &row : rows) {
        const QString shown = fittedNotice(row.notice, fm, row.room);
        SCOPED_TRACE(std::string(row.name) + ": " + shown.toStdString());
        EXPECT_TRUE(shown.startsWith(row.begins));
        EXPECT_TRUE(shown.endsWith(row.ends));
        EXPECT_LE(fm.horizontalAdvance(shown), row.room);
        EXPECT_EQ(shown.count(cut), shown == row.notice.text() ? 0 : 1);
        // Words cut after a space end with "…" at the word.
        EXPECT_FALSE(shown.contains(QStringLiteral(" ") + cut) && !shown.endsWith(QStringLiteral(": ") + cut));
    }
}

// The start's notice of a journal it refused stays on the status bar while
// the data file feed writes its routine lines beside it, until the user
// clicks it away; a newer notice is counted in it, never in its place.
TEST_F(MainWindowTest, AStartNoticeOutlastsTheFeedsLinesUntilClickedAway)
{
    plantRefusedJournal(exeDir + "Data/Text/a.lag.lumor-commit");
    writeAll(exeDir + "Data/Text/a.lag.lumor-save-Cd34Ef", "new");
    TFormMain &m = start();
    m.show();
    const QString notice = QStringLiteral("Save record not obeyed: ");
    ASSERT_TRUE(showsLineStartingWith(m, notice)) << statusBarShows(m).join(u'|').toStdString();

    // Two polls of the data file, each at its timer's tick: first the file
    // is missing; then one renamed in whole is too short to hold a record
    // (the feed clears panel 1 before it reads).
    const QString dataFile = exeDir + "Data/golf.dat";
    m.session().setup().DataFile = dataFile;
    m.session().setup().ReceiveGolfTime = 1;
    DataFileFeed &feed = m.session().dataFileFeed();
    feed.GolfTimerTimer();
    const QString missing = m.statusText(1);
    EXPECT_TRUE(missing.startsWith(dataFile)) << missing.toStdString();
    {
        // Written an hour ago, renamed in now.
        QFile file(dataFile + ".new");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("short");
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::rename(dataFile + ".new", dataFile));
    feed.GolfTimerTimer();
    EXPECT_TRUE(m.statusText(1).contains(dataFile)) << m.statusText(1).toStdString();
    EXPECT_NE(m.statusText(1), missing);
    // Panel 1 moved on twice; the notice is still in view.
    EXPECT_TRUE(showsLineStartingWith(m, notice)) << statusBarShows(m).join(u'|').toStdString();

    // A notice never widens the window, however long it is.
    const int narrowest = m.minimumSizeHint().width();
    m.showNotice(Notice{QStringLiteral("a very long notice ").repeated(40)});
    EXPECT_EQ(m.minimumSizeHint().width(), narrowest);
    // A newer notice is counted in it, never in its place.
    m.showNotice(Notice{QStringLiteral("newer notice")});
    // Its count takes room from its words on the bar.
    EXPECT_TRUE(showsLineStartingWith(m, notice.left(11))) << statusBarShows(m).join(u'|').toStdString();
    EXPECT_FALSE(showsLineStartingWith(m, QStringLiteral("newer notice")));
    EXPECT_TRUE(m.noticeText().contains(QStringLiteral(" (and 2 more in the log window)")))
        << m.noticeText().toStdString();
    // A click puts it away; panel 1 keeps its line.
    const QString line = m.statusText(1);
    auto *button = ctl<QPushButton>(m, "StatusNotice");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(m.noticeText().isEmpty());
    EXPECT_EQ(m.statusText(1), line);
    EXPECT_FALSE(showsLineStartingWith(m, QStringLiteral("newer notice")));
}

// The start's notice that a set is part old, part new, left unread, is not
// hidden by the notices of later saves (a text's file replaced by a FIFO is
// kept aside): it stays first, on the bar, in its tool tip and for a screen
// reader, and counts them, a save that kept two files aside as two. Once it
// is put away, by a click or as a screen reader presses it, the next notice
// shows alone.
TEST_F(MainWindowTest, ALaterNoticeIsCountedInAnUnreadOneUntilItIsPutAway)
{
    const QString text = exeDir + "Data/Text/";
    writeTextLeftMixed(text);
    // The disk refuses the start's renames: the record stays, its set part old, part new.
    setDiskFault([](DiskStep step, const QString &) { return step == DiskStep::Rename ? EROFS : 0; });
    main = std::make_unique<TFormMain>(exeDir);
    setDiskFault(nullptr);
    main->FormCreate();
    TFormMain &m = *main;
    m.show();
    const QString startWords = m.noticeText().section(QStringLiteral(": ") + text, 0, 0);
    const QString record = QStringLiteral(": ") + text + "b.lag.lumor-commit";
    ASSERT_TRUE(startWords.contains(QStringLiteral("until then the files are part old, part new")))
        << m.noticeText().toStdString();
    ASSERT_EQ(m.noticeText(), startWords + record);

    // Saves of a text, as its editor saves and tells them.
    const QString lag = text + "note.lag";
    const QString rbc = text + "note.rbc";
    const auto save = [&](const QByteArray &tag) {
        const CommitResult saved = commitFileSet({{lag, tag + " lag"}, {rbc, tag + " rbc"}});
        reportSaveLog(saved.log, m, m.session().language());
        return saved.log.size();
    };
    ASSERT_EQ(save("first"), 0);
    ASSERT_EQ(m.noticeText(), startWords + record);
    const auto fifoIn = [](const QString &path) {
        return QFile::remove(path) && makeNotAFile(NotAFile::Fifo, path, 0);
    };

    auto *button = ctl<QPushButton>(m, "StatusNotice");
    const struct {
        const char *what;
        QStringList fifos;
        QString more, moreShort;
    } saves[] = {
        {"one kept aside", {lag}, QStringLiteral(" (and 1 more in the log window)"), QStringLiteral(" (+1)")},
        {"two kept aside", {lag, rbc}, QStringLiteral(" (and 3 more in the log window)"), QStringLiteral(" (+3)")},
    };
    for (const auto &row : saves) {
        SCOPED_TRACE(row.what);
        for (const QString &path : row.fifos)
            ASSERT_TRUE(fifoIn(path));
        ASSERT_EQ(save(row.what), row.fifos.size());
        const QString whole = startWords + row.more + record;
        EXPECT_EQ(m.noticeText().toStdString(), whole.toStdString());
        EXPECT_TRUE(button->isVisible());
        // On the bar, its words as far as they fit, then the count.
        EXPECT_TRUE(showsLineStartingWith(m, startWords.left(10))) << statusBarShows(m).join(u'|').toStdString();
        EXPECT_TRUE(button->text().contains(row.more) || button->text().contains(row.moreShort))
            << button->text().toStdString();
        EXPECT_TRUE(button->toolTip().contains(whole.toHtmlEscaped())) << button->toolTip().toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), whole);
    }
    // A notice of nothing adds nothing.
    m.showNotice(Notice{});
    EXPECT_EQ(m.noticeText(), startWords + QStringLiteral(" (and 3 more in the log window)") + record);

    // Put away, each way a user has: the next notice shows alone.
    const std::function<void()> putAway[] = {
        [&] { QTest::mouseClick(button, Qt::LeftButton); },
        [&] {
            QAccessibleInterface *read = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(read->actionInterface(), nullptr);
            read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        },
    };
    for (const auto &away : putAway) {
        away();
        EXPECT_FALSE(button->isVisible());
        EXPECT_TRUE(m.noticeText().isEmpty()) << m.noticeText().toStdString();
        ASSERT_TRUE(fifoIn(lag));
        ASSERT_EQ(save("after"), 1);
        EXPECT_TRUE(m.noticeText().startsWith(QStringLiteral("Kept as note.lag.kept-20260309-1405")))
            << m.noticeText().toStdString();
        EXPECT_TRUE(m.noticeText().endsWith(QStringLiteral(": ") + lag)) << m.noticeText().toStdString();
        EXPECT_FALSE(m.noticeText().contains(QStringLiteral(" more in the log window)")));
        EXPECT_TRUE(button->isVisible());
    }
}

// A name with a carriage return, a line feed and a tab in it goes into the
// log and onto the status bar escaped: every line of the day's file is one
// line, with its one tab after the stamp, and the name reads back as itself.
TEST_F(MainWindowTest, NamesWithLineBreaksAndTabsAreShownEscaped)
{
    const QString journal = exeDir + "Data/Text/a\r\nb\tc.lag.lumor-commit";
    plantRefusedJournal(journal);
    TFormMain &m = start();
    const QString shown = exeDir + "Data/Text/a\\r\\nb\\tc.lag.lumor-commit";
    EXPECT_EQ(shownName(journal), shown);

    const QByteArray log = readAll(logFile());
    EXPECT_TRUE(log.contains((shown + ": not obeyed").toUtf8())) << log.toStdString();
    ASSERT_TRUE(log.endsWith("\r\n"));
    const QList<QByteArray> lines = log.chopped(2).split('\n');
    for (const QByteArray &line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.startsWith("[")); // no line begins inside another
        EXPECT_TRUE(line.endsWith("\r") || &line == &lines.last());
        EXPECT_EQ(line.count('\t'), 1);
        EXPECT_EQ(line.count('\r'), &line == &lines.last() ? 0 : 1);
    }
    // The status bar names it the same way, on one line, as text: in the
    // whole notice its tool tip and a screen reader give, and in as much of
    // it as the bar has room for.
    auto *notice = ctl<QPushButton>(m, "StatusNotice");
    const QString whole = QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name);
    EXPECT_TRUE(whole.endsWith(": " + shown)) << whole.toStdString();
    EXPECT_TRUE(notice->toolTip().contains((": " + shown).toHtmlEscaped())) << notice->toolTip().toStdString();
    for (const QString &text : statusBarShows(m) + QStringList{whole})
        EXPECT_FALSE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
            << text.toStdString();

    // A line of panel 1 that names such a file, and the log line of a sign named so.
    m.showStatus(QStringLiteral("x\ry\tz.dat No file found."), 1);
    EXPECT_EQ(m.statusText(1), QStringLiteral("x\\ry\\tz.dat No file found."));
    // A direction override would turn the rest of the line round; an isolate would reorder it.
    m.showStatus(QString::fromUtf16(u"a\u202Etad.\u2067x No file found."), 1);
    EXPECT_EQ(m.statusText(1), QStringLiteral("a\\u202etad.\\u2067x No file found."));
    m.dismissNotice(); // the start's, so that this one shows alone
    m.showNotice(Notice{QString::fromUtf16(u"\u202Eb.dat")});
    EXPECT_EQ(ctl<QPushButton>(m, "StatusNotice")->text(), QStringLiteral("\\u202eb.dat"));
    m.AddLogLine(QStringLiteral("Hall\n[01/01 00:00:00]\t Exit Program : "), QStringLiteral("sent"));
    EXPECT_TRUE(readAll(logFile()).endsWith("\tHall\\n[01/01 00:00:00]\\t Exit Program :  sent\r\n"));
}

TEST_F(MainWindowTest, StartupVisibilityFollowsTheSettings)
{
    QFile ini(exeDir + QStringLiteral("lumor.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\r\nMulti=1\r\nReceiveData=1\r\nServerDataSetup=0\r\nAniFile=1\r\n"
              "[FileType]\r\nInfoFileCount=2\r\n");
    ini.close();
    TFormMain &m = start();
    EXPECT_FALSE(ctl<QComboBox>(m, "cbSign")->isHidden());
    EXPECT_FALSE(ctl<QAction>(m, "NPort")->isVisible());
    EXPECT_TRUE(ctl<QMenu>(m, "NMultiSet")->menuAction()->isVisible());
    EXPECT_TRUE(ctl<QAction>(m, "NReceiveTime")->isVisible());
    EXPECT_FALSE(ctl<QMenu>(m, "NShow")->menuAction()->isVisible());
    EXPECT_FALSE(ctl<QMenu>(m, "NSchedule")->menuAction()->isVisible());
    EXPECT_TRUE(ctl<QAction>(m, "NGolfData")->isVisible());
    EXPECT_FALSE(ctl<QToolButton>(m, "SpeedButtonFileTransfer")->isHidden());
}

TEST_F(MainWindowTest, ServiceKeysShowAndHideWithoutConsumingTheKey)
{
    TFormMain &m = start();
    const bool entBefore = ctl<QAction>(m, "NEnt")->isVisible();
    const bool plcBefore = ctl<QAction>(m, "NPLCSet")->isVisible();

    struct Row { int key; std::function<bool()> check; };
    const Row rows[] = {
        {Qt::Key_F3, [&] { return !ctl<QPushButton>(m, "BReset")->isHidden(); }},
        {Qt::Key_F4, [&] { return ctl<QPushButton>(m, "BReset")->isHidden(); }},
        {Qt::Key_F6, [&] { return !ctl<QPushButton>(m, "SendForm")->isHidden(); }},
        {Qt::Key_F7, [&] { return ctl<QPushButton>(m, "SendForm")->isHidden(); }},
        {Qt::Key_F9, [&] { return ctl<QAction>(m, "NPLCSet")->isVisible() != plcBefore; }},
        {Qt::Key_F11, [&] { return ctl<QAction>(m, "NProgramSeting")->isVisible(); }},
        {Qt::Key_F12, [&] { return ctl<QAction>(m, "NEnt")->isVisible() != entBefore; }},
        {Qt::Key_F12, [&] { return ctl<QAction>(m, "NEnt")->isVisible() == entBefore; }}, // twice: as it was
        {Qt::Key_F1, [&] { return m.findChild<TFormComPort *>() == nullptr; }},          // no link dialog: nothing
        {Qt::Key_F5, [&] { return true; }},
    };
    m.show();
    for (const Row &row : rows) {
        // Modifiers make no difference.
        QTest::keyClick(ctl<QTableView>(m, "StringGrid"), Qt::Key(row.key), Qt::ShiftModifier);
        EXPECT_TRUE(row.check()) << "key " << QKeySequence(row.key).toString().toStdString();
    }
    // Label2 toggles the same menu item; two clicks leave it as it was.
    QTest::mouseClick(ctl<QLabel>(m, "Label2"), Qt::LeftButton);
    EXPECT_NE(ctl<QAction>(m, "NEnt")->isVisible(), entBefore);
    QTest::mouseClick(ctl<QLabel>(m, "Label2"), Qt::LeftButton);
    EXPECT_EQ(ctl<QAction>(m, "NEnt")->isVisible(), entBefore);
}

TEST_F(MainWindowTest, ExitQuestions)
{
    struct Row {
        const char *name;
        bool schedule;
        bool saved;
        int answer;
        bool closes;
        int buttons;
        const char *logged;
    };
    const Row rows[] = {
        {"unsaved, second button: closes without saving", true, false, MbSecond, true, 3, "Exit"},
        {"unsaved, cancel", true, false, MbThird, false, 3, nullptr},
        {"unsaved, box closed", true, false, MbClosed, false, 3, nullptr},
        {"unsaved, save fails", true, false, MbFirst, false, 3, nullptr},
        {"saved, yes", true, true, MbFirst, true, 2, "Exit Program"},
        {"saved, no", true, true, MbSecond, false, 2, nullptr},
        {"no schedule, yes", false, false, MbFirst, true, 2, "Exit Program"},
        {"no schedule, no", false, false, MbSecond, false, 2, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(logFile());
        TFormMain &m = start();
        if (row.schedule)
            m.session().schedule().Grid.setCell(1, 1, QStringLiteral("a.lag"));
        else
            m.BCloseClick();
        m.setScheduleSaved(row.saved);
        asked.clear();
        answers = {row.answer};
        EXPECT_EQ(m.FormCloseQuery(), row.closes);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].buttons, row.buttons);
        EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("\r\n")));
        const QByteArray log = readAll(logFile());
        if (row.logged)
            EXPECT_TRUE(log.endsWith(QByteArray("\t ") + row.logged + "\r\n")) << log.toStdString();
        else
            EXPECT_FALSE(log.contains("Exit")) << log.toStdString();
        // Staying open keeps the clock running; closing stops it.
        EXPECT_EQ(ctl<QTimer>(m, "NowTimer")->isActive(), !row.closes);
        main.reset();
    }
}

TEST_F(MainWindowTest, HiddenGridWithAScheduleClosesWithoutAsking)
{
    TFormMain &m = start();
    m.session().schedule().Grid.setCell(1, 1, QStringLiteral("a.lag"));
    m.session().schedule().Controls.setGridVisible(false);
    EXPECT_TRUE(m.FormCloseQuery());
    EXPECT_TRUE(asked.isEmpty());
}

// The view panel follows the link hold alone: clock ticks leave it as it is.
TEST_F(MainWindowTest, ClockTickShowsTimeAndLeavesTheViewPanel)
{
    TFormMain &m = start();
    Clock::setOverride([] { return QDateTime(QDate(2026, 3, 9), QTime(0, 0)); });
    m.NowTimerTimer();
    EXPECT_EQ(m.statusText(3), QLocale().toString(QDate(2026, 3, 9), QLocale::ShortFormat));

    auto *panel = ctl<QWidget>(m, "PanelView");
    const bool enabled = panel->isEnabled();
    for (int tick = 0; tick < 4; ++tick) {
        m.NowTimerTimer();
        EXPECT_EQ(panel->isEnabled(), enabled);
    }
}

TEST_F(MainWindowTest, ClockTickRepaintsTheClockAlone)
{
    // The time's text changes its width from tick to tick; the status bar
    // and its other panels stay as they are, and the clock shows all of it.
    TFormMain &m = start();
    m.resize(883, 699);
    m.show();
    const QTime times[] = {QTime(11, 11, 11), QTime(10, 48, 58), QTime(1, 1, 1), QTime(23, 59, 59),
                           QTime(0, 0), QTime(12, 0, 7)};
    Clock::setOverride([] { return QDateTime(QDate(2026, 12, 28), QTime(20, 38, 48)); });
    m.NowTimerTimer(); // the first text may widen the panel
    QCoreApplication::processEvents();
    // What each paint covers, in the status bar's coordinates.
    QStatusBar *bar = m.statusBar();
    struct PaintLog : QObject {
        QWidget *bar = nullptr;
        QRegion painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                auto *widget = static_cast<QWidget *>(watched);
                const QRect rect = static_cast<QPaintEvent *>(event)->rect();
                painted += QRect(widget->mapTo(bar, rect.topLeft()), rect.size());
            }
            return false;
        }
    } log;
    log.bar = bar;
    auto *clock = ctl<QLabel>(m, "StatusPanel3");
    bar->installEventFilter(&log);
    for (QWidget *child : bar->findChildren<QWidget *>())
        child->installEventFilter(&log);
    for (const QTime &time : times) {
        Clock::setOverride([time] { return QDateTime(QDate(2026, 12, 28), time); });
        m.NowTimerTimer();
        QCoreApplication::processEvents();
        EXPECT_GE(clock->width(), clock->sizeHint().width()) << m.statusText(3).toStdString();
    }
    const QRect clockRect(clock->mapTo(bar, QPoint(0, 0)), clock->size());
    EXPECT_FALSE(log.painted.isEmpty());
    EXPECT_EQ(log.painted.subtracted(clockRect), QRegion()) << "painted beyond the clock";
}

TEST_F(MainWindowTest, IdleCountWrapsAfterComCloseTotal)
{
    TFormMain &m = start();
    m.session().setup().ComCloseTotal = 10;
    m.session().protocol().ComCloseCnt = 0;
    for (int tick = 1; tick <= 10; ++tick)
        m.NowTimerTimer();
    EXPECT_EQ(m.session().protocol().ComCloseCnt, 10);
    m.NowTimerTimer(); // the eleventh tick closes the connection and starts over
    EXPECT_EQ(m.session().protocol().ComCloseCnt, 0);

    m.session().setup().ComCloseTotal = 0; // closes on every tick
    m.NowTimerTimer();
    EXPECT_EQ(m.session().protocol().ComCloseCnt, 0);
}

TEST_F(MainWindowTest, MultiSignExitSavesTheSignListToTheFixedFile)
{
    QFile ini(exeDir + QStringLiteral("lumor.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\r\nMulti=1\r\nLastMultiFile=elsewhere.Ssf\r\n");
    ini.close();
    TFormMain &m = start();
    m.loadSignList();
    EXPECT_FALSE(ctl<QComboBox>(m, "cbSign")->isHidden());

    answers = {MbFirst};
    EXPECT_TRUE(m.FormCloseQuery());
    const QString fixed = exeDir + QStringLiteral("Sys/Lumor.Ssf");
    EXPECT_EQ(QFileInfo(fixed).size(), 168);
    EXPECT_TRUE(readAll(exeDir + QStringLiteral("lumor.ini")).contains(("LastMultiFile=" + fixed).toUtf8()));
}

// Settings that did not change in the run are not written again, but a key
// edited on disk during the run is still written over with the run's value.
TEST_F(MainWindowTest, SettingsEditedOnDiskDuringTheRunAreWrittenOverAtSave)
{
    start();
    main.reset();
    const QString path = exeDir + QStringLiteral("lumor.ini");
    const QByteArray written = readAll(path);
    ASSERT_TRUE(written.contains("LogLife=7\r\n"));

    TFormMain &m = start(); // the file is up to date now
    QByteArray edited = written;
    edited.replace("LogLife=7", "LogLife=9"); // same size
    writeAll(path, edited);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();

    ASSERT_TRUE(m.SaveSetup());
    EXPECT_EQ(readAll(path), written);
}

TEST_F(MainWindowTest, LanguageSwitchLeavesNoMixedLanguageWindow)
{
    TFormMain &m = start();
    auto englishOf = [](Caption c) { return QString::fromUtf8(CaptionRows[int(c)].english); };
    auto koreanOf = [](Caption c) { return QString::fromUtf8(CaptionRows[int(c)].korean); };

    m.session().schedule().Grid.setCell(1, 1, QStringLiteral("edited.lag"));
    m.LoadLanguage(QStringLiteral("kor"));
    EXPECT_EQ(ctl<QMenu>(m, "NOption")->title(), koreanOf(Caption::MenuOption));
    EXPECT_EQ(m.statusText(0), koreanOf(Caption::StateBarLabel1));
    EXPECT_TRUE(asked.isEmpty()); // the edited schedule goes without a question
    EXPECT_EQ(m.gridCell(1, 1), QStringLiteral(" "));

    m.LoadLanguage(QStringLiteral("eng"));
    const std::pair<QString, Caption> shown[] = {
        {ctl<QMenu>(m, "NOption")->title(), Caption::MenuOption},      {ctl<QAction>(m, "NAbout")->text(), Caption::MenuAbout},
        {ctl<QAction>(m, "NSignMulti")->text(), Caption::MenuSignMulti}, {ctl<QPushButton>(m, "BNew")->text(), Caption::BtnNew},
        {ctl<QPushButton>(m, "BDupe")->text(), Caption::BtnDupe},            {ctl<QPushButton>(m, "BitBtnPClose")->text(), Caption::BtnPClose},
        {ctl<QLabel>(m, "PanelSchName")->text().mid(1, ctl<QLabel>(m, "PanelSchName")->text().indexOf(QLatin1String(" - ")) - 1), Caption::PanelName6},
        {ctl<QLabel>(m, "Panel16")->text(), Caption::PanelName7},       {m.statusText(2), Caption::StateBarLabel2},
        {m.gridCell(1, 0), ScheduleLayout::caption(ColumnRole::Item)},
    };
    for (const auto &[text, caption] : shown)
        EXPECT_EQ(text, englishOf(caption)) << CaptionRows[int(caption)].key;
    EXPECT_EQ(m.session().language().effectNames().size(), 9);
    EXPECT_EQ(m.session().language().dirNames().size(), 23);
    EXPECT_EQ(std::size(m.session().setup().FileType), 25u);
    EXPECT_TRUE(m.windowTitle().endsWith(QStringLiteral(" - [Ver 1.00]")));
}

TEST_F(MainWindowTest, F1AndF2ReachTheOpenLinkDialog)
{
    TFormMain &m = start();
    bool open = false, shown = false, hidden = false;
    QTimer::singleShot(0, [&] {
        TFormComPort *d = m.findChild<TFormComPort *>();
        open = d != nullptr;
        if (!d)
            return;
        QTest::keyClick(d, Qt::Key_F1, Qt::ControlModifier); // modifiers make no difference
        shown = !d->GroupBox1->isHidden() && !d->rbCDMA->isHidden();
        QTest::keyClick(d->Edit3, Qt::Key_F2);
        hidden = d->GroupBox1->isHidden() && d->rbCDMA->isHidden();
        d->reject();
    });
    m.NPortClick();
    EXPECT_TRUE(open);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(m.findChild<TFormComPort *>(), nullptr); // the pointer lives only while the dialog is open
}

TEST_F(MainWindowTest, DataServerPortOpensOrSaysWhyNot)
{
    QTcpServer busy;
    ASSERT_TRUE(busy.listen(QHostAddress::Any, 0));
    const FreePortForListening probe;
    const quint16 freePort = probe.port();
    ASSERT_NE(freePort, 0);

    struct Row { int receiveData; int port; bool listening; bool boxShown; };
    const Row rows[] = {
        {2, freePort, true, false},
        {2, busy.serverPort(), false, true}, // in use: the box, and the program runs on
        {2, 70000, false, true},
        {1, freePort, false, false},         // only the menu item
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.port);
        QFile ini(exeDir + QStringLiteral("lumor.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Main]\r\nReceiveData=%1\r\nServerPort=%2\r\n").arg(row.receiveData).arg(row.port).toUtf8());
        ini.close();
        asked.clear();
        TFormMain &m = start();
        EXPECT_EQ(m.session().dataServer().isListening(), row.listening);
        ASSERT_EQ(asked.size(), row.boxShown ? 1 : 0);
        if (row.boxShown) {
            EXPECT_TRUE(asked[0].text.contains(m.session().language().message(3)));
            EXPECT_EQ(asked[0].buttons, 1);
        }
        EXPECT_TRUE(ctl<QAction>(m, "NReceiveTime")->isVisible());
        main.reset();
    }
}

TEST_F(MainWindowTest, LanguageFileCaptionsReachTheWindow)
{
    QDir().mkpath(exeDir + QStringLiteral("Sys/lang"));
    QFile lang(exeDir + QStringLiteral("Sys/lang/langeng.ini"));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    lang.write("[MainButton]\r\nFormMainCaption=Gate Signs\r\nBtnNew=\r\n[MainMenu]\r\nBtnOpen=Wrong place\r\n");
    lang.close();
    TFormMain &m = start();
    m.LoadLanguage(QStringLiteral("eng"));
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Gate Signs - [Ver 1.00]"));
    EXPECT_EQ(ctl<QPushButton>(m, "BNew")->text(), QString());                                   // present but empty
    EXPECT_EQ(ctl<QPushButton>(m, "BOpen")->text(), QString::fromUtf8(CaptionRows[int(Caption::BtnOpen)].english)); // wrong section
}
