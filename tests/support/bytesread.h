#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

// Bytes this process has read through read calls so far (the kernel's count
// in /proc/self/io, whether they came from the disk or its cache); -1 where
// the system does not tell.
inline qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
