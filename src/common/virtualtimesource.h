#pragma once

#include "common/duecalls.h"
#include "common/timesource.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QEventLoop;
class QTimer;

// Time for tests: it stands still until the test moves it with advance(), or
// until a wait has nothing left to do but let time pass. A waitFor() first
// lets real events run until none has come for quietMs of real time (a peer on
// a socket or a pty answers within that), then jumps to the next due call or
// to its own end, whichever is first. So a 5 s time-out costs one quiet
// period, and tests can state virtual times exactly:
//
//   VirtualTimeSource time;
//   protocol.setTimeSource(&time);
//   const qint64 t0 = time.nowMs();
//   EXPECT_FALSE(protocol.SendCommandWait(...));   // nobody answers
//   EXPECT_EQ(time.nowMs() - t0, 5000);
//
// Code with no real peer (a preview on timers) runs with setQuietMs(0) and is
// moved by advance() alone.
//
// Real quiet alone does not prove that a real peer is done: on a loaded
// machine the system may hold bytes between the two ends longer than the quiet
// period. holdWhile() names what is still on its way; a wait never jumps while
// it holds, for at most holdLimitMs of real time, after which time moves on
// (with a warning) and the wait ends as it would have without an answer.
class VirtualTimeSource : public QObject, public TimeSource
{
    Q_OBJECT
public:
    explicit VirtualTimeSource(QObject *parent = nullptr);
    ~VirtualTimeSource() override;

    qint64 nowMs() const override { return m_now; }
    bool waitFor(qint64 ms, const Condition &done) override;
    void recheck() override;
    quint64 callAfter(qint64 ms, QObject *context, std::function<void()> fn) override;
    void cancel(quint64 id) override;

    // Moves time on by ms, running the calls that fall due in their order, with
    // the events they post handled after each.
    void advance(qint64 ms);
    // Moves time to the next due call and runs that one alone; false when no call is pending.
    bool runNext();
    // Runs real events until none has come for quietMs (0: only those pending).
    void settle();
    // Real milliseconds without an event that count as "nothing more is coming".
    void setQuietMs(int ms) { m_quietMs = ms < 0 ? 0 : ms; }
    int quietMs() const { return m_quietMs; }
    // While owing() holds (and context lives), a quiet period does not end a
    // wait's settle: time stands still until it no longer holds.
    void holdWhile(QObject *context, Condition owing);
    // Real milliseconds one settle stands still for what is owed before it gives up.
    void setHoldLimitMs(int ms) { m_holdLimitMs = ms < 0 ? 0 : ms; }
    int holdLimitMs() const { return m_holdLimitMs; }
    // Settles that gave up with something still owed.
    int holdsGivenUp() const { return m_holdsGivenUp; }
    // Calls not yet run.
    int pendingCalls() const { return int(m_calls.size()); }
    // Calls run this many milliseconds after they fall due, as a busy real
    // event loop wakes late; 0 (the default) runs them on time.
    void setLateness(qint64 ms) { m_lateness = ms < 0 ? 0 : ms; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Wait {
        const Condition *done;
        bool woken = false;
        QEventLoop *settling = nullptr; // the wait's settle loop while it runs
    };
    struct Settle {
        QEventLoop *loop;
        QTimer *quiet;
        QTimer *limit;
    };
    void settleFor(Wait *wait);
    bool owing();
    void runCallsUntil(qint64 until);
    // When the first pending call runs (calls must be pending).
    qint64 nextRunTime() const { return m_calls.firstDue() + m_lateness; }

    qint64 m_now = 0;
    qint64 m_lateness = 0;
    int m_quietMs = 20;
    struct Hold {
        QPointer<QObject> context;
        Condition owing;
    };
    std::vector<Hold> m_holds;
    int m_holdLimitMs = 10000;
    int m_holdsGivenUp = 0;
    DueCalls m_calls;
    std::vector<Wait *> m_waits;
    std::vector<Settle *> m_settles;
};
