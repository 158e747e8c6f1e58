#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP port held by a socket that is bound but never listens, for the
// object's whole life. A port found free and closed again is anyone's a
// moment later (another test run on the machine, any program that asks the
// system for a free port); a bound one is given to nobody who asks for a free
// port or connects out. Hold the object as long as the test uses the port.
class HeldPort
{
public:
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;
    ~HeldPort() { release(); }

    // 0 when no port could be had.
    quint16 port() const { return m_port; }

protected:
    // shared: on every IPv4 and IPv6 address, with SO_REUSEADDR, so that a
    // listener that reuses addresses may bind beside it.
    explicit HeldPort(bool shared)
    {
        for (int attempt = 0; attempt < 20 && !m_port; ++attempt) {
            const quint16 port = bindV4(shared);
            if (port && (!shared || bindV6(port)))
                m_port = port;
            else
                release();
        }
    }

private:
    quint16 bindV4(bool shared)
    {
        m_v4 = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(shared ? INADDR_ANY : INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (m_v4 < 0 || (shared && !reuse(m_v4)) || ::bind(m_v4, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::getsockname(m_v4, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            return 0;
        return ntohs(a.sin_port);
    }

    // The same port on IPv6 only; a system without IPv6 has nobody to keep out there.
    bool bindV6(quint16 port)
    {
        m_v6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_v6 < 0)
            return errno == EAFNOSUPPORT;
        const int on = 1;
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(port);
        return ::setsockopt(m_v6, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0 && reuse(m_v6)
            && ::bind(m_v6, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }

    static bool reuse(int fd)
    {
        const int on = 1;
        return ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
    }

    void release()
    {
        for (int *fd : {&m_v4, &m_v6}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    int m_v4 = -1;
    int m_v6 = -1;
    quint16 m_port = 0;
};

// A port on 127.0.0.1 where nobody listens: a connection there is refused,
// and no other process can listen there while the object lives.
class DeadLocalPort : public HeldPort
{
public:
    DeadLocalPort()
        : HeldPort(false)
    {
    }
};

// A free port for the program under test to listen on, on any address. Until
// it does, a connection there is refused. The program's listener (Qt's, which
// reuses addresses) may bind it beside these sockets, which never listen; the
// system gives it to no one who asks for a free port meanwhile.
class FreePortForListening : public HeldPort
{
public:
    FreePortForListening()
        : HeldPort(true)
    {
    }
};

// Whether a socket of this process listens on the TCP port, on any address:
// asked of the system, descriptor by descriptor. What another process does
// with the port after we let it go does not count.
inline bool listeningHereOn(quint16 port)
{
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end || fd == ::dirfd(fds))
            continue;
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_storage a{};
        socklen_t addressSize = sizeof a;
        if (::getsockopt(int(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening
            || ::getsockname(int(fd), reinterpret_cast<sockaddr *>(&a), &addressSize) != 0)
            continue;
        const in_port_t bound = a.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in &>(a).sin_port
                              : a.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 &>(a).sin6_port
                                                        : 0;
        found |= ntohs(bound) == port;
    }
    ::closedir(fds);
    return found;
}
