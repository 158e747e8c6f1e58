#include "common/sourcetimer.h"
#include "common/timesource.h"
#include "common/virtualtimesource.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// What ran, and on which virtual millisecond.
struct Trace {
    void mark(const VirtualTimeSource &time, const char *what) { steps.push_back({time.nowMs(), what}); }
    std::vector<std::pair<qint64, std::string>> steps;
};

using Steps = std::vector<std::pair<qint64, std::string>>;

} // namespace

TEST(VirtualTime, AdvanceRunsDueCallsInOrderAtTheirTimes)
{
    VirtualTimeSource time;
    time.setQuietMs(0);
    Trace trace;
    QObject context;
    auto gone = std::make_unique<QObject>();
    time.callAfter(30, nullptr, [&] { trace.mark(time, "30 first"); });
    time.callAfter(10, &context, [&] { trace.mark(time, "10"); });
    time.callAfter(30, nullptr, [&] { trace.mark(time, "30 second"); });
    const quint64 cancelled = time.callAfter(20, nullptr, [&] { trace.mark(time, "cancelled"); });
    time.callAfter(25, gone.get(), [&] { trace.mark(time, "context gone"); });
    time.callAfter(40, nullptr, [&] {
        trace.mark(time, "40");
        // a call made by a call runs in the same advance when it falls due
        time.callAfter(5, nullptr, [&] { trace.mark(time, "45 from 40"); });
    });
    time.callAfter(80, nullptr, [&] { trace.mark(time, "80"); });
    time.cancel(cancelled);
    gone.reset();

    EXPECT_EQ(time.nowMs(), 0);
    time.advance(50);
    EXPECT_EQ(time.nowMs(), 50);
    EXPECT_EQ(trace.steps, (Steps{{10, "10"}, {30, "30 first"}, {30, "30 second"}, {40, "40"}, {45, "45 from 40"}}));
    EXPECT_EQ(time.pendingCalls(), 1);
    time.advance(30);
    EXPECT_EQ(trace.steps.back(), (std::pair<qint64, std::string>{80, "80"}));
    EXPECT_EQ(time.pendingCalls(), 0);

    // one call at a time: the first of two due together, then the other
    trace.steps.clear();
    time.callAfter(5, nullptr, [&] { trace.mark(time, "a"); });
    time.callAfter(5, nullptr, [&] { trace.mark(time, "b"); });
    EXPECT_TRUE(time.runNext());
    EXPECT_EQ(trace.steps, (Steps{{85, "a"}}));
    EXPECT_TRUE(time.runNext());
    EXPECT_FALSE(time.runNext());
    EXPECT_EQ(trace.steps, (Steps{{85, "a"}, {85, "b"}}));
}

TEST(VirtualTime, WaitEndsOnARecheckedConditionOrRunsToItsEnd)
{
    VirtualTimeSource time;
    time.setQuietMs(0);
    bool answered = false;
    const auto done = [&] { return answered; };

    // nothing happens: the whole wait passes, at once
    EXPECT_FALSE(time.waitFor(5000, done));
    EXPECT_EQ(time.nowMs(), 5000);

    // an answer at +70 ends the wait there
    time.callAfter(70, nullptr, [&] {
        answered = true;
        time.recheck();
    });
    EXPECT_TRUE(time.waitFor(5000, done));
    EXPECT_EQ(time.nowMs(), 5070);

    // a condition that already holds costs no time; neither does a zero wait
    EXPECT_TRUE(time.waitFor(5000, done));
    answered = false;
    EXPECT_FALSE(time.waitFor(0, done));
    EXPECT_FALSE(time.waitFor(-5, done));
    EXPECT_EQ(time.nowMs(), 5070);

    // as on real time, a change nobody rechecks does not end the wait
    time.callAfter(10, nullptr, [&] { answered = true; });
    EXPECT_TRUE(time.waitFor(100, done)); // true: the condition holds at the end
    EXPECT_EQ(time.nowMs(), 5170);

    // a plain pause
    EXPECT_FALSE(time.waitFor(30, {}));
    EXPECT_EQ(time.nowMs(), 5200);
}

TEST(VirtualTime, WaitsNest)
{
    VirtualTimeSource time;
    time.setQuietMs(0);
    bool outerDone = false;
    qint64 innerEnd = -1;
    time.callAfter(100, nullptr, [&] {
        // a call that waits itself (a resend pause inside a timer)
        time.waitFor(50, {});
        innerEnd = time.nowMs();
        outerDone = true;
        time.recheck();
    });
    EXPECT_TRUE(time.waitFor(1000, [&] { return outerDone; }));
    EXPECT_EQ(innerEnd, 150);
    EXPECT_EQ(time.nowMs(), 150);
}

TEST(VirtualTime, WaitLetsARealPeerAnswerBeforeTimeMoves)
{
    // An echo over a loopback socket: the reply is real I/O, the wait virtual.
    VirtualTimeSource time;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<QTcpSocket> peer;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer.reset(server.nextPendingConnection());
        QObject::connect(peer.get(), &QTcpSocket::readyRead, [&] { peer->write(peer->readAll()); });
    });
    QTcpSocket client;
    QByteArray received;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] {
        received += client.readAll();
        time.recheck();
    });
    const auto connected = [&] { return client.state() == QAbstractSocket::ConnectedState; };
    QObject::connect(&client, &QTcpSocket::connected, [&] { time.recheck(); });
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(time.waitFor(1000, connected));

    for (int i = 0; i < 3; ++i) {
        const QByteArray ping = "ping " + QByteArray::number(i);
        received.clear();
        client.write(ping);
        EXPECT_TRUE(time.waitFor(5000, [&] { return received == ping; }));
    }
    EXPECT_EQ(time.nowMs(), 0);

    // nobody answers: the wait ends after its virtual time
    peer->disconnect(); // drop the echo
    client.write("lost");
    received.clear();
    EXPECT_FALSE(time.waitFor(5000, [&] { return !received.isEmpty(); }));
    EXPECT_EQ(time.nowMs(), 5000);
}

TEST(SourceTimer, RepeatsSingleShotsRestartsAndStops)
{
    VirtualTimeSource time;
    time.setQuietMs(0);
    Trace trace;
    SourceTimer repeating(time);
    repeating.setInterval(50);
    QObject::connect(&repeating, &SourceTimer::timeout, [&] { trace.mark(time, "tick"); });
    SourceTimer once(time);
    once.setSingleShot(true);
    QObject::connect(&once, &SourceTimer::timeout, [&] { trace.mark(time, "once"); });

    repeating.start();
    once.start(120);
    EXPECT_TRUE(repeating.isActive());
    time.advance(60);
    once.start(120); // a restart counts from now
    time.advance(140);
    EXPECT_EQ(trace.steps, (Steps{{50, "tick"}, {100, "tick"}, {150, "tick"}, {180, "once"}, {200, "tick"}}));
    EXPECT_FALSE(once.isActive());
    EXPECT_TRUE(repeating.isActive());

    trace.steps.clear();
    repeating.stop();
    time.advance(500);
    EXPECT_TRUE(trace.steps.empty());
    EXPECT_FALSE(repeating.isActive());
    EXPECT_EQ(time.pendingCalls(), 0);

    // stopping from its own timeout ends a repeating timer
    repeating.start(10);
    QObject::connect(&repeating, &SourceTimer::timeout, &repeating, &SourceTimer::stop);
    time.advance(100);
    EXPECT_EQ(trace.steps, (Steps{{710, "tick"}}));
    EXPECT_EQ(time.pendingCalls(), 0);
}

TEST(SourceTimer, KeepsItsBeatWhenTicksComeLate)
{
    // Every tick late by 1 ms: after 1,000 ticks the timer is still 1 ms late,
    // not 1,000 ms.
    {
        VirtualTimeSource time;
        time.setQuietMs(0);
        SourceTimer timer(time);
        std::vector<qint64> ticks;
        QObject::connect(&timer, &SourceTimer::timeout, [&] { ticks.push_back(time.nowMs()); });
        time.setLateness(1);
        timer.start(7);
        time.advance(7000 + 1);
        ASSERT_EQ(ticks.size(), 1000u);
        EXPECT_EQ(ticks.front(), 7 + 1);
        EXPECT_EQ(ticks.back(), 7000 + 1);
    }
    // One tick late by `late` ms (the 5th, due at 35); the ticks after it keep
    // the beat. A beat already past when the late tick runs gets no tick of
    // its own: the late tick stands for it (behind 1), no burst follows.
    struct Case {
        qint64 late;
        std::vector<qint64> expected;
        std::vector<int> behind;
    };
    const Case cases[] = {
        {4, {7, 14, 21, 28, 39, 42, 49, 56}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {7, {7, 14, 21, 28, 42, 49, 56, 63}, {0, 0, 0, 0, 1, 0, 0, 0}},
        {10, {7, 14, 21, 28, 45, 49, 56, 63}, {0, 0, 0, 0, 1, 0, 0, 0}},
        {22, {7, 14, 21, 28, 57, 63, 70, 77}, {0, 0, 0, 0, 3, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        VirtualTimeSource time;
        time.setQuietMs(0);
        SourceTimer timer(time);
        std::vector<qint64> ticks;
        std::vector<int> behind;
        QObject::connect(&timer, &SourceTimer::timeout, [&] {
            ticks.push_back(time.nowMs());
            behind.push_back(timer.behind());
            time.setLateness(0);
        });
        timer.start(7);
        time.advance(30);
        time.setLateness(c.late);
        while (ticks.size() < c.expected.size())
            ASSERT_TRUE(time.runNext());
        EXPECT_EQ(ticks, c.expected) << "late by " << c.late;
        EXPECT_EQ(behind, c.behind) << "late by " << c.late;
    }
}

TEST(SourceTimer, SkippedBeatsCountForTheTickAfterThem)
{
    // A 7 ms beat. In the tick at 7 the handler skips to 20: the next tick
    // comes on the beat at 21 and stands for the one at 14. A skip to a time
    // on a beat keeps that beat; one to the past or to the beat already armed
    // changes nothing. A late tick after a skip counts both.
    VirtualTimeSource time;
    time.setQuietMs(0);
    SourceTimer timer(time);
    std::vector<qint64> ticks;
    std::vector<int> behind;
    std::vector<qint64> skipTo = {20, 35, 0, 42, 70};
    QObject::connect(&timer, &SourceTimer::timeout, [&] {
        ticks.push_back(time.nowMs());
        behind.push_back(timer.behind());
        time.setLateness(0);
        if (ticks.size() <= skipTo.size())
            timer.skipUntil(skipTo[ticks.size() - 1]);
    });
    timer.start(7);
    while (ticks.size() < 5)
        ASSERT_TRUE(time.runNext());
    EXPECT_EQ(ticks, (std::vector<qint64>{7, 21, 35, 42, 49}));
    EXPECT_EQ(behind, (std::vector<int>{0, 1, 1, 0, 0}));
    // Skipped to 70; the tick comes 9 ms late, after the beat at 77 too.
    time.setLateness(9);
    ASSERT_TRUE(time.runNext());
    EXPECT_EQ(ticks.back(), 79);
    EXPECT_EQ(behind.back(), 3); // 56 and 63 skipped, 77 passed
    // A restart forgets what was skipped.
    timer.skipUntil(200);
    timer.start(7);
    ASSERT_TRUE(time.runNext());
    EXPECT_EQ(ticks.back(), 86);
    EXPECT_EQ(behind.back(), 0);
}

TEST(SourceTimer, DestroyedTimerLeavesNoCall)
{
    VirtualTimeSource time;
    time.setQuietMs(0);
    {
        SourceTimer timer(time);
        timer.start(10);
        EXPECT_EQ(time.pendingCalls(), 1);
    }
    EXPECT_EQ(time.pendingCalls(), 0);
    time.advance(100);
}

TEST(SystemTime, WaitsCallsAndTimersOnRealTime)
{
    TimeSource &time = TimeSource::system();
    // a plain pause lasts at least its time
    qint64 start = time.nowMs();
    EXPECT_FALSE(time.waitFor(20, {}));
    EXPECT_GE(time.nowMs() - start, 20);

    // a call that sets the condition and rechecks ends the wait
    bool done = false;
    time.callAfter(1, nullptr, [&] {
        done = true;
        time.recheck();
    });
    EXPECT_TRUE(time.waitFor(60000, [&] { return done; }));

    // a cancelled call and a call whose context is gone never run
    bool ran = false;
    const quint64 id = time.callAfter(1, nullptr, [&] { ran = true; });
    time.cancel(id);
    auto context = std::make_unique<QObject>();
    time.callAfter(1, context.get(), [&] { ran = true; });
    context.reset();

    // a single-shot SourceTimer fires on real time. The source counts whole
    // milliseconds: a timer started late in one fires early in the fifth
    // after it, so 5 ms on its clock are more than 4 of real time, measured
    // here in nanoseconds from before the start.
    SourceTimer timer;
    timer.setSingleShot(true);
    int fired = 0;
    QObject::connect(&timer, &SourceTimer::timeout, [&] {
        ++fired;
        time.recheck();
    });
    QElapsedTimer real;
    real.start();
    timer.start(5);
    EXPECT_TRUE(time.waitFor(60000, [&] { return fired > 0; }));
    EXPECT_GE(real.nsecsElapsed(), 4'000'000);
    time.waitFor(20, {});
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(ran);

    // calls run in the order they fall due, whatever the order they came in;
    // cancelling the first leaves the others on time
    std::vector<int> order;
    const auto note = [&](int n) {
        order.push_back(n);
        time.recheck();
    };
    time.callAfter(9, nullptr, [&] { note(9); });
    const quint64 first = time.callAfter(1, nullptr, [&] { note(1); });
    time.callAfter(3, nullptr, [&] {
        note(3);
        // a call may wait in turn: the call due at 6 runs inside the wait
        time.waitFor(60000, [&] { return order.size() >= 2; });
    });
    time.callAfter(6, nullptr, [&] { note(6); });
    time.cancel(first);
    EXPECT_TRUE(time.waitFor(60000, [&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{3, 6, 9}));
}
