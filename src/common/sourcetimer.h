#pragma once

#include "common/timesource.h"

#include <QObject>

#include <climits>

// A QTimer on a TimeSource, for the model's timers that tests run on virtual
// time (preview steps and holds, feed polling, idle counts): single-shot or
// repeating, start() restarts it, stop() drops the pending timeout.
//
// A repeating timer keeps to a fixed beat: tick n falls at start + n x
// interval. A tick that comes late (the event loop was busy) moves none of the
// ticks after it, so the mean interval stays the one set; a tick that comes
// so late that the next beat has passed too stands for both: behind() tells
// its handler how many beats went by without a tick of their own, so that it
// can catch up rather than fall behind. Ticks are never made up in a burst.
// skipUntil() and skipBeats() let beats go by on purpose (a handler with
// nothing to show before then): the tick after them stands for them in
// behind() too.
class SourceTimer : public QObject
{
    Q_OBJECT
public:
    explicit SourceTimer(TimeSource &source = TimeSource::system(), QObject *parent = nullptr);
    ~SourceTimer() override;

    // Stops the timer and moves it to another source.
    void setTimeSource(TimeSource &source);
    TimeSource &timeSource() const { return *m_source; }

    // A repeating timer runs at least 1 ms apart, so virtual time always moves.
    void setInterval(int ms) { m_interval = ms < 0 ? 0 : ms; }
    int interval() const { return m_interval; }
    void setSingleShot(bool on) { m_singleShot = on; }
    bool isActive() const { return m_pending != 0; }
    // Beats that passed without a tick of their own before this one: read it
    // in the timeout; 0 for a single-shot timer and for a tick on time.
    int behind() const { return m_behind; }

    void start();
    void start(int ms);
    void stop();
    // A running repeating timer's next tick comes on the first beat at or
    // after ms (on the source's clock), not before, letting at most atMost
    // beats go by; the beat stays the same.
    void skipUntil(qint64 ms, int atMost = INT_MAX);
    // A running repeating timer lets the next n beats go by: its next tick
    // comes n beats later than it would have.
    void skipBeats(int n);

signals:
    void timeout();

private:
    void arm();
    void schedule(qint64 ms);
    // Moves the armed tick on to the given beat, when that is later.
    void skipTo(qint64 beat);

    TimeSource *m_source;
    int m_interval = 0;
    bool m_singleShot = false;
    quint64 m_pending = 0;
    qint64 m_origin = 0; // when the beat started
    qint64 m_tick = 0;   // number of the tick armed last
    int m_behind = 0;
    int m_skipped = 0;   // beats skipped before the tick armed
};
