// Loaded into a test run by lumor-porttaker (porttaker.cpp) with LD_PRELOAD.
// Every TCP socket this process closes that holds a local port without a peer
// (a listener, or a port bound and held) is closed as asked; before close()
// returns, the taker binds that address and port in its own process and
// listens there, as any program that asked for that port a moment later
// could. A test that counts on a port it closed being refused or free then
// meets a listener that never accepts.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/porttakerwire.h"

namespace {

int channel = -1;
pid_t owner = 0;
pthread_mutex_t asking = PTHREAD_MUTEX_INITIALIZER;
std::atomic<int> taken{0};

using CloseFunction = int (*)(int);

CloseFunction realClose()
{
    static const auto f = reinterpret_cast<CloseFunction>(::dlsym(RTLD_NEXT, "close"));
    return f;
}

// Programs this one starts run without the taker: their ports are not the test's.
__attribute__((constructor)) void attach()
{
    if (const char *fd = ::getenv(PortTakerWire::ChannelVariable)) {
        channel = std::atoi(fd);
        owner = ::getpid();
        ::fcntl(channel, F_SETFD, FD_CLOEXEC);
    }
    ::unsetenv(PortTakerWire::ChannelVariable);
    ::unsetenv("LD_PRELOAD");
}

// The local address of a TCP socket that holds a port and has no peer.
bool heldPort(int fd, PortTakerWire::Request &request)
{
    int protocol = 0;
    socklen_t size = sizeof protocol;
    if (::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) != 0 || protocol != IPPROTO_TCP)
        return false;
    request.size = sizeof request.address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&request.address), &request.size) != 0)
        return false;
    in_port_t port = 0;
    if (request.address.ss_family == AF_INET)
        port = reinterpret_cast<const sockaddr_in &>(request.address).sin_port;
    else if (request.address.ss_family == AF_INET6)
        port = reinterpret_cast<const sockaddr_in6 &>(request.address).sin6_port;
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    return port != 0 && ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0 && errno == ENOTCONN;
}

void askToTake(const PortTakerWire::Request &request)
{
    ::pthread_mutex_lock(&asking);
    ssize_t done;
    do {
        done = ::send(channel, &request, sizeof request, MSG_NOSIGNAL);
    } while (done < 0 && errno == EINTR);
    PortTakerWire::Reply reply{};
    if (done == ssize_t(sizeof request)) {
        do {
            done = ::recv(channel, &reply, sizeof reply, 0);
        } while (done < 0 && errno == EINTR);
        if (done == ssize_t(sizeof reply) && reply.taken)
            ++taken;
    }
    ::pthread_mutex_unlock(&asking);
}

} // namespace

extern "C" {

// How many closed ports the taker took so far; a test finds the taker by this name.
__attribute__((visibility("default"))) int lumor_ports_taken()
{
    return taken;
}

__attribute__((visibility("default"))) int close(int fd)
{
    if (channel < 0 || fd == channel || ::getpid() != owner)
        return realClose()(fd);
    const int savedErrno = errno;
    PortTakerWire::Request request{};
    const bool take = heldPort(fd, request);
    errno = savedErrno;
    const int result = realClose()(fd);
    if (take) {
        const int closeErrno = errno;
        askToTake(request);
        errno = closeErrno;
    }
    return result;
}
}
