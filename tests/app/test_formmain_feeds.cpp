// The data feeds in the running main window: the data server's listening
// port, the data-file timer, the colour button and the feed dialogs.
#include "app/formmain.h"
#include "common/modalseam.h"
#include "common/virtualtimesource.h"
#include "platform/clock.h"
#include "peers/dataserverclient.h"
#include "peers/linktraffic.h"
#include "peers/simsign.h"
#include "support/deadport.h"
#include "support/feedprobes.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <unistd.h>

#include "childcontrol.h"
#include "whilemodal.h"

namespace {

// Each test gets a fresh temporary program folder, a simulated sign listening on TCP, and a
// reserved port for the data server. A message answerer records the text of every message box.
class MainWindowFeeds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        exeDir = dir.path() + QLatin1Char('/');
        // listenTcp returns 0 when the sign could not listen, and the assertion stops the test in
        // that case.
        port = sign.listenTcp();
        ASSERT_NE(port, 0);
        serverPort = reserved.port();
        ASSERT_NE(serverPort, 0);
        // Each message box text is stored in boxes and answered with the first button, so no box
        // blocks a test and tests can check that none appeared.
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            boxes << r.text;
            return int(MbFirst);
        });
    }
    // The answerer captures this fixture, so it is removed before the fixture is destroyed.
    void TearDown() override { ModalSeam::reset(); }

    void writeIni(const QByteArray &extra)
    {
        QFile ini(exeDir + QStringLiteral("lumor.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Main]\r\nComKind=1\r\nIPAddress=127.0.0.1\r\nControler1=3\r\nIPPort=" + QByteArray::number(port)
                  + "\r\nReceiveData=2\r\nServerListenAddress=127.0.0.1\r\nServerPort="
                  + QByteArray::number(serverPort) + "\r\n" + extra);
    }

    // The data server's port, kept from other processes until the program listens there.
    FreePortForListening reserved;
    QTemporaryDir dir;
    QString exeDir;
    SimSign sign;
    quint16 port = 0;
    quint16 serverPort = 0;
    QStringList boxes;
};

} // namespace

TEST_F(MainWindowFeeds, DataServerRecordReachesTheSignAndIsAnswered)
{
    writeIni({});
    VirtualTimeSource time;
    TFormMain m(exeDir);
    // The protocol's waits run on virtual time, and LinkTraffic watches it on the same source.
    // Both are set before FormCreate, after which the data server is listening.
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    ASSERT_TRUE(m.session().dataServer().isListening());
    EXPECT_EQ(m.session().dataServer().serverAddress(), QHostAddress(QHostAddress::LocalHost));
    DataServerClient client;
    ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), serverPort));
    // One record of '#'-separated fields is sent, and the test then waits up to 20000 ms for one
    // reply.
    client.send(DataServerClient::record({"abc#7150#6523#18000#1000#"}));
    ASSERT_TRUE(client.waitForReplies(1, 20000));
    ASSERT_EQ(sign.frames().size(), 1);
    EXPECT_EQ(sign.frames().first().command, 'U');
    // The frame's address, 3, is the same number as Controler1 in writeIni.
    EXPECT_EQ(sign.frames().first().address, 3);
    EXPECT_EQ(sign.frames().first().data.left(4), QByteArray("21.5"));
    EXPECT_EQ(client.replies().first().left(6), QByteArray("STX!01"));
    // Besides forwarding the record, the data server writes Sys/ServerData.dat in the program
    // folder.
    EXPECT_TRUE(QFile::exists(exeDir + QStringLiteral("Sys/ServerData.dat")));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MainWindowFeeds, PeerNotAllowedReachesNoSign)
{
    writeIni("ServerAllowedPeers=192.0.2.10\r\n");
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    DataServerClient client;
    ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), serverPort));
    client.send(DataServerClient::record({"abc#7150#6523#18000#1000#"}));
    ASSERT_TRUE(client.waitForClose());
    EXPECT_TRUE(sign.frames().isEmpty());
}

TEST_F(MainWindowFeeds, DataFileTimerFollowsReceiveAutoAndTheDialog)
{
    writeIni("ReceiveAuto=1\r\n");
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    EXPECT_TRUE(DataFileFeedProbe::timerOn(m.session().dataFileFeed()));
    // The first function opens the modal time dialog and the second acts on it. Rejecting after OK
    // ends the modal loop even if OK left the dialog open.
    whileModal([&] { ctl<QAction>(m, "NReceiveTime")->trigger(); },
               [](QDialog &d) {
                   EXPECT_EQ(d.objectName(), QStringLiteral("FormGolfDataTime"));
                   // The radio item is set through its checked property, since it is looked up
                   // only as a QWidget.
                   ctl<QWidget>(d, "rgAutoItem0")->setProperty("checked", true);
                   ctl<QPushButton>(d, "BitBtnOk")->click();
                   d.reject();
               });
    EXPECT_FALSE(DataFileFeedProbe::timerOn(m.session().dataFileFeed()));
    EXPECT_FALSE(m.session().setup().ReceiveAuto);
}

TEST_F(MainWindowFeeds, ColourButtonAndDialogs)
{
    writeIni({});
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    auto *sendForm = ctl<QPushButton>(m, "SendForm");
    sendForm->click();
    ASSERT_EQ(sign.frames().size(), 1);
    EXPECT_EQ(sign.frames().first().command, 'V');
    // These are the 96 bytes starting at offset 8 of the raw frame, and with these settings all of
    // them are zero.
    EXPECT_EQ(sign.frames().first().raw.mid(8, 96), QByteArray(96, '\0'));
    EXPECT_TRUE(sendForm->isEnabled());

    whileModal([&] { ctl<QAction>(m, "NWeatherSet")->trigger(); },
               [](QDialog &d) {
                   EXPECT_EQ(d.objectName(), QStringLiteral("FormWeatherSet"));
                   d.reject();
               });
    QFile::remove(exeDir + QStringLiteral("lumor.ini"));
    whileModal([&] { ctl<QAction>(m, "NGolfColor")->trigger(); },
               [](QDialog &d) {
                   EXPECT_EQ(d.objectName(), QStringLiteral("FormMRInput"));
                   d.reject();
               });
    EXPECT_TRUE(QFile::exists(exeDir + QStringLiteral("lumor.ini"))); // written however it closed
}

// A shut-down signal while the data server's lines wait for a sign that does
// not answer: the lines still waiting are dropped and counted in one line, and
// the exit line is the log's last, although the line being sent ends after it.
TEST_F(MainWindowFeeds, DataServerLinesDroppedAtShutdownAreCountedBeforeTheExitLine)
{
    writeIni({});
    Clock::setOverride([] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); });
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    // Without this call SIGTERM would not start the shut-down that emits shutDownDone.
    m.watchShutdownSignals();
    bool done = false;
    QObject::connect(&m, &TFormMain::shutDownDone, [&] { done = true; });
    SimSign::Fault hold;
    hold.kind = SimSign::Fault::Hold;
    hold.times = -1;
    sign.addFault(hold);
    // The first line reaches the sign and waits for its answer; then the signal comes.
    QObject::connect(&sign, &SimSign::frameReceived, &m, [] { ::kill(::getpid(), SIGTERM); }, Qt::QueuedConnection);
    DataServerClient client;
    ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), serverPort));
    client.send(DataServerClient::record({"a#7150#6523#18000#1000#", "b#7150#6523#18000#1000#",
                                          "c#7150#6523#18000#1000#"}));
    QDeadlineTimer deadline(20000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(done);
    // Whatever still winds down (the send the closed link ends) logs nothing more.
    QCoreApplication::processEvents();
    // The clock is reset before any assertion, so an ASSERT that returns early cannot leave the
    // override in place.
    Clock::reset();

    EXPECT_EQ(sign.frames().size(), 1);
    const QList<QByteArray> lines = readAll(exeDir + QStringLiteral("Log/20260309.log")).split('\n');
    ASSERT_GE(lines.size(), 3);
    // The log ends with a newline, so splitting on '\n' leaves an empty last element. Each line
    // keeps its '\r'.
    EXPECT_TRUE(lines[lines.size() - 1].isEmpty());
    EXPECT_TRUE(lines[lines.size() - 2].endsWith("\t Exit Program\r")) << lines[lines.size() - 2].toStdString();
    EXPECT_TRUE(lines[lines.size() - 3].contains("Data server: 3 waiting lines dropped at shut-down"))
        << lines[lines.size() - 3].toStdString();
}
