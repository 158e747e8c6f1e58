// The transfer button of the main window, end to end against the simulated
// sign: the options dialog, the progress dialog, the window held meanwhile,
// and the sign's card holding the sign data.
#include "app/formmain.h"
#include "common/modalseam.h"
#include "common/workingfolders.h"
#include "platform/atomicfile.h"
#include "common/virtualtimesource.h"
#include "support/testfiles.h"
#include "peers/linktraffic.h"
#include "peers/simsign.h"
#include "platform/clock.h"
#include "schedule/formtransfer.h"
#include "schedule/formtransferoption.h"
#include "schedule/signdatatransfer.h"
#include "schedule/stschitem.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <unistd.h>

#include "childcontrol.h"
#include "schedulerecord.h"
#include "whilemodal.h"

namespace {

_STSchItem record(int no, quint8 kind, const QString &name, int startPage)
{
    return scheduleRecord(no, kind, name, startPage);
}

class MainWindowTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        exeDir = dir.path() + QLatin1Char('/');
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); });
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            asked.append(r);
            return int(MbSecond);
        });
        sign.setTimeSource(&time);
        sign.card().setFrameBytes(6 * 2 * 64);
        port = sign.listenTcp();
        ASSERT_NE(port, 0);
        const QByteArray movie = animationFile(2, 6, 2, 13);
        writeAll(exeDir + QStringLiteral("Data/Movie/clip.lmx"), movie);
        schedulePath = exeDir + QStringLiteral("Data/Sch/Show.Sch");
        writeAll(schedulePath, record(1, ftMessage1, QStringLiteral("Message1"), 0).serialize()
                                   + record(2, ftFrame, QStringLiteral("clip.lmx"), 0).serialize()
                                   + record(3, ftMessage1 + 1, QStringLiteral("Message2"), 1).serialize());
    }
    void TearDown() override
    {
        main.reset();
        ModalSeam::reset();
        Clock::reset();
        QDir::setCurrent(QDir::tempPath());
    }
    TFormMain &start()
    {
        writeAll(exeDir + QStringLiteral("lumor.ini"),
                 "[Main]\r\nComKind=1\r\nIPAddress=127.0.0.1\r\nIPPort=" + QByteArray::number(port)
                     + "\r\nModuleWidth=6\r\nModuleHeight=2\r\nLastSchName=" + schedulePath.toUtf8() + "\r\n");
        main = std::make_unique<TFormMain>(exeDir);
        main->session().protocol().setTimeSource(&time); // the connection's settling wait too
        traffic.watch(main->session().protocol());
        main->FormCreate();
        return *main;
    }

    VirtualTimeSource time;
    LinkTraffic traffic{time};
    SimSign sign;
    quint16 port = 0;
    QTemporaryDir dir;
    QString exeDir;
    QString schedulePath;
    std::unique_ptr<TFormMain> main;
    QList<MessageBoxRequest> asked;
};

} // namespace

TEST_F(MainWindowTransferTest, TransferButtonSendsTheSavedScheduleToTheSign)
{
    TFormMain &m = start();
    QToolButton *button = ctl<QToolButton>(m, "SpeedButtonSchTransfer");
    ASSERT_TRUE(button->isEnabled());

    // The options dialog: every animation ticked, then Send.
    int optionsShown = 0;
    QTimer::singleShot(0, &m, [&] {
        auto *options = qobject_cast<TFormTransferOption *>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        ++optionsShown;
        options->findChild<QRadioButton *>(QStringLiteral("RadioButtonSelectAll"))->click();
        options->findChild<QPushButton *>(QStringLiteral("BitBtnOk"))->click();
    });
    // While blocks go out: the progress dialog shows, the window holds, and a
    // close asks first (answered No: the transfer goes on).
    bool looked = false;
    QObject::connect(&m.transfer(), &SignDataTransfer::progressChanged, &m, [&] {
        if (looked || m.transfer().TransferFilePercent <= 0)
            return;
        looked = true;
        auto *progress = m.findChild<TFormTransfer *>();
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->isVisible());
        EXPECT_FALSE(m.menuBar()->isEnabled());
        EXPECT_FALSE(ctl<QWidget>(m, "PanelSchButton")->isEnabled());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(m.close());
    });
    button->click();

    EXPECT_EQ(optionsShown, 1);
    EXPECT_TRUE(looked);
    ASSERT_EQ(asked.size(), 1) << "only the question at the close";
    EXPECT_TRUE(asked.first().text.contains(QLatin1String("Cancel it?")));
    EXPECT_EQ(m.findChild<TFormTransfer *>(), nullptr);
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(m.menuBar()->isEnabled());
    EXPECT_EQ(m.statusText(1), QStringLiteral("Show.Sch transfer complete"));

    QString order;
    for (const SimSign::Frame &f : sign.frames())
        if (order.isEmpty() || order.back() != QChar(f.command))
            order += QChar(f.command);
    EXPECT_EQ(order, QStringLiteral("EWRQE"));
    const SimCard &card = sign.card();
    EXPECT_TRUE(card.complete());
    EXPECT_EQ(card.movie(0), readAll(exeDir + QStringLiteral("SD_Memory/MOVIE000.lmx")));
    EXPECT_EQ(card.frameFile(), readAll(exeDir + QStringLiteral("SD_Memory/FRAME000.LMX")));
    EXPECT_EQ(card.frameFile().size(), 2 * 6 * 2 * 64);
}

// A disk error at every removal of a sign data build (the old set's backups
// and the journal): the new set is on the card and is the saved one, said as
// such; the next Save completes what the journal still lists and saves, a
// Transfer sends the new set, and the next start finds nothing to do.
TEST_F(MainWindowTransferTest, FailedRemovalsOfABuildNeverBlockTheNextSaveOrTransfer)
{
    TFormMain &m = start();
    m.show();
    const QString sd = exeDir + QStringLiteral("SD_Memory");
    QTest::mouseClick(ctl<QPushButton>(m, "BSave"), Qt::LeftButton);
    ASSERT_EQ(m.statusText(1), QStringLiteral("Show.Sch saved."));
    ASSERT_TRUE(QFileInfo::exists(sd + QStringLiteral("/FRAME000.LMX")));

    setDiskFault([&](DiskStep step, const QString &at) {
        return step == DiskStep::Remove && QFileInfo(at).absolutePath() == QFileInfo(sd).absoluteFilePath() ? EIO : 0;
    });
    QTest::mouseClick(ctl<QPushButton>(m, "BSave"), Qt::LeftButton);
    setDiskFault(nullptr);
    EXPECT_TRUE(m.statusText(1).startsWith(QStringLiteral("FRAME000.LMX saved; an old file could not be removed")))
        << m.statusText(1).toStdString();
    EXPECT_TRUE(m.statusText(1).contains(QStringLiteral("Input/output error"))) << m.statusText(1).toStdString();
    EXPECT_TRUE(QFileInfo::exists(sd + QStringLiteral("/FRAME000.LMX.lumor-commit")));
    EXPECT_TRUE(asked.isEmpty()) << "saved: no failure box";

    QTest::mouseClick(ctl<QPushButton>(m, "BSave"), Qt::LeftButton);
    EXPECT_EQ(m.statusText(1), QStringLiteral("Show.Sch saved."));
    EXPECT_EQ(QDir(sd).entryList({QStringLiteral("*.lumor-*")}, QDir::AllEntries | QDir::Hidden), QStringList());

    QTimer::singleShot(0, &m, [&] {
        auto *options = qobject_cast<TFormTransferOption *>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        options->findChild<QRadioButton *>(QStringLiteral("RadioButtonSelectAll"))->click();
        options->findChild<QPushButton *>(QStringLiteral("BitBtnOk"))->click();
    });
    ctl<QToolButton>(m, "SpeedButtonSchTransfer")->click();
    EXPECT_EQ(m.statusText(1), QStringLiteral("Show.Sch transfer complete"));
    EXPECT_TRUE(sign.card().complete());
    EXPECT_EQ(sign.card().frameFile(), readAll(sd + QStringLiteral("/FRAME000.LMX")));
    EXPECT_TRUE(asked.isEmpty());

    main.reset();
    QStringList removed;
    EXPECT_EQ(WorkingFolders(exeDir).completeInterruptedSaves(&removed), QStringList());
    EXPECT_EQ(removed, QStringList());
}

// A transfer whose build could not remove an old file of the last one sends
// the new set, and its end on the status bar still names the file that stayed.
TEST_F(MainWindowTransferTest, ATransferWhoseBuildLeftAnOldFileNamesItOnTheStatusBar)
{
    TFormMain &m = start();
    m.show();
    const QString sd = exeDir + QStringLiteral("SD_Memory");
    QTest::mouseClick(ctl<QPushButton>(m, "BSave"), Qt::LeftButton);
    ASSERT_EQ(m.statusText(1), QStringLiteral("Show.Sch saved."));
    QTimer::singleShot(0, &m, [&] {
        auto *options = qobject_cast<TFormTransferOption *>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        options->findChild<QRadioButton *>(QStringLiteral("RadioButtonSelectAll"))->click();
        options->findChild<QPushButton *>(QStringLiteral("BitBtnOk"))->click();
    });
    setDiskFault([&](DiskStep step, const QString &at) {
        return step == DiskStep::Remove && QFileInfo(at).absolutePath() == QFileInfo(sd).absoluteFilePath() ? EIO : 0;
    });
    ctl<QToolButton>(m, "SpeedButtonSchTransfer")->click();
    setDiskFault(nullptr);
    EXPECT_TRUE(m.statusText(1).startsWith(
        QStringLiteral("Show.Sch transfer complete; FRAME000.LMX saved; an old file could not be removed (")))
        << m.statusText(1).toStdString();
    EXPECT_TRUE(m.statusText(1).contains(QStringLiteral("Input/output error"))) << m.statusText(1).toStdString();
    EXPECT_TRUE(sign.card().complete());
    EXPECT_EQ(sign.card().frameFile(), readAll(sd + QStringLiteral("/FRAME000.LMX")));
}

// A transfer whose build the card cannot take sends nothing and says why
// where the user looks: the status bar keeps the file and the reason and that
// the card's files were kept, and the box (the user pressed a button) says the same.
TEST_F(MainWindowTransferTest, ATransferTheCardCannotTakeSaysTheFileAndWhy)
{
    TFormMain &m = start();
    m.show();
    const QString sd = exeDir + QStringLiteral("SD_Memory");
    setDiskFault([&](DiskStep step, const QString &at) {
        return step == DiskStep::Write && at == sd + QStringLiteral("/MOVIE000.lmx") ? ENOSPC : 0;
    });
    ctl<QToolButton>(m, "SpeedButtonSchTransfer")->click();
    setDiskFault(nullptr);
    const QString why = QStringLiteral("FRAME000.LMX Can't save file. MOVIE000.lmx: the card is full. The sign data files"
                                       " on the card were kept as they were.");
    EXPECT_EQ(m.statusText(1), QStringLiteral("The sign data could not be built; nothing was sent. ") + why);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains(why)) << asked[0].text.toStdString();
    EXPECT_TRUE(sign.frames().isEmpty());
    // The parameter block the start-up writes, and nothing of the build.
    EXPECT_EQ(QDir(sd).entryList(QDir::Files | QDir::Hidden), QStringList{"PARAM000.LMX"});
}

// "No" at the save question sends the grid as Lumor.Sch: the options window
// names that file, not the schedule open in the grid, and the end of a
// transfer that left the animation unticked counts it.
TEST_F(MainWindowTransferTest, AfterNoTheOptionsNameTheFileSentAndTheEndCountsWhatWasLeftOut)
{
    TFormMain &m = start();
    m.session().schedule().SchSaved = false;
    QString named;
    QTimer::singleShot(0, &m, [&] {
        auto *options = qobject_cast<TFormTransferOption *>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        named = options->findChild<QLabel *>(QStringLiteral("LabelSchedule"))->text();
        options->findChild<QPushButton *>(QStringLiteral("BitBtnOk"))->click(); // nothing ticked
    });
    ctl<QToolButton>(m, "SpeedButtonSchTransfer")->click();

    ASSERT_EQ(asked.size(), 1) << "the save question";
    EXPECT_TRUE(QFileInfo::exists(exeDir + QStringLiteral("Data/Sch/Lumor.Sch")));
    EXPECT_EQ(named, QStringLiteral("Lumor.Sch"));
    EXPECT_EQ(m.statusText(1), QStringLiteral("Lumor.Sch transfer complete; 1 animation(s) not sent (not ticked in "
                                              "the Transfer Option window)"));
    EXPECT_TRUE(sign.card().movieNumbers().isEmpty());
}

// SIGTERM in the middle of a transfer ends the run without a question: the
// transfer stops, the progress dialog goes and the exit is logged.
TEST_F(MainWindowTransferTest, ShutdownSignalDuringATransferEndsWithoutAsking)
{
    TFormMain &m = start();
    m.watchShutdownSignals();
    bool done = false;
    QObject::connect(&m, &TFormMain::shutDownDone, [&] { done = true; });
    QTimer::singleShot(0, &m, [&] {
        auto *options = qobject_cast<TFormTransferOption *>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        options->findChild<QPushButton *>(QStringLiteral("BitBtnOk"))->click();
    });
    bool signalled = false;
    QObject::connect(&m.transfer(), &SignDataTransfer::progressChanged, &m, [&] {
        if (signalled || m.transfer().TransferFilePercent <= 0)
            return;
        signalled = true;
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    });
    asked.clear();
    ctl<QToolButton>(m, "SpeedButtonSchTransfer")->click();
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    ASSERT_TRUE(signalled);
    ASSERT_TRUE(done);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(m.findChild<TFormTransfer *>(), nullptr);
    EXPECT_FALSE(sign.card().complete());
    const QByteArray log = readAll(exeDir + QStringLiteral("Log/20260309.log"));
    EXPECT_TRUE(log.contains("Shut down by SIGTERM")) << log.toStdString();
    // The transfer's own loop ends after the exit steps: the exit line stays the last.
    EXPECT_TRUE(log.endsWith("\t Exit Program\r\n")) << log.toStdString();
}

TEST_F(MainWindowTransferTest, ScreenReaderToggleStartsTheTransferAsAClickDoes)
{
    TFormMain &m = start();
    QToolButton *button = ctl<QToolButton>(m, "SpeedButtonSchTransfer");
    ASSERT_TRUE(button->isEnabled());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    EXPECT_TRUE(face->state().checkable);
    EXPECT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    // The command starts: its options dialog comes up while the button is down.
    bool optionsShown = false;
    QTimer::singleShot(0, &m, [&] {
        auto *options = qobject_cast<TFormTransferOption *>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        optionsShown = true;
        EXPECT_TRUE(button->isChecked());
        options->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
    });
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(optionsShown);
    // Cancelled: the button is up again, ready for the next toggle.
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(sign.frames().isEmpty());
}

// Escape, the close box and Cancel on the progress dialog end the transfer
// alike: nothing more reaches the sign, and the dialog does not come back.
TEST_F(MainWindowTransferTest, EveryWayOfClosingTheProgressCancelsTheTransfer)
{
    const std::pair<const char *, std::function<void(TFormTransfer &)>> ways[] = {
        {"Escape", [](TFormTransfer &p) { QTest::keyClick(&p, Qt::Key_Escape); }},
        {"close box", [](TFormTransfer &p) { p.close(); }},
        {"Cancel", [](TFormTransfer &p) { p.findChild<QPushButton *>(QStringLiteral("BCancel"))->click(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.first);
        const std::function<void(TFormTransfer &)> &closeIt = way.second;
        sign.clearLog();
        TFormMain &m = start();
        QTimer::singleShot(0, &m, [&] {
            auto *options = qobject_cast<TFormTransferOption *>(QApplication::activeModalWidget());
            ASSERT_NE(options, nullptr);
            options->findChild<QRadioButton *>(QStringLiteral("RadioButtonSelectAll"))->click();
            options->findChild<QPushButton *>(QStringLiteral("BitBtnOk"))->click();
        });
        bool closed = false;
        bool cameBack = false;
        QObject::connect(&m.transfer(), &SignDataTransfer::progressChanged, &m, [&] {
            auto *progress = m.findChild<TFormTransfer *>();
            if (closed) {
                cameBack = cameBack || (progress && progress->isVisible());
                return;
            }
            if (!progress || m.transfer().TransferFilePercent <= 0)
                return;
            closed = true;
            closeIt(*progress);
            EXPECT_FALSE(progress->isVisible());
        });
        ctl<QToolButton>(m, "SpeedButtonSchTransfer")->click();

        ASSERT_TRUE(closed);
        EXPECT_FALSE(cameBack);
        EXPECT_EQ(m.statusText(1), QStringLiteral("Show.Sch transfer cancelled"));
        EXPECT_FALSE(sign.card().complete());
        QString sent;
        for (const SimSign::Frame &f : sign.frames())
            sent += QChar(f.command);
        EXPECT_FALSE(sent.contains(QLatin1Char('R'))) << sent.toStdString();
        EXPECT_FALSE(sent.contains(QLatin1Char('Q'))) << sent.toStdString();
        main.reset();
    }
}

TEST_F(MainWindowTransferTest, ProgramSettingsAskBeforeTheOpenScheduleIsReplaced)
{
    TFormMain &m = start();
    Schedule &s = m.session().schedule();
    ASSERT_TRUE(s.SchSaved);
    ASSERT_EQ(s.CurSchName, schedulePath);
    int answer = MbSecond;
    ModalSeam::setMessageAnswerer([&](const MessageBoxRequest &r) {
        asked.append(r);
        return answer;
    });
    const auto okInProgramSettings = [&] {
        whileModal([&] { m.NProgramSetingClick(); },
                   [](QDialog &d) { ctl<QPushButton>(d, "BitBtnOk")->click(); });
    };

    // No: the schedule stays open as it was.
    okInProgramSettings();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().text.contains(QLatin1String("Show.Sch")));
    EXPECT_EQ(s.CurSchName, schedulePath);
    EXPECT_EQ(m.gridCell(1, 1), QStringLiteral("Message1"));
    EXPECT_TRUE(s.SchSaved);

    // Yes: a new schedule; its transfer, not saved, names what went out.
    answer = MbFirst;
    okInProgramSettings();
    EXPECT_NE(s.CurSchName, schedulePath);
    answer = MbSecond; // "Save?" No: the grid goes out as it is
    ctl<QToolButton>(m, "SpeedButtonSchTransfer")->click();
    EXPECT_TRUE(m.statusText(1).startsWith(Schedule::DefaultSchName + QLatin1Char(' '))) << m.statusText(1).toStdString();
    EXPECT_FALSE(m.statusText(1).contains(QLatin1String("Show.Sch")));
}

// What reaches the sign is what the grid shows, on every way through the
// Transfer: a row moved and not saved goes out as the grid has it (as
// Lumor.Sch after No), and the grid stays unsaved until a real Save, so every
// later Transfer asks again instead of sending the older file on disk. Each
// way that sends nothing (Cancel, a closed box, the options window's Cancel,
// Escape or close box, a failed save, a failed write of Lumor.Sch) leaves the
// grid unsaved and the file on disk as it was; so does a transfer the sign
// refuses.
TEST_F(MainWindowTransferTest, TheSignAlwaysGetsWhatTheGridShows)
{
    QList<int> answers;
    ModalSeam::setMessageAnswerer([&](const MessageBoxRequest &r) {
        asked.append(r);
        return answers.isEmpty() ? int(MbClosed) : answers.takeFirst();
    });
    const auto isSaveQuestion = [](const MessageBoxRequest &r) { return r.text.contains(QLatin1String("Save?")); };
    TFormMain &m = start();
    Schedule &s = m.session().schedule();
    const QByteArray onDisk = readAll(schedulePath);
    const QString lumorSch = exeDir + QStringLiteral("Data/Sch/Lumor.Sch");

    enum class Options { None, Send, Cancel, Escape, CloseBox };
    // One press of a transfer button, the options window answered as told;
    // what the sign got as its schedule, empty when no schedule went out.
    const auto transfer = [&](const char *button, Options options, const std::function<void()> &whileSending = {}) {
        sign.card().clear();
        sign.clearLog();
        bool optionsShown = false;
        QTimer act;
        act.setSingleShot(true);
        QObject::connect(&act, &QTimer::timeout, &m, [&] {
            auto *dialog = qobject_cast<TFormTransferOption *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            optionsShown = true;
            switch (options) {
            case Options::None: ADD_FAILURE() << "the options window came up"; break;
            case Options::Send:
                dialog->findChild<QRadioButton *>(QStringLiteral("RadioButtonSelectAll"))->click();
                dialog->findChild<QPushButton *>(QStringLiteral("BitBtnOk"))->click();
                break;
            case Options::Cancel: dialog->findChild<QPushButton *>(QStringLiteral("BCancel"))->click(); break;
            case Options::Escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
            case Options::CloseBox:
                // As the window manager's close box asks it.
                dialog->windowHandle()->close();
                break;
            }
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the options window stayed open";
                dialog->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
            }
        });
        act.start(0);
        bool sending = false;
        const QMetaObject::Connection during =
            QObject::connect(&m.transfer(), &SignDataTransfer::progressChanged, &m, [&] {
                if (!sending && whileSending) {
                    sending = true;
                    whileSending();
                }
            });
        ctl<QToolButton>(m, button)->click();
        QObject::disconnect(during);
        EXPECT_EQ(sending, bool(whileSending));
        EXPECT_EQ(optionsShown, options != Options::None);
        return sign.card().scheduleStream();
    };

    // The saved schedule goes out as it is, without a question.
    const QByteArray before = transfer("SpeedButtonSchTransfer", Options::Send);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(asked.isEmpty());

    // A row moved, not saved.
    s.Grid.setCurrentRow(1);
    ctl<QPushButton>(m, "BDown")->click();
    ASSERT_EQ(m.gridCell(1, 1), QStringLiteral("clip.lmx"));
    ASSERT_EQ(m.gridCell(1, 2), QStringLiteral("Message1"));
    ASSERT_FALSE(s.SchSaved);

    struct Way {
        const char *what;
        QList<int> answers;
        Options options;
        std::function<void()> fault;
    };
    const auto failWriting = [](const QString &path) {
        return [path] {
            setDiskFault([path](DiskStep step, const QString &at) {
                return step == DiskStep::Write && QFileInfo(at).fileName() == QFileInfo(path).fileName() ? ENOSPC : 0;
            });
        };
    };
    const Way nothingSent[] = {
        {"Cancel to Save?", {MbThird}, Options::None, {}},
        {"Save? closed", {MbClosed}, Options::None, {}},
        {"No, then Cancel in the options", {MbSecond}, Options::Cancel, {}},
        {"No, then Escape in the options", {MbSecond}, Options::Escape, {}},
        {"No, then the options' close box", {MbSecond}, Options::CloseBox, {}},
        {"Yes, and the save fails", {MbFirst}, Options::None, failWriting(schedulePath)},
        {"No, and Lumor.Sch cannot be written", {MbSecond}, Options::None,
         [&] {
             QFile::remove(lumorSch); // else the same bytes again need no write
             failWriting(lumorSch)();
         }},
    };
    for (const Way &way : nothingSent) {
        SCOPED_TRACE(way.what);
        asked.clear();
        answers = way.answers;
        if (way.fault)
            way.fault();
        EXPECT_TRUE(transfer("SpeedButtonSchTransfer", way.options).isEmpty());
        setDiskFault(nullptr);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_TRUE(isSaveQuestion(asked.first()));
        EXPECT_FALSE(s.SchSaved) << "the grid is still not saved";
        EXPECT_EQ(readAll(schedulePath), onDisk) << "the schedule on disk is as it was";
        EXPECT_EQ(m.gridCell(1, 1), QStringLiteral("clip.lmx"));
    }

    // No, and the sign refuses the schedule: the grid stays unsaved.
    {
        SimSign::Fault refuse;
        refuse.kind = SimSign::Fault::ReplyCode;
        refuse.code = 0x15;
        refuse.command = 'Q';
        refuse.times = -1;
        sign.addFault(refuse);
        asked.clear();
        answers = {MbSecond};
        transfer("SpeedButtonSchTransfer", Options::Send);
        sign.clearFaults();
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_TRUE(isSaveQuestion(asked.first()));
        EXPECT_FALSE(s.SchSaved);
    }

    // No: the grid goes out as Lumor.Sch, in the grid's order; every later
    // press of either button asks again and sends the grid, never Show.Sch.
    // The first time, the grid's keys and buttons try to change it while the
    // blocks go out: they wait, and what was sent is still what it shows.
    const std::function<void()> tryToChangeTheGrid = [&] {
        auto *grid = ctl<QTableView>(m, "StringGrid");
        QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_Delete);
        ctl<QPushButton>(m, "BUp")->click();
        EXPECT_EQ(m.gridCell(1, 1), QStringLiteral("clip.lmx"));
    };
    QByteArray moved;
    for (const char *button : {"SpeedButtonSchTransfer", "SpeedButtonSchTransfer", "SpeedButtonFileTransfer"}) {
        SCOPED_TRACE(button);
        asked.clear();
        answers = {MbSecond};
        const QByteArray sent = transfer(button, Options::Send, moved.isEmpty() ? tryToChangeTheGrid : std::function<void()>());
        ASSERT_EQ(asked.size(), 1) << "Save? is asked again";
        EXPECT_TRUE(isSaveQuestion(asked.first()));
        EXPECT_NE(sent, before) << "the sign got the file on disk, not the grid";
        if (moved.isEmpty())
            moved = sent;
        EXPECT_EQ(sent, moved);
        EXPECT_TRUE(sign.card().complete());
        EXPECT_FALSE(s.SchSaved);
        EXPECT_EQ(readAll(schedulePath), onDisk);
        EXPECT_EQ(m.gridCell(1, 1), QStringLiteral("clip.lmx"));
        EXPECT_EQ(m.gridCell(1, 3), QStringLiteral("Message2"));
    }
    // Nor does the program end without asking.
    asked.clear();
    answers = {MbThird};
    EXPECT_FALSE(m.FormCloseQuery());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(isSaveQuestion(asked.first()));

    // Yes saves the grid: the same schedule goes out, and from now on no question.
    asked.clear();
    answers = {MbFirst};
    EXPECT_EQ(transfer("SpeedButtonSchTransfer", Options::Send), moved);
    EXPECT_TRUE(s.SchSaved);
    EXPECT_NE(readAll(schedulePath), onDisk);
    asked.clear();
    EXPECT_EQ(transfer("SpeedButtonSchTransfer", Options::Send), moved);
    EXPECT_TRUE(asked.isEmpty());
}
