#pragma once

#include "signlink/signlinktarget.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// A link to a sign (or to the modem): something frames are written to and
// reply bytes come from. Implementations keep their own address settings so
// that open() can reopen the link as it was set up last.
class SignLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SignLink() override = default;

    // Open, or (for TCP) connecting or connected.
    virtual bool isOpen() const = 0;
    // Ready to carry bytes now.
    virtual bool isConnected() const = 0;
    // Opens with the last settings. A TCP link only starts connecting and
    // reports connected() later; a serial link is open on return when true.
    virtual bool open() = 0;
    // Writes the whole frame when the link is connected; false (nothing queued)
    // otherwise.
    virtual bool write(const QByteArray &bytes) = 0;
    virtual void close() = 0;
    // Why the last open failed or the link last went down; None after a
    // successful open.
    const LinkFault &lastFault() const { return m_fault; }
    // Milliseconds the bytes take on the line itself once written: a serial
    // line is slow enough that a long frame is still going out when the write
    // returns; a network link counts as none.
    virtual qint64 wireTimeMs(qsizetype bytes) const
    {
        Q_UNUSED(bytes);
        return 0;
    }

signals:
    void bytesReceived(const QByteArray &bytes);
    void connected();
    void disconnected();
    void errorOccurred(const QString &text);
    // The far end (or the device) ended an open link; our own close() never
    // says this. lastFault() says how.
    void lost();

protected:
    LinkFault m_fault;
};
