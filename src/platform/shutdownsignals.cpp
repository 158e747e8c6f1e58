#include "platform/shutdownsignals.h"
#include "platform/shutdowndeadline.h"

#include <QSocketNotifier>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int s_pipe[2] = {-1, -1};      // read by the event loop: the orderly shut-down
int s_watchPipe[2] = {-1, -1}; // read by the watching thread: the deadline
struct sigaction s_previous[3];

extern "C" void onShutdownSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request; losing this one costs nothing.
    [[maybe_unused]] ssize_t written = ::write(s_pipe[1], &byte, 1);
    written = ::write(s_watchPipe[1], &byte, 1);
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
    if (::pipe2(s_watchPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(m_stop, O_CLOEXEC) != 0) {
        closePair(m_stop);
        closePair(s_watchPipe);
        closePair(s_pipe);
        return;
    }
    // The signals go to the pipes only once the thread that reads its pipe runs.
    m_thread = std::thread([this, deadline, grace] { watch(deadline, grace); });
    struct sigaction action = {};
    action.sa_handler = onShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &s_previous[i]);
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::readPipe);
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
    delete m_notifier;
    closePair(m_stop);
    closePair(s_watchPipe);
    closePair(s_pipe);
}

void ShutdownSignals::readPipe()
{
    unsigned char bytes[16];
    const ssize_t n = ::read(s_pipe[0], bytes, sizeof bytes);
    // Several signals in a row ask for one shut-down.
    if (n > 0)
        emit received(bytes[0]);
}

void ShutdownSignals::watch(ShutdownDeadline *deadline, std::chrono::milliseconds grace)
{
    pollfd fds[2] = {{s_watchPipe[0], POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        unsigned char bytes[16];
        const ssize_t n = ::read(s_watchPipe[0], bytes, sizeof bytes);
        // From the first signal on the end comes whatever the main thread does.
        if (n > 0 && deadline)
            deadline->arm(grace, name(bytes[0]));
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
