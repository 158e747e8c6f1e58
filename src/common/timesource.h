#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

// Where the model's waits and timers take their time from. Code that waits for
// a sign (the slices of send-and-wait, the pause of the delayed mode, the
// settling time of an on-demand connection, pauses between resends) or runs on
// a timer (preview steps and holds, feeds) asks a TimeSource instead of running
// its own local loop or QTimer, so tests can run it on virtual time:
//
//   // wait up to 5 s for an answer; wakes at once when it comes or on a cancel
//   time.waitFor(5000, [this] { return m_answered || m_cancelled; });
//   // ...and wherever m_answered or m_cancelled is set:
//   time.recheck();
//
//   SourceTimer step(time);  // a QTimer on this source (sourcetimer.h)
//
// The program runs on TimeSource::system(); tests give a VirtualTimeSource,
// which must outlive the objects they give it to. Everything runs on the GUI
// thread.
class TimeSource
{
public:
    using Condition = std::function<bool()>;

    virtual ~TimeSource() = default;

    // The real time the program runs on.
    static TimeSource &system();

    // Milliseconds on this source's steady clock (only differences mean anything).
    virtual qint64 nowMs() const = 0;

    // Runs events for up to ms, ending early once done() holds. done() is
    // looked at when the wait starts and on every recheck(), not polled; it
    // may be empty (a plain pause). Returns done() as it stands at the end.
    virtual bool waitFor(qint64 ms, const Condition &done) = 0;

    // Makes the running waits look at their conditions again: call it after
    // changing what a condition reads.
    virtual void recheck() = 0;

    // Calls fn once after ms, unless context (when given) is destroyed first or
    // the call is cancelled. Returns an id for cancel().
    virtual quint64 callAfter(qint64 ms, QObject *context, std::function<void()> fn) = 0;
    // Drops a call that has not run yet; unknown or finished ids are ignored.
    virtual void cancel(quint64 id) = 0;
};
