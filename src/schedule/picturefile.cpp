#include "schedule/picturefile.h"

#include "schedule/jpegimage.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <cstring>

namespace PictureFile {

namespace {

struct BmpHead {
    quint32 offset = 0;
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    quint32 compression = 0;
    qint64 rowBytes = 0;
};

std::optional<BmpHead> bmpHead(const QByteArray &head)
{
    if (head.size() < 34 || !head.startsWith("BM"))
        return std::nullopt;
    const auto *b = reinterpret_cast<const uchar *>(head.constData());
    BmpHead h;
    h.offset = qFromLittleEndian<quint32>(b + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(b + 14);
    if (infoSize < 40)
        return std::nullopt;
    h.width = qFromLittleEndian<qint32>(b + 18);
    h.height = qFromLittleEndian<qint32>(b + 22);
    h.bits = qFromLittleEndian<quint16>(b + 28);
    h.compression = qFromLittleEndian<quint32>(b + 30);
    // Compressed rows have no fixed length: nothing to count.
    if ((h.compression != 0 && h.compression != 3) || h.width <= 0 || h.height == 0 || h.bits <= 0 || h.bits > 32)
        return std::nullopt;
    h.rowBytes = (h.width * h.bits + 31) / 32 * 4;
    return h;
}

Picture refused(QSize size)
{
    Picture p;
    p.size = size;
    p.tooLarge = true;
    p.error = QStringLiteral("picture too large");
    return p;
}

// Headers and colour tables longer than this are no BMP the program reads.
constexpr quint32 MaxBmpHead = 64 * 1024;

// Rows of the part read together in one piece of at most this many bytes
// (a picture much wider than the board is read in several).
constexpr qint64 RowChunkBytes = qint64(4) << 20;

// An uncompressed BMP: only the rows and columns of the part shown are read
// from the file, into a BMP of that part, which the image reader decodes
// whatever its colour depth and table. The rows are read together, with one
// read for the whole part when it is not much wider than the board.
std::optional<Picture> readBmpPart(ReadableFile &file, QSize board)
{
    char peek[64];
    const qint64 peeked = file.readAt(0, peek, sizeof peek);
    const std::optional<BmpHead> h = bmpHead(QByteArray::fromRawData(peek, int(qMax<qint64>(peeked, 0))));
    if (!h || h->offset < 54 || h->offset > MaxBmpHead || (h->bits != 1 && h->bits != 4 && h->bits != 8
                                                           && h->bits != 16 && h->bits != 24 && h->bits != 32))
        return std::nullopt;
    const qint64 fullHeight = qAbs(h->height);
    Picture picture;
    picture.size = QSize(int(qMin<qint64>(h->width, INT_MAX)), int(qMin<qint64>(fullHeight, INT_MAX)));
    if (h->width > JpegImage::MaxSide || fullHeight > JpegImage::MaxSide)
        return refused(picture.size);
    const int width = int(qMin<qint64>(h->width, board.width()));
    const int height = int(qMin<qint64>(fullHeight, board.height()));
    if (qint64(width) * height > MaxPixels)
        return refused(picture.size);

    const bool bottomUp = h->height > 0;
    const qint64 partRowBytes = (qint64(width) * h->bits + 31) / 32 * 4;
    const qint64 partSize = qint64(h->offset) + partRowBytes * height;
    QByteArray part(qsizetype(partSize), '\0');
    if (h->offset <= quint32(peeked))
        memcpy(part.data(), peek, h->offset);
    else if (file.readAt(0, part.data(), h->offset) != qint64(h->offset))
        return std::nullopt;
    auto *b = reinterpret_cast<uchar *>(part.data());
    qToLittleEndian<quint32>(quint32(partSize), b + 2);
    qToLittleEndian<qint32>(width, b + 18);
    qToLittleEndian<qint32>(bottomUp ? height : -height, b + 22);
    qToLittleEndian<quint32>(quint32(partRowBytes * height), b + 34);

    // Row j of the part's file is row `first + j` of the picture's file. Only
    // whole rows count: a row the file ends in is missing, and so is every
    // row after it.
    const qint64 first = bottomUp ? fullHeight - height : 0;
    const qint64 rowsInFile = qMax<qint64>(0, (file.size() - qint64(h->offset)) / h->rowBytes - first);
    const int wanted = int(qBound<qint64>(0, rowsInFile, qint64(height)));
    const int rowsPerChunk = int(qBound<qint64>(1, RowChunkBytes / h->rowBytes, qint64(qMax(wanted, 1))));
    // Rows as wide as the part's go straight into it; wider ones through a
    // piece of the file, of which each row's first bytes are kept.
    const bool narrow = partRowBytes == h->rowBytes;
    QByteArray chunk;
    int firstMissing = wanted;
    for (int j = 0; j < wanted; j += rowsPerChunk) {
        const int rows = qMin(rowsPerChunk, wanted - j);
        // The last row of a piece is read only as far as the part's columns.
        const qint64 bytes = qint64(rows - 1) * h->rowBytes + partRowBytes;
        char *to = part.data() + h->offset + qint64(j) * partRowBytes;
        if (!narrow) {
            chunk.resize(qsizetype(bytes));
            to = chunk.data();
        }
        const qint64 got = file.readAt(qint64(h->offset) + (first + j) * h->rowBytes, to, bytes);
        const int whole = got < 0 ? 0 : got == bytes ? rows : int(got / h->rowBytes);
        for (int k = 0; k < whole && !narrow; ++k)
            memcpy(part.data() + h->offset + qint64(j + k) * partRowBytes, chunk.constData() + k * h->rowBytes,
                   size_t(partRowBytes));
        if (whole < rows) {
            firstMissing = j + whole;
            break;
        }
    }

    QBuffer buffer(&part);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    picture.image = reader.read();
    if (picture.image.isNull()) {
        picture.error = reader.errorString();
        return picture;
    }
    if (firstMissing < height) {
        // The rows the file holds no bytes for are black, never what the
        // memory held before; the caller tells the user.
        picture.damaged = true;
        picture.image = picture.image.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&picture.image);
        const int missing = height - firstMissing;
        if (bottomUp)
            painter.fillRect(0, 0, width, missing, Qt::black);
        else
            painter.fillRect(0, firstMissing, width, missing, Qt::black);
    }
    return picture;
}

// The reader's reason, when it has one worth telling.
QString readerError(const QImageReader &reader)
{
    return reader.error() == QImageReader::UnknownError ? QString() : reader.errorString();
}

// Any other picture (a compressed BMP, another format under a picture's name)
// is read whole when it is small enough, then cut to the part shown.
Picture readWhole(QIODevice &file, QSize board)
{
    Picture picture;
    const QByteArray head = file.peek(26);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    picture.size = reader.size();
    if (!picture.size.isValid() && head.size() == 26 && head.startsWith("BM")) {
        // The reader gives no size for a BMP it will not take; its header still says.
        const auto *b = reinterpret_cast<const uchar *>(head.constData());
        auto side = [&](int at) { return int(qMin<qint64>(qAbs(qint64(qFromLittleEndian<qint32>(b + at))), INT_MAX)); };
        picture.size = QSize(side(18), side(22));
        if (qint64(picture.size.width()) * picture.size.height() <= MaxWholePixels)
            picture.size = QSize();
    }
    if (!picture.size.isValid() || qint64(picture.size.width()) * picture.size.height() > MaxWholePixels) {
        if (picture.size.isValid())
            return refused(picture.size);
        picture.error = readerError(reader);
        return picture;
    }
    picture.image = reader.read();
    if (picture.image.isNull()) {
        picture.error = readerError(reader);
        return picture;
    }
    if (picture.image.width() > board.width() || picture.image.height() > board.height())
        picture.image = picture.image.copy(0, 0, qMin(picture.image.width(), board.width()),
                                           qMin(picture.image.height(), board.height()));
    return picture;
}

} // namespace

std::optional<BmpRows> bmpRows(const QByteArray &head, qint64 fileSize)
{
    const std::optional<BmpHead> h = bmpHead(head);
    if (!h)
        return std::nullopt;
    BmpRows rows;
    rows.claimed = int(qMin<qint64>(qAbs(h->height), INT_MAX));
    rows.bottomUp = h->height > 0;
    const qint64 available = qMax<qint64>(0, fileSize - qint64(h->offset));
    rows.present = int(qMin<qint64>(available / h->rowBytes, rows.claimed));
    return rows;
}

Picture load(const QString &path, QSize board)
{
    if (!board.isValid() || board.isEmpty())
        board = QSize(JpegImage::MaxSide, JpegImage::MaxSide);
    const bool jpeg = path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
                      || path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
    ReadableFile file(path, jpeg ? ReadableFile::Kind::Jpeg : ReadableFile::Kind::Bitmap);
    if (file.refusal() == ReadableFile::Refusal::TooLarge)
        return refused(QSize());
    if (!file.isOpen()) {
        Picture p;
        p.refusal = file.refusal();
        p.error = file.message(false);
        p.errorKorean = file.message(true);
        return p;
    }
    if (jpeg) {
        const QByteArray bytes = file.readAll();
        Picture p;
        if (file.failed()) {
            p.refusal = file.refusal();
            p.error = file.message(false);
            p.errorKorean = file.message(true);
            return p;
        }
        JpegImage::Decoded d = JpegImage::decodePart(bytes, board);
        p.image = std::move(d.image);
        p.size = d.size;
        p.tooLarge = d.tooLarge;
        p.damaged = d.damaged;
        p.error = d.error;
        return p;
    }
    if (std::optional<Picture> part = readBmpPart(file, board))
        return *part;
    if (file.size() > MaxWholeBytes)
        return refused(QSize());
    QIODevice *device = file.device();
    if (!device) {
        Picture p;
        p.error = file.message(false);
        return p;
    }
    return readWhole(*device, board);
}

QString Picture::problemText(const QString &name, bool korean) const
{
    if (tooLarge)
        return tooLargeText(name, korean);
    if (refusal != ReadableFile::Refusal::None)
        return errorText(korean);
    const QString why = error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')');
    return korean ? name + QStringLiteral(": 읽을 수 있는 그림이 아닙니다") + why
                  : name + QStringLiteral(": not a picture that can be read") + why;
}

QString tooLargeText(const QString &name, bool korean)
{
    return korean ? name + QStringLiteral(": 그림이 너무 큽니다.") : name + QStringLiteral(": picture too large");
}

QString damagedText(const QString &name, bool korean)
{
    return korean ? name + QStringLiteral(": 그림 파일이 손상되었습니다. 없는 부분은 검게 보입니다.")
                  : name + QStringLiteral(": the picture file is damaged; its missing part shows black.");
}

QImage read(const QString &path, QSize board, QString *error)
{
    Picture p = load(path, board);
    if (error)
        *error = p.error;
    return std::move(p.image);
}

} // namespace PictureFile
