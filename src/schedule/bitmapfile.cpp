/*
 * Encodes any image as an uncompressed 24-bit BMP. The picture is first converted to RGB32, and
 * the two headers are filled at fixed little-endian offsets. The rows are then copied from the
 * bottom scan line up, as blue, green, red bytes.
 */
#include "schedule/bitmapfile.h"

#include <QtEndian>

namespace {

void putLE32(QByteArray &b, int offset, quint32 v)
{
    qToLittleEndian(v, b.data() + offset);
}

void putLE16(QByteArray &b, int offset, quint16 v)
{
    qToLittleEndian(v, b.data() + offset);
}

} // namespace

QByteArray encodeBmp24(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int h = rgb.height();
    // Each row is padded to a multiple of four bytes: a width of 5 gives 15 pixel bytes, rounded
    // up to 16.
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    const int headers = 14 + 40;
    // The buffer starts zero-filled, so the row padding and the header fields not set below stay
    // zero.
    QByteArray b(headers + rowBytes * h, '\0');
    b[0] = 'B';
    b[1] = 'M';
    putLE32(b, 2, quint32(b.size()));
    putLE32(b, 10, quint32(headers));
    putLE32(b, 14, 40);
    putLE32(b, 18, quint32(w));
    putLE32(b, 22, quint32(h)); // positive: bottom-up
    putLE16(b, 26, 1);
    putLE16(b, 28, 24);
    putLE32(b, 30, 0); // no compression
    putLE32(b, 34, quint32(rowBytes * h));
    putLE32(b, 38, 3780); // 96 dots an inch
    putLE32(b, 42, 3780);
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(h - 1 - y));
        char *out = b.data() + headers + y * rowBytes;
        for (int x = 0; x < w; ++x) {
            out[3 * x] = char(qBlue(line[x]));
            out[3 * x + 1] = char(qGreen(line[x]));
            out[3 * x + 2] = char(qRed(line[x]));
        }
    }
    return b;
}
