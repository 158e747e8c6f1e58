/*
 * Runs the model's waits and calls on a clock that moves only when told. waitFor() alternates
 * between settling real events and jumping m_now to the next due call or to its own end. A settle
 * ends on a quiet period, a recheck() or a real-time limit. While settles run, an event filter
 * restarts their quiet timers on any foreign event, and holds keep a settle going while a real
 * peer is still owed something.
 */
#include "common/virtualtimesource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {
// A settle that never sees a quiet moment (a busy socket notifier, a fast
// real timer) ends after this much real time rather than hang the test.
constexpr int SettleLimitMs = 2000;
} // namespace

VirtualTimeSource::VirtualTimeSource(QObject *parent)
    : QObject(parent)
{
}

VirtualTimeSource::~VirtualTimeSource()
{
    for (Settle *s : m_settles)
        s->loop->quit();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool VirtualTimeSource::waitFor(qint64 ms, const Condition &done)
{
    if (done && done())
        return true;
    // Example: at m_now 1000 a 5000 ms wait ends at 6000; a call due at 2500 moves time there and
    // runs, the loop settles again, and with nothing else due time jumps to 6000 and the wait ends
    // unwoken.
    const qint64 end = m_now + std::max<qint64>(ms, 0);
    Wait wait{&done};
    m_waits.push_back(&wait);
    while (!wait.woken && m_now < end) {
        settleFor(&wait);
        if (wait.woken)
            break;
        // Nothing more happens by itself: on to the next due call or the end.
        qint64 next = end;
        if (!m_calls.empty())
            next = std::min(next, nextRunTime());
        // The max keeps time from going back when the next call's run time already lies behind
        // m_now.
        runCallsUntil(std::max(next, m_now));
    }
    m_waits.erase(std::find(m_waits.begin(), m_waits.end(), &wait));
    return done && done();
}

void VirtualTimeSource::recheck()
{
    const std::vector<Wait *> waits = m_waits;
    for (Wait *w : waits) {
        // Skips waits that ended meanwhile, whose stack-held entries no longer exist, and waits
        // already woken.
        if (std::find(m_waits.begin(), m_waits.end(), w) == m_waits.end() || w->woken)
            continue;
        if (*w->done && (*w->done)()) {
            w->woken = true;
            // Quitting the wait's settle loop lets waitFor() see woken at once instead of after
            // the quiet period.
            if (w->settling)
                w->settling->quit();
        }
    }
}

quint64 VirtualTimeSource::callAfter(qint64 ms, QObject *context, std::function<void()> fn)
{
    // No timer is armed: a call runs only when advance(), runNext() or a wait moves time to it.
    return m_calls.add(m_now + std::max<qint64>(ms, 0), context, std::move(fn));
}

void VirtualTimeSource::holdWhile(QObject *context, Condition owing)
{
    m_holds.push_back({context, std::move(owing)});
}

bool VirtualTimeSource::owing()
{
    // Holds whose context was destroyed have a null QPointer and are dropped for good.
    m_holds.erase(std::remove_if(m_holds.begin(), m_holds.end(), [](const Hold &h) { return !h.context; }),
                  m_holds.end());
    // A condition may add or drop holds: look at a copy.
    const std::vector<Hold> holds = m_holds;
    return std::any_of(holds.begin(), holds.end(), [](const Hold &h) { return h.context && h.owing(); });
}

void VirtualTimeSource::cancel(quint64 id)
{
    m_calls.cancel(id);
}

void VirtualTimeSource::advance(qint64 ms)
{
    runCallsUntil(m_now + std::max<qint64>(ms, 0));
}

bool VirtualTimeSource::runNext()
{
    if (m_calls.empty())
        return false;
    const qint64 runTime = nextRunTime();
    // With lateness the call runs after its due time, and time never goes back.
    m_now = std::max(m_now, runTime);
    m_calls.takeFirst().run();
    QCoreApplication::processEvents();
    return true;
}

void VirtualTimeSource::runCallsUntil(qint64 until)
{
    // Calls added while these run are taken too when they fall due by until.
    while (!m_calls.empty() && nextRunTime() <= until)
        runNext();
    m_now = std::max(m_now, until);
}

void VirtualTimeSource::settle()
{
    settleFor(nullptr);
}

void VirtualTimeSource::settleFor(Wait *wait)
{
    if (wait && wait->woken)
        return;
    // With no quiet period only the events already pending run, and holds are not consulted.
    if (m_quietMs <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QElapsedTimer since;
    since.start();
    // Quiet or busy, a settle goes on while a real peer is owed something,
    // up to the hold limit.
    const auto holdOn = [this, &since] {
        if (!owing())
            return false;
        if (since.elapsed() < m_holdLimitMs)
            return true;
        // Counted so tests can tell that a settle gave up on its peer; the hold then no longer
        // stops time.
        ++m_holdsGivenUp;
        qWarning("VirtualTimeSource: bytes to or from a real peer were still on their way after %d ms of real "
                 "time; time moves on",
                 m_holdLimitMs);
        return false;
    };
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(m_quietMs);
    connect(&quiet, &QTimer::timeout, &loop, [&loop, &quiet, &holdOn] {
        if (holdOn())
            quiet.start();
        else
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, [this, &loop, &limit, &holdOn] {
        const int gaveUp = m_holdsGivenUp;
        if (holdOn()) {
            limit.start(SettleLimitMs);
            return;
        }
        // When holdOn() has just given up it has already warned about the hold, so the events
        // warning is not repeated.
        if (gaveUp == m_holdsGivenUp)
            qWarning("VirtualTimeSource: events kept coming for %d ms of real time; time moves on",
                     SettleLimitMs);
        loop.quit();
    });
    Settle settle{&loop, &quiet, &limit};
    m_settles.push_back(&settle);
    // One event filter serves all nested settles: the first installs it and the last removes it.
    if (m_settles.size() == 1)
        QCoreApplication::instance()->installEventFilter(this);
    if (wait)
        wait->settling = &loop;
    quiet.start();
    limit.start(SettleLimitMs);
    loop.exec();
    if (wait)
        wait->settling = nullptr;
    m_settles.erase(std::find(m_settles.begin(), m_settles.end(), &settle));
    if (m_settles.empty())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool VirtualTimeSource::eventFilter(QObject *watched, QEvent *event)
{
    // Any event but the settle timers' own means the world still moves: every
    // running settle waits for a new quiet period.
    const bool own = std::any_of(m_settles.begin(), m_settles.end(),
                                 [watched](const Settle *s) { return watched == s->quiet || watched == s->limit; });
    if (!own) {
        for (Settle *s : m_settles)
            s->quiet->start();
    }
    return QObject::eventFilter(watched, event);
}
