#include "peers/linktraffic.h"

#include "common/virtualtimesource.h"
#include "peers/ptypair.h"
#include "peers/simsign.h"
#include "signlink/seriallink.h"
#include "signlink/signprotocol.h"
#include "signlink/tcplink.h"

#include <QTcpSocket>

#include <algorithm>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace {
int queued(int fd, unsigned long request)
{
    int n = 0;
    return fd >= 0 && ::ioctl(fd, request, &n) == 0 ? n : 0;
}

// Bytes of this connection in its own buffers or the system's: not yet sent,
// sent and not acknowledged by the other end, or arrived and not yet read.
bool socketOwes(const QAbstractSocket *socket)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const int fd = int(socket->socketDescriptor());
    return socket->bytesToWrite() > 0 || socket->bytesAvailable() > 0 || queued(fd, SIOCOUTQ) > 0
        || queued(fd, SIOCINQ) > 0;
}
} // namespace

LinkTraffic::LinkTraffic(VirtualTimeSource &time, QObject *parent)
    : QObject(parent)
{
    time.holdWhile(this, [this] { return onTheWay(); });
}

LinkTraffic::~LinkTraffic() = default;

void LinkTraffic::watch(const SignProtocol &protocol)
{
    for (SignLink *link : {protocol.tcpLink(), protocol.serialLink(), protocol.modemLink()}) {
        if (link)
            watch(link);
    }
}

void LinkTraffic::watch(SignLink *link)
{
    const bool known = std::any_of(m_tcp.begin(), m_tcp.end(), [link](const auto &l) { return l == link; })
        || std::any_of(m_serial.begin(), m_serial.end(), [link](const SerialEnd &e) { return e.link == link; });
    if (known)
        return;
    if (qobject_cast<TcpLink *>(link)) {
        m_tcp.emplace_back(link);
        return;
    }
    auto *serial = qobject_cast<SerialLink *>(link);
    if (!serial)
        return;
    const size_t index = m_serial.size();
    SerialEnd end;
    end.link = serial;
    m_serial.push_back(end);
    // The counts follow the port's own signals: the program's bytes are with
    // the system once bytesWritten says so.
    connect(serial->port(), &QSerialPort::bytesWritten, this, [this, index](qint64 n) {
        m_serial[index].written += n;
    });
    connect(serial, &SignLink::bytesReceived, this, [this, index](const QByteArray &bytes) {
        follow(m_serial[index]);
        m_serial[index].read += bytes.size();
    });
    // A session starts when the port opens, before anything is written.
    connect(serial, &SignLink::connected, this, [this, index] {
        m_serial[index].inSession = false;
        follow(m_serial[index]);
    });
    connect(serial->port(), &QIODevice::aboutToClose, this, [this, index] { m_serial[index].inSession = false; });
    follow(m_serial[index]);
}

PtyPair *LinkTraffic::pairOf(const SerialEnd &end)
{
    // The device the port has open, whatever name it was opened by (the
    // device, a link, a path with "./" in it, a padded name): asked of the
    // system at every check, so a port reopened elsewhere is seen at once.
    struct stat st {};
    const int fd = end.link ? int(end.link->port()->handle()) : -1;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return nullptr;
    for (PtyPair *pair : PtyPair::all()) {
        if (pair->isOpen() && pair->device() == quint64(st.st_rdev))
            return pair;
    }
    return nullptr;
}

void LinkTraffic::follow(SerialEnd &end)
{
    if (!end.link || !end.link->isOpen()) {
        end.inSession = false;
        return;
    }
    PtyPair *pair = pairOf(end);
    if (end.inSession && pair == end.pty && pair && pair->openings() == end.opening)
        return;
    end.inSession = pair != nullptr;
    end.pty = pair;
    end.opening = pair ? pair->openings() : 0;
    end.written = end.read = 0;
    end.peerRead = pair ? pair->bytesRead() : 0;
    end.peerHanded = pair ? pair->bytesHanded() : 0;
}

bool LinkTraffic::owes(SerialEnd &end)
{
    follow(end);
    if (!end.inSession)
        return false;
    const PtyPair *pair = end.pty;
    // The program may read bytes the pair handed before the session (left in
    // the pty while the port was closed): they owe nothing.
    const qint64 peerHanded = pair->bytesHanded() - end.peerHanded;
    if (end.read > peerHanded)
        end.read = peerHanded;
    return end.written > pair->bytesRead() - end.peerRead || pair->bytesHanded() - end.peerHanded > end.read;
}

bool LinkTraffic::onTheWay()
{
    bool owing = false;
    for (const QPointer<SignLink> &link : m_tcp) {
        if (auto *tcp = qobject_cast<TcpLink *>(link.data()))
            owing = owing || socketOwes(tcp->socket());
    }
    for (SerialEnd &end : m_serial)
        owing = owes(end) || owing;
    for (const SimSign *sign : SimSign::all()) {
        const QList<const QTcpSocket *> sockets = sign->sockets();
        owing = owing || std::any_of(sockets.begin(), sockets.end(), socketOwes);
    }
    return owing;
}
