// One command at a time. Every command that sends is started while each other
// one waits on a silent sign, in single-sign and multi-sign mode: the one that
// waits must send and log exactly what it does alone, the other must send
// nothing anywhere and say so in the status bar (or, for a feed's job, run
// once the first has ended), and no sign that did not answer is reported as
// switched, set or sent to.
#include "controltesthelpers.h"

#include "content/previewdriver.h"
#include "control/emergencytext.h"
#include "control/envwarning.h"
#include "control/infoblock.h"
#include "control/linkgate.h"
#include "control/productiondata.h"
#include "control/transfercommands.h"
#include "schedule/schedule.h"
#include "schedule/schedulecommands.h"
#include "schedule/signdatatransfer.h"
#include "signlink/frames.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

struct NoPreview : ResetPreviewHooks {
    void endBoardView() override {}
    void stopPreview() override {}
    void enableEditPanels() override {}
};

// Board view's side of the main window: no preview windows, the sign selector.
struct SelectorPanels : PreviewPanels {
    PreviewWindow *createPreview(Panel) override { return nullptr; }
    void freePreview(Panel) override {}
    PreviewWindow *preview(Panel) const override { return nullptr; }
    void showBoards(bool) override {}
    void setControlEnabled(Control, bool) override {}
    bool controlEnabled(Control) const override { return true; }
    void setToggleDown(Control, bool) override {}
    void showModeName(bool) override {}
    void layOut() override {}
    bool gridShown() const override { return false; }
    int selectedSign() const override { return sign; }
    int sign = -1;
};

class CommandGate : public ::testing::TestWithParam<bool>
{
protected:
    // Multi-sign mode: sign A is the harness's sign, B a second TCP sign and the
    // configured sign one of its own. Single-sign mode: the harness's sign is
    // the configured sign. Every sign is silent.
    void SetUp() override
    {
        h.start(0);
        for (SimSign *s : {&configured, &signB})
            s->setTimeSource(&h.time);
        const quint16 portC = configured.listenTcp();
        const quint16 portB = signB.listenTcp();
        ASSERT_NE(portC, 0);
        ASSERT_NE(portB, 0);
        if (multi()) {
            h.setup.IPAddress = QStringLiteral("127.0.0.1");
            h.setup.IPPort = portC;
            _STSignBoard b = h.tcpSign(QStringLiteral("Sign B"));
            b.BaudPort = QString::number(portB);
            h.useSigns({h.tcpSign(QStringLiteral("Sign A")), b});
        }
        for (SimSign *s : {&h.sign, &configured, &signB}) {
            SimSign::Fault silent;
            silent.kind = SimSign::Fault::NoReply;
            silent.times = -1;
            s->addFault(silent);
        }
        prepareSchedule();
        transfers = std::make_unique<TransferCommands>(schedule, scheduleCommands, transfer, h.protocol, *h.links,
                                                       h.signs, h.setup);
        transfers->seams.chooseAnimations = [](_STSchItem *, int) { return 6; };
        fresh();
    }

    bool multi() const { return GetParam(); }

    void prepareSchedule()
    {
        const QString exeDir = h.dir.path() + QLatin1Char('/');
        QDir().mkpath(exeDir + QStringLiteral("Data/Sch"));
        h.setup.PacketKind = 1;
        h.setup.FormWidth = 2;
        h.setup.LastSchName = exeDir + QStringLiteral("Data/Sch/Lumor.Sch");
        schedule.Folders.ExeDir = exeDir;
        _STSchItem message;
        message.Send = 1;
        message.FileType = quint8(ftMessage1);
        message.FileName = QStringLiteral("Message1");
        message.PageCount = 1;
        message.Speed = 20;
        message.Time = 2;
        message.LeftEffect = NoZone;
        message.RightEffect = NoZone;
        QFile sch(h.setup.LastSchName);
        ASSERT_TRUE(sch.open(QIODevice::WriteOnly));
        sch.write(message.serialize());
        sch.close();
    }

    ControlContext context()
    {
        return ControlContext{h.setup, h.signs, *h.links, h.protocol, h.reporter, h.language, h.param, h.paramPath};
    }

    // Senders without state left over from an earlier run (the screen test's list).
    void fresh()
    {
        h.control = std::make_unique<SignControl>(context());
        emergency = std::make_unique<EmergencyTextSender>(context());
        info = std::make_unique<InfoPageSender>(context(), infoBlocks, h.dir.filePath(QStringLiteral("INFOR000.LMX")));
        warning = std::make_unique<EnvWarningSender>(context());
        if (boardView)
            boardView->endBoardView();
        boardView = std::make_unique<PreviewDriver>(schedule, h.setup, h.language, h.reporter, h.protocol, *h.links,
                                                    h.signs, selector);
        production = std::make_unique<ProductionData>(
            FeedContext{h.setup, h.signs, *h.links, h.protocol, h.reporter, h.language, h.dir.path(), gate});
        schedule.SchSaved = true;
    }

    // One user glyph for the user-font send.
    QString userFontFolder()
    {
        const QString folder = h.dir.filePath(QStringLiteral("fonts"));
        QDir().mkpath(folder);
        QFile glyph(folder + QStringLiteral("/UserFont01"));
        if (glyph.open(QIODevice::WriteOnly))
            glyph.write(QByteArray(32, '\x5A'));
        return folder;
    }

    struct Command {
        const char *name;
        std::function<void(int sign)> start; // sign: the record in multi-sign mode
    };

    QList<Command> commands()
    {
        EntSetInput text;
        text.emergency = true;
        text.text = QStringLiteral("FIRE");
        text.colors = QStringLiteral("1");
        BrightInput bright;
        bright.red = {100, 110, 120, 130};
        bright.times = {QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("18"), QStringLiteral("23")};
        bright.effectSpeed = QStringLiteral("3");
        std::array<_STMsgInfoSetup, 6> blocks{};
        blocks[0].MICheck = true;
        blocks[0].ColorData1 = QStringLiteral("1");
        const std::array<QString, 5> plcAddr{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                             QStringLiteral("40"), QStringLiteral("50")};
        const std::array<QString, 5> plcLen{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                            QStringLiteral("4"), QStringLiteral("5")};
        return {
            {"power on", [this](int i) { h.control->PowerLEDOn(i); }},
            {"power off", [this](int i) { h.control->PowerLEDOff(i); }},
            {"time setup", [this](int i) { h.control->SyncLED(i); }},
            {"reset", [this](int i) {
                 NoPreview hooks;
                 h.control->Reset(i, hooks);
             }},
            {"bell", [this](int) { h.control->Sound(1, 1, [] { return true; }); }},
            {"screen test", [this](int i) { h.control->ScreenTest(i, 2); }},
            {"light sensor", [this](int i) { h.control->ReadSensor(i); }},
            {"address change", [this](int) { h.control->ChangeAddress(QStringLiteral("05"), QStringLiteral("06")); }},
            {"control OK", [this](int) { h.control->Confirm(true); }},
            {"brightness", [this, bright](int i) { h.control->ApplyBright(i, bright); }},
            {"on/off times", [this](int i) {
                 h.control->ApplyOnOffTimes(i, true, {QStringLiteral("7"), 0, QStringLiteral("30")},
                                            {QStringLiteral("9"), 1, QStringLiteral("15")}, 0x7F);
             }},
            {"board size", [this](int i) { h.control->SendBoardSize(i, 6, 2, false); }},
            {"display type", [this](int i) { h.control->SendDisplayType(i, 1); }},
            {"PLC", [this, plcAddr, plcLen](int i) { h.control->SendPlc(i, plcAddr, plcLen); }},
            {"emergency text", [this, text](int) { emergency->sendText(text); }},
            {"check time", [this](int) { emergency->sendCheckTime(QStringLiteral("5")); }},
            {"display digits", [this](int) { emergency->sendDisplayDigits(QStringLiteral("1234")); }},
            {"user fonts", [this, fonts = userFontFolder()](int) { emergency->sendUserFonts(fonts); }},
            {"on/off time", [this](int i) { h.control->SendOnOffTime(i, 0x7F); }},
            {"production figures", [this](int) {
                 production->sendFigures(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
             }},
            {"colour table", [this](int) { production->sendColorTable(); }},
            {"colour button", [this](int) { production->SendFormClick(); }},
            {"information pages", [this, blocks](int i) { info->apply(blocks, i); }},
            {"warning", [this](int i) { warning->send(i, 1, 2026, 12, 15, 9); }},
            {"schedule transfer", [this](int i) { transfers->run(TransferCommands::Kind::Schedule, i); }},
            {"board view", [this](int i) {
                 selector.sign = i;
                 boardView->SpeedButtonLEDScreenClick(true);
             }},
            {"feed job", [this](int i) { feedJob(i); }},
        };
    }

    // What a data feed does: asks the gate for the link and sends one block.
    void feedJob(int index)
    {
        gate.run([this, index] {
            SignTarget t;
            TargetSign::resolve(h.setup, h.signs, index, t);
            TargetSign target(h.setup, h.signs, *h.links, h.reporter, h.language);
            if (index != 0 && waitingCommandRunning)
                ++jobsBeforeFirstEnded;
            if (target.connectOutcome(t, false).up())
                h.protocol.SendDataWait(t, QByteArray(1, '\x7'), 1, Frames::CMD_INFO_DATA, false);
            if (index == 0)
                waitingCommandRunning = false;
        });
    }

    // What every sign got: "sign: command@address" in order.
    QStringList frames() const
    {
        QStringList out;
        const std::pair<const char *, const SimSign *> signs[] = {{"A", &h.sign}, {"B", &signB}, {"C", &configured}};
        for (const auto &[name, sign] : signs) {
            for (const SimSign::Frame &f : sign->frames())
                out << QStringLiteral("%1: %2@%3").arg(QLatin1String(name)).arg(QChar(f.command)).arg(f.address);
        }
        return out;
    }

    void clearRecords()
    {
        for (SimSign *s : {&h.sign, &signB, &configured})
            s->clearLog();
        h.reporter.clear();
    }

    struct Run {
        QStringList frames;
        QStringList logs;
        int boxes = 0;
        _STSetup setup;
    };

    Run record() const { return Run{frames(), h.reporter.logs, int(h.reporter.boxes.size()), h.setup}; }

    // The texts of a success: the language's and the multi-sign mode's.
    bool reportsSuccess(const QString &line) const
    {
        static const int successes[] = {4, 7, 9, 14, 15, 19, 21, 23, 25, 26, 29, 31};
        const qsizetype colon = line.indexOf(QLatin1String(" : "));
        const QString text = colon < 0 ? line : line.mid(colon + 3);
        for (int n : successes) {
            if (text == h.language.logMessage(n))
                return true;
        }
        for (const char *word : {"성공", "켰습니다", "껐습니다"}) {
            if (text.contains(QString::fromUtf8(word)))
                return true;
        }
        return text.contains(QLatin1String("complete"), Qt::CaseInsensitive);
    }

    int busyTexts() const
    {
        return int(h.reporter.statuses.count(QStringLiteral("1:") + h.protocol.linkBusyText()));
    }

    ControlHarness h;
    SimSign configured, signB;
    LinkGate gate{h.protocol};
    Schedule schedule{h.setup, h.language, h.reporter};
    ScheduleCommands scheduleCommands{schedule};
    SignDataTransfer transfer{schedule, h.protocol};
    std::unique_ptr<TransferCommands> transfers;
    std::unique_ptr<EmergencyTextSender> emergency;
    std::array<_STInfoBlock, 6> infoBlocks{};
    std::unique_ptr<InfoPageSender> info;
    std::unique_ptr<EnvWarningSender> warning;
    std::unique_ptr<ProductionData> production;
    SelectorPanels selector;
    std::unique_ptr<PreviewDriver> boardView;
    bool waitingCommandRunning = false;
    int jobsBeforeFirstEnded = 0;
};

} // namespace

TEST_P(CommandGate, EveryCommandStartedDuringAnotherOnesWaitSendsNothing)
{
    const QList<Command> all = commands();
    const _STSetup start = h.setup;
    const QString jobSign = multi() ? QStringLiteral("B: ") : QStringLiteral("A: ");
    // The waiting command goes to sign A (the configured sign in single-sign
    // mode); the others to sign B.
    for (const Command &first : all) {
        SCOPED_TRACE(first.name);
        // Alone.
        h.setup = start;
        h.syncOptions();
        fresh();
        clearRecords();
        first.start(0);
        h.time.settle();
        const Run alone = record();
        for (const QString &line : alone.logs)
            EXPECT_FALSE(reportsSuccess(line)) << line.toStdString();

        // Every command (itself too) a second and a half into its wait.
        h.setup = start;
        h.syncOptions();
        fresh();
        clearRecords();
        jobsBeforeFirstEnded = 0;
        int refusedTexts = -1;
        h.time.callAfter(1500, nullptr, [&] {
            for (const Command &second : all)
                second.start(1);
            refusedTexts = busyTexts();
        });
        waitingCommandRunning = true;
        first.start(0);
        waitingCommandRunning = false;
        h.time.settle();
        QCoreApplication::processEvents();
        h.time.settle();
        const Run together = record();

        // Each was refused in the status bar, but the feed's job, which waited
        // for the first command to end and then went to its own sign.
        EXPECT_EQ(refusedTexts, int(all.size()) - 1);
        EXPECT_EQ(jobsBeforeFirstEnded, 0);
        // Frames per sign in the order they came: the job's one comes last.
        for (const QString &sign : {QStringLiteral("A: "), QStringLiteral("B: "), QStringLiteral("C: ")}) {
            const auto of = [&sign](const QStringList &frames) {
                return frames.filter(QRegularExpression(QStringLiteral("^") + sign));
            };
            QStringList expected = of(alone.frames);
            if (sign == jobSign)
                expected << sign + QStringLiteral("%1@%2").arg(QChar(Frames::CMD_INFO_DATA)).arg(multi() ? 0 : 5);
            EXPECT_EQ(of(together.frames), expected) << sign.toStdString();
        }
        EXPECT_EQ(together.logs, alone.logs);
        EXPECT_EQ(together.boxes, alone.boxes);
        EXPECT_TRUE(together.setup == alone.setup);
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, CommandGate, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &p) { return p.param ? "Multi" : "Single"; });

// A serial sign that answers after its wait has ended must not answer for the
// TCP sign asked next.
TEST(CommandGateReplies, LateAnswerOnTheOtherLinkAnswersNothing)
{
    ControlHarness h;
    h.start(0);
    SimSign signB;
    signB.setTimeSource(&h.time);
    const quint16 portB = signB.listenTcp();
    ASSERT_NE(portB, 0);
    _STSignBoard b = h.tcpSign(QStringLiteral("Sign B"));
    b.BaudPort = QString::number(portB);
    h.useSigns({h.serialSign(QStringLiteral("Serial S"), QStringLiteral("SignBoard01")), b});
    SimSign::Fault late;
    late.kind = SimSign::Fault::Late;
    late.delayMs = 8000; // after its own wait, inside sign B's
    h.sign.addFault(late);
    SimSign::Fault silent;
    silent.kind = SimSign::Fault::NoReply;
    silent.times = -1;
    signB.addFault(silent);

    h.control->PowerLEDOn(0);
    h.control->PowerLEDOn(1);
    h.time.settle();

    EXPECT_EQ(withoutOutcome(h.reporter.ownLogs()), (QStringList{QStringLiteral("Serial S : 전광판 전원 켜기 실패"),
                                                 QStringLiteral("Sign B : 전광판 전원 켜기 실패")}));
    ASSERT_EQ(signB.frames().size(), 1); // the power command, and no display command after it
    EXPECT_EQ(signB.frames().at(0).command, Frames::CMD_POWER);
}

// Something that sends from inside another send's wait, past every command's
// hold, writes nothing and leaves the running wait its answer.
TEST(CommandGateReplies, SendFromInsideAWaitWritesNothing)
{
    ControlHarness h;
    h.start(0);
    SimSign::Fault late;
    late.kind = SimSign::Fault::Late;
    late.delayMs = 2000;
    h.sign.addFault(late);
    bool inner = true;
    qint64 innerTook = -1;
    h.time.callAfter(1000, nullptr, [&] {
        const qint64 t0 = h.time.nowMs();
        inner = bool(h.protocol.SendCommandWait(SignTarget::tcp(5), 0, Frames::CMD_RESET));
        innerTook = h.time.nowMs() - t0;
    });
    EXPECT_TRUE(h.protocol.SendCommandWait(SignTarget::tcp(5), 1, Frames::CMD_POWER));
    h.time.settle();
    EXPECT_FALSE(inner);
    EXPECT_EQ(innerTook, 0);
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.sign.frames().at(0).command, Frames::CMD_POWER);
    EXPECT_TRUE(h.reporter.boxes.isEmpty());
}
