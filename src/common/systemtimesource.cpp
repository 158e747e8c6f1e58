/*
 * Runs the model's waits and delayed calls on real time. waitFor() nests a local event loop that
 * either a precise single-shot timer or recheck() ends. callAfter() queues calls in DueCalls and
 * keeps one shared timer armed for whichever call is due first.
 */
#include "common/systemtimesource.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {
int timerMs(qint64 ms)
{
    // QTimer takes an int, so an overdue delay becomes 0 and fires on the event loop's next pass,
    // and a very long one stops at INT_MAX.
    return int(std::clamp<qint64>(ms, 0, INT_MAX));
}
} // namespace

SystemTimeSource::SystemTimeSource(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_clock.start();
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SystemTimeSource::runDueCalls);
}

SystemTimeSource::~SystemTimeSource()
{
    // Quitting each running loop lets its waitFor() return.
    for (const Wait &w : m_waits)
        w.loop->quit();
}

qint64 SystemTimeSource::nowMs() const
{
    return m_clock.elapsed();
}

bool SystemTimeSource::waitFor(qint64 ms, const Condition &done)
{
    if (done && done())
        return true;
    // With no time to wait, no loop runs and only the condition is looked at again.
    if (ms > 0) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timerMs(ms));
        m_waits.push_back({&loop, &done});
        loop.exec();
        // The entry is found by its loop, wherever it now sits in the list.
        m_waits.erase(std::find_if(m_waits.begin(), m_waits.end(),
                                   [&loop](const Wait &w) { return w.loop == &loop; }));
    }
    return done && done();
}

void SystemTimeSource::recheck()
{
    // A condition may start or end other waits: look at a copy.
    const std::vector<Wait> waits = m_waits;
    for (const Wait &w : waits) {
        if (*w.done && (*w.done)())
            w.loop->quit();
    }
}

quint64 SystemTimeSource::callAfter(qint64 ms, QObject *context, std::function<void()> fn)
{
    const quint64 id = m_calls.add(nowMs() + std::max<qint64>(ms, 0), context, std::move(fn));
    // The timer needs rearming only when the new call is the first one due; otherwise it is
    // already set for an earlier call.
    if (m_calls.firstId() == id)
        armTimer();
    return id;
}

void SystemTimeSource::cancel(quint64 id)
{
    if (m_calls.cancel(id))
        armTimer();
}

void SystemTimeSource::runDueCalls()
{
    while (!m_calls.empty() && m_calls.firstDue() <= nowMs()) {
        const DueCalls::Call call = m_calls.takeFirst();
        // Armed for the next call first: a call may run a local event loop.
        armTimer();
        call.run();
    }
    armTimer();
}

void SystemTimeSource::armTimer()
{
    if (m_calls.empty()) {
        m_timer->stop();
        return;
    }
    m_timer->start(timerMs(m_calls.firstDue() - nowMs()));
}
