#include "content/previewtime.h"

#include <QTimer>

#include <algorithm>

namespace {

class RealTimer : public PreviewTimer
{
public:
    RealTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void start(int ms) override
    {
        m_timer.setSingleShot(m_singleShot);
        m_timer.start(std::max(ms, 1));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<PreviewTimer> RealPreviewTime::createTimer()
{
    return std::make_unique<RealTimer>();
}

RealPreviewTime &RealPreviewTime::instance()
{
    static RealPreviewTime source;
    return source;
}

class VirtualPreviewTime::Timer : public PreviewTimer
{
public:
    explicit Timer(VirtualPreviewTime *owner) : m_owner(owner) { m_owner->m_timers.push_back(this); }
    ~Timer() override
    {
        if (m_owner) {
            auto &timers = m_owner->m_timers;
            timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
        }
    }
    void start(int ms) override
    {
        m_interval = std::max(ms, 1);
        m_due = m_owner->m_now + m_interval;
        m_order = ++m_owner->m_order;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }

    VirtualPreviewTime *m_owner;
    int m_interval = 0;
    qint64 m_due = 0;
    quint64 m_order = 0;
    bool m_active = false;
};

VirtualPreviewTime::VirtualPreviewTime() = default;

VirtualPreviewTime::~VirtualPreviewTime()
{
    for (Timer *timer : m_timers)
        timer->m_owner = nullptr;
}

std::unique_ptr<PreviewTimer> VirtualPreviewTime::createTimer()
{
    return std::make_unique<Timer>(this);
}

VirtualPreviewTime::Timer *VirtualPreviewTime::nextDue() const
{
    Timer *best = nullptr;
    for (Timer *timer : m_timers)
        if (timer->m_active
            && (!best || timer->m_due < best->m_due || (timer->m_due == best->m_due && timer->m_order < best->m_order)))
            best = timer;
    return best;
}

bool VirtualPreviewTime::fireNext()
{
    Timer *timer = nextDue();
    if (!timer)
        return false;
    m_now = std::max(m_now, timer->m_due);
    if (timer->isSingleShot()) {
        timer->m_active = false;
    } else {
        timer->m_due += timer->m_interval;
        timer->m_order = ++m_order;
    }
    // The callback may stop, restart or delete any timer, this one included.
    if (timer->onTimeout)
        timer->onTimeout();
    return true;
}

void VirtualPreviewTime::advance(qint64 ms)
{
    const qint64 end = m_now + ms;
    for (Timer *timer = nextDue(); timer && timer->m_due <= end; timer = nextDue())
        fireNext();
    m_now = end;
}

int VirtualPreviewTime::activeTimers() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](const Timer *t) { return t->m_active; }));
}
