#pragma once

#include <QString>
#include <QtGlobal>

// What the system says one link is, however a setting spells it: a serial
// device by its device number (links followed, "COMn" mapped to its device),
// a TCP endpoint by its address and port. Two signs with equal identities
// share one line, and each hears what the other is sent and answers.
class LinkIdentity
{
public:
    enum class Kind { None, Serial, Tcp };

    LinkIdentity() = default;

    // A serial port name as the settings hold it: "COMn", a device name under
    // /dev or a path. A device that cannot be looked at is named by its
    // cleaned path, with links followed as far as they lead.
    static LinkIdentity serial(const QString &portName);
    // A TCP endpoint. host is an address or "localhost"; resolvedAddress, when
    // given, is what a name was looked up to (a dynamic-DNS name) and is used
    // instead of it. A name not looked up is compared by its spelling.
    static LinkIdentity tcp(const QString &host, int port, const QString &resolvedAddress = QString());

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    // For messages and log lines: the device path, or address:port.
    const QString &text() const { return m_text; }

    bool operator==(const LinkIdentity &other) const;
    bool operator!=(const LinkIdentity &other) const { return !(*this == other); }

private:
    Kind m_kind = Kind::None;
    bool m_hasDevice = false;
    quint64 m_device = 0; // st_rdev of a character device
    QString m_key;        // the compared text where there is no device number
    QString m_text;
};
