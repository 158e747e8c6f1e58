#pragma once

#include "signlink/linksettings.h"
#include "signlink/signlink.h"

#include <QSerialPort>

// A serial link (the sign's port or the modem's). The port name is what the
// user configured: "COMn", a device name under /dev, or a full device path
// such as a pty.
class SerialLink : public SignLink
{
    Q_OBJECT
public:
    // Line-control modes this system could not give exactly; open() falls back
    // as close as it can and leaves the bit set.
    enum Fallback {
        NoFallback = 0,
        DtrHandshakeFallback = 1, // no DTR/DSR handshake on Linux: DTR held on
        RtsToggleFallback = 2,    // the driver has no RTS-on-send mode: RTS held off
    };

    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    void setPortName(const QString &name);
    QString portName() const { return m_name; }
    void setBaudRate(qint32 rate) { m_port.setBaudRate(rate); }
    qint32 baudRate() const { return m_port.baudRate(); }
    // DTR and RTS control, applied on the next open. A setting the device does
    // not support (a pty, some USB adapters) never makes the open fail.
    void setLineControl(LinkSettings::DtrControl dtr, LinkSettings::RtsControl rts);
    LinkSettings::DtrControl dtrControl() const { return m_dtr; }
    LinkSettings::RtsControl rtsControl() const { return m_rts; }
    // Fallback bits of the last open.
    int fallbacks() const { return m_fallbacks; }

    bool isOpen() const override { return m_port.isOpen(); }
    bool isConnected() const override { return m_port.isOpen(); }
    bool open() override;
    bool write(const QByteArray &bytes) override;
    void close() override;
    // 8N1: ten bits a byte at the port's rate.
    qint64 wireTimeMs(qsizetype bytes) const override;

    QString errorString() const { return m_port.errorString(); }
    QSerialPort *port() { return &m_port; }
    const QSerialPort *port() const { return &m_port; }

private:
    void applyLineControl();
    // Why the last open failed, from the port's error and what the name is.
    LinkFault openFault() const;
    bool setRs485(bool on);

    QSerialPort m_port;
    QString m_name;
    LinkSettings::DtrControl m_dtr = LinkSettings::DtrControl::Enable;
    LinkSettings::RtsControl m_rts = LinkSettings::RtsControl::Disable;
    int m_fallbacks = NoFallback;
    bool m_settingLines = false;
    bool m_rs485On = false;
    quint64 m_openings = 0; // counts opens, so a close queued for one spares the next
};
