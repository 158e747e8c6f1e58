#include "jpegwriter.h"
#include "schedule/jpegimage.h"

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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMOR_NO_MEMORY_LIMIT
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMOR_NO_MEMORY_LIMIT
#endif

namespace {

// The picture's size as its frame header (SOF) claims it, rewritten.
QByteArray claimSize(QByteArray jpeg, int width, int height)
{
    for (int i = 0; i + 8 < jpeg.size(); ++i) {
        if (uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

} // namespace

// A picture larger than the board comes as close to the board as the decoder
// scales (m/8), and only the part the board shows is decoded.
TEST(JpegImage, LargerThanTheBoardIsDecodedAtAReducedScale)
{
    const QImage picture = blocks(192, 64);
    const QByteArray jpeg = encodeJpeg(picture);
    // 192 x 64 on 96 x 32: half the size.
    const QImage half = JpegImage::decode(jpeg, nullptr, QSize(96, 32));
    ASSERT_EQ(half.size(), QSize(96, 32));
    // Blocks of 16 become blocks of 8: black at 0, red from 8 on, green from 16.
    EXPECT_LT(qRed(half.pixel(3, 3)) + qGreen(half.pixel(3, 3)), 40);
    EXPECT_GT(qRed(half.pixel(11, 3)), 215);
    EXPECT_LT(qGreen(half.pixel(11, 3)), 40);
    EXPECT_GT(qGreen(half.pixel(19, 3)), 215);
    EXPECT_LT(qRed(half.pixel(19, 3)), 40);
    // No board given: the largest board; a picture within it is left as it is.
    EXPECT_EQ(JpegImage::decode(jpeg).size(), QSize(192, 64));
}

// An 800-byte file whose head claims 16000 x 16000 pixels: decoded for the
// board in bounded time and memory (checked in a child under hard limits).
TEST(JpegImage, LyingHeadIsDecodedWithinTheBoardsMeans)
{
    const QByteArray jpeg = claimSize(encodeJpeg(blocks(16, 16), 90), 16000, 16000);
    ASSERT_LT(jpeg.size(), 1200);
    const QImage shown = JpegImage::decode(jpeg, nullptr, QSize(96, 32));
    EXPECT_EQ(shown.size(), QSize(96, 32));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Two seconds of processor time; no more memory than a board needs
        // (the limit on the address space is left to builds without a sanitizer).
        rlimit cpu{2, 2};
        setrlimit(RLIMIT_CPU, &cpu);
#if !defined(LUMOR_NO_MEMORY_LIMIT)
        rlimit memory{512u << 20, 512u << 20};
        setrlimit(RLIMIT_AS, &memory);
#endif
        for (int i = 0; i < 20; ++i) {
            if (JpegImage::decode(jpeg, nullptr, QSize(96, 32)).size() != QSize(96, 32))
                _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Sizes no board needs, even at an eighth, are refused from the head alone.
    QString error;
    EXPECT_TRUE(JpegImage::decode(claimSize(jpeg, 60000, 16), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}
