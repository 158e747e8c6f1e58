#include "control/linkgate.h"

#include "signlink/signprotocol.h"

#include <QTimer>

LinkGate::LinkGate(SignProtocol &protocol, QObject *parent)
    : QObject(parent)
    , m_protocol(protocol)
{
    connect(&m_protocol, &SignProtocol::waitsEnded, this, &LinkGate::released);
    connect(&m_protocol, &SignProtocol::linkHeldChanged, this, [this](bool held) {
        if (!held)
            released();
    });
}

bool LinkGate::busy() const
{
    return m_protocol.linkBusy() || (m_transferRunning && m_transferRunning());
}

void LinkGate::run(std::function<void()> job)
{
    m_jobs.push_back(std::move(job));
    drain();
}

void LinkGate::released()
{
    if (m_jobs.empty() || m_drainPosted)
        return;
    // The code whose wait just ended goes on first; the jobs run after it.
    m_drainPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_drainPosted = false;
        drain();
    });
}

void LinkGate::drain()
{
    while (!m_jobs.empty() && !busy()) {
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // The job holds the link: a command started while it waits is refused.
        m_protocol.runner().run(SignProtocol::HoldKind::Background, job);
    }
}
