// Send-and-wait against the simulated sign on one loopback connection, compared
// with a plain socket ping-pong of the same frames in the same run.
#include "peers/simsign.h"
#include "signlink/frames.h"
#include "signlink/signprotocol.h"
#include "signlink/tcplink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Both benchmarks send this many 1 KB blocks per timed pass, so their times compare directly.
constexpr int Blocks = 2000;
SimSign *g_sign = nullptr;
quint16 g_port = 0;
// Each best time is the smallest pass in ms over all iterations; starting at the double maximum
// marks a benchmark that never finished a pass.
double g_bestSendWait = std::numeric_limits<double>::max();
double g_bestPingPong = std::numeric_limits<double>::max();

QByteArray blockData()
{
    // Each byte is i * 7 cut to a char, so the block is a repeating non-constant pattern rather
    // than all zeros.
    QByteArray b(1024, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(i * 7);
    return b;
}

void BM_SendBlockWait(benchmark::State &state)
{
    TcpLink link;
    link.setEndpoint(QStringLiteral("127.0.0.1"), g_port);
    SignProtocol protocol;
    protocol.setTcpLink(&link);
    const QByteArray block = blockData();
    // the first block opens the connection; not part of the measurement
    if (!protocol.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, block, 0, 0, 0, 0)) {
        state.SkipWithError("no connection to the simulated sign");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        int answered = 0;
        // Each SendBlockWait that returns true counts as answered; the block number is i, which
        // stays far below the quint16 limit at 2000 blocks.
        for (int i = 0; i < Blocks; ++i)
            answered += protocol.SendBlockWait(SignTarget::tcp(0), Frames::CMD_DATA, block, 0, quint16(i), 0, 0) ? 1 : 0;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // With UseManualTime the benchmark reports this wall time, in seconds, instead of its own
        // timing.
        state.SetIterationTime(ms / 1000.0);
        g_bestSendWait = std::min(g_bestSendWait, ms);
        if (answered != Blocks)
            state.SkipWithError("a block went unanswered");
    }
    state.counters["blocks"] = Blocks;
}

void BM_PlainPingPong(benchmark::State &state)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), g_port);
    QElapsedTimer connectTimer;
    connectTimer.start();
    // Polls in waits of at most 10 ms for up to 2 s of wall time until the socket connects.
    while (socket.state() != QAbstractSocket::ConnectedState && connectTimer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    if (socket.state() != QAbstractSocket::ConnectedState) {
        state.SkipWithError("no connection to the simulated sign");
        return;
    }
    // Turning off send coalescing makes each small frame leave at once, as a ping-pong needs.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QByteArray block = blockData();
    std::vector<QByteArray> frames;
    frames.reserve(Blocks);
    // The frames are built before the timed loop, so only the writes and reads are measured.
    for (int i = 0; i < Blocks; ++i)
        frames.push_back(Frames::blockFrame(0, 1, 0, 'R', quint16(i), block));
    constexpr int ReplySize = 9; // 10 02 addr 00 02 'R' 06 10 03
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (const QByteArray &frame : frames) {
            socket.write(frame);
            qint64 got = 0;
            // Waits for events and reads until all reply bytes have arrived; only the length is
            // checked, not the content.
            while (got < ReplySize) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                got += socket.read(ReplySize - got).size();
            }
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        g_bestPingPong = std::min(g_bestPingPong, ms);
    }
    state.counters["blocks"] = Blocks;
}

// Registration order sets the run order, so the plain ping-pong runs before send-and-wait.
BENCHMARK(BM_PlainPingPong)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendBlockWait)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SimSign sign;
    g_sign = &sign;
    // listenTcp returns the port it listens on; zero means it could not start.
    g_port = sign.listenTcp();
    if (!g_port) {
        std::fprintf(stderr, "cannot start the simulated sign\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary appears only when both benchmarks completed at least one pass.
    if (g_bestPingPong < std::numeric_limits<double>::max()
        && g_bestSendWait < std::numeric_limits<double>::max()) {
        // A ratio above 1 is how much longer send-and-wait takes than the bare socket exchange.
        std::printf("%d blocks: send-and-wait %.1f ms, plain ping-pong %.1f ms, ratio %.2f\n", Blocks,
                    g_bestSendWait, g_bestPingPong, g_bestSendWait / g_bestPingPong);
    }
    return 0;
}
