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
        const qint64 period = std::max(m_interval, 1);
        const qint64 now = m_source->nowMs();
        const qint64 next = m_tick + 1;
        m_tick = next;
        // The next beat has come already: the tick running now stands for it,
        // and the timer goes on to the first beat still ahead.
        if (m_origin + m_tick * period <= now)
            m_tick = (now - m_origin) / period + 1;
        m_behind = int(std::min<qint64>(m_tick - next, INT_MAX));
        ms = m_origin + m_tick * period - now;
    }
    m_pending = m_source->callAfter(ms, this, [this] {
        m_pending = 0;
        if (!m_singleShot)
            arm();
        emit timeout();
    });
}
