#include "common/sourcetimer.h"

#include <algorithm>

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
        ++m_tick;
        // The next beat has come already: on to the first one still ahead,
        // so two ticks never run together.
        if (m_origin + m_tick * period <= now)
            m_tick = (now - m_origin) / period + 1;
        ms = m_origin + m_tick * period - now;
    }
    m_pending = m_source->callAfter(ms, this, [this] {
        m_pending = 0;
        if (!m_singleShot)
            arm();
        emit timeout();
    });
}
