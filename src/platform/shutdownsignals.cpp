#include "platform/shutdownsignals.h"
#include "platform/shutdowndeadline.h"

#include <QMetaObject>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int s_pipe[2] = {-1, -1};
struct sigaction s_previous[3];

extern "C" void onShutdownSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request; losing this one costs nothing.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

void closePair(int pair[2])
{
    for (int i = 0; i < 2; ++i) {
        if (pair[i] >= 0)
            ::close(pair[i]);
        pair[i] = -1;
    }
}

} // namespace

ShutdownSignals::ShutdownSignals(QObject *parent, ShutdownDeadline *deadline, std::chrono::milliseconds grace)
    : QObject(parent)
{
    if (s_pipe[0] >= 0 || ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    if (::pipe2(m_stop, O_CLOEXEC) != 0) {
        closePair(s_pipe);
        return;
    }
    // The signals go to the handler's pipe only once the thread that reads it runs.
    m_thread = std::thread([this, deadline, grace] { watch(deadline, grace); });
    struct sigaction action = {};
    action.sa_handler = onShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &s_previous[i]);
    m_active = true;
}

ShutdownSignals::~ShutdownSignals()
{
    if (!m_active)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &s_previous[i], nullptr);
    const char stop = 0;
    [[maybe_unused]] const ssize_t written = ::write(m_stop[1], &stop, 1);
    m_thread.join();
    closePair(m_stop);
    closePair(s_pipe);
}

void ShutdownSignals::watch(ShutdownDeadline *deadline, std::chrono::milliseconds grace)
{
    pollfd fds[2] = {{s_pipe[0], POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    bool armed = false;
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        unsigned char bytes[16];
        const ssize_t n = ::read(s_pipe[0], bytes, sizeof bytes);
        if (n <= 0)
            continue;
        const int number = bytes[0];
        // The deadline first: from here on the end comes whatever the main thread does.
        if (deadline && !armed) {
            armed = true;
            deadline->arm(grace, name(number));
        }
        // Several signals in a row ask for one shut-down each read; the receiver takes the first.
        QMetaObject::invokeMethod(
            this, [this, number] { emit received(number); }, Qt::QueuedConnection);
    }
}

QString ShutdownSignals::name(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGHUP: return QStringLiteral("SIGHUP");
    case SIGINT: return QStringLiteral("SIGINT");
    default: return QStringLiteral("signal %1").arg(signalNumber);
    }
}
