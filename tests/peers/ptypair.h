#pragma once

#include <QByteArray>
#include <QObject>
#include <QList>
#include <QString>

class QSocketNotifier;

// A raw pseudo-terminal pair: the program opens slavePath() as its serial port,
// the peer reads and writes the master side. The peer keeps the slave side open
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
    QString slavePath() const { return m_slavePath; }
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
    QSocketNotifier *m_notifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_out;
    qint64 m_read = 0;
    qint64 m_handed = 0;
    int m_openings = 0;
};
