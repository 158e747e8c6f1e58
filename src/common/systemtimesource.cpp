#include "common/systemtimesource.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {
int timerMs(qint64 ms)
{
    return int(std::clamp<qint64>(ms, 0, INT_MAX));
}
} // namespace

SystemTimeSource::SystemTimeSource(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
}

SystemTimeSource::~SystemTimeSource()
{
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
    if (ms > 0) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timerMs(ms));
        m_waits.push_back({&loop, &done});
        loop.exec();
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
    const quint64 id = m_nextId++;
    // Owned by the context, so a destroyed context takes its calls with it.
    auto *timer = new QTimer(context ? context : this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)] {
        m_calls.remove(id);
        timer->deleteLater();
        fn();
    });
    connect(timer, &QObject::destroyed, this, [this, id] { m_calls.remove(id); });
    m_calls.insert(id, timer);
    timer->start(timerMs(ms));
    return id;
}

void SystemTimeSource::cancel(quint64 id)
{
    const QPointer<QTimer> timer = m_calls.take(id);
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
}
