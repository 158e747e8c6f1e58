#include "protocoltesthelpers.h"

#include "peers/simsign.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes raw bytes to the simulated sign and collects what it answers. It waits
// until the sign has taken every byte (or dropped the connection), however
// slowly the machine runs, and then gives the answer a moment to arrive.
struct RawClient {
    RawClient(const SimSign &sign, quint16 port)
        : sign(sign)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        socket.waitForConnected(5000);
    }
    QByteArray exchange(const QByteArray &bytes, int settleMs = 30)
    {
        const qint64 target = sign.bytesReceived() + bytes.size();
        socket.write(bytes);
        socket.flush();
        QElapsedTimer t;
        t.start();
        while (sign.bytesReceived() < target && socket.state() == QAbstractSocket::ConnectedState
               && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        t.restart();
        while (t.elapsed() < settleMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return socket.readAll();
    }
    const SimSign &sign;
    QTcpSocket socket;
};

} // namespace

TEST(SimSign, ParsesStrictlyAndAnswersAsASign)
{
    struct Row {
        const char *name;
        int kind;
        bool checkByte;
        QByteArray input;
        int good;
        int bad;
        QByteArray reply;
    };
    const std::vector<Row> rows = {
        {"DLE command", 0, false, hex("10 02 03 00 03 41 01 00 10 03"), 1, 0, hex("10 02 03 00 02 41 06 10 03")},
        {"STX command", 1, false, hex("02 03 00 41 00 03 01 00 03"), 1, 0, hex("02 03 00 41 00 02 06 00 03")},
        {"wrong end bytes", 0, false, hex("10 02 03 00 03 41 01 00 10 04"), 0, 1, {}},
        {"length too short", 1, false, hex("02 03 00 41 00 02 01 00 03"), 0, 1, {}},
        {"schedule with its zeros", 0, false, hex("10 02 00 00 02 51 07 10 03 00 00 00"), 1, 0,
         hex("10 02 00 00 02 51 06 10 03")},
        {"schedule without zeros", 0, false, hex("10 02 00 00 02 51 07 10 03 10 02 00 00 02 41 01 10 03"), 1, 1,
         hex("10 02 00 00 02 41 06 10 03")},
        {"check byte right", 1, true, hex("02 01 00 54 00 03 31 32 54 03"), 1, 0, hex("02 01 00 54 00 02 06 00 03")},
        {"check byte wrong", 0, true, hex("10 02 01 00 03 54 31 32 10 03 55"), 0, 1, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SimSign sign;
        sign.setProtocolKind(row.kind);
        sign.setExpectCheckByte(row.checkByte);
        RawClient client(sign, sign.listenTcp());
        const QByteArray reply = client.exchange(row.input);
        EXPECT_EQ(reply.toHex(' '), row.reply.toHex(' '));
        int good = 0;
        for (const SimSign::Frame &f : sign.frames())
            good += (f.command != 'Q' || f.trailingZeros == 3) ? 1 : 0;
        EXPECT_EQ(good, row.good);
        EXPECT_EQ(sign.badFrameCount(), row.bad);
        EXPECT_EQ(sign.connectionCount(), 1);
    }
}

TEST(SimSign, BoardViewAndLightSensorRepliesCarrySettableData)
{
    SimSign sign;
    sign.setBoardStatusReply(hex("01 02 03 04 05 06 07 08 09"));
    sign.setLightSensorReply(hex("0a 0b 0c"));
    RawClient client(sign, sign.listenTcp());
    EXPECT_EQ(client.exchange(hex("10 02 00 00 03 61 00 00 10 03")).toHex(' '),
              hex("10 02 00 00 0a 61 01 02 03 04 05 06 07 08 09 10 03").toHex(' '));
    EXPECT_EQ(client.exchange(hex("10 02 00 00 03 69 00 00 10 03")).toHex(' '),
              hex("10 02 00 00 04 69 0a 0b 0c 10 03").toHex(' '));
}

TEST(SimSign, DroppedConnectionParsesNothingMoreOfItsBuffer)
{
    // Both frames arrive in one read; the first one's fault drops the connection
    // while the buffer is being parsed.
    SimSign sign;
    sign.addFault({SimSign::Fault::Drop, 1, -1, 0, 0, {}});
    RawClient client(sign, sign.listenTcp());
    const QByteArray command = hex("10 02 03 00 03 41 01 00 10 03");
    EXPECT_TRUE(client.exchange(command + command).isEmpty());
    ASSERT_EQ(sign.frames().size(), 1);
    EXPECT_TRUE(sign.log().contains(QStringLiteral("fault: drop connection")));
    EXPECT_EQ(sign.log().filter(QStringLiteral("disconnect")).size(), 1);
    EXPECT_EQ(sign.badFrameCount(), 0);

    // The sign still takes new connections.
    RawClient again(sign, sign.listenTcp());
    EXPECT_EQ(again.exchange(command).toHex(' '), hex("10 02 03 00 02 41 06 10 03").toHex(' '));
    EXPECT_EQ(sign.connectionCount(), 2);
}

// The card writes an animation exactly as long as it came: the blocks carry
// no length, the animation's head does. Six frames of 12 x 4 modules are
// 12 + 6 x 3,072 + 5 x 2 = 18,454 bytes, which are not whole frames.
TEST(SimCard, AnimationIsWrittenAsLongAsItsHeadSays)
{
    const QByteArray movie = animationFile(6, 12, 4, 9);
    ASSERT_EQ(movie.size(), 18454);
    SimCard card;
    card.setFrameBytes(12 * 4 * 64);
    const int blocks = (int(movie.size()) + 1023) / 1024;
    for (int i = 0; i < blocks; ++i) {
        QByteArray block = movie.mid(i * 1024, 1024);
        block.append(1024 - block.size(), '\0');
        // 'W' data: total blocks, the file's blocks, the index (16-bit big-endian), the file number.
        QByteArray data;
        for (int word : {blocks, blocks, i}) {
            data += char(word >> 8);
            data += char(word & 0xFF);
        }
        data += '\0';
        ASSERT_TRUE(card.take('W', data + block));
    }
    EXPECT_EQ(card.movie(0), movie);

    QTemporaryDir dir;
    ASSERT_TRUE(card.writeTo(dir.path()));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("MOVIE000.lmx"))), movie);

    // A head that names more than came keeps every byte that came.
    SimCard partial;
    QByteArray first = movie.left(1024);
    first[0] = char(200);
    ASSERT_TRUE(partial.take('W', QByteArray::fromHex("00010001000000") + first));
    EXPECT_EQ(partial.movie(0), first);
}
