/*
 * Builds identities that tell whether two link settings reach the same serial device or TCP
 * endpoint. serial asks the file system for the device number, tcp normalizes the address text,
 * and operator== compares whichever form both sides hold.
 */
#include "signlink/linkidentity.h"

#include "signlink/linksettings.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

#include <sys/stat.h>

LinkIdentity LinkIdentity::serial(const QString &portName)
{
    LinkIdentity id;
    id.m_kind = Kind::Serial;
    const QString path = LinkSettings::serialDevicePath(portName.trimmed());
    id.m_text = path;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // A character device is identified by st_rdev, so /dev/ttyS0 and a link to it compare equal.
    if (!native.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISCHR(st.st_mode)) {
        id.m_hasDevice = true;
        id.m_device = quint64(st.st_rdev);
        return id;
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    id.m_key = canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    return id;
}

LinkIdentity LinkIdentity::tcp(const QString &host, int port, const QString &resolvedAddress)
{
    LinkIdentity id;
    id.m_kind = Kind::Tcp;
    QString name = resolvedAddress.isEmpty() ? host.trimmed() : resolvedAddress.trimmed();
    QHostAddress address;
    if (name.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        address = QHostAddress(QHostAddress::LocalHost);
    else
        address.setAddress(name);
    if (!address.isNull()) {
        bool mapped = false;
        const quint32 v4 = address.toIPv4Address(&mapped);
        name = mapped ? QHostAddress(v4).toString() : address.toString();
    } else {
        name = name.toLower();
    }
    id.m_key = name + QLatin1Char(':') + QString::number(port);
    id.m_text = host.trimmed() + QLatin1Char(':') + QString::number(port);
    return id;
}

bool LinkIdentity::operator==(const LinkIdentity &other) const
{
    if (m_kind != other.m_kind)
        return false;
    // A device number never equals a path key, even when both name the same file.
    if (m_hasDevice || other.m_hasDevice)
        return m_hasDevice && other.m_hasDevice && m_device == other.m_device;
    return m_key == other.m_key;
}
