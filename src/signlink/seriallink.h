#pragma once

#include "signlink/signlink.h"

#include <QSerialPort>

// A serial link (the sign's port or the modem's). The port name is a device
// name or a full device path, such as a pty.
class SerialLink : public SignLink
{
    Q_OBJECT
public:
    explicit SerialLink(QObject *parent = nullptr);

    void setPortName(const QString &name) { m_port.setPortName(name); }
    QString portName() const { return m_port.portName(); }
    void setBaudRate(qint32 rate) { m_port.setBaudRate(rate); }

    bool isOpen() const override { return m_port.isOpen(); }
    bool isConnected() const override { return m_port.isOpen(); }
    bool open() override;
    bool write(const QByteArray &bytes) override;
    void close() override;

    QString errorString() const { return m_port.errorString(); }
    // For the DTR/RTS and flow settings of the link layer.
    QSerialPort *port() { return &m_port; }

private:
    QSerialPort m_port;
};
