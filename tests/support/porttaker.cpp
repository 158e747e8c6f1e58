// lumor-porttaker PROGRAM [ARGUMENTS...]: runs a test program with the port
// shim (portshim.cpp) loaded, and listens, without ever accepting, on every
// local port the program closes, the moment it closes it. What the program
// counted on being refused or free is then someone else's, as it may be on a
// busy machine. Ends as the program ended, and says on stderr how many ports
// it took; a program that passed but closed no port at all fails here (the
// shim was not loaded, or the run proved nothing).
#include "support/porttakerwire.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool listenAt(const sockaddr *address, socklen_t size)
{
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    // Reusing addresses, as servers do: a port still in TIME_WAIT is taken too.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 && ::bind(fd, address, size) == 0
        && ::listen(fd, 64) == 0)
        return true; // held until this process ends
    ::close(fd);
    return false;
}

// The address the socket had; when that was every address and cannot be
// had, its loopback addresses, where the tests connect.
bool take(const PortTakerWire::Request &request)
{
    bool took = listenAt(reinterpret_cast<const sockaddr *>(&request.address), request.size);
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (request.address.ss_family == AF_INET) {
        const auto &was = reinterpret_cast<const sockaddr_in &>(request.address);
        if (!took && was.sin_addr.s_addr == htonl(INADDR_ANY)) {
            v4.sin_port = was.sin_port;
            took = listenAt(reinterpret_cast<const sockaddr *>(&v4), sizeof v4);
        }
    } else if (request.address.ss_family == AF_INET6) {
        const auto &was = reinterpret_cast<const sockaddr_in6 &>(request.address);
        if (!took && IN6_IS_ADDR_UNSPECIFIED(&was.sin6_addr)) {
            sockaddr_in6 v6{};
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            v6.sin6_port = was.sin6_port;
            v4.sin_port = was.sin6_port;
            const bool v6Taken = listenAt(reinterpret_cast<const sockaddr *>(&v6), sizeof v6);
            took = listenAt(reinterpret_cast<const sockaddr *>(&v4), sizeof v4) || v6Taken;
        }
    }
    return took;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    // Every port taken stays open here: room for many.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        std::perror("socketpair");
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        ::fcntl(pair[1], F_SETFD, 0);
        const char *before = ::getenv("LD_PRELOAD");
        std::string preload = LUMOR_PORT_SHIM;
        if (before && *before)
            preload += std::string(":") + before;
        ::setenv("LD_PRELOAD", preload.c_str(), 1);
        ::setenv(PortTakerWire::ChannelVariable, std::to_string(pair[1]).c_str(), 1);
        ::execv(argv[1], argv + 1);
        std::perror(argv[1]);
        ::_exit(127);
    }
    ::close(pair[1]);
    int asked = 0;
    int took = 0;
    for (;;) {
        PortTakerWire::Request request{};
        const ssize_t got = ::recv(pair[0], &request, sizeof request, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != ssize_t(sizeof request))
            break; // the program and everything that shares its end are gone
        ++asked;
        const PortTakerWire::Reply reply{take(request) ? 1 : 0};
        took += reply.taken;
        ::send(pair[0], &reply, sizeof reply, MSG_NOSIGNAL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::fprintf(stderr, "lumor-porttaker: took %d of %d closed ports\n", took, asked);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    if (!WIFEXITED(status))
        return 1;
    if (WEXITSTATUS(status) == 0 && asked == 0) {
        std::fprintf(stderr, "lumor-porttaker: %s closed no port\n", argv[1]);
        return 3;
    }
    return WEXITSTATUS(status);
}
