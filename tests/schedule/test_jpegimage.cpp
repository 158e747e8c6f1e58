#include "jpegwriter.h"
#include "schedule/jpegimage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

// Flat blocks of the four LED colours: JPEG keeps them within a few levels.
QImage blocks(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    const QRgb colours[4] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, colours[(x / 16 + y / 16) % 4]);
    return image;
}

int maxDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

TEST(JpegImage, DecodesColourAndGreyPictures)
{
    const QImage picture = blocks(96, 32);
    const QImage colour = JpegImage::decode(encodeJpeg(picture));
    ASSERT_FALSE(colour.isNull());
    EXPECT_EQ(colour.size(), QSize(96, 32));
    EXPECT_EQ(colour.format(), QImage::Format_RGB32);
    EXPECT_LE(maxDifference(colour, picture), 40);

    const QImage grey = JpegImage::decode(encodeJpeg(picture, 100, true));
    ASSERT_FALSE(grey.isNull());
    EXPECT_EQ(qRed(grey.pixel(0, 0)), qGreen(grey.pixel(0, 0)));
    EXPECT_LE(qRed(grey.pixel(0, 0)), 10);  // black block
    EXPECT_GE(qRed(grey.pixel(16, 0)), 240); // red block, its red channel as grey
}

TEST(JpegImage, LoadReadsAFileAndReportsAMissingOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeJpeg(blocks(32, 16)));
    file.close();
    EXPECT_EQ(JpegImage::load(path).size(), QSize(32, 16));
    QString error;
    EXPECT_TRUE(JpegImage::load(dir.filePath("none.jpg"), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(JpegImage, BadDataGivesANullPictureWithAReason)
{
    QByteArray huge = encodeJpeg(blocks(16, 16));
    // Height and width of the SOF0 frame header set to 65000.
    const int sof = huge.indexOf("\xff\xc0");
    ASSERT_GT(sof, 0);
    huge[sof + 5] = char(0xfd);
    huge[sof + 6] = char(0xe8);
    huge[sof + 7] = char(0xfd);
    huge[sof + 8] = char(0xe8);
    const QByteArray cases[] = {QByteArray(), QByteArray("BM not a jpeg at all"), QByteArray("\xff\xd8\xff", 3),
                                huge};
    for (const QByteArray &data : cases) {
        QString error;
        EXPECT_TRUE(JpegImage::decode(data, &error).isNull()) << data.left(8).toHex().constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(JpegImage, MutatedFilesNeverCrash)
{
    const QByteArray valid = encodeJpeg(blocks(48, 32), 90);
    std::mt19937 random(1234);
    for (int round = 0; round < 400; ++round) {
        QByteArray data = valid;
        const int edits = 1 + int(random() % 8);
        for (int i = 0; i < edits; ++i) {
            const int at = int(random() % data.size());
            switch (random() % 3) {
            case 0:
                data[at] = char(random());
                break;
            case 1:
                data.truncate(at);
                break;
            default:
                data.insert(at, char(random()));
                break;
            }
            if (data.isEmpty())
                break;
        }
        const QImage image = JpegImage::decode(data);
        if (!image.isNull()) {
            EXPECT_LE(image.width(), JpegImage::MaxSide);
        }
    }
}
