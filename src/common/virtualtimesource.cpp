#include "common/virtualtimesource.h"

#include <QCoreApplication>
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
        runCallsUntil(std::max(next, m_now));
    }
    m_waits.erase(std::find(m_waits.begin(), m_waits.end(), &wait));
    return done && done();
}

void VirtualTimeSource::recheck()
{
    const std::vector<Wait *> waits = m_waits;
    for (Wait *w : waits) {
        if (std::find(m_waits.begin(), m_waits.end(), w) == m_waits.end() || w->woken)
            continue;
        if (*w->done && (*w->done)()) {
            w->woken = true;
            if (w->settling)
                w->settling->quit();
        }
    }
}

quint64 VirtualTimeSource::callAfter(qint64 ms, QObject *context, std::function<void()> fn)
{
    return m_calls.add(m_now + std::max<qint64>(ms, 0), context, std::move(fn));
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
    m_now = std::max(m_now, runTime);
    m_calls.takeFirst().run();
    QCoreApplication::processEvents();
    return true;
}

void VirtualTimeSource::runCallsUntil(qint64 until)
{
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
    if (m_quietMs <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(m_quietMs);
    connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, [&loop] {
        qWarning("VirtualTimeSource: events kept coming for %d ms of real time; time moves on", SettleLimitMs);
        loop.quit();
    });
    Settle settle{&loop, &quiet, &limit};
    m_settles.push_back(&settle);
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
