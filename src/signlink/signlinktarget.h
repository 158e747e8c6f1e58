#pragma once

#include "signlink/stsignboard.h"

#include <QString>
#include <QtGlobal>

struct _STSetup;

// Everything needed to open one link: the sign's serial port or TCP
// connection, or the CDMA modem's port. It says how to open a line; the
// SignTarget of the sign on it says whom frames and replies are for. Indexes follow the schemes of
// LinkSettings and keep the byte a setting or record holds (255 for a typed
// text that was no item), so a value outside a table takes its fallback.
struct SignLinkTarget {
    // lkSerial opens the serial port; every other kind the TCP connection (a
    // CDMA sign of the sign list is reached over TCP as well).
    quint8 linkKind = lkSerial;
    QString portName;       // serial port: "COMn", a device name or a path
    quint8 baudIndex = 2;
    quint8 dtrMode = 1;
    quint8 rtsMode = 0;
    QString host;           // an IPv4 address, or a host name looked up when ddns
    qint32 tcpPort = 0;     // 0 when no port was given or it was not a number
    bool ddns = false;
    QString logPrefix;      // begins the log lines in multi-sign mode: the sign's name and " : "
    int signIndex = -1;     // its record in the sign list; -1 for the configured sign or typed values

    bool isSerial() const { return linkKind == lkSerial; }
    bool hasTcpPort() const { return tcpPort >= 1 && tcpPort <= 65535; }

    // The single configured sign of the settings (ComKind, PortUse1, BaudRate1,
    // DTR1, RTS1, IPAddress, IPPort, DDNS), with an empty prefix.
    static SignLinkTarget configuredSign(const _STSetup &setup);
    // A sign of the sign list: its kind, its port name or host, the baud index
    // of its rate text or the number written in it as TCP port, its DDNS flag,
    // and its name without trailing blanks followed by " : ". The record has
    // no DTR and RTS modes: the configured sign's are used.
    static SignLinkTarget fromSignBoard(const _STSignBoard &board, int dtrMode, int rtsMode);
};

// How opening a link ended. Each caller words it in its own message.
enum class LinkOutcome {
    Connected,   // the link is up
    PortNotOpen, // the serial port did not open: missing, in use, not permitted
    NotResolved, // the dynamic-DNS look-up failed: no name server, no answer in time, an unusable answer
    NoAddress,   // the look-up answered, but with no address for the name
    BadAddress,  // no TCP port a connection can be made to
    Refused,     // the connection could not be started, or the peer refused it
    TimedOut,    // no connection within the wait, or the wait was cut short by a reply or a cancel
    Failed,      // the connection failed otherwise (a host name not found, no route): the fault says how
};

// Why a link did not come up, or went down, as the system said it. Kinds
// the program has its own words for; Other keeps the system's words.
struct LinkFault {
    enum class Kind {
        None,
        Refused,       // the peer refused the connection
        HostNotFound,  // the host name could not be looked up
        Closed,        // the peer closed or reset the connection
        DeviceMissing, // no such serial device
        DeviceBusy,    // the device is in use, locked, or not permitted
        NotADevice,    // the name is a file or folder, not a device
        DeviceGone,    // the open device went away (removed, hung up)
        Other,
    };
    Kind kind = Kind::None;
    QString systemText; // the system's own words for it

    bool isNone() const { return kind == Kind::None; }
};

// How opening a link ended, with what the system said when it failed.
struct LinkResult {
    LinkOutcome outcome = LinkOutcome::Connected;
    LinkFault fault;

    bool up() const { return outcome == LinkOutcome::Connected; }
    friend bool operator==(const LinkResult &result, LinkOutcome outcome) { return result.outcome == outcome; }
};
