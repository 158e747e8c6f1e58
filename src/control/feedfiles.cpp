#include "control/feedfiles.h"

#include <QFile>

namespace FeedFiles {

Read readFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    QFile f(path);
    if (!f.exists())
        return Read::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return Read::Unreadable;
    if (f.size() > maxBytes)
        return Read::TooLarge;
    bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return Read::TooLarge;
    return f.error() == QFileDevice::NoError ? Read::Ok : Read::Unreadable;
}

} // namespace FeedFiles
