#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT (logout, a closed terminal, Ctrl+C, a
// service manager stopping the program) into a Qt signal on the thread that
// made the object. The handler itself only writes the signal's number to a
// pipe, which is all a signal handler may safely do; a socket notifier reads it
// in the event loop. One object at a time; the old handlers come back when it goes.
class ShutdownSignals : public QObject
{
    Q_OBJECT
public:
    explicit ShutdownSignals(QObject *parent = nullptr);
    ~ShutdownSignals() override;

    // False when the pipe or a handler could not be set up (or another object is active).
    bool isActive() const { return m_active; }

    static QString name(int signalNumber);

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    bool m_active = false;
};
