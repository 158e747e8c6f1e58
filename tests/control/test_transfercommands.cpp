// The transfer buttons' requests against the simulated sign: the display-mode
// commands around the block transfer, the sign's record, and the refusals.
#include "controltesthelpers.h"

#include "common/virtualtimesource.h"

#include "control/transfercommands.h"
#include "schedule/schedule.h"
#include "schedule/schedulecommands.h"
#include "schedule/signdatatransfer.h"
#include "support/deadport.h"

#include <QDir>

namespace {

class TransferCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.start(0);
        h.protocol.setTimeSource(&time);
        h.sign.setTimeSource(&time);
        traffic.watch(h.protocol);
        exeDir = h.dir.path() + QLatin1Char('/');
        for (const char *d : {"Data/Movie", "Data/Sch"})
            QDir().mkpath(exeDir + QLatin1String(d));
        h.setup.PacketKind = 1;
        h.setup.FormWidth = 2;
        h.setup.LastSchName = exeDir + QStringLiteral("Data/Sch/Lumor.Sch");
        schedule.Folders.ExeDir = exeDir;
        QFile movie(exeDir + QStringLiteral("Data/Movie/A.lmx"));
        ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
        movie.write(animationFile(2, 6, 2));
        movie.close();
        QByteArray records = item(ftMessage1, "Message1", 0).serialize() + item(ftFrame, "A.lmx", 0).serialize();
        QFile sch(h.setup.LastSchName);
        ASSERT_TRUE(sch.open(QIODevice::WriteOnly));
        sch.write(records);
        sch.close();
        schedule.SchSaved = true;
        made = std::make_unique<TransferCommands>(schedule, scheduleCommands, transfer, h.protocol, *h.links, h.signs,
                                                  h.setup);
        // Every animation is ticked in the options dialog.
        made->seams.chooseAnimations = [this](_STSchItem *records, int count) {
            ++optionsShown;
            for (int i = 0; i < count; ++i)
                records[i].Send = 1;
            return 6;
        };
    }

    static _STSchItem item(int kind, const char *name, int startPage)
    {
        _STSchItem i;
        i.Send = 1;
        i.FileType = quint8(kind);
        i.FileName = QString::fromLatin1(name);
        i.StartPage = startPage;
        i.PageCount = 1;
        i.Speed = 20;
        i.Time = 2;
        i.LeftEffect = NoZone;
        i.RightEffect = NoZone;
        return i;
    }

    // The commands the sign got, a run of blocks as one letter: "E2 W R Q E1".
    QString order() const
    {
        QStringList out;
        for (const SimSign::Frame &f : h.sign.frames()) {
            QString c = QString(QChar(f.command));
            if (f.command == 'E')
                c += QString::number(quint8(f.data.at(0)));
            if (out.isEmpty() || out.last() != c)
                out << c;
        }
        return out.join(QLatin1Char(' '));
    }

    VirtualTimeSource time;
    ControlHarness h;
    LinkTraffic traffic{time};
    QString exeDir;
    Schedule schedule{h.setup, h.language, h.reporter};
    ScheduleCommands scheduleCommands{schedule};
    SignDataTransfer transfer{schedule, h.protocol};
    // Made once the harness has its links.
    std::unique_ptr<TransferCommands> made;
    int optionsShown = 0;
};

} // namespace

TEST_F(TransferCommandsTest, DisplayModeCommandsFrameTheTransfer)
{
    struct Case {
        TransferCommands::Kind kind;
        bool cdma;
        const char *order;
    };
    const Case cases[] = {
        {TransferCommands::Kind::Schedule, false, "E2 W R Q E1"},
        {TransferCommands::Kind::Animation, false, "E0 W R Q E1"},
        {TransferCommands::Kind::Schedule, true, "W R Q"}, // a sign behind the modem gets no 'E'
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        h.sign.clearLog();
        h.setup.CDMAMode = c.cdma;
        schedule.SchSaved = true;
        const auto r = made->run(c.kind, -1);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->complete());
        EXPECT_EQ(order(), QLatin1String(c.order));
        EXPECT_FALSE(made->running());
    }
    EXPECT_EQ(optionsShown, 3);
}

TEST_F(TransferCommandsTest, MultiSignRecordGetsTheNameOnlyAfterACompleteTransfer)
{
    _STSignBoard big = h.tcpSign(QStringLiteral("Big"));
    big.BoardSize = QStringLiteral("0412");
    h.useSigns({h.tcpSign(QStringLiteral("Hall")), big});

    // A sign of another board size, and no sign at all, are refused before anything happens.
    EXPECT_FALSE(made->run(TransferCommands::Kind::Schedule, 1).has_value());
    EXPECT_FALSE(made->run(TransferCommands::Kind::Schedule, -1).has_value());
    EXPECT_EQ(h.reporter.boxes.size(), 2);
    EXPECT_TRUE(h.sign.frames().isEmpty());
    EXPECT_EQ(optionsShown, 0);

    // A cancel in the schedule stage: the sign still gets normal display back,
    // and its record keeps no name.
    QObject::connect(&transfer, &SignDataTransfer::progressChanged, [&] {
        if (transfer.LabelName == QLatin1String("ScheduleFile Data") && !transfer.cancelled())
            transfer.cancel();
    });
    auto r = made->run(TransferCommands::Kind::Schedule, 0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->outcome, SignDataTransfer::Outcome::Cancelled);
    EXPECT_EQ(order(), QStringLiteral("E2 W R E1"));
    EXPECT_TRUE(h.signs.board(0).SchFileName.isEmpty());
    EXPECT_TRUE(h.reporter.ownLogs().contains(QStringLiteral("Hall : Lumor.Sch transfer cancelled")))
        << qPrintable(h.reporter.logs.join('\n'));

    QObject::disconnect(&transfer, nullptr, nullptr, nullptr);
    h.sign.clearLog();
    schedule.SchSaved = true;
    r = made->run(TransferCommands::Kind::Schedule, 0);
    ASSERT_TRUE(r.has_value() && r->complete());
    EXPECT_EQ(order(), QStringLiteral("E2 W R Q E1"));
    EXPECT_EQ(h.signs.board(0).SchFileName, QStringLiteral("Lumor.Sch"));
}

// A sign of another board size: the refusal names both sizes and says which
// number is which, since the sign list keeps the height first ("0602" is a
// board 2 wide and 6 high) and the settings the width.
TEST_F(TransferCommandsTest, ABoardSizeRefusalNamesBothSizesAndEachNumber)
{
    h.setup.ModuleWidth = 6;
    h.setup.ModuleHeight = 2;
    _STSignBoard typedWidthFirst = h.tcpSign(QStringLiteral("Hall"));
    typedWidthFirst.BoardSize = QStringLiteral("0602");
    _STSignBoard unreadable = h.tcpSign(QStringLiteral("Gate"));
    unreadable.BoardSize = QStringLiteral("06");
    h.useSigns({typedWidthFirst, unreadable});
    const struct {
        bool korean;
        int sign;
        QString refusal;
    } cases[] = {
        {false, 0, QStringLiteral("Hall: the sign's board (2 wide x 6 high modules) is not the size of this schedule "
                                  "(6 wide x 2 high modules).")},
        {true, 0, QStringLiteral("Hall: 전광판 크기(가로 2 x 세로 6 모듈)가 이 스케줄의 크기(가로 6 x 세로 2 모듈)와 다릅니다.")},
        {false, 1, QStringLiteral("Gate: the sign's board (\"06\") is not the size of this schedule "
                                  "(6 wide x 2 high modules).")},
    };
    for (const auto &c : cases) {
        h.language.loadBuiltIn(c.korean, QStringLiteral("1.0.0.0"));
        h.reporter.boxes.clear();
        EXPECT_FALSE(made->run(TransferCommands::Kind::Schedule, c.sign).has_value());
        ASSERT_EQ(h.reporter.boxes.size(), 1);
        EXPECT_EQ(h.reporter.boxes[0].text.trimmed(), c.refusal);
    }
    EXPECT_TRUE(h.sign.frames().isEmpty());
}

TEST_F(TransferCommandsTest, FailedBuildAndCancelledOptionsSendNothing)
{
    // Cancel at the save question, cancel in the options dialog, a build that
    // fails: nothing reaches the sign.
    schedule.SchSaved = false;
    h.reporter.boxResults = {MbThird};
    EXPECT_FALSE(made->run(TransferCommands::Kind::Schedule, -1).has_value());
    EXPECT_TRUE(h.sign.frames().isEmpty());

    made->seams.chooseAnimations = [](_STSchItem *, int) { return 2; };
    schedule.SchSaved = true;
    EXPECT_FALSE(made->run(TransferCommands::Kind::Schedule, -1).has_value());
    EXPECT_TRUE(h.sign.frames().isEmpty());

    ASSERT_TRUE(QFile::remove(exeDir + QStringLiteral("Data/Movie/A.lmx")));
    EXPECT_FALSE(made->run(TransferCommands::Kind::Schedule, -1).has_value());
    EXPECT_TRUE(h.sign.frames().isEmpty());
    EXPECT_TRUE(h.reporter.ownLogs().last().contains(QLatin1String("nothing was sent")));
}

// A transfer the sign cannot take is refused before the sign hears anything,
// not even the display-mode commands; a sign that cannot be reached, does not
// answer or refuses the display-mode command gets a log line with the sign,
// the schedule and the reason. Single-sign mode without a sign list names the
// default sign.
TEST_F(TransferCommandsTest, FailedStartsSendNothingMoreAndAreLogged)
{
    h.signs.makeDefaultTable();
    const auto run = [this] {
        h.sign.clearLog();
        h.reporter.clear();
        schedule.SchSaved = true;
        return made->run(TransferCommands::Kind::Schedule, -1);
    };

    // An animation whose head announces more frames than the file holds.
    QByteArray bad = animationFile(2, 6, 2);
    bad[0] = 3;
    ASSERT_TRUE(writeAll(exeDir + QStringLiteral("Data/Movie/A.lmx"), bad));
    auto r = run();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->outcome, SignDataTransfer::Outcome::Refused);
    EXPECT_TRUE(h.sign.frames().isEmpty());
    ASSERT_EQ(h.reporter.ownLogs().size(), 1);
    EXPECT_TRUE(h.reporter.ownLogs().first().startsWith(QStringLiteral("Test Board1 : Lumor.Sch A.lmx: its head")))
        << qPrintable(h.reporter.ownLogs().first());
    ASSERT_TRUE(writeAll(exeDir + QStringLiteral("Data/Movie/A.lmx"), animationFile(2, 6, 2)));

    // The sign refuses to get ready: nothing follows.
    h.sign.addFault({SimSign::Fault::ReplyCode, 1, 'E', 0x15, 0, {}});
    EXPECT_FALSE(run().has_value());
    EXPECT_EQ(order(), QStringLiteral("E2"));
    EXPECT_EQ(h.reporter.ownLogs(),
              QStringList{QStringLiteral("Test Board1 : Lumor.Sch Failed transfer schedule. (refused by the sign)")});

    // The sign does not answer: the box of the send, and the log line.
    h.sign.addFault({SimSign::Fault::NoReply, 1, 'E', 0, 0, {}});
    EXPECT_FALSE(run().has_value());
    EXPECT_EQ(order(), QStringLiteral("E2"));
    EXPECT_EQ(h.reporter.boxes.size(), 1);
    EXPECT_EQ(h.reporter.ownLogs(), QStringList{QStringLiteral("Test Board1 : Lumor.Sch Failed transfer schedule. (no answer in 5 s)")});

    // A transfer whose closing command is refused is not noted as the sign's schedule.
    h.sign.addFault({SimSign::Fault::ReplyCode, 1, 'E', 0x15, 0, {}}, 1);
    r = run();
    ASSERT_TRUE(r.has_value() && r->complete());
    EXPECT_EQ(order(), QStringLiteral("E2 W R Q E1"));
    EXPECT_TRUE(h.signs.board(0).SchFileName.isEmpty());
    EXPECT_TRUE(h.reporter.ownLogs().contains(
        QStringLiteral("Test Board1 : Lumor.Sch Failed return to normal display (refused by the sign)")));

    // Multi-sign mode: a sign nobody listens for.
    _STSignBoard gone = h.tcpSign(QStringLiteral("Gone"));
    const DeadLocalPort nobody;
    ASSERT_NE(nobody.port(), 0);
    gone.BaudPort = QString::number(nobody.port());
    h.useSigns({gone});
    h.sign.clearLog();
    h.reporter.clear();
    schedule.SchSaved = true;
    EXPECT_FALSE(made->run(TransferCommands::Kind::Schedule, 0).has_value());
    EXPECT_TRUE(h.sign.frames().isEmpty());
    ASSERT_EQ(h.reporter.ownLogs().size(), 1);
    EXPECT_TRUE(h.reporter.ownLogs().first().startsWith(QStringLiteral("Gone : Lumor.Sch Failed connect Board (")))
        << qPrintable(h.reporter.ownLogs().first());

    // A serial sign whose device is missing: said so, in the language in use.
    gone = h.serialSign(QStringLiteral("Gone"), QStringLiteral("SignBoard01"));
    gone.ComIP = missingDevicePath();
    h.useSigns({gone});
    for (const bool korean : {false, true}) {
        h.language.loadBuiltIn(korean, QStringLiteral("1.0.0.0"));
        h.reporter.clear();
        EXPECT_FALSE(made->run(TransferCommands::Kind::Schedule, 0).has_value());
        EXPECT_TRUE(h.sign.frames().isEmpty());
        ASSERT_EQ(h.reporter.ownLogs().size(), 1);
        const QString line = QStringLiteral("Gone : Lumor.Sch ") + h.language.logMessage(6) + QStringLiteral(" (")
                             + (korean ? QStringLiteral("포트를 열 수 없음 (장치가 없음)")
                                       : QStringLiteral("the port does not open (no such device)"))
                             + QLatin1Char(')');
        EXPECT_EQ(h.reporter.ownLogs().first(), line);
        EXPECT_EQ(h.reporter.statuses.last(), QStringLiteral("1:") + line);
    }
    h.language.loadBuiltIn(false, QStringLiteral("1.0.0.0"));
}
