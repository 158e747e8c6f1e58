// Two signs on one serial bus: C (address 2) and D (address 3). D misses its
// wait and answers late, inside the wait for C. A reply counts only for the
// sign it names: D's answers nothing sent to C, while C answering with its own
// address, or with one no listed sign has, is still C's answer. Both framings,
// and the bus named alike or two ways: one sign by the device, the other by a
// link to it (as a by-id name of an adapter) or by a path that is spelt apart.
#include "controltesthelpers.h"

#include "control/targetsign.h"
#include "signlink/frames.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using namespace Frames;

// How C answers its frame.
enum class CAnswer { Silent, OwnAddress, UnlistedAddress };

constexpr quint8 AddressC = 2;
constexpr quint8 AddressD = 3;
constexpr quint8 UnlistedAddress = 9;
// D's answer comes after its own wait of five seconds, inside C's.
constexpr int LateMs = 8000;

// How D's record names the bus C's record names by the device itself.
enum class Spelling { Same, Link, ByIdLink, DotPath };
constexpr Spelling Spellings[] = {Spelling::Same, Spelling::Link, Spelling::ByIdLink, Spelling::DotPath};

std::string spellingName(Spelling s)
{
    switch (s) {
    case Spelling::Same:
        return "same path";
    case Spelling::Link:
        return "link";
    case Spelling::ByIdLink:
        return "by-id link";
    case Spelling::DotPath:
        return "dotted path";
    }
    return {};
}

class BusReplies : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { fresh(); }

    // D's name for the bus.
    QString spelt(Spelling s)
    {
        ControlHarness &h = *harness;
        const QString device = h.ptyPath;
        QString link;
        switch (s) {
        case Spelling::Same:
            return device;
        case Spelling::DotPath:
            return QFileInfo(device).path() + QStringLiteral("/./") + QFileInfo(device).fileName();
        case Spelling::Link:
            link = links.filePath(QStringLiteral("tty0"));
            break;
        case Spelling::ByIdLink:
            EXPECT_TRUE(QDir(links.path()).mkpath(QStringLiteral("by-id")));
            link = links.filePath(QStringLiteral("by-id/usb-A-p0"));
            break;
        }
        EXPECT_TRUE(QFile::link(device, link));
        return link;
    }

    // A new bus for each case of a table.
    void fresh(Spelling spelling = Spelling::Same)
    {
        QDir(links.path()).removeRecursively();
        QDir().mkpath(links.path());
        harness = std::make_unique<ControlHarness>();
        ControlHarness &h = *harness;
        h.start(GetParam());
        _STSignBoard d = h.serialSign(QStringLiteral("Dsign"), QStringLiteral("SignBoard04"));
        d.ComIP = spelt(spelling);
        h.useSigns({h.serialSign(QStringLiteral("Csign"), QStringLiteral("SignBoard03")), d});
        SimSign::Fault late;
        late.kind = SimSign::Fault::Late;
        late.delayMs = LateMs;
        late.address = AddressD;
        h.sign.addFault(late);
    }

    void answerC(CAnswer how, quint8 command)
    {
        ControlHarness &h = *harness;
        SimSign::Fault f;
        f.address = AddressC;
        f.times = -1;
        switch (how) {
        case CAnswer::Silent:
            f.kind = SimSign::Fault::NoReply;
            break;
        case CAnswer::OwnAddress:
            return;
        case CAnswer::UnlistedAddress:
            f.kind = SimSign::Fault::Malformed;
            f.raw = h.sign.replyFor(UnlistedAddress, command);
            f.command = command;
            break;
        }
        h.sign.addFault(f);
    }

    // The power command to D, whose wait runs out, then a connection to C as
    // every command makes it.
    void askDThenConnectC()
    {
        ControlHarness &h = *harness;
        TargetSign targets(h.setup, h.signs, *h.links, h.reporter, h.language);
        SignTarget d;
        ASSERT_TRUE(targets.choose(1, d));
        ASSERT_TRUE(targets.connectOutcome(d, false).up());
        ASSERT_FALSE(h.protocol.SendCommandWait(SignTarget::serial(AddressD), 1, CMD_POWER));
        SignTarget c;
        ASSERT_TRUE(targets.choose(0, c));
        ASSERT_EQ(c.address, AddressC);
        ASSERT_TRUE(targets.connectOutcome(c, false).up());
    }

    // "command@address" of every frame the bus carried.
    QStringList frames() const
    {
        QStringList out;
        for (const SimSign::Frame &f : harness->sign.frames())
            out << QStringLiteral("%1@%2").arg(QChar(f.command)).arg(f.address);
        return out;
    }

    std::unique_ptr<ControlHarness> harness;
    // Short, for the record's 30 characters of port name.
    QTemporaryDir links{QStringLiteral("/tmp/lb-XXXXXX")};
};

} // namespace

// The issue's own run: Power On to D times out, then Power On to C, a silent
// sign, while D's answer comes in.
TEST_P(BusReplies, PowerOnToASilentSignIsNotAnsweredByTheLateOneBesideIt)
{
    const struct {
        const char *name;
        CAnswer c;
        QStringList frames;
        QString logC;
    } rows[] = {
        {"silent", CAnswer::Silent, {"A@3", "A@2"}, QStringLiteral("Csign : 전광판 전원 켜기 실패")},
        {"own address", CAnswer::OwnAddress, {"A@3", "A@2", "E@2"}, QStringLiteral("Csign : 전광판 전원을 켰습니다.")},
        {"unlisted address", CAnswer::UnlistedAddress, {"A@3", "A@2", "E@2"},
         QStringLiteral("Csign : 전광판 전원을 켰습니다.")},
    };
    for (const Spelling spelling : Spellings)
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name + (" / D by " + spellingName(spelling)));
        fresh(spelling);
        ControlHarness &h = *harness;
        answerC(row.c, CMD_POWER);
        answerC(row.c, CMD_DISPLAY);
        h.control->PowerLEDOn(1);
        h.control->PowerLEDOn(0);
        h.time.settle();
        EXPECT_EQ(frames(), row.frames);
        EXPECT_EQ(withoutOutcome(h.reporter.ownLogs()),
                  (QStringList{QStringLiteral("Dsign : 전광판 전원 켜기 실패"), row.logC}));
        // C's failure is its own silence, said as such.
        if (row.c == CAnswer::Silent) {
            EXPECT_EQ(outcomeOf(h.reporter.ownLogs().value(1)), QStringLiteral("no answer in 5 s"));
        }
        const bool acked = h.reporter.statuses.contains(QStringLiteral("1:[ACK][65] ") + h.language.message(7));
        EXPECT_EQ(acked, row.c != CAnswer::Silent);
        EXPECT_TRUE(h.reporter.boxes.isEmpty());
    }
}

// Every send-and-wait operation, which every command, transfer, feed and
// board view's question waits through, takes the rule alike.
TEST_P(BusReplies, EveryWaitTakesOnlyTheNamedSignsAnswer)
{
    const QByteArray block(100, '\x5A');
    const struct Op {
        const char *name;
        quint8 command;
        std::function<SignOutcome(ControlHarness &)> send;
    } ops[] = {
        {"command", CMD_RESET, [](ControlHarness &x) { return x.protocol.SendCommandWait(SignTarget::serial(AddressC), 0, CMD_RESET); }},
        {"board view's question", CMD_UPLOAD,
         [](ControlHarness &x) { return x.protocol.SendCommandWait(SignTarget::serial(AddressC), 0, CMD_UPLOAD); }},
        {"data", CMD_BRIGHT,
         [&block](ControlHarness &x) {
             return x.protocol.SendDataWait(SignTarget::serial(AddressC), block, 13, CMD_BRIGHT, false);
         }},
        {"block", CMD_DATA,
         [&block](ControlHarness &x) { return x.protocol.SendBlockWait(SignTarget::serial(AddressC), CMD_DATA, block, 1, 0, 0, 0); }},
        {"movie block", CMD_NORMAL_MSG_DATA,
         [&block](ControlHarness &x) {
             return x.protocol.SendBlockWait(SignTarget::serial(AddressC), CMD_NORMAL_MSG_DATA, block, 1, 1, 0, 0);
         }},
        {"schedule block", CMD_SCHEDULE,
         [&block](ControlHarness &x) {
             return x.protocol.SendScheduleBlockWait(SignTarget::serial(AddressC), CMD_SCHEDULE, block, 100, 0);
         }},
        {"text", CMD_NORMAL_MSG,
         [](ControlHarness &x) {
             x.protocol.NormMsgHeader.Command = CMD_NORMAL_MSG;
             return x.protocol.SendTextMessageWait(SignTarget::serial(AddressC), 0, 4, false);
         }},
        {"information data", CMD_INFO_DATA,
         [&block](ControlHarness &x) { return x.protocol.SendInfoDataWait(SignTarget::serial(AddressC), block, 49); }},
        {"colour table", CMD_DATA,
         [](ControlHarness &x) { return x.protocol.SendRecordWait(SignTarget::serial(AddressC), CMD_DATA, 7, 0, 1); }},
        {"frame with check byte", CMD_WARNING,
         [&block](ControlHarness &x) {
             return x.protocol.SendFrameWait(
                 SignTarget::serial(AddressC), frameWithCheckByte(x.kind, AddressC, CMD_WARNING, block.left(6)), false);
         }},
    };
    for (const Spelling spelling : Spellings)
    for (const Op &op : ops) {
        for (const CAnswer c : {CAnswer::Silent, CAnswer::OwnAddress, CAnswer::UnlistedAddress}) {
            SCOPED_TRACE(std::string(op.name) + " / C answer " + std::to_string(int(c)) + " / D by "
                         + spellingName(spelling));
            fresh(spelling);
            ControlHarness &h = *harness;
            h.protocol.BoardViewDown = true;
            answerC(c, op.command);
            QSignalSpy moved(&h.protocol, &SignProtocol::boardViewReply);
            askDThenConnectC();
            h.sign.setExpectCheckByte(op.command == CMD_WARNING);
            // C's silence is C's: no answer, not D's late one.
            EXPECT_EQ(op.send(h).kind(), c != CAnswer::Silent ? SignOutcome::Kind::Sent : SignOutcome::Kind::NoAnswer);
            h.time.settle();
            // D's late board status moves no preview; C's own does.
            EXPECT_EQ(moved.count(), op.command == CMD_UPLOAD && c != CAnswer::Silent ? 1 : 0);
            ASSERT_EQ(h.sign.frames().size(), 2) << frames().join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(h.sign.frames().at(1).address, AddressC);
        }
    }
}

// Without the sign list's signs, nothing is another sign's: in single-sign
// mode an answer naming any address still answers the configured sign.
TEST_P(BusReplies, SingleSignModeTakesAnyAddress)
{
    ControlHarness &h = *harness;
    h.setup.Multi = false;
    h.setup.ComKind = false;
    h.setup.Controler1 = AddressC;
    h.setup.PortUse1 = h.ptyPath;
    h.syncOptions();
    ASSERT_EQ(h.links->ConnectSign(SignLinkTarget::configuredSign(h.setup), false), LinkOutcome::Connected);
    answerC(CAnswer::Silent, CMD_POWER);
    // The frame to D is sent while a single sign is configured: its late
    // answer is the only one there is, and counts.
    ASSERT_FALSE(h.protocol.SendCommandWait(SignTarget::serial(AddressD), 1, CMD_POWER));
    EXPECT_TRUE(h.protocol.SendCommandWait(SignTarget::serial(AddressC), 1, CMD_POWER));
}

INSTANTIATE_TEST_SUITE_P(BothFramings, BusReplies, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &p) { return p.param ? "Stx" : "Dle"; });

// One host and port is one link too: with the configured sign (address 5)
// reached at the address and port of a listed sign (address 0), a reply
// naming the listed sign does not answer a frame to the configured one.
TEST(BusRepliesTcp, ReplyNamingTheListedSignOnTheSameHostAndPortAnswersNothingElse)
{
    for (const bool listedAnswers : {true, false}) {
        SCOPED_TRACE(listedAnswers);
        ControlHarness h;
        h.start(0);
        h.useSigns({h.tcpSign(QStringLiteral("Lsign"))});
        SimSign::Fault as;
        as.kind = SimSign::Fault::Malformed;
        as.address = h.setup.Controler1;
        as.raw = h.sign.replyFor(listedAnswers ? 0 : h.setup.Controler1, CMD_POWER);
        h.sign.addFault(as);
        TargetSign targets(h.setup, h.signs, *h.links, h.reporter, h.language);
        SignTarget configured;
        ASSERT_TRUE(targets.connectConfigured(configured));
        EXPECT_EQ(bool(h.protocol.SendCommandWait(configured, 1, CMD_POWER)), !listedAnswers);
    }
}
