#pragma once

#include <QByteArray>
#include <QObject>
#include <QList>
#include <QString>

#include <memory>

class QSocketNotifier;
class QTemporaryDir;

// A raw pseudo-terminal pair: the program opens portPath() as its serial port,
// the peer reads and writes the master side. portPath() is a link of the pair's
// own to the slave device: the serial port's lock file is named after the name
// it is opened by, and a pty's number is reused by any process on the machine
// (another test run's port may still hold the lock of "/dev/pts/N"), while the
// link's name is nobody else's. The peer keeps the slave side open
// too, so the master never sees a hang-up while the program reopens the port.
// Writing never waits: what the program has no room for yet goes once it has
// read, and past MaxUnreadBytes the rest is lost, as on a line nobody reads.
class PtyPair : public QObject
{
    Q_OBJECT
public:
    explicit PtyPair(QObject *parent = nullptr);
    ~PtyPair() override;

    static constexpr qsizetype MaxUnreadBytes = 1024 * 1024;

    bool open();
    bool isOpen() const { return m_master >= 0; }
    // The slave device itself, and the pair's own name for it (made when
    // first asked for, a new one at every open, gone at close as the device's
    // own name is; empty when closed or when it cannot be made).
    QString slavePath() const { return m_slavePath; }
    QString portPath();
    // The slave's device number: how a port opened under any name is told to be this pair's.
    quint64 device() const { return m_device; }
    // Queues bytes for the program; false when the pty is closed or the bytes
    // are lost (too much unread).
    bool write(const QByteArray &bytes);
    void close();

    // Bytes taken from the program and handed to the system for it since the
    // last open(), and how many opens there were: what is still on its way
    // between the two ends is told from these (peers/linktraffic.h).
    qint64 bytesRead() const { return m_read; }
    qint64 bytesHanded() const { return m_handed; }
    int openings() const { return m_openings; }
    // Takes nothing from the program for ms of real time, as a peer the
    // system does not run in time on a loaded machine.
    void stallReading(int ms);

    // Every pair that exists now.
    static QList<PtyPair *> all();

signals:
    void bytesReceived(const QByteArray &bytes);

private:
    void readMaster();
    void flush();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_portPath;
    quint64 m_device = 0;
    std::unique_ptr<QTemporaryDir> m_names;
    QSocketNotifier *m_notifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_out;
    qint64 m_read = 0;
    qint64 m_handed = 0;
    int m_openings = 0;
};
