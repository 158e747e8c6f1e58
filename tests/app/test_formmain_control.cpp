// The sign panel's buttons and the control menu items of the main window,
// against simulated signs.
#include "app/formmain.h"
#include "common/modalseam.h"
#include "common/virtualtimesource.h"
#include "content/previewdriver.h"
#include "peers/linktraffic.h"
#include "peers/simsign.h"
#include "signlink/stsignboard.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

#include "childcontrol.h"
#include "whilemodal.h"
#include "support/scratchfolder.h"

namespace {

// Each test gets a scratch folder that serves as the program folder, a simulated sign listening on
// TCP, and a message answerer that records every message box text in boxes and replies with
// answer; a test writes lumor.ini first and only then builds TFormMain on exeDir.
class MainWindowControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The sign must be listening before writeIni runs, because its port goes into IPPort; a
        // port of 0 means listening failed.
        port = sign.listenTcp();
        ASSERT_NE(port, 0);
        // The lambda reads answer when each box comes up, so a test can change answer between
        // steps and the next box gets the new reply.
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            boxes << r.text;
            return answer;
        });
    }
    // Clearing the answerer removes the lambda that holds this fixture's pointer, so it does not
    // outlive the fixture.
    void TearDown() override { ModalSeam::setMessageAnswerer({}); }

    void writeIni(const QByteArray &extra)
    {
        QFile ini(exeDir + QStringLiteral("lumor.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Main]\r\nComKind=1\r\nIPAddress=127.0.0.1\r\nControler1=5\r\nIPPort=" +
                  QByteArray::number(port) + "\r\n" + extra);
    }
    // The sign takes every frame and never answers.
    void silenceSign()
    {
        SimSign::Fault silent;
        silent.kind = SimSign::Fault::NoReply;
        // A times of -1 keeps the fault for every frame, unlike the single-use times = 1 in the
        // board view test.
        silent.times = -1;
        sign.addFault(silent);
    }
    // A sign list of Lobby (the fixture's sign) and Gate (a sign on otherPort);
    // returns its path.
    QByteArray twoSignList(quint16 otherPort)
    {
        QDir().mkpath(exeDir + QStringLiteral("Sys"));
        QFile list(exeDir + QStringLiteral("Sys/two.Ssf"));
        EXPECT_TRUE(list.open(QIODevice::WriteOnly));
        // Both records share the board number and size, so only the port tells Lobby from Gate.
        for (auto [name, p] : {std::pair{"Lobby", port}, std::pair{"Gate", otherPort}}) {
            _STSignBoard b;
            b.BoardName = QLatin1String(name);
            b.LinkKind = lkLan;
            b.ComIP = QStringLiteral("127.0.0.1");
            b.BaudPort = QString::number(p);
            b.BoardSize = QStringLiteral("0206");
            b.BoardNo = QStringLiteral("SignBoard01");
            list.write(b.serialize());
        }
        // Returned as bytes because the caller splices it straight into the ini text as
        // LastMultiFile.
        return list.fileName().toUtf8();
    }
    QByteArray commands() const
    {
        QByteArray out;
        // One character per frame in arrival order, so a test can compare a whole command sequence
        // such as "AEEBAG" in one check.
        for (const SimSign::Frame &f : sign.frames())
            out.append(char(f.command));
        return out;
    }

    ScratchFolder dir;
    QString exeDir = dir.path();
    SimSign sign;
    quint16 port = 0;
    QStringList boxes;
    int answer = MbFirst;
};

} // namespace

TEST_F(MainWindowControl, SignPanelButtonsSendToTheConfiguredSign)
{
    writeIni({});
    VirtualTimeSource time;
    TFormMain m(exeDir);
    // The protocol and the traffic watcher share one virtual clock, the same clock the callAfter
    // hooks in the later tests run on.
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    // Drops the frames FormCreate sent at start-up, so commands() holds only what the clicks send.
    sign.clearLog();
    ctl<QPushButton>(m, "BitBtnPowerLEDOn")->click();
    // Power On alone sends two frames, A then E; the next two clicks add four more.
    EXPECT_EQ(commands(), QByteArray("AE"));
    ctl<QPushButton>(m, "BitBtnPowerLEDOff")->click();
    ctl<QPushButton>(m, "BitBtnSyncLED")->click();
    EXPECT_EQ(commands(), QByteArray("AEEBAG"));
    // Each frame carries address 5, from Controler1=5 in writeIni.
    for (const SimSign::Frame &f : sign.frames())
        EXPECT_EQ(f.address, 5);

    // The reset releases a pressed preview button.
    auto *preview = ctl<QToolButton>(m, "SpeedButtonPreview");
    // The button is forced enabled and pressed, so the reset has something to release.
    preview->setEnabled(true);
    preview->setChecked(true);
    ctl<QPushButton>(m, "BReset")->click();
    // Only the last frame is checked: the reset ends with K.
    EXPECT_EQ(sign.frames().last().command, 'K');
    EXPECT_FALSE(preview->isChecked());
    EXPECT_TRUE(ctl<QWidget>(m, "PanelEdit")->isEnabled());
    // No message box came up during any of the clicks.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MainWindowControl, MultiSignButtonsGoToTheSelectedSign)
{
    SimSign other;
    // Multi=1 with LastMultiFile loads the two-sign list; the second sign's listening port becomes
    // Gate's.
    writeIni("Multi=1\r\nLastMultiFile=" + twoSignList(other.listenTcp()) + "\r\n");
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    m.loadSignList();
    // Index 1 selects the second entry, so the command must skip the fixture's sign.
    ctl<QComboBox>(m, "cbSign")->setCurrentIndex(1);
    sign.clearLog();
    ctl<QPushButton>(m, "BitBtnPowerLEDOff")->click();
    EXPECT_TRUE(sign.frames().isEmpty());
    ASSERT_EQ(other.frames().size(), 3);
    // The frame goes to Gate with address 0, not with the 5 that the ini sets for the single sign.
    EXPECT_EQ(other.frames()[0].address, 0);
}

TEST_F(MainWindowControl, WeekMaskComesBackFromTheParameterBlock)
{
    writeIni({});
    QDir().mkpath(exeDir + QStringLiteral("SD_Memory"));
    QFile param(exeDir + QStringLiteral("SD_Memory/PARAM000.LMX"));
    ASSERT_TRUE(param.open(QIODevice::WriteOnly));
    // The block is 31 zero bytes except byte 2, set to 0x60; FormCreate must carry that byte into
    // OnOffWeekMask.
    QByteArray block(31, '\0');
    block[2] = char(0x60);
    param.write(block);
    param.close();
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    EXPECT_EQ(m.session().setup().OnOffWeekMask, 0x60);
}

TEST_F(MainWindowControl, ControlDialogFromTheMenuSavesTheSettings)
{
    writeIni({});
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    sign.clearLog();
    // whileModal opens the dialog through the menu handler and presses BSave once the dialog is
    // up.
    whileModal([&] { m.NControlClick(); }, [](QDialog &d) { ctl<QPushButton>(d, "BSave")->click(); });
    EXPECT_EQ(commands(), QByteArray("E"));
    QFile ini(exeDir + QStringLiteral("lumor.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // Only the key's presence is checked, not its value.
    EXPECT_TRUE(ini.readAll().contains("BrightR1="));
}

TEST_F(MainWindowControl, ProgramSettingsOkAsksBeforeTheCaptionsReload)
{
    writeIni({});
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    // A filled cell marked unsaved makes the language change ask first, since its captions reload.
    m.session().schedule().Grid.setCell(1, 1, QStringLiteral("Notice.lag"));
    m.setScheduleSaved(false);
    const QString before = m.session().setup().LangCode;
    // A language other than the current one gives OK a change to ask about; the stored code is
    // compared in lower case at the end.
    const QString other = before == QLatin1String("kor") ? QStringLiteral("ENG") : QStringLiteral("KOR");

    answer = MbThird; // Cancel: the captions stay as they are
    whileModal([&] { m.NProgramSetingClick(); }, [&](QDialog &d) {
        ctl<QComboBox>(d, "cbLanguage")->setCurrentText(other);
        ctl<QPushButton>(d, "BitBtnOk")->click();
    });
    // Exactly one box: the question itself, and Cancel raises no other.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(m.session().setup().LangCode, before);

    answer = MbSecond; // No: the new language is taken
    whileModal([&] { m.NProgramSetingClick(); }, [&](QDialog &d) {
        ctl<QComboBox>(d, "cbLanguage")->setCurrentText(other);
        ctl<QPushButton>(d, "BitBtnOk")->click();
    });
    // The second OK asks again, adding one more box.
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(m.session().setup().LangCode, other.toLower());
}

TEST_F(MainWindowControl, SignPanelWaitsWhileACommandWaitsForItsSign)
{
    writeIni({});
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    sign.clearLog();
    // Silenced after clearLog, so the first Power On frame is still logged but never answered.
    silenceSign();
    answer = MbFirst;

    QStringList disabledDuring;
    QString statusAfterKey;
    // Runs on the virtual clock while the click below is still waiting for the silent sign, so the
    // checks see the window mid-command.
    time.callAfter(1500, nullptr, [&] {
        for (const char *name : {"BitBtnPowerLEDOff", "BitBtnSyncLED", "BReset", "BitBtnSound", "cbSign"}) {
            if (!ctl<QWidget>(m, name)->isEnabled())
                disabledDuring << QLatin1String(name);
        }
        if (!m.menuBar()->isEnabled())
            disabledDuring << QStringLiteral("menu");
        // A screen reader's press does nothing on a disabled button; a command
        // started past the buttons is refused with a status text.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(ctl<QPushButton>(m, "BitBtnSyncLED"));
        ASSERT_NE(face, nullptr);
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Calling the handler directly goes past the disabled button; the status text it leaves is
        // recorded.
        m.BitBtnSyncLEDClick();
        statusAfterKey = m.statusText(1);
    });
    m.show();
    QApplication::setActiveWindow(&m);
    ctl<QPushButton>(m, "BitBtnPowerLEDOn")->setFocus();
    ctl<QPushButton>(m, "BitBtnPowerLEDOn")->click();

    EXPECT_EQ(QApplication::focusWidget(), ctl<QPushButton>(m, "BitBtnPowerLEDOn")); // the keyboard's place is kept
    EXPECT_EQ(disabledDuring, (QStringList{QStringLiteral("BitBtnPowerLEDOff"), QStringLiteral("BitBtnSyncLED"),
                                           QStringLiteral("BReset"), QStringLiteral("BitBtnSound"),
                                           QStringLiteral("cbSign"), QStringLiteral("menu")}));
    EXPECT_EQ(statusAfterKey, m.session().protocol().linkBusyText());
    // Only the first A went out: neither the accessible press nor the direct call sent a frame.
    EXPECT_EQ(commands(), QByteArray("A"));
    for (const char *name : {"BitBtnPowerLEDOn", "BitBtnPowerLEDOff", "BitBtnSyncLED", "BReset", "BitBtnSound", "cbSign"})
        EXPECT_TRUE(ctl<QWidget>(m, name)->isEnabled()) << name;
    EXPECT_TRUE(m.menuBar()->isEnabled());
}

// The keyboard's place is the user's: a command neither moves the focus while
// it waits nor puts it back when it ends, so a Space meant for the control the
// user went to meanwhile acts there and sends no second command.
TEST_F(MainWindowControl, FocusStaysWhereTheUserPutsItWhileACommandWaits)
{
    writeIni({});
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    sign.clearLog();
    silenceSign();
    m.show();
    QApplication::setActiveWindow(&m);
    auto *powerOn = ctl<QPushButton>(m, "BitBtnPowerLEDOn");
    auto *preview = ctl<QToolButton>(m, "SpeedButtonPreview");
    ASSERT_TRUE(powerOn && preview);
    // Recorded so both checks compare against the start state, whichever it is.
    const bool previewAtStart = preview->isChecked();

    QWidget *focusWhileWaiting = nullptr;
    bool previewActedWhileWaiting = false;
    time.callAfter(1500, nullptr, [&] {
        focusWhileWaiting = QApplication::focusWidget();
        preview->setFocus(Qt::TabFocusReason); // the user moves on
        // Space on the preview button toggles it while Power On is still waiting.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        previewActedWhileWaiting = preview->isChecked() != previewAtStart;
    });
    powerOn->setFocus(Qt::TabFocusReason);
    QTest::keyClick(powerOn, Qt::Key_Space); // Power On, waiting for a sign that never answers

    EXPECT_EQ(focusWhileWaiting, powerOn) << "the focus left the pressed button";
    EXPECT_TRUE(previewActedWhileWaiting);
    EXPECT_EQ(QApplication::focusWidget(), preview) << "the end of the command moved the focus";
    // A second Space toggles the preview back; commands() staying "A" shows the key never reached
    // Power On.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(preview->isChecked(), previewAtStart);
    EXPECT_EQ(commands(), QByteArray("A"));
}

TEST_F(MainWindowControl, ScreenReaderCannotPressSignButtonsUnderAModalDialog)
{
    writeIni({});
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    m.show();
    sign.clearLog();
    QStringList actions;
    // The menu handler opens a modal dialog; inside it, each sign button's accessible actions are
    // collected and then pressed.
    whileModal([&] { m.NPowerOnOffClick(); },
               [&](QDialog &dialog) {
                   for (const char *name : {"BitBtnPowerLEDOn", "BitBtnPowerLEDOff", "BitBtnSyncLED", "BReset"}) {
                       QAccessibleInterface *face = QAccessible::queryAccessibleInterface(ctl<QPushButton>(m, name));
                       ASSERT_NE(face, nullptr);
                       actions << face->actionInterface()->actionNames();
                       face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                   }
                   dialog.reject();
               });
    // Under the modal dialog no button offers an action, and nothing reaches the sign.
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_TRUE(sign.frames().isEmpty());
    // Once the dialog is gone the press works again.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(ctl<QPushButton>(m, "BitBtnPowerLEDOn"));
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Same two frames as a plain Power On click.
    EXPECT_EQ(commands(), QByteArray("AE"));
}

// Board view's question holds the link like a command: the sign panel and the
// selector wait for it, and its sign stays the one it started on. Started while
// another command waits, it is refused with the same words.
TEST_F(MainWindowControl, BoardViewWaitsItsTurnAndKeepsItsSign)
{
    SimSign other;
    // BoardView=1 makes the board view button available next to the two-sign list.
    writeIni("Multi=1\r\nBoardView=1\r\nLastMultiFile=" + twoSignList(other.listenTcp()) + "\r\n");
    VirtualTimeSource time;
    TFormMain m(exeDir);
    m.session().protocol().setTimeSource(&time);
    LinkTraffic traffic(time);
    traffic.watch(m.session().protocol());
    m.FormCreate();
    m.loadSignList();
    QComboBox *selector = ctl<QComboBox>(m, "cbSign");
    QToolButton *boardView = ctl<QToolButton>(m, "SpeedButtonLEDScreen");
    // Index 0 is Lobby, the fixture's sign, which board view asks.
    selector->setCurrentIndex(0);
    SimSign::Fault silent;
    silent.kind = SimSign::Fault::NoReply;
    // Only board view's first question goes unanswered; later frames get replies.
    silent.times = 1;
    sign.addFault(silent);
    sign.clearLog();

    QStringList enabledDuring;
    QStringList statusesDuring;
    time.callAfter(1500, nullptr, [&] {
        for (const char *name : {"BitBtnPowerLEDOn", "BitBtnPowerLEDOff", "BitBtnSyncLED", "BReset", "BitBtnSound",
                                 "cbSign"}) {
            if (ctl<QWidget>(m, name)->isEnabled())
                enabledDuring << QLatin1String(name);
        }
        if (m.menuBar()->isEnabled())
            enabledDuring << QStringLiteral("menu");
        // Past the disabled controls: each is refused, and the sign board
        // view asks stays the one it started on.
        for (const std::function<void()> &start : std::initializer_list<std::function<void()>>{
                 [&] { m.BitBtnPowerLEDOnClick(); }, [&] { m.BitBtnSyncLEDClick(); }, [&] { m.BitBtnSoundClick(); }}) {
            // The status is cleared before each call, so each recorded text comes from that call
            // alone.
            m.showStatus(QString(), 1);
            start();
            statusesDuring << m.statusText(1);
        }
        // Gate is picked mid-wait; Gate's empty log afterwards shows board view kept Lobby.
        selector->setCurrentIndex(1);
        m.cbSignClick(1);
    });
    boardView->click();
    // The wait ended without reply, yet board view stays down.
    ASSERT_TRUE(m.preview().boardViewDown());
    EXPECT_EQ(enabledDuring, QStringList());
    EXPECT_EQ(statusesDuring, QStringList(3, m.session().protocol().linkBusyText()));
    EXPECT_TRUE(other.frames().isEmpty());
    for (const char *name : {"BitBtnPowerLEDOn", "cbSign"})
        EXPECT_TRUE(ctl<QWidget>(m, name)->isEnabled()) << name;
    EXPECT_TRUE(m.menuBar()->isEnabled());

    // The item ends: board view asks its own sign again, not the one picked since.
    m.preview().WMPreviewNext(2);
    ASSERT_EQ(sign.frames().size(), 2);
    EXPECT_EQ(sign.frames().at(1).command, 'a');
    EXPECT_TRUE(other.frames().isEmpty());
    boardView->click();
    ASSERT_FALSE(m.preview().boardViewDown());

    // The other way round: board view clicked while a command waits.
    other.addFault(silent);
    bool viewDown = true;
    QString viewStatus;
    time.callAfter(1500, nullptr, [&] {
        boardView->click();
        // Either flag counts as board view having started.
        viewDown = m.preview().boardViewDown() || boardView->isChecked();
        viewStatus = m.statusText(1);
    });
    m.BitBtnPowerLEDOnClick();
    EXPECT_FALSE(viewDown);
    EXPECT_EQ(viewStatus, m.session().protocol().linkBusyText());
    // Lobby's log is unchanged, so the refused board view sent nothing.
    EXPECT_EQ(sign.frames().size(), 2);
    ASSERT_EQ(other.frames().size(), 1);
    EXPECT_EQ(other.frames().at(0).command, 'A');
}
