#include "schedule/picturefile.h"

#include "schedule/jpegimage.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

namespace PictureFile {

std::optional<BmpRows> bmpRows(const QByteArray &head, qint64 fileSize)
{
    if (head.size() < 34 || !head.startsWith("BM"))
        return std::nullopt;
    const auto *b = reinterpret_cast<const uchar *>(head.constData());
    const quint32 offset = qFromLittleEndian<quint32>(b + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(b + 14);
    if (infoSize < 40)
        return std::nullopt;
    const qint64 width = qFromLittleEndian<qint32>(b + 18);
    const qint64 height = qFromLittleEndian<qint32>(b + 22);
    const int bits = qFromLittleEndian<quint16>(b + 28);
    const quint32 compression = qFromLittleEndian<quint32>(b + 30);
    // Compressed rows have no fixed length: nothing to count.
    if ((compression != 0 && compression != 3) || width <= 0 || height == 0 || bits <= 0 || bits > 32)
        return std::nullopt;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    BmpRows rows;
    rows.claimed = int(qMin<qint64>(qAbs(height), INT_MAX));
    rows.bottomUp = height > 0;
    const qint64 available = qMax<qint64>(0, fileSize - qint64(offset));
    rows.present = int(qMin<qint64>(available / rowBytes, rows.claimed));
    return rows;
}

QImage read(const QString &path, QSize board, QString *error)
{
    if (error)
        error->clear();
    if (path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        return JpegImage::load(path, error, board);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    const std::optional<BmpRows> rows = bmpRows(file.peek(64), file.size());
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize claimed = reader.size();
    if (claimed.width() > JpegImage::MaxSide || claimed.height() > JpegImage::MaxSide) {
        if (error)
            *error = QStringLiteral("unsupported picture size");
        return {};
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    if (rows && rows->present < rows->claimed && image.height() == rows->claimed) {
        // The reader leaves the rows it found no bytes for as they were
        // allocated: the sign must not light them.
        image = image.convertToFormat(QImage::Format_RGB32);
        const int missing = rows->claimed - rows->present;
        QPainter painter(&image);
        if (rows->bottomUp)
            painter.fillRect(0, 0, image.width(), missing, Qt::black);
        else
            painter.fillRect(0, rows->present, image.width(), missing, Qt::black);
    }
    return image;
}

} // namespace PictureFile
