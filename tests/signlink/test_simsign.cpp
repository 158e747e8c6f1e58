#include "protocoltesthelpers.h"

#include "common/virtualtimesource.h"
#include "peers/linktraffic.h"
#include "peers/ptypair.h"
#include "peers/simsign.h"
#include "signlink/linkidentity.h"
#include "signlink/seriallink.h"
#include "support/deadport.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes raw bytes to the simulated sign and collects what it answers. It waits
// until the sign has taken every byte (or dropped the connection), and then
// until what the sign wrote back, if anything, has been read here, however
// slowly the machine runs. The bounds only end a test that would hang.
struct RawClient {
    RawClient(const SimSign &sign, quint16 port)
        : sign(sign)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        socket.waitForConnected(30000);
    }
    QByteArray exchange(const QByteArray &bytes)
    {
        const qint64 target = sign.bytesReceived() + bytes.size();
        socket.write(bytes);
        socket.flush();
        QElapsedTimer t;
        t.start();
        const auto connected = [this] { return socket.state() == QAbstractSocket::ConnectedState; };
        while (sign.bytesReceived() < target && connected() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The sign answers as it takes a frame: its answer is with the system
        // now, in its socket or on the way to this one.
        while ((traffic.onTheWay() || (connected() && unread() > 0)) && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return socket.readAll();
    }
    int unread() const
    {
        int n = 0;
        return ::ioctl(int(socket.socketDescriptor()), FIONREAD, &n) == 0 ? n : 0;
    }
    const SimSign &sign;
    QTcpSocket socket;
    VirtualTimeSource unused;
    LinkTraffic traffic{unused}; // every simulated sign's connections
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

namespace {

// Whether another process can listen on the port now, binding as Qt's
// listener does (reusing addresses).
bool anotherProcessListens(quint16 port, in_addr_t address)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(address);
        a.sin_port = htons(port);
        const bool listens = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
            && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
        ::_exit(listens ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a connection to 127.0.0.1 at the port comes to: refused, or accepted.
bool refused(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    probe.waitForConnected(30000);
    return probe.state() != QAbstractSocket::ConnectedState && probe.error() == QAbstractSocket::ConnectionRefusedError;
}

} // namespace

// A dead port refuses connections and stays dead for the object's whole life:
// no other process can listen there meanwhile (another suite on the machine
// given the same port by the system took such a port once it was closed).
TEST(HeldPorts, ADeadPortIsRefusedAndNoOtherProcessListensThere)
{
    const DeadLocalPort dead;
    ASSERT_NE(dead.port(), 0);
    EXPECT_FALSE(anotherProcessListens(dead.port(), INADDR_LOOPBACK));
    EXPECT_FALSE(anotherProcessListens(dead.port(), INADDR_ANY));
    EXPECT_TRUE(refused(dead.port()));
}

// A simulated sign gone from the network refuses connections, and no other
// process can listen on its port meanwhile; it comes back where it was.
TEST(HeldPorts, AGoneSignRefusesAndKeepsItsPortUntilItListensAgain)
{
    SimSign sign;
    const quint16 port = sign.listenTcp();
    ASSERT_NE(port, 0);
    EXPECT_FALSE(refused(port));
    sign.close();
    EXPECT_TRUE(refused(port));
    EXPECT_FALSE(anotherProcessListens(port, INADDR_LOOPBACK));
    EXPECT_FALSE(anotherProcessListens(port, INADDR_ANY));
    EXPECT_EQ(sign.listenTcp(), port);
    EXPECT_FALSE(refused(port));
}

// Under lumor-porttaker (the PortTaken.* tests of CTest), a port this process
// lets go is listened on by another process before close() returns.
TEST(HeldPorts, UnderThePortTakerAPortLetGoIsListenedOnAtOnce)
{
    if (!::dlsym(RTLD_DEFAULT, "lumor_ports_taken"))
        GTEST_SKIP() << "runs under lumor-porttaker only";
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    EXPECT_FALSE(refused(port));
}

// A port kept for the program to listen on refuses connections until the
// program listens, and never stops the program's own listener, on whatever
// address it listens, from binding it and being reached.
TEST(HeldPorts, APortKeptForTheProgramLetsItsListenerInAndNobodyBefore)
{
    const QHostAddress addresses[] = {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::AnyIPv4),
                                      QHostAddress(QHostAddress::Any)};
    for (const QHostAddress &address : addresses) {
        SCOPED_TRACE(address.toString().toStdString());
        const FreePortForListening kept;
        ASSERT_NE(kept.port(), 0);
        EXPECT_TRUE(refused(kept.port()));
        QTcpServer program;
        ASSERT_TRUE(program.listen(address, kept.port())) << program.errorString().toStdString();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, kept.port());
        EXPECT_TRUE(client.waitForConnected(30000)) << client.errorString().toStdString();
        EXPECT_TRUE(program.waitForNewConnection(30000));
    }
}

// The pair's own name for its pty: the serial port's lock file is named after
// the name a port is opened by, and another process that had this pty's
// number a moment before may still hold the lock of the device's own name.
// The name leads to the pair's device, is new at every open and gone at close.
TEST(PtyPair, ItsNameOpensWhileAnotherHoldsTheDevicesOwnLock)
{
    PtyPair pty;
    ASSERT_TRUE(pty.open());
    // Holds the lock of the device's own name; it lets the terminal be opened
    // again (it takes it exclusively), as a pty of the same number in another
    // process is another terminal.
    QSerialPort other(pty.slavePath());
    ASSERT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    ASSERT_EQ(::ioctl(int(other.handle()), TIOCNXCL), 0);
    SerialLink link;
    link.setPortName(pty.portPath());
    ASSERT_TRUE(link.open()) << link.errorString().toStdString();
    EXPECT_EQ(LinkIdentity::serial(pty.portPath()), LinkIdentity::serial(pty.slavePath()));
    EXPECT_EQ(pty.portPath().size(), QStringLiteral("/tmp/pty-XXXXXX/1").size());
    other.close(); // it would read what the pair writes

    // Bytes go both ways under the name.
    QByteArray got;
    QObject::connect(&pty, &PtyPair::bytesReceived, [&](const QByteArray &b) { got += b; });
    ASSERT_TRUE(link.write("ping"));
    ASSERT_TRUE(pty.write("pong"));
    QByteArray back;
    QObject::connect(&link, &SignLink::bytesReceived, [&](const QByteArray &b) { back += b; });
    QElapsedTimer t;
    t.start();
    while ((got != "ping" || back != "pong") && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(got, "ping");
    EXPECT_EQ(back, "pong");
    link.close();

    const QString first = pty.portPath();
    ASSERT_TRUE(pty.open());
    EXPECT_NE(pty.portPath(), first);
    EXPECT_FALSE(QFileInfo(first).isSymLink());
    const QString second = pty.portPath();
    pty.close();
    EXPECT_FALSE(QFileInfo(second).isSymLink());
    EXPECT_TRUE(pty.portPath().isEmpty());
}
