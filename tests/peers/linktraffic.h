#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class PtyPair;
class SerialLink;
class SignLink;
class SignProtocol;
class VirtualTimeSource;

// Bytes that one end of a link has handed to the system and the other end
// has not got yet, between the program's links and the simulated peers of
// this process (every simulated sign's TCP connections, every pty pair). On a
// loaded machine the system may hold them far longer than a virtual time
// source's quiet period, and a wait that jumped then would run out although
// the answer is on its way. So this holds the time source's waits while
// anything is on its way (see VirtualTimeSource::holdWhile):
//
//   LinkTraffic traffic(time);
//   traffic.watch(protocol); // its TCP, serial and modem links as set now
//
// A peer that answers nothing owes nothing: its silence still costs one quiet
// period. A TCP connection is looked at in the system (queued, unacknowledged
// and unread bytes); a pty hides what it carries, so the program's serial
// bytes are counted against the pty pair whose slave device it has open,
// under whatever name it opened it.
class LinkTraffic : public QObject
{
    Q_OBJECT
public:
    explicit LinkTraffic(VirtualTimeSource &time, QObject *parent = nullptr);
    ~LinkTraffic() override;

    // Each link once, however often it is given.
    void watch(SignLink *link);
    void watch(const SignProtocol &protocol);

    // Something is on its way now.
    bool onTheWay();

private:
    struct SerialEnd {
        QPointer<SerialLink> link;
        bool inSession = false; // open on a pty pair, counting
        const PtyPair *pty = nullptr;
        int opening = 0;
        qint64 written = 0;  // handed to the system by the program this session
        qint64 read = 0;     // got by the program this session
        qint64 peerRead = 0; // the pair's counts when the session began
        qint64 peerHanded = 0;
    };
    // The pair whose slave device the port has open, if any.
    static PtyPair *pairOf(const SerialEnd &end);
    // Starts a new session when the port was opened again or on another pair.
    void follow(SerialEnd &end);
    bool owes(SerialEnd &end);

    std::vector<QPointer<SignLink>> m_tcp;
    std::vector<SerialEnd> m_serial;
};
