#pragma once

#include "signlink/signlink.h"

#include <QTcpSocket>

// The sign's TCP link: a non-blocking client socket that connects by address.
class TcpLink : public SignLink
{
    Q_OBJECT
public:
    explicit TcpLink(QObject *parent = nullptr);

    void setEndpoint(const QString &host, quint16 port);
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }

    bool isOpen() const override;
    bool isConnected() const override;
    bool open() override;
    bool write(const QByteArray &bytes) override;
    void close() override;

    QTcpSocket *socket() { return &m_socket; }

private:
    QTcpSocket m_socket;
    QString m_host;
    quint16 m_port = 0;
    bool m_up = false;      // connected since the last open
    bool m_closing = false; // inside our own close()
};
