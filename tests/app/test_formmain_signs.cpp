// The sign list working through the main window's own link and protocol
// layers against simulated signs.
#include "app/formmain.h"
#include "common/modalseam.h"
#include "common/virtualtimesource.h"
#include "peers/linktraffic.h"
#include "peers/simsign.h"
#include "platform/clock.h"
#include "signlink/formuserset.h"
#include "signlink/signlist.h"
#include "signlink/stsignboard.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

#include "childcontrol.h"
#include "mainwindowfixture.h"
#include "support/deadport.h"
#include "support/scratchfolder.h"
#include "support/testfiles.h"
#include "whilemodal.h"

namespace {

// Builds a LAN sign record on the loopback address with the given port; the "0208" board size is
// the same one the schedule tests turn into a module width of 8 and a height of 2.
_STSignBoard lanSign(const QString &name, quint16 port)
{
    _STSignBoard b;
    b.Send = 1;
    b.BoardName = name;
    b.LinkKind = lkLan;
    b.ComIP = QStringLiteral("127.0.0.1");
    b.BaudPort = QString::number(port);
    b.BoardSize = QStringLiteral("0208");
    b.Notice = name;
    b.BoardNo = QStringLiteral("SignBoard01");
    return b;
}

} // namespace

// Lobby points at a listening simulated sign and Gate at a port nobody answers, so the connection
// test must mark only the first sign as connected.
TEST(MainWindowSigns, ConnectionTestMarksEachSignAndSendsTheBrightnessFrame)
{
    ScratchFolder dir;
    const QString exeDir = dir.path();
    // Every message box is answered with its first button, so no prompt blocks the run.
    ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });

    SimSign answering;
    const quint16 port = answering.listenTcp();
    // Gate's port comes from here; the assert stops the test when no such port could be had,
    // because port 0 would not fail the way the test needs.
    const DeadLocalPort dead;
    const quint16 deadPort = dead.port();
    ASSERT_NE(deadPort, 0);

    QDir().mkpath(exeDir + QStringLiteral("Sys"));
    QFile list(exeDir + QStringLiteral("Sys/two.Ssf"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(lanSign(QStringLiteral("Lobby"), port).serialize());
    list.write(lanSign(QStringLiteral("Gate"), deadPort).serialize());
    list.close();
    QFile ini(exeDir + QStringLiteral("lumor.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Multi=1 makes start-up use the sign list named by LastMultiFile, and Controler1=5 is the
    // configured address that shows up as the 0x05 byte in the brightness frame checked below.
    ini.write(("[Main]\r\nMulti=1\r\nControler1=5\r\nLastMultiFile=" + list.fileName().toUtf8() + "\r\n").data());
    ini.close();

    {
        // The virtual clock is given to the protocol before FormCreate, so every wait during the
        // connection test runs on virtual time rather than real time.
        VirtualTimeSource time;
        TFormMain m(exeDir);
        m.session().protocol().setTimeSource(&time);
        LinkTraffic traffic(time);
        traffic.watch(m.session().protocol());
        // FormCreate must come before loadSignList, because the selector that the list fills
        // belongs to the created window.
        m.FormCreate();
        m.loadSignList();
        ASSERT_EQ(ctl<QComboBox>(m, "cbSign")->count(), 2);
        EXPECT_EQ(ctl<QComboBox>(m, "cbSign")->itemText(0), QStringLiteral("Lobby"));

        // The connection test runs to completion inside this call, so both Connected flags can be
        // checked right after it returns.
        m.signListWindow()->btnConnectClick();
        EXPECT_EQ(m.session().signList().board(0).Connected, 1);
        EXPECT_EQ(m.session().signList().board(1).Connected, 0);

        // Brightness bands 200, 250, 200, 150 and their start hours 6, 10, 18, 22,
        // to the configured address, in the DLE framing.
        ASSERT_EQ(answering.frames().size(), 1);
        EXPECT_EQ(answering.frames()[0].raw,
                  QByteArray("\x10\x02\x05\x00\x09\x44\xC8\xFA\xC8\x96\x06\x0A\x12\x16\x10\x03", 16));
        EXPECT_TRUE(m.isEnabled());
        // No waiting notice may be left open once the test is over.
        EXPECT_EQ(m.signListWindow()->waitNotice(), nullptr);
    }
    // The window is destroyed with the closing brace before the seams are reset, so its teardown
    // still sees the scripted answers.
    ModalSeam::reset();
    Clock::reset();
}

TEST(MainWindowSigns, ClockClosesAnIdleTcpConnection)
{
    ScratchFolder dir;
    const QString exeDir = dir.path();
    ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });
    SimSign sign;
    const quint16 port = sign.listenTcp();
    QFile ini(exeDir + QStringLiteral("lumor.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // ComKind=1 with the address and port sets up one TCP link, and ComCloseTotal=3 is the number
    // of idle ticks the link survives.
    ini.write(QStringLiteral("[Main]\r\nComKind=1\r\nIPAddress=127.0.0.1\r\nIPPort=%1\r\nComCloseTotal=3\r\n")
                  .arg(port).toUtf8());
    ini.close();
    {
        VirtualTimeSource time;
        TFormMain m(exeDir);
        m.session().protocol().setTimeSource(&time);
        LinkTraffic traffic(time);
        traffic.watch(m.session().protocol());
        m.FormCreate(); // opens the configured TCP link
        ASSERT_TRUE(m.session().links().ClientSocket1().isConnected());
        // The real timer is stopped so that only the explicit NowTimerTimer calls below count as
        // ticks.
        ctl<QTimer>(m, "NowTimer")->stop();

        // A frame restarts the idle count; three idle ticks keep the link, the fourth closes it.
        ASSERT_TRUE(m.session().protocol().SendCommandWait(SignTarget::tcp(0), 1, Frames::CMD_POWER));
        ASSERT_TRUE(m.session().links().ClientSocket1().isConnected());
        for (int tick = 0; tick < 3; ++tick)
            m.NowTimerTimer();
        EXPECT_TRUE(m.session().links().ClientSocket1().isConnected());
        m.NowTimerTimer();
        EXPECT_FALSE(m.session().links().ClientSocket1().isConnected());
    }
    ModalSeam::reset();
}

// Start-up loads the list and fills the selector without making the sign-list
// window; the menu command or the Sound command makes it when it needs it, and
// it shows the list loaded before it existed. The exit save needs no window.
class MainWindowSignList : public MainWindowFixture
{
};

TEST_F(MainWindowSignList, WindowIsMadeOnlyWhenACommandNeedsIt)
{
    const struct {
        const char *name;
        bool sound;
    } rows[] = {{"sign-list menu", false}, {"Sound command", true}};
    // Each row starts from an empty folder and a fresh window, so a sign-list window made in one
    // row cannot satisfy the next row.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(exeDir).removeRecursively();
        const QByteArray site =
            lanSign(QStringLiteral("Lobby"), 1).serialize() + lanSign(QStringLiteral("Gate"), 1).serialize();
        writeAll(exeDir + QStringLiteral("Sys/Site.Ssf"), site);
        writeAll(exeDir + QStringLiteral("lumor.ini"),
                 "[Main]\r\nMulti=1\r\nLastMultiFile=" + exeDir.toUtf8() + "Sys/Site.Ssf\r\nLastSignBoardName=Gate\r\n");
        TFormMain &m = start();
        m.loadSignList();
        EXPECT_EQ(m.findChild<TFormUserSet *>(), nullptr);
        QComboBox *selector = ctl<QComboBox>(m, "cbSign");
        ASSERT_EQ(selector->count(), 2);
        EXPECT_EQ(selector->currentText(), QStringLiteral("Gate"));

        // The Sound command's prompt gets its second button, which leads to ticking signs in the
        // sign-list window.
        answers = {MbSecond}; // Sound: only the ticked signs, chosen in the window
        QStringList shown;
        // whileModal triggers the command with the first callable, then hands the modal dialog it
        // opens to the second callable, which reads the rows and closes the dialog.
        whileModal(
            [&] {
                if (row.sound)
                    ctl<QPushButton>(m, "BitBtnSound")->click();
                else
                    ctl<QAction>(m, "NSignMulti")->trigger();
            },
            [&](QDialog &dialog) {
                auto *window = qobject_cast<TFormUserSet *>(&dialog);
                ASSERT_NE(window, nullptr);
                for (int r = 0; r < window->UserGrid->rowCount(); ++r)
                    shown << window->UserGrid->item(r, SignList::ColName)->text();
                EXPECT_EQ(window->btnOpen->isHidden(), row.sound); // Sound only ticks
                dialog.reject();
            });
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Lobby"), QStringLiteral("Gate")}));
        // Exactly one sign-list window exists once the command has needed it.
        EXPECT_EQ(m.findChildren<TFormUserSet *>().size(), 1);
        main.reset();
    }
}

TEST_F(MainWindowSignList, ExitSavesTheLoadedListWithoutTheWindow)
{
    const QByteArray site =
        lanSign(QStringLiteral("Lobby"), 1).serialize() + lanSign(QStringLiteral("Gate"), 1).serialize();
    writeAll(exeDir + QStringLiteral("Sys/Site.Ssf"), site);
    writeAll(exeDir + QStringLiteral("lumor.ini"),
             "[Main]\r\nMulti=1\r\nLastMultiFile=" + exeDir.toUtf8() + "Sys/Site.Ssf\r\n");
    TFormMain &m = start();
    m.loadSignList();
    // The exit question is answered Yes, so FormCloseQuery saves the sign list and the settings.
    answers = {MbFirst};
    EXPECT_TRUE(m.FormCloseQuery());
    EXPECT_EQ(m.findChild<TFormUserSet *>(), nullptr);
    // The list loaded at start-up is written back byte for byte to Sys/Lumor.Ssf, and the settings
    // then name that file as the last list.
    EXPECT_EQ(readAll(exeDir + QStringLiteral("Sys/Lumor.Ssf")), site);
    EXPECT_TRUE(readAll(exeDir + QStringLiteral("lumor.ini")).contains("LastMultiFile=" + exeDir.toUtf8() + "Sys/Lumor.Ssf"));
}
