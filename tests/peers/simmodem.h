#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class PtyPair;

// A simulated CDMA modem on a pty: records every SMS command and answers OK and
// the sent report $006, or ERROR, or nothing.
class SimModem : public QObject
{
    Q_OBJECT
public:
    enum Mode { OkAndSent, OkOnly, Error, Silent };

    struct Sms {
        QByteArray raw;         // the whole command up to and with its CR
        QByteArray destination;
        QByteArray modemNumber;
        QByteArray body;
    };

    explicit SimModem(QObject *parent = nullptr);

    // Opens the pty; returns the path the program opens (the pair's own link
    // to the device, see PtyPair::portPath), empty on failure.
    QString openPty();
    // The same, returning the pty's device itself: for another process, which
    // makes its own name for it (the pair's name goes with this process).
    QString openPtyDevice();
    void setMode(Mode mode) { m_mode = mode; }

    const QList<Sms> &messages() const { return m_messages; }
    // Command lines that were not SMS commands.
    const QList<QByteArray> &otherLines() const { return m_other; }

signals:
    void smsReceived(const SimModem::Sms &sms);

private:
    void onBytes(const QByteArray &bytes);
    void handleLine(const QByteArray &line);

    PtyPair *m_pty = nullptr;
    Mode m_mode = OkAndSent;
    QByteArray m_buffer;
    QList<Sms> m_messages;
    QList<QByteArray> m_other;
};
