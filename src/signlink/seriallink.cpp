#include "signlink/seriallink.h"

#include <QFile>

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

using LinkSettings::DtrControl;
using LinkSettings::RtsControl;

SerialLink::SerialLink(QObject *parent)
    : SignLink(parent)
{
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        const QByteArray bytes = m_port.readAll();
        if (!bytes.isEmpty())
            emit bytesReceived(bytes);
    });
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // an unsupported DTR or RTS request while the port is set up is no link error
        if (e != QSerialPort::NoError && !m_settingLines)
            emit errorOccurred(m_port.errorString());
        // The device went away (adapter pulled, the far end of a pty hung up):
        // its descriptor stays readable and every read fails, so close the link
        // rather than spin the event loop. Queued: the port is inside its own handler.
        if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError) && m_port.isOpen()) {
            if (m_fault.kind != LinkFault::Kind::DeviceGone) {
                m_fault = {LinkFault::Kind::DeviceGone, m_port.errorString()};
                emit lost();
            }
            // Only this opening of the port: one made meanwhile is not the device that went.
            QMetaObject::invokeMethod(
                this, [this, opening = m_openings] { if (opening == m_openings) close(); }, Qt::QueuedConnection);
        }
    });
}

SerialLink::~SerialLink()
{
    if (m_port.isOpen() && m_rs485On)
        setRs485(false);
}

void SerialLink::setPortName(const QString &name)
{
    m_name = name;
    // The same device the line's identity names: blanks around a typed name are no part of it.
    m_port.setPortName(LinkSettings::serialDevicePath(name.trimmed()));
}

void SerialLink::setLineControl(DtrControl dtr, RtsControl rts)
{
    m_dtr = dtr;
    m_rts = rts;
}

bool SerialLink::open()
{
    if (m_port.isOpen())
        close();
    m_fallbacks = NoFallback;
    // hardware flow control is the only handshake the termios layer offers
    m_port.setFlowControl(m_rts == RtsControl::Handshake ? QSerialPort::HardwareControl
                                                         : QSerialPort::NoFlowControl);
    m_fault = {};
    ++m_openings;
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_fault = openFault();
        return false;
    }
    applyLineControl();
    emit connected();
    return true;
}

LinkFault SerialLink::openFault() const
{
    LinkFault fault{LinkFault::Kind::Other, m_port.errorString()};
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        fault.kind = LinkFault::Kind::DeviceMissing;
        return fault;
    case QSerialPort::PermissionError:
        fault.kind = LinkFault::Kind::DeviceBusy;
        return fault;
    default:
        break;
    }
    // A file or a folder under the port's name: the system's words for what
    // failed on it (a terminal call on a file) would only puzzle.
    struct stat st {};
    const QByteArray native = QFile::encodeName(m_port.portName());
    if (!native.isEmpty() && ::stat(native.constData(), &st) == 0 && !S_ISCHR(st.st_mode))
        fault.kind = LinkFault::Kind::NotADevice;
    return fault;
}

void SerialLink::applyLineControl()
{
    m_settingLines = true;
    bool dtrOn = m_dtr == DtrControl::Enable;
    if (m_dtr == DtrControl::Handshake) {
        dtrOn = true; // the sign sees the line up, as with a handshake that always allows
        m_fallbacks |= DtrHandshakeFallback;
    }
    m_port.setDataTerminalReady(dtrOn);
    switch (m_rts) {
    case RtsControl::Disable:
        m_port.setRequestToSend(false);
        break;
    case RtsControl::Enable:
        m_port.setRequestToSend(true);
        break;
    case RtsControl::Handshake:
        break; // the driver drives RTS itself
    case RtsControl::Toggle:
        if (!setRs485(true)) {
            // idle state of a toggled line
            m_port.setRequestToSend(false);
            m_fallbacks |= RtsToggleFallback;
        }
        break;
    }
    m_port.clearError();
    m_settingLines = false;
}

bool SerialLink::setRs485(bool on)
{
    const int fd = int(m_port.handle());
    if (fd < 0)
        return false;
    struct serial_rs485 rs485 = {};
    if (on)
        rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    if (::ioctl(fd, TIOCSRS485, &rs485) != 0)
        return false;
    m_rs485On = on;
    return true;
}

bool SerialLink::write(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return false;
    if (m_port.write(bytes) != bytes.size())
        return false;
    m_port.flush(); // out now, not on the next pass of the event loop
    return true;
}

void SerialLink::close()
{
    if (!m_port.isOpen())
        return;
    if (m_rs485On)
        setRs485(false); // the driver keeps the mode across opens
    m_port.close();
    emit disconnected();
}

qint64 SerialLink::wireTimeMs(qsizetype bytes) const
{
    const qint64 baud = m_port.baudRate();
    if (baud <= 0 || bytes <= 0)
        return 0;
    return (qint64(bytes) * 10 * 1000 + baud - 1) / baud;
}
