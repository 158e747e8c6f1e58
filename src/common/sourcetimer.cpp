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
    const int ms = m_singleShot ? m_interval : std::max(m_interval, 1);
    m_pending = m_source->callAfter(ms, this, [this] {
        m_pending = 0;
        if (!m_singleShot)
            arm();
        emit timeout();
    });
}
