/*
 * A repeating or single-shot timer driven by a TimeSource instead of the system clock. Beats fall
 * at fixed multiples of the interval from the start time, so late callbacks do not drift later
 * beats. The timer re-arms itself inside each callback and counts missed or deliberately skipped
 * beats in m_behind.
 */
#include "common/sourcetimer.h"

#include <algorithm>
#include <climits>

SourceTimer::SourceTimer(TimeSource &source, QObject *parent)
    : QObject(parent)
    , m_source(&source)
{
}

SourceTimer::~SourceTimer()
{
    stop();
}

void SourceTimer::setTimeSource(TimeSource &source)
{
    stop();
    m_source = &source;
}

void SourceTimer::start()
{
    stop();
    m_origin = m_source->nowMs();
    m_tick = 0;
    m_behind = 0;
    m_skipped = 0;
    arm();
}

void SourceTimer::start(int ms)
{
    setInterval(ms);
    start();
}

void SourceTimer::stop()
{
    if (m_pending != 0)
        m_source->cancel(m_pending);
    m_pending = 0;
}

void SourceTimer::arm()
{
    qint64 ms = m_interval;
    if (!m_singleShot) {
        // A zero or negative interval is treated as 1 ms, so the divisions below never divide by
        // zero.
        const qint64 period = std::max(m_interval, 1);
        const qint64 now = m_source->nowMs();
        const qint64 next = m_tick + 1;
        m_tick = next;
        // The next beat has come already: the tick running now stands for it,
        // and the timer goes on to the first beat still ahead.
        if (m_origin + m_tick * period <= now)
            m_tick = (now - m_origin) / period + 1;
        // Example: origin 0, period 100, tick 2, now 450. The next beat (300) has already passed,
        // so tick becomes 5, m_behind becomes 2 and the next call comes in 50 ms.
        m_behind = int(std::min<qint64>(m_tick - next, INT_MAX));
        ms = m_origin + m_tick * period - now;
    }
    schedule(ms);
}

void SourceTimer::schedule(qint64 ms)
{
    m_pending = m_source->callAfter(ms, this, [this] {
        m_pending = 0;
        const int skipped = m_skipped;
        m_skipped = 0;
        // The timer re-arms before emitting, so a slot that calls stop or skips acts on the new
        // pending call.
        if (!m_singleShot)
            arm();
        m_behind = int(std::min<qint64>(qint64(m_behind) + skipped, INT_MAX));
        emit timeout();
    });
}

void SourceTimer::skipUntil(qint64 ms, int atMost)
{
    // With no pending call, or in single-shot mode, there is no beat to move.
    if (m_pending == 0 || m_singleShot || atMost <= 0)
        return;
    const qint64 period = std::max(m_interval, 1);
    const qint64 offset = ms - m_origin;
    // The first beat at or after ms.
    const qint64 beat = offset <= 0 ? 0 : (offset + period - 1) / period;
    skipTo(std::min(beat, m_tick + atMost));
}

void SourceTimer::skipBeats(int n)
{
    if (m_pending == 0 || m_singleShot || n <= 0)
        return;
    skipTo(m_tick + n);
}

void SourceTimer::skipTo(qint64 beat)
{
    // Skipping only moves forward. A target at or before the current beat leaves the schedule as
    // it is.
    if (beat <= m_tick)
        return;
    const qint64 period = std::max(m_interval, 1);
    m_source->cancel(m_pending);
    // Skipped beats add up, capped at INT_MAX, until the next timeout adds them to m_behind.
    m_skipped = int(std::min<qint64>(m_skipped + (beat - m_tick), INT_MAX));
    m_tick = beat;
    schedule(m_origin + m_tick * period - m_source->nowMs());
}
