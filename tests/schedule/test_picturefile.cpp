#include "costlimit.h"
#include "jpegwriter.h"
#include "schedule/bitmapfile.h"
#include "schedule/picturefile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <random>

// A BMP file cut short: the rows it holds are shown, the rows it lacks are
// black (never what the memory held before).
TEST(PictureFile, RowsMissingFromABmpAreBlack)
{
    QImage red(32, 16, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QByteArray whole = encodeBmp24(red);
    // 54 bytes of headers, then 16 rows of 96 bytes from the bottom up: keep 10 rows and a half.
    const QByteArray cut = whole.left(54 + 10 * 96 + 48);
    const std::optional<PictureFile::BmpRows> rows = PictureFile::bmpRows(cut.left(64), cut.size());
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->claimed, 16);
    EXPECT_EQ(rows->present, 10);
    EXPECT_TRUE(rows->bottomUp);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.bmp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cut);
    f.close();
    const PictureFile::Picture picture = PictureFile::load(path, QSize(32, 16));
    EXPECT_TRUE(picture.damaged);
    const QImage shown = PictureFile::read(path, QSize(32, 16));
    ASSERT_EQ(shown.size(), QSize(32, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, y < 6 ? 0x000000u : 0xFF0000u) << x << "," << y;

    // Headers that are not an uncompressed BMP are not counted; damaged ones never crash.
    EXPECT_FALSE(PictureFile::bmpRows(QByteArray("GIF89a"), 6));
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QByteArray head = whole.left(64);
        for (int i = 0; i < 4; ++i)
            head[int(random() % 64)] = char(random());
        const auto counted = PictureFile::bmpRows(head, qint64(random() % 5000));
        if (counted) {
            EXPECT_GE(counted->present, 0);
            EXPECT_LE(counted->present, counted->claimed);
        }
    }
}

namespace {

QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 8) & 0xFF, (y * 16) & 0xFF, (x + y) % 2 ? 255 : 0));
    return image;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The same picture stored with its rows from the top down (negative height).
QByteArray topDown(const QImage &image)
{
    QByteArray bmp = encodeBmp24(image.mirrored(false, true));
    qToLittleEndian<qint32>(-image.height(), bmp.data() + 22);
    return bmp;
}

QByteArray saved(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 24-bit BMP of width x height whose top `rows` rows (the end of the file)
// hold the picture; the rest of the file is a hole that takes no disk.
QString sparseBmp(const QTemporaryDir &dir, int width, int height, const QImage &top)
{
    const qint64 rowBytes = (qint64(width) * 3 + 3) / 4 * 4;
    QByteArray head = encodeBmp24(QImage(1, 1, QImage::Format_RGB32)).left(54);
    qToLittleEndian<qint32>(width, head.data() + 18);
    qToLittleEndian<qint32>(height, head.data() + 22);
    qToLittleEndian<quint32>(quint32(rowBytes * height), head.data() + 34);
    const QString path = dir.filePath(QStringLiteral("huge.bmp"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
    EXPECT_TRUE(f.resize(54 + rowBytes * height));
    for (int y = 0; y < top.height(); ++y) {
        // Bottom-up: picture row y is file row height - 1 - y.
        EXPECT_TRUE(f.seek(54 + rowBytes * (height - 1 - y)));
        QByteArray row(top.width() * 3, '\0');
        for (int x = 0; x < top.width(); ++x) {
            const QRgb p = top.pixel(x, y);
            row[3 * x] = char(qBlue(p));
            row[3 * x + 1] = char(qGreen(p));
            row[3 * x + 2] = char(qRed(p));
        }
        f.write(row);
    }
    return path;
}

// A chunk of a PNG file: length, type and data, CRC.
QByteArray pngChunk(const QByteArray &typeAndData)
{
    quint32 crc = 0xFFFFFFFF;
    for (char c : typeAndData) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    QByteArray chunk;
    for (quint32 v : {quint32(typeAndData.size() - 4), crc}) {
        for (int shift : {24, 16, 8, 0})
            chunk += char((v >> shift) & 0xFF);
        if (chunk.size() == 4)
            chunk += typeAndData;
    }
    return chunk;
}

// A PNG that claims width x height and holds no picture data.
QByteArray pngHead(int width, int height)
{
    QByteArray ihdr("IHDR");
    for (int v : {width, height})
        for (int shift : {24, 16, 8, 0})
            ihdr += char((v >> shift) & 0xFF);
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk(ihdr) + pngChunk("IDAT") + pngChunk("IEND");
}

} // namespace

// A BMP larger than the board shows its top-left board-sized part, whatever
// its row order and colour depth; only that part is read.
TEST(PictureFile, LargerThanTheBoardShowsTheTopLeftPart)
{
    QTemporaryDir dir;
    const QImage picture = pattern(40, 20);
    const QSize board(32, 16);
    const QImage expected = picture.copy(0, 0, 32, 16);
    struct Row {
        const char *name;
        QByteArray bytes;
        QImage shown; // what the part must look like
    };
    const QImage mono = picture.convertToFormat(QImage::Format_Mono);
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
    const Row rows[] = {
        {"24-bit bottom-up", encodeBmp24(picture), expected},
        {"24-bit top-down", topDown(picture), expected},
        {"8-bit colour table", saved(indexed, "BMP"), indexed.copy(0, 0, 32, 16)},
        {"1-bit", saved(mono, "BMP"), mono.copy(0, 0, 32, 16)},
        {"32-bit", saved(picture.convertToFormat(QImage::Format_ARGB32), "BMP"), expected},
        {"PNG under a BMP name", saved(picture, "PNG"), expected},
    };
    for (const Row &row : rows) {
        const QString path = writeFile(dir, QStringLiteral("p.bmp"), row.bytes);
        const PictureFile::Picture p = PictureFile::load(path, board);
        ASSERT_TRUE(p.ok()) << row.name << " " << p.error.toStdString();
        EXPECT_EQ(p.size, QSize(40, 20)) << row.name;
        EXPECT_FALSE(p.damaged) << row.name;
        EXPECT_EQ(p.image.convertToFormat(QImage::Format_RGB32), row.shown.convertToFormat(QImage::Format_RGB32))
            << row.name;
        // A board larger than the picture: the picture as it is.
        EXPECT_EQ(PictureFile::load(path, QSize(64, 64)).image.size(), QSize(40, 20)) << row.name;
    }
}

// The pictures that froze the program or said "No file found": a 9000 x 9000
// BMP, a progressive JPEG that claims 16000 x 16000 in 576 bytes, headers of
// 40,960 pixels. Each is read (its top-left part) or refused as too large in
// bounded time and memory, checked in a child under the limits.
TEST(PictureFile, HugeAndLyingPicturesStayWithinTheirCost)
{
    QTemporaryDir dir;
    const QImage top = pattern(192, 64);
    const QString huge = sparseBmp(dir, 9000, 9000, top);
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(qRgb(255, 255, 0));
    const QByteArray progressive = encodeJpeg(small, 90, false, true);
    const QByteArray baseline = encodeJpeg(small, 90);
    const QString lying = writeFile(dir, QStringLiteral("lying.jpg"), claimJpegSize(progressive, 16000, 16000));
    EXPECT_LE(QFileInfo(lying).size(), 700);
    const QString wide = writeFile(dir, QStringLiteral("wide.JPG"), claimJpegSize(baseline, 40960, 40960));
    const QString wideProgressive =
        writeFile(dir, QStringLiteral("wide2.jpeg"), claimJpegSize(progressive, 40960, 40960));
    const QString png = writeFile(dir, QStringLiteral("png.bmp"), pngHead(40960, 40960));
    const QString bmpHead = writeFile(dir, QStringLiteral("head.bmp"),
                                      [] {
                                          QByteArray b = encodeBmp24(QImage(2, 2, QImage::Format_RGB32));
                                          qToLittleEndian<qint32>(40960, b.data() + 18);
                                          qToLittleEndian<qint32>(40960, b.data() + 22);
                                          return b;
                                      }());
    const QSize board(192, 64);

    const PictureFile::Picture part = PictureFile::load(huge, board);
    ASSERT_TRUE(part.ok()) << part.error.toStdString();
    EXPECT_EQ(part.size, QSize(9000, 9000));
    EXPECT_FALSE(part.damaged);
    EXPECT_EQ(part.image.convertToFormat(QImage::Format_RGB32), top);

    struct Row {
        const char *name;
        QString path;
        bool tooLarge;
        bool damaged;
    };
    const Row rows[] = {
        {"lying progressive", lying, true, false},
        {"40960 baseline", wide, false, true},
        {"40960 progressive", wideProgressive, true, false},
        {"40960 PNG", png, true, false},
        {"40960 BMP", bmpHead, false, true},
    };
    for (const Row &row : rows) {
        const PictureFile::Picture p = PictureFile::load(row.path, board);
        EXPECT_EQ(p.tooLarge, row.tooLarge) << row.name;
        EXPECT_EQ(p.ok(), !row.tooLarge) << row.name;
        EXPECT_EQ(p.damaged, row.damaged) << row.name;
        if (row.tooLarge) {
            EXPECT_EQ(p.error, QStringLiteral("picture too large")) << row.name;
        }
    }
    expectWithinCost([&] {
        for (int round = 0; round < 3; ++round) {
            if (PictureFile::load(huge, board).image.size() != board)
                return false;
            for (const Row &row : rows)
                if (PictureFile::load(row.path, board).tooLarge != row.tooLarge)
                    return false;
        }
        return true;
    });
}
