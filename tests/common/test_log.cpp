/*
 * Tests the log writer and its viewer dialog against a fixed clock, a temporary log folder and a
 * seam that answers message boxes and file choosers instead of showing them. LogTest points the
 * clock override at its own `now` field and gives the writer a fresh folder and a US English
 * locale before each test, then resets the clock and the seam afterwards. Writer tests cover the
 * stamp, the escaping of names and lines, the day file, the bounded list, the purge of old `.log`
 * files and how lost lines are reported and counted. FormLogTest binds the writer's autosave to a
 * field and records every message request, so each viewer test can read what the form showed,
 * wrote and stored.
 */
#include "common/formlog.h"
#include "common/logwriter.h"
#include "common/modalseam.h"
#include "language/flanguage.h"
#include "platform/clock.h"
#include "platform/shownname.h"
#include "support/testfiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The moment every line is stamped with unless a test moves `now`; its hour, minute and second are
// single digits, so the expected stamps show the zero padding ("09:05:03").
const QDateTime Now(QDate(2024, 1, 31), QTime(9, 5, 3));

// Fixture shared by the writer tests and, through FormLogTest, by the viewer tests; each test gets
// its own temporary folder and writer.
class LogTest : public testing::Test
{
protected:
    // The locale is fixed so that the stamps in the expectations use "/" between month and day
    // whatever the machine's locale is.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = tmp.path() + QStringLiteral("/Log/");
        ASSERT_TRUE(QDir().mkpath(folder));
        // The lambda reads `now` at each call rather than copying it, so a test that assigns `now`
        // changes the stamp of the next line it adds.
        Clock::setOverride([this] { return now; });
        ModalSeam::reset();
        writer.setLogFolder(folder);
        writer.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Resets the clock and the seam so that an override set here cannot reach the next test.
    void TearDown() override
    {
        Clock::reset();
        ModalSeam::reset();
    }

    // Holds the "Log" folder; the folder and everything in it go when the fixture is destroyed.
    QTemporaryDir tmp;
    QString folder;
    QDateTime now = Now;
    LogWriter writer;
};

// Each locale's date separator takes the place of "/", and the Finnish row also changes the time
// separator to "."; in every row the month comes before the day, even for locales that write the
// day first.
TEST_F(LogTest, StampUsesTheLocaleSeparators)
{
    const struct {
        QLocale locale;
        const char *stamp;
    } rows[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "01/31 09:05:03"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "01-31 09:05:03"},
        {QLocale(QLocale::German, QLocale::Germany), "01.31 09:05:03"},
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "01.31 09:05:03"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "01.31 09.05.03"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.stamp);
        EXPECT_EQ(LogWriter::timeStamp(Now, r.locale), QLatin1String(r.stamp));
    }
    // Hours run 0 to 23 even where the locale shows a 12-hour clock.
    EXPECT_EQ(LogWriter::timeStamp(QDateTime(QDate(2024, 12, 1), QTime(23, 59, 0)), rows[0].locale),
              QStringLiteral("12/01 23:59:00"));
}

// A list line is the stamp, a tab, then source and text joined by one space, so "Sign 1 : " plus
// "sent" gives two spaces and an empty source leaves a single leading space. The file line puts
// the stamp in brackets and ends with CR LF.
TEST_F(LogTest, LinesGoToListAndDayFile)
{
    writer.setLogAutoSave(true);
    writer.addLogLine(QString(), QStringLiteral("프로그램 시작"));
    // Two seconds later, so the second stamp reads 09:05:05.
    now = now.addSecs(2);
    writer.addLogLine(QStringLiteral("Sign 1 : "), QStringLiteral("sent"));

    ASSERT_EQ(writer.entries().size(), 2u);
    EXPECT_EQ(writer.entries()[0].listLine(), QStringLiteral("01/31 09:05:03\t 프로그램 시작"));
    EXPECT_EQ(writer.entries()[1].listLine(), QStringLiteral("01/31 09:05:05\tSign 1 :  sent"));
    // The day file is named with the clock's year, month and day digits and the ".log" extension,
    // and it is written as UTF-8.
    EXPECT_EQ(readAll(folder + QStringLiteral("20240131.log")),
              QStringLiteral("[01/31 09:05:03]\t 프로그램 시작\r\n[01/31 09:05:05]\tSign 1 :  sent\r\n").toUtf8());

    // After midnight the next day's file starts.
    now = QDateTime(QDate(2024, 2, 1), QTime(0, 0, 1));
    // The clock has moved to the next day, so this line opens a new file named for that day.
    writer.addLogLine(QString(), QStringLiteral("next"));
    EXPECT_EQ(readAll(folder + QStringLiteral("20240201.log")), QByteArray("[02/01 00:00:01]\t next\r\n"));
}

// A name is shown as one name on one line: its control characters escaped and
// its backslashes doubled, so that two names never read alike; a whole line
// gets the same escapes for what reached it raw, its backslashes as they are.
TEST(ShownName, EscapesWhatWouldBreakOrForgeALine)
{
    // Each row gives the input, the expected shownName result and the expected withoutControls
    // result.
    const struct {
        const char16_t *given;
        const char16_t *name; // shownName
        const char16_t *line; // withoutControls
    } rows[] = {
        {u"plain name.lag", u"plain name.lag", u"plain name.lag"},
        {u"한글 이름.Sch", u"한글 이름.Sch", u"한글 이름.Sch"},
        {u"", u"", u""},
        {u"a\rb\nc\td", u"a\\rb\\nc\\td", u"a\\rb\\nc\\td"},
        {u"\x01\x1b\x7f\x85\x9f", u"\\x01\\x1b\\x7f\\x85\\x9f", u"\\x01\\x1b\\x7f\\x85\\x9f"},
        {u"a\u2028b\u2029", u"a\\u2028b\\u2029", u"a\\u2028b\\u2029"},
        {u"x\\ry", u"x\\\\ry", u"x\\ry"}, // a backslash and an r, not a return
        {u"C:\\Data\\", u"C:\\\\Data\\\\", u"C:\\Data\\"},
        // A direction override turns round what follows it ("gpj.exe" reads "exe.jpg").
        {u"a\u202Egpj.exe", u"a\\u202egpj.exe", u"a\\u202egpj.exe"},
        {u"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069",
         u"\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069",
         u"\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069"},
        // Their neighbours are letters' business and stay: joiners, a narrow no-break space.
        {u"\u200C\u200D\u2029x\u202F\u2065\u206A", u"\u200C\u200D\\u2029x\u202F\u2065\u206A",
         u"\u200C\u200D\\u2029x\u202F\u2065\u206A"},
    };
    // Every row is checked through both escapes, and the last check confirms that shownName output
    // passes through withoutControls unchanged.
    for (const auto &r : rows) {
        const QString given = QString::fromUtf16(r.given);
        SCOPED_TRACE(given.toStdString());
        EXPECT_EQ(shownName(given), QString::fromUtf16(r.name));
        EXPECT_EQ(withoutControls(given), QString::fromUtf16(r.line));
        // Once shown, a line has nothing left to escape.
        EXPECT_EQ(withoutControls(shownName(given)), shownName(given));
    }
    // A real return and a backslash followed by "r" would look the same after withoutControls;
    // shownName doubles the backslash so the two names stay apart.
    EXPECT_NE(shownName(QStringLiteral("a\rb")), shownName(QStringLiteral("a\\rb")));
    // A NUL inside a name is a character like the others.
    EXPECT_EQ(shownName(QString(QChar(0)) + QLatin1Char('a')), QStringLiteral("\\x00a"));
}

// A sign's name or a text with line breaks and tabs in it cannot split or
// forge a line of the day's file: the list and the file get one line, escaped.
TEST_F(LogTest, ALineWithLineBreaksStaysOneLine)
{
    // The forged stamp inside the text cannot start a line of its own, because CR, LF and tab are
    // escaped. The only raw CR LF left in the file is the one that ends the line.
    writer.setLogAutoSave(true);
    writer.addLogLine(QStringLiteral("Hall\r1 : "),
                      QStringLiteral("x.dat\r\n[01/31 09:05:03]\t Exit Program\tnot found"));
    ASSERT_EQ(writer.entries().size(), 1u);
    EXPECT_EQ(writer.entries()[0].listLine(),
              QStringLiteral("01/31 09:05:03\tHall\\r1 :  x.dat\\r\\n[01/31 09:05:03]\\t Exit Program\\tnot found"));
    EXPECT_EQ(readAll(folder + QStringLiteral("20240131.log")),
              QByteArray("[01/31 09:05:03]\tHall\\r1 :  x.dat\\r\\n[01/31 09:05:03]\\t Exit Program\\tnot found\r\n"));
}

// The line a stuck end leaves behind, in the language in use.
TEST_F(LogTest, LastWordsAreInTheLanguageInUse)
{
    // Each row pairs the language setting with the exact line that lastWords writes to the day
    // file.
    const struct {
        bool korean;
        const char *line;
    } rows[] = {
        {false, "[01/31 09:05:03]\t Shut down by SIGTERM: the program did not end in time and was ended\r\n"},
        {true, "[01/31 09:05:03]\t 종료합니다 (SIGTERM): 제시간에 끝나지 않아 강제로 끝냈습니다\r\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.korean ? "ko" : "en");
        // Removed so that each row reads only the line it wrote.
        QFile::remove(folder + QStringLiteral("20240131.log"));
        // A separate writer for each row, so the language set for one row does not carry over to
        // the next.
        LogWriter log;
        log.setLogFolder(folder);
        log.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        log.setLogAutoSave(true);
        log.setKorean(row.korean);
        // lastWords() returns a callable that takes the signal name; calling it writes the line
        // straight to the day file.
        log.lastWords()(QStringLiteral("SIGTERM"));
        EXPECT_EQ(readAll(folder + QStringLiteral("20240131.log")), QByteArray(row.line));
    }
}

// The writer keeps a pointer to the setting, not a copy, so changing the bool between lines
// switches the file on without another call.
TEST_F(LogTest, AutoSaveOffKeepsLinesInTheListOnly)
{
    bool setting = false;
    writer.bindLogAutoSave(&setting);
    writer.addLogLine(QString(), QStringLiteral("a"));
    EXPECT_EQ(writer.entries().size(), 1u);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("20240131.log")));
    // The bound setting is read at each line.
    setting = true;
    writer.addLogLine(QString(), QStringLiteral("b"));
    EXPECT_EQ(readAll(folder + QStringLiteral("20240131.log")), QByteArray("[01/31 09:05:03]\t b\r\n"));
}

// With a limit of 3 and lines "0" to "4", the two oldest lines are dropped and "2", "3", "4"
// remain.
TEST_F(LogTest, ListIsBounded)
{
    writer.setLogAutoSave(false);
    writer.setMaxLines(3);
    for (int i = 0; i < 5; ++i)
        writer.addLogLine(QString(), QString::number(i));
    ASSERT_EQ(writer.entries().size(), 3u);
    EXPECT_EQ(writer.entries().front().text, QStringLiteral("2"));
    EXPECT_EQ(writer.entries().back().text, QStringLiteral("4"));
}

// A failed write drops nothing from the list and reports no error through the writer's return.
TEST_F(LogTest, UnwritableFolderKeepsTheLineInTheList)
{
    writer.setLogFolder(tmp.path() + QStringLiteral("/no/such/folder"));
    writer.addLogLine(QString(), QStringLiteral("x"));
    EXPECT_EQ(writer.entries().size(), 1u);
}

// An ASSERT in this void helper returns only from the helper; the test that called it carries on.
void makeFile(const QString &path, const QDateTime &written)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush(); // a later flush would stamp the file again
    ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
}

// The cutoff is exactly seven days before now. "exact.log", which sits on the cutoff, goes, while
// "young.log", an hour newer, stays. The ".log" match ignores case but must be the final
// extension, and a folder with that name is left alone.
TEST_F(LogTest, PurgeDeletesOldLogFilesOnly)
{
    const QDateTime weekAgo = Now.addDays(-7);
    makeFile(folder + QStringLiteral("old.log"), weekAgo.addSecs(-1));
    makeFile(folder + QStringLiteral("exact.log"), weekAgo);
    makeFile(folder + QStringLiteral("OLDCAPS.LOG"), weekAgo.addSecs(-1));
    makeFile(folder + QStringLiteral("young.log"), weekAgo.addSecs(3600));
    makeFile(folder + QStringLiteral("old.txt"), weekAgo.addDays(-100));
    makeFile(folder + QStringLiteral("old.log.bak"), weekAgo.addDays(-100));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub.log")));

    writer.setLogAutoSave(false);
    // A life of 0 or -1 turns the purge off, so nothing is removed and no line is logged.
    for (int life : {0, -1}) {
        writer.purgeLogFiles(life);
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("old.log"))) << life;
    }
    EXPECT_TRUE(writer.entries().empty());
    writer.purgeLogFiles(7);
    // One line names what went.
    ASSERT_EQ(writer.entries().size(), 1u);
    // The removed names are listed in one line, in the order the expected text gives: the
    // capitalised name first.
    EXPECT_EQ(writer.entries()[0].text,
              QStringLiteral("Removed the log files older than 7 days: OLDCAPS.LOG, exact.log, old.log"));
    // A second purge finds nothing old, and a purge that removes nothing adds no line.
    writer.purgeLogFiles(7);
    EXPECT_EQ(writer.entries().size(), 1u); // nothing more to remove, nothing said
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("old.log")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("exact.log")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("OLDCAPS.LOG")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("young.log")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("old.txt")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("old.log.bak")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("sub.log")).isDir());
}

// A file the purge cannot remove is named with the reason, in a line of its own.
TEST_F(LogTest, PurgeNamesWhatItCouldNotRemove)
{
    // Root can unlink in a folder without write permission, so the failure cannot be produced.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root removes files from any folder";
    makeFile(folder + QStringLiteral("old.log"), Now.addDays(-30));
    // With 0500 the folder can be read and entered but not written, and removing an entry needs
    // write permission on its folder, so the unlink fails with EACCES.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
    writer.setLogAutoSave(false);
    writer.purgeLogFiles(7);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // The folder's permission was restored before this ASSERT, so the temporary folder can still
    // be removed if the test stops here.
    ASSERT_EQ(writer.entries().size(), 1u);
    EXPECT_EQ(writer.entries()[0].text, QStringLiteral("Could not remove log files older than 7 days: old.log (")
                                            + QString::fromLocal8Bit(std::strerror(EACCES)) + QLatin1Char(')'));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("old.log")));
    // In Korean, the system's reason too.
    writer.setKorean(true);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
    writer.purgeLogFiles(7);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ASSERT_EQ(writer.entries().size(), 2u);
    EXPECT_EQ(writer.entries()[1].text, QStringLiteral("7일이 지난 로그 파일을 지우지 못했습니다: old.log (권한이 없습니다)"));
}

// --- the viewer ---

class FormLogTest : public LogTest
{
protected:
    // The language object handed to every form; the expected titles and messages show that it
    // gives Korean texts.
    FormLogTest() { korean.loadBuiltIn(true, QString()); }
    FLanguage korean;
    // Bound to the writer in SetUp and passed to each form, which writes to it only when the user
    // confirms.
    bool autoSave = false;
    // The keep-days setting the form reads at opening, uses for its purge and writes back when a
    // value is accepted.
    int logLife = 7;
    // Every message request the seam has answered, in order.
    std::vector<MessageBoxRequest> boxes;

    void SetUp() override
    {
        LogTest::SetUp();
        writer.bindLogAutoSave(&autoSave);
        // Returning 6 stands for pressing the first button, the value the box tests below expect
        // from btnYes.
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            boxes.push_back(r);
            return 6;
        });
    }
};

// The day file is written from the list when the form opens even though autoSave is false, and
// markup in a line is kept as plain text. The form size is checked as a fixed 466 by 424.
TEST_F(FormLogTest, OpeningWritesAMissingDayFileAsPlainLines)
{
    writer.addLogLine(QString(), QStringLiteral("first"));
    writer.addLogLine(QStringLiteral("S : "), QStringLiteral("<b>second</b>"));
    makeFile(folder + QStringLiteral("stale.log"), Now.addDays(-30));
    logLife = 7;

    // Constructing the form runs the purge first, so its "Removed" line joins the list before the
    // list is written out and ends up last in the file.
    TFormLog form(writer, autoSave, logLife, korean);
    // The purge before it logged what it removed.
    const QByteArray expected("[01/31 09:05:03]\t first\r\n[01/31 09:05:03]\tS :  <b>second</b>\r\n"
                              "[01/31 09:05:03]\t Removed the log files older than 7 days: stale.log\r\n");
    EXPECT_EQ(readAll(folder + QStringLiteral("20240131.log")), expected);
    EXPECT_EQ(form.RichEditLog->toPlainText(),
              QStringLiteral("[01/31 09:05:03]\t first\n[01/31 09:05:03]\tS :  <b>second</b>\n"
                             "[01/31 09:05:03]\t Removed the log files older than 7 days: stale.log\n"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("stale.log")));
    EXPECT_FALSE(form.CheckBoxAutoSave->isChecked());
    EXPECT_EQ(form.EditLogLife->text(), QStringLiteral("7"));
    EXPECT_EQ(form.size(), QSize(466, 424));
    // Showing the values changed nothing.
    EXPECT_FALSE(autoSave);
    EXPECT_EQ(logLife, 7);
}

// An existing day file is shown as it is: the list line added after it was written is neither
// appended nor shown.
TEST_F(FormLogTest, OpeningShowsAnExistingDayFile)
{
    QFile f(folder + QStringLiteral("20240131.log"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[01/31 08:00:00]\t earlier\r\n");
    f.close();
    writer.addLogLine(QString(), QStringLiteral("not in the file"));
    TFormLog form(writer, autoSave, logLife, korean);
    EXPECT_EQ(form.RichEditLog->toPlainText(), QStringLiteral("[01/31 08:00:00]\t earlier\n"));
}

// Setting the life to 0 turns off the purge the form runs at opening.
TEST_F(FormLogTest, PurgeOffLeavesOldFiles)
{
    makeFile(folder + QStringLiteral("stale.log"), Now.addDays(-30));
    logLife = 0;
    TFormLog form(writer, autoSave, logLife, korean);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("stale.log")));
}

// A click on the checkbox validates the keep-days field. Values outside 1 to 365, or text that is
// not a number, bring up one message and leave logLife at 7, while a valid value is stored at
// once.
TEST_F(FormLogTest, CheckBoxClickChecksTheKeepDays)
{
    TFormLog form(writer, autoSave, logLife, korean);
    const struct {
        const char *field;
        bool message;
        int stored;
    } rows[] = {{"0", true, 7}, {"366", true, 7}, {"ab", true, 7}, {"365", false, 365}, {"1", false, 1}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.field);
        boxes.clear();
        logLife = 7;
        form.EditLogLife->setText(QLatin1String(r.field));
        const bool before = autoSave;
        form.CheckBoxAutoSave->click();
        EXPECT_EQ(autoSave, before); // the click stores no check state
        EXPECT_EQ(logLife, r.stored);
        ASSERT_EQ(boxes.size(), r.message ? 1u : 0u);
        if (r.message) {
            EXPECT_EQ(boxes[0].text, QStringLiteral("\r\n올바른 값을 입력하십시오.(1 ~ 365)\r\n"));
            EXPECT_EQ(boxes[0].button1, QStringLiteral("확인"));
            EXPECT_EQ(boxes[0].buttons, 1);
            EXPECT_EQ(boxes[0].lines, 3);
            // After the message the whole field is selected, so the user can type a new value over
            // it.
            EXPECT_EQ(boxes[0].chars, 23 - 2);
            EXPECT_EQ(form.EditLogLife->selectedText(), form.EditLogLife->text());
        }
    }
}

// OK parses the field with no range check: "ab" does not parse and is stored as -1, and the check
// state is stored as well.
TEST_F(FormLogTest, OkStoresBothSettingsWithoutRangeCheck)
{
    TFormLog form(writer, autoSave, logLife, korean);
    form.CheckBoxAutoSave->setChecked(true);
    form.EditLogLife->setText(QStringLiteral("ab"));
    form.BitBtnOk->click();
    EXPECT_TRUE(autoSave);
    EXPECT_EQ(logLife, -1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Escape and the title bar both reject the dialog, so neither change reaches autoSave or logLife.
TEST_F(FormLogTest, EscapeAndTitleBarCloseStoreNothing)
{
    TFormLog form(writer, autoSave, logLife, korean);
    form.show();
    form.CheckBoxAutoSave->setChecked(true);
    form.EditLogLife->setText(QStringLiteral("30"));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(autoSave);
    EXPECT_EQ(logLife, 7);

    TFormLog again(writer, autoSave, logLife, korean);
    again.show();
    again.CheckBoxAutoSave->setChecked(true);
    again.close();
    EXPECT_FALSE(autoSave);
    EXPECT_EQ(logLife, 7);
}

// The save chooser receives the Korean title, the day file's name and the log folder; "copy" has
// no extension, so ".log" is added, and the form closes as accepted after saving.
TEST_F(FormLogTest, SaveWritesPlainLinesToTheChosenFile)
{
    writer.addLogLine(QString(), QStringLiteral("one"));
    TFormLog form(writer, autoSave, logLife, korean);
    ModalSeam::FileRequest seen;
    const QString target = tmp.path() + QStringLiteral("/copy");
    ModalSeam::setFileAnswerer([&](const ModalSeam::FileRequest &r) {
        seen = r;
        return target;
    });
    form.btnLogSave->click();
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.title, QStringLiteral("로그 파일 저장")); // the chooser in the language in use
    EXPECT_EQ(seen.suggestedName, QStringLiteral("20240131.log"));
    EXPECT_EQ(QDir::cleanPath(seen.folder), QDir::cleanPath(folder));
    // The default extension is added to a name without one.
    EXPECT_EQ(readAll(target + QStringLiteral(".log")), QByteArray("[01/31 09:05:03]\t one\r\n"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Open shows the chosen file in place of the day file and leaves the dialog open.
TEST_F(FormLogTest, OpenLoadsTheChosenFileAndStaysOpen)
{
    const QString other = folder + QStringLiteral("20240101.log");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[01/01 10:00:00]\t \xEB\x8B\xA4\r\n"); // UTF-8 "다"
    f.close();
    TFormLog form(writer, autoSave, logLife, korean);
    form.show();
    ModalSeam::setFileAnswerer([&](const ModalSeam::FileRequest &r) {
        EXPECT_FALSE(r.save);
        EXPECT_EQ(r.title, QStringLiteral("로그 파일 열기"));
        return other;
    });
    form.btnLogOpen->click();
    EXPECT_EQ(form.RichEditLog->toPlainText(), QStringLiteral("[01/01 10:00:00]\t 다\n"));
    EXPECT_TRUE(form.isVisible());
}

} // namespace

// The day's file is the program's: a link planted under its name (to a file
// of the user's, or to nothing) or a FIFO is never written through, and a
// FIFO without a reader does not stop the program. The line stays in the list.
TEST_F(LogTest, NothingButAPlainDayFileIsWritten)
{
    // The FIFO has no reader, so a blocking open for writing would never return; the test finishes
    // only if the writer refuses it. A dangling link's target must not be created.
    writer.setLogAutoSave(true);
    const QString day = folder + QStringLiteral("20240131.log");
    const QString victim = tmp.path() + QStringLiteral("/victim.txt");
    for (const char *planted : {"link to a file", "link to nothing", "fifo"}) {
        SCOPED_TRACE(planted);
        // Leftovers from the previous row are cleared so that each planted entry is tested alone.
        QFile::remove(day);
        QFile::remove(victim);
        if (QByteArray(planted) == "fifo") {
            ASSERT_EQ(::mkfifo(QFile::encodeName(day).constData(), 0600), 0);
        } else {
            if (QByteArray(planted) == "link to a file")
                writeAll(victim, "the user's");
            ASSERT_TRUE(QFile::link(victim, day));
        }
        writer.addLogLine(QString(), QStringLiteral("a line"));
        EXPECT_EQ(writer.entries().back().text, QStringLiteral("a line"));
        EXPECT_EQ(readAll(victim), QByteArray(planted) == "link to a file" ? "the user's" : "");
        EXPECT_EQ(QFileInfo::exists(victim), QByteArray(planted) == "link to a file");
    }
    QFile::remove(day);
}

// Every way the day's file can stop taking lines: the first lost line of a
// run is told once (standard error and the notice, with the file and why),
// the others of the run are not; the first line the file takes again comes
// after one saying how many are missing and why, and a new run is told again.
TEST_F(LogTest, LostLinesAreToldOncePerRunAndCountedInTheFile)
{
    // Each way blocks the day file, adds three lines, checks the single report and the count, then
    // unblocks and checks the line that counts the loss. `why` is the reason text expected in the
    // English messages and in the file.
    writer.setLogAutoSave(true);
    const QString day = folder + QStringLiteral("20240131.log");
    const QByteArray dayName = QFile::encodeName(day);
    // The file is filled to 4096 bytes and the size limit is set to the same value, so the very
    // next write goes past the limit.
    constexpr int Filled = 4096;
    // Keeps the previous size limit so that unblock can put it back.
    struct rlimit fileSizeLimit {};
    const QByteArray folderName = QFile::encodeName(tmp.path() + QStringLiteral("/Log"));
    const struct {
        const char *name;
        std::function<void()> block, unblock;
        QString why;
    } ways[] = {
        {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(tmp.path() + QStringLiteral("/none"), day)); },
         [&] { QFile::remove(day); }, QStringLiteral("it is a link")},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(dayName.constData(), 0600), 0); }, [&] { QFile::remove(day); },
         QStringLiteral("it is not a regular file")},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(day)); }, [&] { QDir().rmdir(day); },
         QStringLiteral("it is not a regular file")},
        {"the log folder gone", [&] { ASSERT_TRUE(QDir(folder).removeRecursively()); },
         [&] { QDir().mkpath(folder); }, QString::fromLocal8Bit(std::strerror(ENOENT))},
        {"the log folder a file",
         [&] {
             ASSERT_TRUE(QDir(folder).removeRecursively());
             writeAll(tmp.path() + QStringLiteral("/Log"), "x");
         },
         [&] {
             QFile::remove(tmp.path() + QStringLiteral("/Log"));
             QDir().mkpath(folder);
         },
         QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        {"the log folder read-only", [&] { ::chmod(folderName.constData(), 0500); },
         [&] { ::chmod(folderName.constData(), 0700); }, QString::fromLocal8Bit(std::strerror(EACCES))},
        // A write that fails as on a full disk: the file may not grow.
        {"the file cannot grow",
         [&] {
             writeAll(day, QByteArray(Filled, 'x'));
             ::signal(SIGXFSZ, SIG_IGN);
             // SIGXFSZ was ignored just above, so going past RLIMIT_FSIZE makes the write fail
             // with EFBIG instead of ending the test process.
             ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &fileSizeLimit), 0);
             struct rlimit full = fileSizeLimit;
             full.rlim_cur = Filled;
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
         },
         [&] {
             ::setrlimit(RLIMIT_FSIZE, &fileSizeLimit);
             ::signal(SIGXFSZ, SIG_DFL);
         },
         QString::fromLocal8Bit(std::strerror(EFBIG))},
    };
    // Counts calls to the loss-notice callback; only the first lost line of a run should reach it.
    int notices = 0;
    writer.setLossNotice([&] { ++notices; });
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // Root ignores the folder's write permission, so this way cannot block the file.
        if (QByteArray(way.name) == "the log folder read-only" && ::geteuid() == 0)
            continue; // root writes in any folder
        // Each way starts with no day file, so the file holds only what this way writes after it
        // is unblocked.
        QFile::remove(day);
        notices = 0;
        way.block();
        testing::internal::CaptureStderr();
        writer.addLogLine(QString(), QStringLiteral("lost 1"));
        writer.addLogLine(QString(), QStringLiteral("lost 2"));
        writer.addLogLine(QString(), QStringLiteral("lost 3"));
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(writer.lostLines(), 3);
        EXPECT_EQ(writer.entries().back().text, QStringLiteral("lost 3")); // the list keeps them
        const QString &why = way.why;
        // What it is about first, the file last; in Korean the system's reason in Korean too.
        EXPECT_EQ(writer.lossText(),
                  QStringLiteral("The log is not saved (%1); its lines stay in the log window only: %2").arg(why, day));
        // The file apart from the words, for a notice that puts it after words of its own.
        EXPECT_EQ(writer.lossNotice().path, day);
        // The notice's words leave the path out; the notice carries it separately in its path
        // field.
        EXPECT_FALSE(writer.lossNotice().words.contains(day));
        // Switched to Korean only to read the Korean text, then back, so the stderr and file
        // checks below stay in English.
        writer.setKorean(true);
        const QString korean = writer.lossText();
        writer.setKorean(false);
        EXPECT_TRUE(korean.startsWith(QStringLiteral("로그가 저장되지 않습니다("))) << korean.toStdString();
        EXPECT_TRUE(korean.endsWith(QStringLiteral(". 로그 창에만 남습니다: ") + day)) << korean.toStdString();
        EXPECT_FALSE(korean.contains(why)) << korean.toStdString();
        EXPECT_EQ(told, QStringLiteral("lumor: log lines are not written to %1 (%2); they stay in the log window "
                                       "only\n")
                            .arg(day, why)
                            .toStdString());

        // After unblocking, the first line that gets written is preceded by a line saying three
        // were missing and why. The second line reports nothing more, the lost count returns to 0
        // and no new notice is sent.
        way.unblock();
        testing::internal::CaptureStderr();
        writer.addLogLine(QString(), QStringLiteral("written"));
        writer.addLogLine(QString(), QStringLiteral("written too"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  QStringLiteral("lumor: log lines are written to %1 again; 3 lines are missing there\n")
                      .arg(day)
                      .toStdString());
        // In the "cannot grow" way the 4096 bytes written before the block stay at the head of the
        // file, ahead of the new lines.
        const QByteArray filled = QByteArray(way.name) == "the file cannot grow" ? QByteArray(Filled, 'x') : QByteArray();
        EXPECT_EQ(readAll(day), filled + QStringLiteral("[01/31 09:05:03]\t 3 log lines before this one could not be written "
                                               "to the file (%1)\r\n[01/31 09:05:03]\t written\r\n"
                                               "[01/31 09:05:03]\t written too\r\n")
                                    .arg(why)
                                    .toUtf8());
        EXPECT_EQ(writer.lostLines(), 0);
        EXPECT_EQ(notices, 1);
    }
}

// The last words, written from another thread when the program is ended,
// go only into a plain day file too: not into a FIFO someone reads.
TEST_F(LogTest, LastWordsGoOnlyIntoAPlainDayFile)
{
    // A FIFO with a reader does not block an open for writing; closeFromAnyThread still refuses
    // it, returns false and says so on standard error.
    writer.setLogAutoSave(true);
    writer.setExitLine(QStringLiteral("exit"));
    const QByteArray day = QFile::encodeName(folder + QStringLiteral("20240131.log"));
    ASSERT_EQ(::mkfifo(day.constData(), 0600), 0);
    // O_NONBLOCK lets the reader's open return at once instead of waiting for a writer.
    const int reader = ::open(day.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.closeFromAnyThread(QStringLiteral("why")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the last log lines were not written"), std::string::npos);
    char byte;
    // A result of 0 or -1 means no byte came through the FIFO from the writer.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}
