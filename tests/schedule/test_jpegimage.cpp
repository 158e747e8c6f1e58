#include "jpegwriter.h"
#include "schedule/jpegimage.h"
#include "costlimit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

QByteArray claimSize(const QByteArray &jpeg, int width, int height)
{
    const QByteArray claimed = claimJpegSize(jpeg, width, height);
    EXPECT_FALSE(claimed.isEmpty()) << "no frame header";
    return claimed;
}

bool isBlack(QRgb p)
{
    return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40;
}

} // namespace

// A picture larger than the board shows its top-left board-sized part at full
// size, as a BMP does; columns and rows beyond it are not decoded.
TEST(JpegImage, LargerThanTheBoardShowsItsTopLeftPart)
{
    const QImage picture = blocks(192, 64);
    for (bool progressive : {false, true}) {
        const QByteArray jpeg = encodeJpeg(picture, 100, false, progressive);
        // One pixel larger than the board each way, and twice its size.
        for (QSize board : {QSize(191, 63), QSize(96, 32)}) {
            const JpegImage::Decoded part = JpegImage::decodePart(jpeg, board);
            ASSERT_EQ(part.image.size(), board) << progressive;
            EXPECT_EQ(part.size, QSize(192, 64));
            EXPECT_FALSE(part.damaged);
            EXPECT_LE(maxDifference(part.image, picture.copy(QRect(QPoint(0, 0), board))), 40) << progressive;
        }
    }
    // No board given: the largest board; a picture within it is left as it is.
    EXPECT_EQ(JpegImage::decode(encodeJpeg(picture)).size(), QSize(192, 64));
}

// Files whose header claims far more than they hold: a baseline one is decoded
// for the board in bounded time and memory; a file in several scans would need
// the whole picture's coefficients and is refused from its header when they
// pass the decoder's memory. Checked in a child under the limits.
TEST(JpegImage, LyingHeadsCostNoMoreThanTheBoard)
{
    const QByteArray baseline = encodeJpeg(blocks(16, 16), 90);
    const QByteArray progressive = encodeJpeg(blocks(16, 16), 90, false, true);
    ASSERT_LT(progressive.size(), 1200);
    struct Row {
        const char *name;
        QByteArray jpeg;
        bool tooLarge;
    };
    const Row rows[] = {
        {"baseline 16000", claimSize(baseline, 16000, 16000), false},
        {"baseline 40960", claimSize(baseline, 40960, 40960), false},
        {"progressive 16000", claimSize(progressive, 16000, 16000), true},
        {"progressive 40960", claimSize(progressive, 40960, 40960), true},
        {"progressive 40960 x 16", claimSize(progressive, 40960, 16), false},
        {"baseline 60000", claimSize(baseline, 60000, 16), true},
    };
    for (const Row &row : rows) {
        const JpegImage::Decoded d = JpegImage::decodePart(row.jpeg, QSize(96, 32));
        EXPECT_EQ(d.tooLarge, row.tooLarge) << row.name;
        EXPECT_EQ(d.image.isNull(), row.tooLarge) << row.name;
        if (row.tooLarge) {
            EXPECT_EQ(d.error, QStringLiteral("picture too large")) << row.name;
        } else {
            EXPECT_EQ(d.image.size(), QSize(96, qMin(32, d.size.height()))) << row.name;
            // The rows the file has no data for are black, and it says so.
            EXPECT_TRUE(d.damaged) << row.name;
            EXPECT_TRUE(isBlack(d.image.pixel(50, d.image.height() - 1))) << row.name;
        }
    }
    expectWithinCost([&] {
        for (int i = 0; i < 10; ++i)
            for (const Row &row : rows)
                if (JpegImage::decodePart(row.jpeg, QSize(96, 32)).tooLarge != row.tooLarge)
                    return false;
        // The largest board a sign has too.
        for (const Row &row : rows)
            if (JpegImage::decodePart(row.jpeg, QSize(99 * 16, 99 * 16)).tooLarge != row.tooLarge)
                return false;
        return true;
    });
}

// A cut file: its rows up to the cut are shown, the rows after it are black
// (never the grey a decoder makes up, which the sign lights yellow), and the
// picture is marked damaged. A cut in a later scan of a progressive file
// leaves every row but still says so.
TEST(JpegImage, CutFilesHaveBlackMissingRows)
{
    QImage yellow(64, 64, QImage::Format_RGB32);
    yellow.fill(qRgb(255, 255, 0));
    for (bool progressive : {false, true}) {
        const QByteArray whole = encodeJpeg(yellow, 90, false, progressive);
        const JpegImage::Decoded full = JpegImage::decodePart(whole, QSize(64, 64));
        ASSERT_FALSE(full.image.isNull());
        EXPECT_FALSE(full.damaged) << progressive;
        // Cut just after the first scan's data begins: only its first rows are there.
        const int firstScan = whole.indexOf("\xff\xda");
        ASSERT_GT(firstScan, 0);
        const int scanHead = 2 + (uchar(whole[firstScan + 2]) << 8 | uchar(whole[firstScan + 3]));
        const QByteArray cut = whole.left(firstScan + scanHead + (progressive ? 6 : 40));
        const JpegImage::Decoded d = JpegImage::decodePart(cut, QSize(64, 64));
        ASSERT_EQ(d.image.size(), QSize(64, 64)) << progressive;
        EXPECT_TRUE(d.damaged) << progressive;
        EXPECT_LT(d.firstBadRow, 64) << progressive;
        EXPECT_EQ(d.firstBadRow % 8, 0) << progressive;
        for (int y = d.firstBadRow; y < 64; ++y)
            ASSERT_EQ(d.image.pixel(10, y), qRgb(0, 0, 0)) << progressive << " row " << y;
        for (int y = 0; y < d.firstBadRow; ++y)
            ASSERT_GT(qRed(d.image.pixel(10, y)), 150) << progressive << " row " << y;

        // Only the end marker missing: nothing is damaged.
        const JpegImage::Decoded noEnd = JpegImage::decodePart(whole.left(whole.size() - 2), QSize(64, 64));
        EXPECT_FALSE(noEnd.damaged) << progressive;
        EXPECT_EQ(noEnd.image, full.image) << progressive;
    }
    // A progressive file cut in its last scan: every row has its coarse picture.
    QImage busy(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            busy.setPixel(x, y, qRgb((x * 37 + y * 91) % 256, (x * 53 + y * 17) % 256, 0));
    const QByteArray whole = encodeJpeg(busy, 90, false, true);
    const int lastScan = whole.lastIndexOf("\xff\xda");
    const JpegImage::Decoded late = JpegImage::decodePart(whole.left(lastScan + 20), QSize(64, 64));
    ASSERT_FALSE(late.image.isNull());
    EXPECT_TRUE(late.damaged);
    EXPECT_EQ(late.firstBadRow, 64);
    EXPECT_LE(maxDifference(late.image, busy), 160);
}

// A file of many scans walks the whole picture once for each: past a bound
// on that work it is refused.
TEST(JpegImage, EndlessScansAreRefused)
{
    QByteArray jpeg = encodeJpeg(blocks(64, 64), 90, false, true);
    const int lastScan = jpeg.lastIndexOf("\xff\xda");
    const int end = jpeg.lastIndexOf("\xff\xd9");
    ASSERT_GT(end, lastScan);
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    QByteArray many = jpeg.left(end);
    for (int i = 0; i < 2000; ++i)
        many += scan;
    many += "\xff\xd9";
    const JpegImage::Decoded d = JpegImage::decodePart(many, QSize(64, 64));
    EXPECT_TRUE(d.tooLarge);
    EXPECT_TRUE(d.image.isNull());
}
