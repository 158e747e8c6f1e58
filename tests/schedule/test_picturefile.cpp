#include "schedule/bitmapfile.h"
#include "schedule/picturefile.h"

#include <QFile>
#include <QTemporaryDir>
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
