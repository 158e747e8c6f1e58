// Faults found by running the program as a site would: message box titles,
// link status and start-up reports, shut-down on signals, lost sign lists.
#include "app/formmain.h"
#include "common/modalseam.h"
#include "common/virtualtimesource.h"
#include "peers/linktraffic.h"
#include "peers/simsign.h"
#include "platform/clock.h"
#include "signlink/formuserset.h"
#include "signlink/stsignboard.h"
#include "support/deadport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTcpServer>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <unistd.h>

#include "childcontrol.h"
#include "whilemodal.h"
#include "support/scratchfolder.h"
#include "support/notafile.h"
#include "support/testfiles.h"

namespace {

// A sign list of three LAN signs, as a site keeps it.
QByteArray threeSigns()
{
    QByteArray bytes;
    for (const char *name : {"Lobby", "Gate", "Hall"}) {
        _STSignBoard b;
        b.Send = 1;
        b.BoardName = QString::fromLatin1(name);
        b.LinkKind = lkLan;
        b.ComIP = QStringLiteral("127.0.0.1");
        b.BaudPort = QStringLiteral("5000");
        b.BoardSize = QStringLiteral("0208");
        b.BoardNo = QStringLiteral("SignBoard01");
        bytes += b.serialize();
    }
    return bytes;
}

class MainWindowFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); });
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            asked.append(r);
            shownWhenAsked.append(main && main->isVisible());
            return answers.isEmpty() ? int(MbClosed) : answers.takeFirst();
        });
    }
    void TearDown() override
    {
        main.reset();
        ModalSeam::reset();
        Clock::reset();
    }
    void settings(const QByteArray &text) { writeAll(exeDir + QStringLiteral("lumor.ini"), text); }
    // Starts as the program entry does, without showing the window.
    TFormMain &start()
    {
        main = std::make_unique<TFormMain>(exeDir);
        main->session().protocol().setTimeSource(&time);
        traffic.watch(main->session().protocol());
        main->FormCreate();
        return *main;
    }
    // Shows the window and lets what waits for it run.
    void show()
    {
        main->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QString logFile() const { return exeDir + QStringLiteral("Log/20260309.log"); }

    ScratchFolder dir;
    QString exeDir = dir.path();
    VirtualTimeSource time;
    LinkTraffic traffic{time};
    std::unique_ptr<TFormMain> main;
    QList<int> answers;
    QList<MessageBoxRequest> asked;
    QList<bool> shownWhenAsked;
};

} // namespace

// Every box the main window raises is titled with the MessageCaption of the
// language in use, from the language file when it has one.
TEST_F(MainWindowFaults, MessageBoxTitleFollowsTheLanguageInUse)
{
    writeAll(exeDir + QStringLiteral("Sys/lang/langkor.ini"), "[Message]\r\nMessageCaption=Site box\r\n");
    TFormMain &m = start();
    const struct {
        const char *code;
        QString caption;
    } rows[] = {
        {"eng", QStringLiteral("Message Window")},
        {"kor", QStringLiteral("Site box")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        m.LoadLanguage(QString::fromLatin1(row.code));
        asked.clear();
        answers = {MbSecond};
        EXPECT_FALSE(m.FormCloseQuery()); // the exit question
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].caption, row.caption);
    }
}

// "... Connded." goes when the link it speaks of closes or fails: the idle
// close of the TCP link, a serial port closed, a failed new connection.
TEST_F(MainWindowFaults, ConnectedStatusGoesWithTheLink)
{
    SimSign sign;
    const quint16 port = sign.listenTcp();
    settings(QStringLiteral("[Main]\r\nComKind=1\r\nIPAddress=127.0.0.1\r\nIPPort=%1\r\nComCloseTotal=1\r\n")
                 .arg(port).toUtf8());
    TFormMain &m = start();
    ctl<QTimer>(m, "NowTimer")->stop();
    const QString connected = m.session().language().message(45);
    EXPECT_TRUE(m.statusText(1).endsWith(connected)) << m.statusText(1).toStdString();
    m.NowTimerTimer(); // the second idle tick closes the link
    EXPECT_FALSE(m.session().links().ClientSocket1().isOpen());
    EXPECT_EQ(m.statusText(1), QString());

    // A new connection that fails: the old text does not stay behind the box.
    SignLinks &links = m.session().links();
    SignLinkTarget tcp;
    tcp.linkKind = lkLan;
    tcp.host = QStringLiteral("127.0.0.1");
    tcp.tcpPort = port;
    ASSERT_EQ(links.ConnectSign(tcp, true), LinkOutcome::Connected);
    EXPECT_TRUE(m.statusText(1).endsWith(connected));
    const DeadLocalPort dead;
    tcp.tcpPort = dead.port();
    EXPECT_NE(links.ConnectSign(tcp, true), LinkOutcome::Connected);
    EXPECT_FALSE(m.statusText(1).endsWith(connected)) << m.statusText(1).toStdString();

    // A serial port closed (the link dialog's Port Close).
    const QString pty = sign.openPty();
    ASSERT_FALSE(pty.isEmpty());
    SignLinkTarget serial;
    serial.portName = pty;
    serial.baudIndex = 6;
    ASSERT_EQ(links.ConnectSign(serial, true), LinkOutcome::Connected);
    EXPECT_TRUE(m.statusText(1).endsWith(connected)) << m.statusText(1).toStdString();
    links.closeSerial();
    EXPECT_EQ(m.statusText(1), QString());
}

// A link that cannot be opened at start-up is reported once the window shows,
// and the log keeps the address and port.
TEST_F(MainWindowFaults, StartupLinkFailureWaitsForTheWindowAndIsLogged)
{
    const DeadLocalPort dead;
    const quint16 port = dead.port();
    settings(QStringLiteral("[Main]\r\nComKind=1\r\nIPAddress=127.0.0.1\r\nIPPort=%1\r\n").arg(port).toUtf8());
    start();
    EXPECT_TRUE(asked.isEmpty());
    show();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(shownWhenAsked[0]);
    EXPECT_TRUE(asked[0].text.contains(main->session().language().message(48)));
    EXPECT_TRUE(readAll(logFile()).contains(QStringLiteral("127.0.0.1 / %1").arg(port).toUtf8()));
}

// A settings file that cannot be written at start-up is not lost under the
// link's status text: it is logged and shown in a box once the window shows.
TEST_F(MainWindowFaults, StartupSettingsWriteErrorStaysInView)
{
    ASSERT_TRUE(QDir().mkpath(exeDir + QStringLiteral("lumor.ini"))); // a folder where the file should be
    start();
    show();
    const QString path = exeDir + QStringLiteral("lumor.ini");
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked[0].text.contains(path)) << asked[0].text.toStdString();
    EXPECT_TRUE(shownWhenAsked[0]);
    EXPECT_TRUE(readAll(logFile()).contains(path.toUtf8()));
}

// Settings that cannot be written at Exit are lost with the run: the user is
// told before the window goes, not only the log.
TEST_F(MainWindowFaults, SettingsWriteErrorAtExitIsShownBeforeTheEnd)
{
    start();
    show();
    const QString path = exeDir + QStringLiteral("lumor.ini");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be
    main->session().setup().LastSignBoardName = QStringLiteral("Changed in the run");
    asked.clear();
    answers = {MbFirst}; // yes, end the program
    EXPECT_TRUE(main->FormCloseQuery());
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].text.contains(path)) << asked[1].text.toStdString();
}

// A program folder whose log cannot be written gets a notice at start-up,
// once the window is there to be seen.
TEST_F(MainWindowFaults, LogFolderThatTakesNoFileIsNoticedAtStartUp)
{
    writeAll(exeDir + QStringLiteral("Log"), "a file where the log folder should be");
    start();
    EXPECT_TRUE(asked.isEmpty());
    show();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("cannot write its log"))) << asked[0].text.toStdString();
    EXPECT_TRUE(shownWhenAsked[0]);
}

// What start-up opens but finds to be something else under its name is named
// where the user looks, in the log and on the status bar: the last schedule
// and the parameter block when they are no plain file, SD_Memory when it is
// no folder. A last schedule that is simply gone is passed over.
TEST_F(MainWindowFaults, StartupNamesWhatIsNoFileOrNoFolder)
{
    const QString schedule = QStringLiteral("Data/Sch/Last.Sch");
    const QString param = QStringLiteral("SD_Memory/PARAM000.LMX");
    const QString sd = QStringLiteral("SD_Memory");
    enum Make { Nothing, File, Fifo, Folder, LinkToDevice, LinkToNothing };
    const struct {
        const char *name;
        QString at;
        Make make;
        QString said; // %1: the path
    } rows[] = {
        {"last schedule a FIFO", schedule, Fifo,
         QStringLiteral("%1 Can't read file. (is not a regular file (a FIFO))")},
        {"last schedule a folder", schedule, Folder, QStringLiteral("%1 Can't read file. (is a folder)")},
        {"last schedule a link to a device", schedule, LinkToDevice,
         QStringLiteral("%1 Can't read file. (is not a regular file (a device))")},
        {"last schedule a link to nothing", schedule, LinkToNothing,
         QStringLiteral("%1 Can't read file. (is a link to nothing)")},
        // What the start could not do is its notice: what it is about first, the path last.
        {"parameter block a FIFO", param, Fifo,
         QStringLiteral("The sign's parameter file is not a regular file (a FIFO): %1")},
        {"parameter block a folder", param, Folder, QStringLiteral("The sign's parameter file is a folder: %1")},
        {"SD_Memory a file", sd, File,
         QStringLiteral("SD_Memory is not a folder but a file, so nothing can be kept in it: %1")},
        {"SD_Memory a FIFO", sd, Fifo,
         QStringLiteral("SD_Memory is not a folder but a FIFO, so nothing can be kept in it: %1")},
        {"SD_Memory a link to nothing", sd, LinkToNothing,
         QStringLiteral("SD_Memory is not a folder but a link to nothing, so nothing can be kept in it: %1")},
        {"last schedule gone", schedule, Nothing, QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        main.reset();
        QDir(exeDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(exeDir + QStringLiteral("Data/Sch")));
        const QString path = exeDir + row.at;
        QDir().mkpath(QFileInfo(path).absolutePath());
        switch (row.make) {
        case Nothing:
            break;
        case File:
            writeAll(path, "a file");
            break;
        case Fifo:
            ASSERT_TRUE(makeNotAFile(NotAFile::Fifo, path, 0));
            break;
        case Folder:
            ASSERT_TRUE(makeNotAFile(NotAFile::Folder, path, 0));
            break;
        case LinkToDevice:
            ASSERT_TRUE(makeNotAFile(NotAFile::Device, path, 0));
            break;
        case LinkToNothing:
            ASSERT_TRUE(QFile::link(exeDir + QStringLiteral("nowhere"), path));
            break;
        }
        settings(("[Main]\r\nLastSchName=" + exeDir + schedule + "\r\n").toUtf8());
        {
            const HangWatchdog watchdog(row.name);
            start();
        }
        // A schedule's line is panel 1's; what the start could not do is its notice.
        const QStringList shown{main->statusText(1), main->noticeText()};
        if (row.said.isEmpty()) {
            EXPECT_FALSE(shown.join(u'|').contains(QStringLiteral("Last.Sch")));
            EXPECT_FALSE(readAll(logFile()).contains("Last.Sch"));
            continue;
        }
        const QString said = row.said.arg(path);
        // The notice may say how many more problems the log window has, before the path.
        const QString pathLast = QStringLiteral(": ") + path;
        const auto says = [&](const QString &s) {
            if (!said.endsWith(pathLast))
                return s.startsWith(said);
            return s.startsWith(said.chopped(pathLast.size())) && s.endsWith(pathLast);
        };
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), says)) << shown.join(u'|').toStdString();
        EXPECT_TRUE(readAll(logFile()).contains(said.toUtf8())) << readAll(logFile()).toStdString();
    }
}

// Today's log a link (here to a file of the user's) when the program starts:
// nothing is written through it, and the status bar says at the end of the
// start that the log is not saved, and why.
TEST_F(MainWindowFaults, StartupWithTodaysLogALinkSaysTheLogIsNotSaved)
{
    const QString users = exeDir + QStringLiteral("mine.txt");
    writeAll(users, "the user's");
    ASSERT_TRUE(QDir().mkpath(exeDir + QStringLiteral("Log")));
    ASSERT_TRUE(QFile::link(users, logFile()));
    start();
    EXPECT_EQ(main->noticeText(),
              QStringLiteral("The log is not saved (it is a link); its lines stay in the log window only: %1")
                  .arg(logFile()));
    EXPECT_EQ(readAll(users), "the user's");
    EXPECT_FALSE(main->session().log().entries().empty());
}

// Logout, a closed terminal or Ctrl+C run the shut-down steps without a
// question: settings and sign list saved, links closed, the exit logged; an
// unsaved schedule stays unsaved, and the log says so. Sent as real signals.
TEST_F(MainWindowFaults, ShutdownSignalsSaveAndCloseWithoutAsking)
{
    SimSign sign;
    const quint16 port = sign.listenTcp();
    const struct {
        int number;
        const char *name;
        bool multi;
        bool korean; // every line of the shut-down in the language in use
    } rows[] = {{SIGTERM, "SIGTERM", false, false},
                {SIGHUP, "SIGHUP", true, false},
                {SIGINT, "SIGINT", false, false},
                {SIGTERM, "SIGTERM", true, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.korean ? " ko" : ""));
        QDir(exeDir).removeRecursively();
        settings(QStringLiteral("[Main]\r\nComKind=1\r\nIPAddress=127.0.0.1\r\nIPPort=%1\r\nMulti=%2\r\n")
                     .arg(port)
                     .arg(row.multi ? 1 : 0)
                     .toUtf8());
        TFormMain &m = start();
        m.loadSignList();
        if (row.korean) {
            m.session().setup().LangCode = QStringLiteral("kor");
            m.LoadLanguage(QStringLiteral("kor"));
        }
        m.watchShutdownSignals();
        bool done = false;
        QObject::connect(&m, &TFormMain::shutDownDone, [&] { done = true; });
        EXPECT_EQ(m.session().links().ClientSocket1().isConnected(), !row.multi);
        m.session().setup().LastSignBoardName = QStringLiteral("Changed in the run");
        m.session().schedule().Grid.setCell(1, 1, QStringLiteral("a.lag"));
        m.setScheduleSaved(false);
        asked.clear();

        ASSERT_EQ(::kill(::getpid(), row.number), 0);
        QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(done);

        EXPECT_TRUE(asked.isEmpty());
        EXPECT_FALSE(m.session().links().ClientSocket1().isOpen());
        EXPECT_TRUE(readAll(exeDir + QStringLiteral("lumor.ini")).contains("LastSignBoardName=Changed in the run"));
        EXPECT_EQ(QFileInfo::exists(exeDir + QStringLiteral("Sys/Lumor.Ssf")), row.multi);
        EXPECT_TRUE(QDir(exeDir + QStringLiteral("Data/Sch")).isEmpty());
        const QString log = QString::fromUtf8(readAll(logFile()));
        const QString shutDown = row.korean ? QStringLiteral("종료합니다 (%1)") : QStringLiteral("Shut down by %1");
        EXPECT_TRUE(log.contains(shutDown.arg(QLatin1String(row.name)))) << log.toStdString();
        EXPECT_TRUE(log.contains(row.korean ? QStringLiteral("바뀐 스케줄을 저장하지 않았습니다: ")
                                            : QStringLiteral("The changed schedule was not saved: ")))
            << log.toStdString();
        EXPECT_TRUE(log.endsWith(row.korean ? QStringLiteral("\t 프로그램 종료\r\n") : QStringLiteral("\t Exit Program\r\n")))
            << log.toStdString();
        if (row.korean) {
            for (const char *english : {"Shut down", "not saved", "Sign list"})
                EXPECT_FALSE(log.contains(QLatin1String(english))) << log.toStdString();
        }
        main.reset();
    }
}

// A signal while an editor holds unsaved changes, even with its save question
// open, ends the program without asking anything more: the editor closes, its
// changes stay unsaved and the log names them. (The question used to come
// back after every Cancel, for ever.)
TEST_F(MainWindowFaults, ShutdownSignalClosesEditorsWithUnsavedChangesWithoutAsking)
{
    struct Row {
        const char *name;
        std::function<void(TFormMain &)> open;
        const char *logged;
        bool questionOpen; // the signal comes while the editor's save question is up
    };
    const Row rows[] = {
        {"text editor", [](TFormMain &m) { m.BitBtnTextClick(); }, "Not saved, left as it was: text Untitled.rtf", false},
        {"text editor asking", [](TFormMain &m) { m.BitBtnTextClick(); }, "Not saved, left as it was: text Untitled.rtf", true},
        {"CDMA editor", [](TFormMain &m) { m.BitBtnCDMAClick(); }, "Not saved, left as it was: CDMA text", false},
        {"CDMA editor asking", [](TFormMain &m) { m.BitBtnCDMAClick(); }, "Not saved, left as it was: CDMA text", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(exeDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(exeDir));
        TFormMain &m = start();
        m.watchShutdownSignals();
        bool done = false;
        QObject::connect(&m, &TFormMain::shutDownDone, [&] { done = true; });
        asked.clear();
        int questions = 0;
        // A person who keeps cancelling the save question; the signal comes while it is up.
        ModalSeam::setMessageAnswerer([&](const MessageBoxRequest &) {
            ++questions;
            if (questions == 1 && row.questionOpen) {
                ::kill(::getpid(), SIGTERM);
                QDeadlineTimer deadline(10000);
                while (!done && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
            return int(MbThird);
        });
        bool editorClosed = false;
        whileModal([&] { row.open(m); },
                   [&](QDialog &editor) {
                       const QList<QTextEdit *> edits = editor.findChildren<QTextEdit *>();
                       ASSERT_FALSE(edits.isEmpty());
                       for (QTextEdit *edit : edits)
                           edit->insertPlainText(QStringLiteral("unsaved"));
                       QObject::connect(&editor, &QDialog::finished, [&] { editorClosed = true; });
                       if (row.questionOpen)
                           editor.reject(); // Exit: the save question comes up
                       else
                           ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
                   });
        QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(done);
        EXPECT_TRUE(editorClosed);
        EXPECT_EQ(questions, row.questionOpen ? 1 : 0);
        const QByteArray log = readAll(logFile());
        EXPECT_TRUE(log.contains(row.logged)) << log.toStdString();
        EXPECT_TRUE(log.endsWith("\t Exit Program\r\n")) << log.toStdString();
        EXPECT_TRUE(QDir(exeDir + QStringLiteral("Data/Text")).isEmpty());
        main.reset();
        ModalSeam::reset();
    }
}

// Paths stored by a program folder that was moved, copied or restored find
// their files where this folder keeps them.
TEST_F(MainWindowFaults, StoredPathsOfAMovedFolderAreFoundInTheUsualPlaces)
{
    writeAll(exeDir + QStringLiteral("Sys/Site.Ssf"), threeSigns());
    writeAll(exeDir + QStringLiteral("Data/Sch/Week.Sch"), QByteArray());
    settings("[Main]\r\nMulti=1\r\nLastMultiFile=C:\\Lumor\\Sys\\Site.Ssf\r\n"
             "LastSchName=/old/place/Lumor/Data/Sch/Week.Sch\r\n");
    TFormMain &m = start();
    m.loadSignList();
    show();
    EXPECT_EQ(m.session().setup().LastMultiFile, exeDir + QStringLiteral("Sys/Site.Ssf"));
    EXPECT_EQ(m.session().setup().LastSchName, exeDir + QStringLiteral("Data/Sch/Week.Sch"));
    EXPECT_EQ(m.session().signList().SignCount(), 3);
    // The three signs sit behind one endpoint at address 0: their replies
    // cannot be told apart, which the load says once, in a box and the log.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("Lobby and Gate: 127.0.0.1:5000; Lobby and Hall: 127.0.0.1:5000; "
                                                      "Gate and Hall: 127.0.0.1:5000")))
        << asked[0].text.toStdString();
    EXPECT_TRUE(readAll(logFile()).contains("share one line and one address"));
}

// A list that cannot be found or read is reported with a box, and exit does
// not write the stand-in default table over the site's list file.
TEST_F(MainWindowFaults, SignListThatDidNotLoadIsReportedAndNotOverwritten)
{
    const struct {
        const char *name;
        bool asFolder; // the named list is a folder: there, but unreadable
        const char *message;
    } rows[] = {{"missing", false, "No file found."}, {"unreadable", true, "Can't read file."}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(exeDir).removeRecursively();
        const QString named = exeDir + QStringLiteral("Lists/Other.Ssf");
        if (row.asFolder)
            QDir().mkpath(named);
        writeAll(exeDir + QStringLiteral("Sys/Lumor.Ssf"), threeSigns());
        settings(("[Main]\r\nMulti=1\r\nLastMultiFile=" + named + "\r\n").toUtf8());
        asked.clear();
        TFormMain &m = start();
        m.loadSignList();
        EXPECT_TRUE(asked.isEmpty()); // not before the window shows
        show();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(shownWhenAsked[0]);
        EXPECT_TRUE(asked[0].text.contains(named)) << asked[0].text.toStdString();
        EXPECT_TRUE(asked[0].text.contains(QString::fromLatin1(row.message))) << asked[0].text.toStdString();

        answers = {MbFirst};
        EXPECT_TRUE(m.FormCloseQuery());
        EXPECT_EQ(m.findChild<TFormUserSet *>(), nullptr); // reported and kept without the window
        EXPECT_EQ(readAll(exeDir + QStringLiteral("Sys/Lumor.Ssf")), threeSigns());
        EXPECT_TRUE(readAll(exeDir + QStringLiteral("lumor.ini")).contains(("LastMultiFile=" + named).toUtf8()));
        main.reset();
    }
}

// A FIFO under the sign list's name does not stop the start before any
// window shows: the start goes on with the default table and says why, as
// for a list that cannot be read, and the FIFO is left as it is at exit.
TEST_F(MainWindowFaults, SignListThatIsAFifoDoesNotStopTheStart)
{
    const QString fifo = exeDir + QStringLiteral("Sys/Lumor.Ssf");
    ASSERT_TRUE(makeNotAFile(NotAFile::Fifo, fifo, 0));
    settings(("[Main]\r\nMulti=1\r\nLastMultiFile=" + fifo + "\r\n").toUtf8());
    TFormMain *m = nullptr;
    {
        const HangWatchdog watchdog("the start with a FIFO as the sign list");
        m = &start();
        m->loadSignList();
        show();
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains(fifo + QStringLiteral(" Can't read file. (is not a regular file (a FIFO))")))
        << asked[0].text.toStdString();
    EXPECT_TRUE(readAll(logFile()).contains("Lumor.Ssf Can't read file. (is not a regular file (a FIFO))"));
    answers = {MbFirst};
    {
        const HangWatchdog watchdog("the exit with a FIFO as the sign list");
        EXPECT_TRUE(m->FormCloseQuery());
    }
    EXPECT_TRUE(QFileInfo(fifo).isFile() == false && QFileInfo::exists(fifo));
}
