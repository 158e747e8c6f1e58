/*
 * Puts the preview's timers on SourceTimer. The adapter forwards each PreviewTimer call to its own
 * SourceTimer and turns that timer's timeout into the onTimeout callback. SourcePreviewTime makes
 * one adapter per createTimer on its TimeSource. The virtual time's Timer subclass enters itself
 * in its owner's list, so activeTimers can count the running ones and the owner's destructor can
 * stop them and cut their link back.
 */
#include "content/previewtime.h"

#include "common/sourcetimer.h"

#include <algorithm>

namespace {

class SourceTimerAdapter : public PreviewTimer
{
public:
    explicit SourceTimerAdapter(TimeSource &source)
        : m_timer(source)
    {
        // The callback is looked up at each timeout, so it may be set or replaced after
        // construction, and an empty one is skipped.
        QObject::connect(&m_timer, &SourceTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void start(int ms) override
    {
        // The single-shot flag is passed on only here, so setSingleShot takes effect at the next
        // start.
        m_timer.setSingleShot(m_singleShot);
        // A zero or negative interval is raised to 1 ms.
        m_timer.start(std::max(ms, 1));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }
    int behind() const override { return m_timer.behind(); }
    void skipUntil(qint64 ms, int atMost) override { m_timer.skipUntil(ms, atMost); }
    void skipBeats(int n) override { m_timer.skipBeats(n); }

private:
    SourceTimer m_timer;
};

} // namespace

std::unique_ptr<PreviewTimer> SourcePreviewTime::createTimer()
{
    return std::make_unique<SourceTimerAdapter>(m_source);
}

RealPreviewTime &RealPreviewTime::instance()
{
    // A function-local static is built on the first call and shared by every later call.
    static RealPreviewTime source;
    return source;
}

// A timer the virtual time keeps count of.
class VirtualPreviewTime::Timer : public SourceTimerAdapter
{
public:
    explicit Timer(VirtualPreviewTime *owner)
        : SourceTimerAdapter(*owner->m_time)
        , m_owner(owner)
    {
        // Entering the timer here is what lets activeTimers and the owner's destructor reach it.
        m_owner->m_timers.push_back(this);
    }
    ~Timer() override
    {
        if (m_owner) {
            auto &timers = m_owner->m_timers;
            timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
        }
    }

    VirtualPreviewTime *m_owner;
};

VirtualPreviewTime::VirtualPreviewTime()
    : m_own(std::make_unique<VirtualTimeSource>())
    , m_time(m_own.get())
{
    m_time->setQuietMs(0); // nothing but the test moves this time
}

// A shared source is not owned: m_own stays empty and the test keeps the source alive.
VirtualPreviewTime::VirtualPreviewTime(VirtualTimeSource &shared)
    : m_time(&shared)
{
}

VirtualPreviewTime::~VirtualPreviewTime()
{
    // Timers may outlive this; stopped, they no longer reach its time.
    for (Timer *timer : m_timers) {
        timer->stop();
        // With the owner cleared, the timer's own destructor no longer touches the destroyed list.
        timer->m_owner = nullptr;
    }
}

std::unique_ptr<PreviewTimer> VirtualPreviewTime::createTimer()
{
    return std::make_unique<Timer>(this);
}

int VirtualPreviewTime::activeTimers() const
{
    // Counts the timers still alive that are running; stopped or single-shot timers that have
    // fired are not counted.
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](const Timer *t) { return t->isActive(); }));
}
