#pragma once

#include <QObject>

#include <deque>
#include <functional>

class SignProtocol;

// Lets the data feeds use the sign link one at a time and never while
// something else holds it: a command (a transfer, a button's or a dialog's
// command, see SignExchangeRunner), a send waiting for its answer, or
// another feed's job. A job asked for while the link is held waits its turn;
// waiting jobs run in order once it is free, each holding the link meanwhile.
class LinkGate : public QObject
{
    Q_OBJECT
public:
    explicit LinkGate(SignProtocol &protocol, QObject *parent = nullptr);

    // How to tell that a transfer holds the link (none by default).
    void setTransferCheck(std::function<bool()> running) { m_transferRunning = std::move(running); }

    bool busy() const;
    // Runs the job now when the link is free, else once it is.
    void run(std::function<void()> job);
    // Queues a job that runs once the caller has returned to the event loop and
    // the link is free: a socket's handler hands its work on this way, so no
    // wait for the sign runs inside it.
    void post(std::function<void()> job)
    {
        m_jobs.push_back(std::move(job));
        released();
    }
    // A transfer ended or the link may be free again: waiting jobs get their turn
    // once the caller has returned to the event loop.
    void released();

private:
    void drain();

    SignProtocol &m_protocol;
    std::function<bool()> m_transferRunning;
    std::deque<std::function<void()>> m_jobs;
    bool m_drainPosted = false;
};
