#pragma once

#include <QObject>

#include <chrono>
#include <thread>

class QSocketNotifier;
class ShutdownDeadline;

// Turns SIGTERM, SIGHUP and SIGINT (logout, a closed terminal, Ctrl+C, a
// service manager stopping the program) into a Qt signal on the thread that
// made the object. The handler itself only writes the signal's number to two
// pipes, which is all a signal handler may safely do: a socket notifier reads
// one in the event loop (the orderly shut-down), and a thread of its own reads
// the other, so that the end does not depend on the event loop: at the first
// signal it arms the deadline (when given), and a main thread that never comes
// back to its loop is ended after the grace time.
// One object at a time; the old handlers come back when it goes.
class ShutdownSignals : public QObject
{
    Q_OBJECT
public:
    // The time an orderly shut-down gets before the deadline ends the process.
    static constexpr std::chrono::milliseconds DefaultGrace{4500};

    explicit ShutdownSignals(QObject *parent = nullptr, ShutdownDeadline *deadline = nullptr,
                             std::chrono::milliseconds grace = DefaultGrace);
    ~ShutdownSignals() override;

    // False when the pipe, a handler or the thread could not be set up (or another object is active).
    bool isActive() const { return m_active; }

    static QString name(int signalNumber);

signals:
    void received(int signalNumber);

private:
    void readPipe();
    void watch(ShutdownDeadline *deadline, std::chrono::milliseconds grace);

    QSocketNotifier *m_notifier = nullptr;
    int m_stop[2] = {-1, -1}; // wakes the thread when the object goes
    std::thread m_thread;
    bool m_active = false;
};
