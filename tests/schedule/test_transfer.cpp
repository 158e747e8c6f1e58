// The block transfer against the simulated sign's card, over TCP and a pty, in
// both framings and both block sizes; resends, refusals, failures and cancels.
#include "common/reporter.h"
#include "common/setup.h"
#include "common/virtualtimesource.h"
#include "language/flanguage.h"
#include "peers/linktraffic.h"
#include "peers/simsign.h"
#include "schedule/schedule.h"
#include "schedule/signdatatransfer.h"
#include "signlink/seriallink.h"
#include "signlink/signprotocol.h"
#include "signlink/tcplink.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

class TransferReporter : public Reporter
{
public:
    void showStatus(const QString &text, int panel) override
    {
        if (panel != 1)
            return;
        statuses.append(text);
        if (onStatus)
            onStatus(text);
    }
    void addLogLine(const QString &prefix, const QString &text) override { logs.append(prefix + text); }
    int showMessageBox(const MessageBoxRequest &request) override
    {
        boxes.append(request);
        return MbFirst;
    }
    QStringList statuses;
    QStringList logs;
    QList<MessageBoxRequest> boxes;
    std::function<void(const QString &)> onStatus;
};

struct Link {
    bool tcp;
    int protocolKind;
    int packetKind;
};

std::string linkName(const ::testing::TestParamInfo<Link> &info)
{
    return std::string(info.param.tcp ? "Tcp" : "Pty") + (info.param.protocolKind ? "Stx" : "Dle") +
           (info.param.packetKind ? "1024" : "512");
}

// A program folder with a 12 x 4 board and a schedule of a picture, two
// animations, an empty row and a message page, the sign data built from it,
// and the protocol on the simulated sign.
class TransferTest : public ::testing::Test
{
protected:
    static constexpr int FrameBytes = 12 * 4 * 64;

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        exeDir = home.path() + QLatin1Char('/');
        for (const char *d : {"Data/Text", "Data/Image", "Data/Movie", "Data/Sch"})
            QDir().mkpath(exeDir + QLatin1String(d));
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        setup.ModuleWidth = 12;
        setup.ModuleHeight = 4;
        setup.FormWidth = 2;
        setup.ScheduleTime = true;
        setup.LastSchName = exeDir + QStringLiteral("Data/Sch/Lumor.Sch");
        schedule.Folders.ExeDir = exeDir;

        QImage picture(12 * 16, 4 * 16, QImage::Format_RGB32);
        picture.fill(Qt::black);
        for (int x = 0; x < picture.width(); ++x)
            for (int y = 0; y < picture.height(); ++y)
                if ((x * 7 + y * 3) % 5 == 0)
                    picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
        ASSERT_TRUE(picture.save(exeDir + QStringLiteral("Data/Image/p.bmp"), "BMP"));
        movieA = animationFile(2, 12, 4, 1);
        movieB = animationFile(1, 12, 4, 2);
        writeFile(QStringLiteral("Data/Movie/A.lmx"), movieA);
        writeFile(QStringLiteral("Data/Movie/B.lmx"), movieB);

        QList<_STSchItem> items;
        items << item(ftImage, "p.bmp", 0, 1, 20, 2) << item(ftFrame, "A.lmx", 0, 0, 10, 3) << _STSchItem{}
              << item(ftMessage1, "Message1", 1, 1, 20, 2) << item(ftFrame, "B.lmx", 1, 0, 10, 3);
        items[0].WeekMask = 0x05;
        items[0].OnMonth = 12;
        items[0].OnDay = 25;
        items[0].OnHour = 8;
        items[0].OffMonth = 1;
        items[0].OffDay = 2;
        items[0].OffHour = 23;
        items[2].FileType = ftNone;
        writeSchedule(items);
        ASSERT_TRUE(schedule.SignData.BuildSignData(setup.LastSchName));
        ASSERT_EQ(schedule.SchItemCount, 5);

        sign.card().setFrameBytes(FrameBytes);
        protocol.setReporter(&reporter);
        // Replies, time-outs and resend pauses on virtual time.
        protocol.setTimeSource(&time);
        sign.setTimeSource(&time);
    }

    void connectSign(bool tcp, int protocolKind, int packetKind)
    {
        sign.setProtocolKind(protocolKind);
        if (tcp) {
            const quint16 port = sign.listenTcp();
            ASSERT_NE(port, 0);
            tcpLink.setEndpoint(QStringLiteral("127.0.0.1"), port);
            protocol.setTcpLink(&tcpLink);
            traffic.watch(&tcpLink);
        } else {
            const QString pty = sign.openPty();
            ASSERT_FALSE(pty.isEmpty());
            serial.setPortName(pty);
            serial.setBaudRate(115200);
            ASSERT_TRUE(serial.open());
            protocol.setSerialLink(&serial);
            traffic.watch(&serial);
        }
        overTcp = tcp;
        setup.PacketKind = packetKind;
        ProtocolOptions o = protocol.options();
        o.ProtocolKind = protocolKind;
        o.PacketKind = packetKind;
        protocol.setOptions(o);
    }

    static _STSchItem item(int kind, const char *name, int startPage, int pages, int speed, int time)
    {
        _STSchItem i;
        i.Send = 1;
        i.FileType = quint8(kind);
        i.FileName = QString::fromLatin1(name);
        i.StartPage = startPage;
        i.PageCount = pages;
        i.Speed = speed;
        i.Time = time;
        i.PartCount = 1;
        i.LeftEffect = NoZone;
        i.RightEffect = NoZone;
        return i;
    }

    void writeSchedule(const QList<_STSchItem> &items)
    {
        QByteArray bytes;
        for (const _STSchItem &i : items)
            bytes += i.serialize();
        writeFile(QStringLiteral("Data/Sch/Lumor.Sch"), bytes);
    }

    void writeFile(const QString &relative, const QByteArray &bytes) const
    {
        QFile f(exeDir + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QByteArray sdFile(const QString &name) const
    {
        QFile f(exeDir + QStringLiteral("SD_Memory/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    SignDataTransfer::Result run() { return transfer.TransferSignData(overTcp ? SignTarget::tcp(3) : SignTarget::serial(3), QString()); }

    // Frames of one command the sign took.
    QList<SimSign::Frame> framesOf(char command) const
    {
        QList<SimSign::Frame> out;
        for (const SimSign::Frame &f : sign.frames())
            if (f.command == quint8(command))
                out << f;
        return out;
    }

    // The stream the schedule above makes, written out by hand: header (0,
    // total pages 2, four entries: the empty row has none), four entries, four
    // date windows in BCD.
    static QByteArray expectedStream()
    {
        return hex("00 0002 04"
                   "0000 01 00 00 00 f0 80 14 02 00 04 ff"   // picture
                   "0000 02 80 00 00 f0 00 0a 03 00 04 f0"   // A.lmx, movie 0, 2 frames
                   "0001 01 40 00 00 f0 80 14 02 00 04 ff"   // message page
                   "0000 01 81 00 00 f0 00 0a 03 00 04 f0"   // B.lmx, movie 1, 1 frame
                   "05 12 25 08 01 02 23"
                   "00 00 00 00 00 00 00"
                   "00 00 00 00 00 00 00"
                   "00 00 00 00 00 00 00");
    }

    VirtualTimeSource time;
    QTemporaryDir home;
    QString exeDir;
    _STSetup setup;
    FLanguage language;
    TransferReporter reporter;
    Schedule schedule{setup, language, reporter};
    SimSign sign;
    TcpLink tcpLink;
    SerialLink serial;
    SignProtocol protocol;
    SignDataTransfer transfer{schedule, protocol};
    LinkTraffic traffic{time};
    bool overTcp = true;
    QByteArray movieA;
    QByteArray movieB;
};

class TransferTable : public TransferTest, public ::testing::WithParamInterface<Link>
{
};

} // namespace

TEST_P(TransferTable, CardHoldsTheSignDataAndTheStream)
{
    const Link link = GetParam();
    connectSign(link.tcp, link.protocolKind, link.packetKind);
    const int q = link.packetKind ? 1024 : 512;

    const SignDataTransfer::Result r = run();
    ASSERT_EQ(r.outcome, SignDataTransfer::Outcome::Done) << qPrintable(reporter.logs.join('\n'));
    EXPECT_EQ(sign.badFrameCount(), 0);

    const SimCard &card = sign.card();
    EXPECT_TRUE(card.complete());
    EXPECT_EQ(card.duplicates(), 0);
    EXPECT_EQ(card.movieNumbers(), (QList<int>{0, 1}));
    EXPECT_EQ(card.movie(0), movieA);
    EXPECT_EQ(card.movie(0), sdFile(QStringLiteral("MOVIE000.lmx")));
    EXPECT_EQ(card.movie(1), sdFile(QStringLiteral("MOVIE001.lmx")));
    EXPECT_EQ(card.frameCommand(), quint8('R'));
    EXPECT_EQ(card.frameHead(), q == 1024 ? hex("01 0007 0007 0000") : hex("01 000e 000e 0000"));
    EXPECT_EQ(card.frameFile().size(), 2 * FrameBytes);
    EXPECT_EQ(card.frameFile(), sdFile(QStringLiteral("FRAME000.LMX")));

    // 84 bytes of stream: one block of 84 with 1 KB blocks; with 512-byte
    // blocks the count is made even, and the second block carries 84 zero bytes.
    const QByteArray stream = expectedStream();
    ASSERT_EQ(stream.size(), 84);
    if (q == 1024)
        EXPECT_EQ(card.scheduleStream(), stream);
    else
        EXPECT_EQ(card.scheduleStream(), stream + QByteArray(512 - 84, '\0') + QByteArray(84, '\0'));

    // Block heads: total blocks of both animations (not made even), the file's
    // own count (even with 512), the index and the file number.
    const QList<SimSign::Frame> w = framesOf('W');
    // A.lmx is 6,158 bytes (head, two frames and the gap), B.lmx 3,084.
    ASSERT_EQ(w.size(), q == 1024 ? 11 : 22);
    EXPECT_EQ(w.first().data.left(7), q == 1024 ? hex("000b 0007 0000 00") : hex("0014 000e 0000 00"));
    EXPECT_EQ(w.last().data.left(7), q == 1024 ? hex("000b 0004 0003 01") : hex("0014 0008 0007 01"));
    EXPECT_EQ(w.first().data.size(), q + 7);
    for (const SimSign::Frame &f : framesOf('Q'))
        EXPECT_EQ(f.trailingZeros, 3);

    // The records count as none after a complete transfer; the end is logged.
    EXPECT_EQ(schedule.SchItemCount, 0);
    ASSERT_EQ(reporter.logs.size(), 1);
    EXPECT_EQ(reporter.logs.first(), QStringLiteral("Lumor.Sch transfer complete"));
    EXPECT_TRUE(reporter.boxes.isEmpty());
    EXPECT_EQ(transfer.TransferTotalPercent, 100.0f);
    EXPECT_EQ(transfer.Resends, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, TransferTable,
                         ::testing::Values(Link{true, 0, 1}, Link{true, 0, 0}, Link{true, 1, 1}, Link{true, 1, 0},
                                           Link{false, 0, 1}, Link{false, 0, 0}, Link{false, 1, 1},
                                           Link{false, 1, 0}),
                         linkName);

TEST_F(TransferTest, FrameFileGoesAsXWhenInformationImagesAreSent)
{
    connectSign(true, 0, 1);
    setup.SendInforImage = 1;
    ASSERT_TRUE(run().complete());
    EXPECT_EQ(sign.card().frameCommand(), quint8('X'));
    EXPECT_TRUE(framesOf('R').isEmpty());
    EXPECT_EQ(sign.card().frameFile(), sdFile(QStringLiteral("FRAME000.LMX")));
}

TEST_F(TransferTest, BlockDroppedTwiceIsResentAndStoredOnce)
{
    connectSign(true, 0, 1);
    // The second frame-file block goes unanswered twice.
    sign.addFault({SimSign::Fault::NoReply, 2, 'R', 0, 0, {}}, 1);
    QList<int> percents;
    QObject::connect(&transfer, &SignDataTransfer::progressChanged, [&] {
        if (transfer.LabelName == QLatin1String("FrameFile Data"))
            percents << int(transfer.TransferFilePercent);
    });
    const qint64 t0 = time.nowMs();
    const SignDataTransfer::Result r = run();
    ASSERT_TRUE(r.complete());
    EXPECT_EQ(transfer.Resends, 2);
    // Two reply windows of 5 s ran out, then pauses of 1 s and 2 s; the rest
    // of the transfer costs no waiting (the on-demand connect settles 1 s).
    EXPECT_GE(time.nowMs() - t0, 5000 + 1000 + 5000 + 2000);
    EXPECT_LT(time.nowMs() - t0, 5000 + 1000 + 5000 + 2000 + 1500);
    EXPECT_EQ(framesOf('R').size(), 7 + 2);
    EXPECT_EQ(sign.card().duplicates(), 2);
    EXPECT_EQ(sign.card().frameFile(), sdFile(QStringLiteral("FRAME000.LMX")));
    EXPECT_TRUE(reporter.statuses.contains(QStringLiteral("1 / 3 Transfering retry")));
    EXPECT_TRUE(reporter.statuses.contains(QStringLiteral("2 / 3 Transfering retry")));
    // The single-file bar moves only for answered blocks: 1/7, 2/7, ... 7/7.
    EXPECT_TRUE(percents.contains(28));
    EXPECT_EQ(percents.last(), 100);
}

TEST_F(TransferTest, BlockDroppedFourTimesFailsWithBoxAndLogLine)
{
    connectSign(true, 0, 1);
    sign.addFault({SimSign::Fault::NoReply, 4, 'Q', 0, 0, {}});
    const qint64 t0 = time.nowMs();
    const SignDataTransfer::Result r = run();
    // Four windows of 5 s and pauses of 1, 2 and 3 s.
    EXPECT_GE(time.nowMs() - t0, 4 * 5000 + 6000);
    EXPECT_LT(time.nowMs() - t0, 4 * 5000 + 6000 + 1500);
    EXPECT_EQ(r.outcome, SignDataTransfer::Outcome::Failed);
    EXPECT_EQ(r.stage, SignDataTransfer::Stage::Schedule);
    EXPECT_EQ(r.block, 0);
    EXPECT_EQ(framesOf('Q').size(), 4);
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(reporter.boxes.first().text, QStringLiteral("\r\nFailed transfer schedule.\r\n"));
    ASSERT_EQ(reporter.logs.size(), 1);
    EXPECT_EQ(reporter.logs.first(),
              QStringLiteral("Lumor.Sch Failed transfer schedule. (ScheduleFile Data, block 0: no answer in 5 s)"));
    EXPECT_TRUE(reporter.statuses.contains(QStringLiteral("3 / 3 재전송중입니다.")));
    // Only a complete transfer lets go of the records.
    EXPECT_EQ(schedule.SchItemCount, 5);
}

TEST_F(TransferTest, RefusedBlockIsATryThatFailed)
{
    connectSign(true, 1, 1);
    sign.addFault({SimSign::Fault::ReplyCode, 1, 'W', 0x15, 0, {}}, 3);
    ASSERT_TRUE(run().complete());
    EXPECT_EQ(transfer.Resends, 1);
    EXPECT_EQ(sign.card().duplicates(), 1);
    EXPECT_EQ(sign.card().movie(1), movieB);

    sign.card().clear();
    reporter.logs.clear();
    ASSERT_TRUE(schedule.SignData.BuildSignData(setup.LastSchName));
    sign.addFault({SimSign::Fault::ReplyCode, 4, 'W', 0x15, 0, {}});
    const SignDataTransfer::Result r = run();
    EXPECT_EQ(r.outcome, SignDataTransfer::Outcome::Failed);
    EXPECT_EQ(r.stage, SignDataTransfer::Stage::Animation);
    EXPECT_EQ(reporter.logs.last(),
              QStringLiteral("Lumor.Sch Failed transfer schedule. (AniFile Data1, block 0: refused by the sign)"));
}

TEST_F(TransferTest, LateAnswerDuringThePauseGivesADuplicateKeptOnce)
{
    connectSign(true, 0, 0);
    sign.addFault({SimSign::Fault::Hold, 1, 'W', 0, 0, {}}, 4);
    // The answer comes once the resend pause has begun.
    reporter.onStatus = [&](const QString &text) {
        if (text.startsWith(QLatin1String("1 / 3")))
            sign.releaseHeld();
    };
    ASSERT_TRUE(run().complete());
    EXPECT_EQ(transfer.Resends, 1);
    EXPECT_EQ(sign.card().duplicates(), 1);
    EXPECT_EQ(sign.card().movie(0), movieA);
    EXPECT_EQ(sign.card().movie(1), movieB);
}

TEST_F(TransferTest, CancelInEachStageEndsAsCancelled)
{
    struct Case {
        const char *label;
        SignDataTransfer::Stage stage;
        char nextCommand; // nothing of it may follow the cancel
    };
    const Case cases[] = {{"AniFile Data1", SignDataTransfer::Stage::Animation, 'R'},
                          {"FrameFile Data", SignDataTransfer::Stage::Frame, 'Q'},
                          {"ScheduleFile Data", SignDataTransfer::Stage::Schedule, 0}};
    connectSign(true, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(schedule.SignData.BuildSignData(setup.LastSchName));
        sign.clearLog();
        reporter.logs.clear();
        reporter.boxes.clear();
        // Cancel once the first block of the stage is answered.
        const QMetaObject::Connection hook =
            QObject::connect(&transfer, &SignDataTransfer::progressChanged, [&] {
                if (transfer.LabelName == QLatin1String(c.label) && transfer.TransferFilePercent > 0)
                    transfer.cancel();
            });
        const SignDataTransfer::Result r = run();
        QObject::disconnect(hook);
        EXPECT_EQ(r.outcome, SignDataTransfer::Outcome::Cancelled);
        EXPECT_EQ(r.stage, c.stage);
        EXPECT_TRUE(reporter.boxes.isEmpty());
        ASSERT_EQ(reporter.logs.size(), 1);
        EXPECT_EQ(reporter.logs.first(), QStringLiteral("Lumor.Sch transfer cancelled"));
        EXPECT_LT(transfer.TransferTotalPercent, 100.0f);
        EXPECT_EQ(schedule.SchItemCount, 5);
        if (c.nextCommand) {
            EXPECT_TRUE(framesOf(c.nextCommand).isEmpty());
        }
        // The cancel stops before the next block of the stage.
        EXPECT_EQ(framesOf(c.label[0] == 'A' ? 'W' : c.label[0] == 'F' ? 'R' : 'Q').size(), 1);
    }
}

TEST_F(TransferTest, OnlyTheUsersCancelStopsATransfer)
{
    connectSign(true, 0, 1);
    // Something else sets the protocol's cancel (the data server's port, say).
    bool once = false;
    QObject::connect(&transfer, &SignDataTransfer::progressChanged, [&] {
        if (!once && transfer.LabelName == QLatin1String("FrameFile Data") && transfer.TransferFilePercent > 0) {
            once = true;
            protocol.setCancelFlag(true);
        }
    });
    EXPECT_TRUE(run().complete());
    EXPECT_TRUE(once);
    EXPECT_EQ(sign.card().frameFile(), sdFile(QStringLiteral("FRAME000.LMX")));
}

TEST_F(TransferTest, DelayRunCountsEveryBlockAsAnswered)
{
    connectSign(true, 0, 1);
    ProtocolOptions o = protocol.options();
    o.DelayRun = true;
    o.DelayTime = 1;
    protocol.setOptions(o);
    sign.addFault({SimSign::Fault::NoReply, -1, -1, 0, 0, {}});
    ASSERT_TRUE(run().complete());
    EXPECT_EQ(transfer.Resends, 0);
    EXPECT_EQ(sign.card().movie(0), movieA);
    EXPECT_EQ(sign.card().scheduleStream(), expectedStream());
}

TEST_F(TransferTest, MissingAndOversizedFilesStopBeforeAnythingIsSent)
{
    connectSign(true, 0, 1);
    ASSERT_TRUE(QFile::remove(exeDir + QStringLiteral("Data/Movie/B.lmx")));
    SignDataTransfer::Result r = run();
    EXPECT_EQ(r.outcome, SignDataTransfer::Outcome::MissingFile);
    EXPECT_EQ(r.file, QStringLiteral("B.lmx"));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(reporter.boxes.first().text, QStringLiteral("\r\nB.lmx No file found.\r\n"));
    EXPECT_EQ(reporter.logs.last(), QStringLiteral("Lumor.Sch B.lmx No file found."));

    // A link to nothing under the name is no missing file: it is named as what it is.
    ASSERT_TRUE(QFile::link(exeDir + QStringLiteral("Data/Movie/gone.lmx"), exeDir + QStringLiteral("Data/Movie/B.lmx")));
    r = run();
    EXPECT_EQ(r.outcome, SignDataTransfer::Outcome::Unreadable);
    EXPECT_EQ(r.reason, QStringLiteral("B.lmx is a link to nothing"));
    EXPECT_EQ(reporter.boxes.last().text, QStringLiteral("\r\nB.lmx is a link to nothing\r\n"));
    ASSERT_TRUE(QFile::remove(exeDir + QStringLiteral("Data/Movie/B.lmx")));

    // 256 frames do not fit the entry's one-byte page count.
    writeFile(QStringLiteral("Data/Movie/B.lmx"), animationFile(256, 1, 2));
    r = run();
    EXPECT_EQ(r.outcome, SignDataTransfer::Outcome::Refused);
    EXPECT_TRUE(r.reason.contains(QLatin1String("256 frames")));

    // A file whose head does not describe it is not sent: 3 frames announced, 2 there.
    QByteArray shortFile = animationFile(2, 1, 2);
    shortFile[0] = 3;
    writeFile(QStringLiteral("Data/Movie/B.lmx"), shortFile);
    r = run();
    EXPECT_EQ(r.outcome, SignDataTransfer::Outcome::Refused);
    EXPECT_EQ(r.reason, QStringLiteral("B.lmx: its head announces 3 frames of 1 wide x 2 high modules (400 bytes), "
                                       "but the file has 270 bytes."));
    writeFile(QStringLiteral("Data/Movie/B.lmx"), QByteArray(3072, '\0'));
    EXPECT_EQ(run().reason, QStringLiteral("B.lmx is no animation file: its head announces no frames."));

    // Made for a wider board than this 12 x 4 one: not sent, and said so.
    writeFile(QStringLiteral("Data/Movie/B.lmx"), animationFile(1, 13, 4));
    r = run();
    EXPECT_EQ(r.outcome, SignDataTransfer::Outcome::Refused);
    EXPECT_EQ(r.reason, QStringLiteral("B.lmx: its frames of 13 wide x 4 high modules do not fit the board of 12 wide x 4 high modules."));

    // Nor do 256 schedule entries fit the stream's one-byte count.
    writeFile(QStringLiteral("Data/Movie/B.lmx"), movieB);
    schedule.SchItemCount = 256;
    for (int i = 2; i < 256; i += (i == 2 ? 3 : 1))
        schedule.SchItems[size_t(i)] = item(ftMessage1, "Message1", 0, 1, 20, 2);
    r = run();
    EXPECT_EQ(r.outcome, SignDataTransfer::Outcome::Refused);
    EXPECT_TRUE(r.reason.contains(QLatin1String("255")));
    EXPECT_EQ(reporter.logs.size(), 7);
    EXPECT_TRUE(sign.frames().isEmpty());
}

// The frame counts come from the animations' heads, whatever the board size:
// a 64-frame animation of 1 x 2 modules is announced as 64 (the file's size
// over the board's frame size would make it 2), and one of 255 frames goes out.
TEST_F(TransferTest, FrameCountsComeFromTheAnimationHead)
{
    connectSign(true, 0, 1);
    const QByteArray clip64 = animationFile(64, 1, 2, 3);
    const QByteArray clip255 = animationFile(255, 1, 2, 4);
    ASSERT_EQ(clip64.size(), 12 + 64 * 128 + 63 * 2);
    writeFile(QStringLiteral("Data/Movie/A.lmx"), clip64);
    writeFile(QStringLiteral("Data/Movie/B.lmx"), clip255);
    ASSERT_TRUE(run().complete()) << qPrintable(reporter.logs.join('\n'));
    const QByteArray stream = sign.card().scheduleStream();
    EXPECT_EQ(quint8(stream.at(4 + 13 + 2)), 64);
    EXPECT_EQ(quint8(stream.at(4 + 39 + 2)), 255);
    // The sign's card holds each animation as it was, to the byte.
    EXPECT_EQ(sign.card().movie(0), clip64);
    EXPECT_EQ(sign.card().movie(1), clip255);
}

// The stream's page total is what the frame file holds: an information page
// and a middle-board text add no frame, so they add no page either.
TEST_F(TransferTest, TotalPagesAgreeWithTheFrameFile)
{
    connectSign(true, 0, 1);
    schedule.SchItems[2] = item(ftInfo1 + 2, "Info3", 0, 1, 20, 2);
    schedule.SchItems[5] = item(ftMiddleText, "m.lag", 0, 3, 20, 2);
    schedule.SchItemCount = 6;
    ASSERT_EQ(sdFile(QStringLiteral("FRAME000.LMX")).size(), 2 * FrameBytes);
    ASSERT_TRUE(run().complete()) << qPrintable(reporter.logs.join('\n'));
    const QByteArray stream = sign.card().scheduleStream();
    EXPECT_EQ(stream.left(4), hex("00 0002 06"));
}

TEST_F(TransferTest, UntickedAnimationsAreLeftOutAndKeepPageCountZero)
{
    connectSign(true, 0, 1);
    schedule.SchItems[1].Send = 0;
    schedule.SchItems[4].Send = 0;
    ASSERT_TRUE(run().complete());
    EXPECT_TRUE(framesOf('W').isEmpty());
    QByteArray stream = expectedStream();
    stream[4 + 13 + 2] = 0;
    stream[4 + 39 + 2] = 0;
    EXPECT_EQ(sign.card().scheduleStream(), stream);
    // The end says so: the sign has their entries but not their files.
    EXPECT_EQ(reporter.logs.last(), QStringLiteral("Lumor.Sch transfer complete; 2 animation(s) not sent (not ticked "
                                                   "in the Transfer Option window)"));

    // In Korean, one of the two left out.
    language.loadBuiltIn(true, QStringLiteral("1.0.0.1"));
    ASSERT_TRUE(schedule.SignData.BuildSignData(setup.LastSchName));
    schedule.SchItems[4].Send = 0;
    ASSERT_TRUE(run().complete());
    EXPECT_EQ(reporter.logs.last(),
              QStringLiteral("Lumor.Sch 전송 완료; 애니 1개는 보내지 않았습니다 (전송 옵션 창에서 선택하지 않음)"));
}

TEST(TransferHelpers, BlockCountsAndHeads)
{
    struct Case {
        qint64 bytes;
        int q;
        int blocks;
    };
    const Case cases[] = {{0, 512, 0}, {1, 1024, 1}, {1024, 1024, 1}, {1025, 1024, 2}, {1, 512, 2},
                          {1500, 512, 4}, {600, 512, 2}, {1024, 512, 2}, {1536, 512, 4}, {1017 + 7, 512, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(SignDataTransfer::blockCount(c.bytes, c.q), c.blocks) << c.bytes << " " << c.q;
    EXPECT_EQ(SignDataTransfer::frameHeader(0x1234), hex("01 1234 1234 0000"));
    EXPECT_EQ(SignDataTransfer::bcd(23), 0x23);
    EXPECT_EQ(SignDataTransfer::bcd(9), 0x09);
}

TEST(TransferHelpers, StreamWithoutWindowsAndOneZoneGrid)
{
    _STSchData e;
    e.StartPage = 0x0102;
    e.PageCount = 3;
    e.LeftEffectCode = 7;
    e.MainEffectCode = 128;
    e.ItemMark = 255;
    EXPECT_EQ(SignDataTransfer::scheduleStream({e}, {}, 0x1234, false, true),
              hex("00 1234 01 0102 03 00 00 00 f0 80 00 00 00 00 ff"));
    EXPECT_EQ(SignDataTransfer::scheduleStream({e}, {}, 3, false, false),
              hex("00 0003 01 0102 03 00 00 00 07 80 00 00 00 00 ff"));
}

// At a low rate a 1 KB block is on the serial line for seconds: the sign's
// five seconds to answer start once it is out (1039 bytes take 8.66 s at 1200 baud).
TEST(TransferSerialWindow, ReplyWindowStartsAfterTheFramesWireTime)
{
    VirtualTimeSource time;
    SimSign sign;
    sign.setTimeSource(&time);
    const QString pty = sign.openPty();
    ASSERT_FALSE(pty.isEmpty());
    SerialLink serial;
    serial.setPortName(pty);
    serial.setBaudRate(1200);
    ASSERT_TRUE(serial.open());
    SignProtocol protocol;
    protocol.setTimeSource(&time);
    protocol.setSerialLink(&serial);
    LinkTraffic traffic(time);
    traffic.watch(&serial);
    TransferReporter reporter;
    protocol.setReporter(&reporter);
    // The answer comes 7 s after the write: within the window only because
    // the window starts when the frame is out.
    sign.addFault({SimSign::Fault::Late, 1, 'W', 0, 7000, {}});
    qint64 t0 = time.nowMs();
    EXPECT_TRUE(protocol.SendBlockWait(SignTarget::serial(0), Frames::CMD_NORMAL_MSG_DATA, QByteArray(1024, '\x55'), 1, 1, 0, 0));
    EXPECT_EQ(time.nowMs() - t0, 7000);
    // Unanswered, the block waits its wire time and the five seconds.
    sign.addFault({SimSign::Fault::NoReply, 1, -1, 0, 0, {}});
    t0 = time.nowMs();
    EXPECT_FALSE(protocol.SendBlockWait(SignTarget::serial(0), Frames::CMD_NORMAL_MSG_DATA, QByteArray(1024, '\x55'), 1, 1, 0, 0));
    EXPECT_EQ(time.nowMs() - t0, 5000 + 8660);
}

// A sign that goes away mid-transfer: the blocks that can no longer be
// written fail at once, and the transfer ends as failed after its resends.
TEST_F(TransferTest, SignGoneMidTransferEndsAsFailed)
{
    connectSign(true, 0, 1);
    sign.addFault({SimSign::Fault::Drop, 1, 'R', 0, 0, {}}, 1);
    QObject::connect(&sign, &SimSign::logLine, [this](const QString &line) {
        if (line.startsWith(QLatin1String("fault: drop")))
            QTimer::singleShot(0, &sign, [this] { sign.close(); });
    });
    const qint64 t0 = time.nowMs();
    const SignDataTransfer::Result r = run();
    EXPECT_EQ(r.outcome, SignDataTransfer::Outcome::Failed);
    EXPECT_EQ(r.stage, SignDataTransfer::Stage::Frame);
    EXPECT_EQ(r.block, 1);
    EXPECT_EQ(reporter.boxes.size(), 1);
    // The blocks never left: the line says the sign was not reached, and why.
    EXPECT_TRUE(reporter.logs.last().startsWith(
        QStringLiteral("Lumor.Sch Failed transfer schedule. (FrameFile Data, block 1: ")))
        << reporter.logs.last().toStdString();
    EXPECT_FALSE(reporter.logs.last().contains(QStringLiteral("no answer"))) << reporter.logs.last().toStdString();
    // No five-second windows for blocks that never left: the pauses and at
    // most the first window and the connects.
    EXPECT_LT(time.nowMs() - t0, 1000 + 6000 + 5000 + 4 * 1000);
}
