#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A TCP port on 127.0.0.1 where nobody listens: a connection there is refused.
inline quint16 deadLocalPort()
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost, 0))
        return 0;
    return closed.serverPort(); // closed again when it goes
}
