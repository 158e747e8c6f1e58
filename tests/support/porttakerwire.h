#pragma once

#include <sys/socket.h>

// What the port-taking shim (portshim.cpp) and the taker (porttaker.cpp) say
// to each other over their socket pair: the closed socket's local address,
// and whether the taker now listens there.
namespace PortTakerWire {
inline constexpr const char *ChannelVariable = "LUMOR_PORTTAKER_FD";

struct Request {
    sockaddr_storage address;
    socklen_t size;
};

struct Reply {
    int taken;
};
} // namespace PortTakerWire
