/*
 * Answers a program through a pty pair as a modem. Incoming bytes are split into CR-terminated
 * lines. An SMS line is parsed, recorded, emitted and answered according to the mode, and any
 * other line is stored and answered OK unless the mode is Silent.
 */
#include "peers/simmodem.h"

#include "peers/ptypair.h"

SimModem::SimModem(QObject *parent)
    : QObject(parent)
    , m_pty(new PtyPair(this))
{
    connect(m_pty, &PtyPair::bytesReceived, this, &SimModem::onBytes);
}

QString SimModem::openPty()
{
    if (!m_pty->isOpen() && !m_pty->open())
        return {};
    return m_pty->portPath();
}

QString SimModem::openPtyDevice()
{
    return m_pty->isOpen() || m_pty->open() ? m_pty->slavePath() : QString();
}

void SimModem::onBytes(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    qsizetype cr;
    // Handles each complete line, CR included, in arrival order and keeps the unfinished tail for
    // the next bytes.
    while ((cr = m_buffer.indexOf('\r')) >= 0) {
        const QByteArray line = m_buffer.left(cr + 1);
        m_buffer.remove(0, cr + 1);
        handleLine(line);
    }
    if (m_buffer.size() > 4096) // a modem's command buffer is small
        m_buffer.clear();
}

void SimModem::handleLine(const QByteArray &line)
{
    static const QByteArray prefix("AT$SMSMO=");
    if (!line.startsWith(prefix)) {
        m_other.append(line);
        if (m_mode != Silent)
            m_pty->write("\r\nOK\r\n");
        return;
    }
    Sms sms;
    sms.raw = line;
    // destination,modem,4098,,,,body
    const QByteArray rest = line.mid(prefix.size(), line.size() - prefix.size() - 1);
    const QList<QByteArray> parts = rest.split(',');
    if (parts.size() >= 7) {
        sms.destination = parts.at(0);
        sms.modemNumber = parts.at(1);
        // The body is every field from the seventh on, rejoined, so commas in the text survive:
        // "AT$SMSMO=123,456,4098,,,,hi,there\r" gives body "hi,there". With fewer than seven
        // fields the SMS still counts, with those fields empty.
        sms.body = parts.mid(6).join(',');
    }
    m_messages.append(sms);
    emit smsReceived(sms);
    switch (m_mode) {
    case OkAndSent:
        m_pty->write("\r\nOK\r\n\r\n$006\r\n");
        break;
    case OkOnly:
        m_pty->write("\r\nOK\r\n");
        break;
    case Error:
        m_pty->write("\r\nERROR\r\n");
        break;
    case Silent:
        break;
    }
}
