/*
 * Takes and lets go of the hold on the sign links for one exchange. The hold is taken only when
 * the protocol does not report its links busy. Each change is announced through the protocol's
 * linkHeldChanged signal, with the background flag it was taken with.
 */
#include "signlink/signexchangerunner.h"

#include "signlink/signprotocol.h"

SignExchangeRunner::SignExchangeRunner(SignProtocol &protocol)
    : m_protocol(protocol)
{
}

SignOutcome SignExchangeRunner::refusal() const
{
    return SignOutcome::notReached(m_protocol.linkBusyText());
}

SignExchangeRunner::LinkHold::LinkHold(SignExchangeRunner &runner, HoldKind kind)
    : m_runner(runner)
    , m_protocolAlive(&runner.m_protocol)
    , m_background(kind == HoldKind::Background)
{
    SignProtocol &protocol = runner.m_protocol;
    const bool userCommand = kind == HoldKind::Command;
    if (protocol.linkBusy()) {
        if (userCommand)
            protocol.showStatus(protocol.linkBusyText());
        return;
    }
    m_taken = true;
    runner.m_held = true;
    // What the last command said is no longer the news.
    if (userCommand)
        protocol.showStatus(QString());
    emit protocol.linkHeldChanged(true, m_background);
}

SignExchangeRunner::LinkHold::~LinkHold()
{
    // A refused hold changed nothing. A destroyed protocol takes this runner with it, so nothing
    // may be touched then.
    if (!m_taken || !m_protocolAlive)
        return;
    m_runner.m_held = false;
    emit m_runner.m_protocol.linkHeldChanged(false, m_background);
}
