/*
 * Tests how pictures become red and green bit planes for a board of 16-pixel modules, and how
 * planes are drawn back. ImageToBitPlanes fills a ColourPlanes from a picture in row order or
 * column order, optionally swapping red and green. BitPlanesToImage reverses it, fitsPlanes bounds
 * the board size, and frame joins the used bytes of both planes. The last test feeds damaged BMP
 * and JPEG files through the decoders and checks that converting planes to a picture and back
 * gives the same planes.
 */
#include "jpegwriter.h"

#include "schedule/bitmapfile.h"
#include "schedule/colourplanes.h"
#include "schedule/jpegimage.h"
#include "support/bytemutator.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// Picture sized for a board of w by h modules at 16 pixels each, so board(6, 2) is 96 by 32.
QImage board(int w, int h, QRgb fill = qRgb(0, 0, 0))
{
    QImage img(16 * w, 16 * h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// Total set bits in a plane, used to prove that exactly one pixel or none was lit.
int litBits(const QByteArray &plane)
{
    int n = 0;
    for (char c : plane)
        n += std::popcount(uchar(c));
    return n;
}

} // namespace

// One lit pixel on a 6 x 2 board: which byte and bit it lights in each scan order.
TEST(ColourPlanes, PixelLightsItsByteAndBitInBothScanOrders)
{
    struct Case {
        int x, y;
        int rowByte;
        uchar rowMask;
        int columnByte;
        uchar columnMask;
    };
    // Row order packs 12 bytes per 96-pixel row, low bit first: (10, 9) is byte 9 * 12 + 10 / 8 =
    // 109, bit 2, mask 0x04. Column order packs 4 bytes per 32-pixel column: (10, 9) is byte 10 *
    // 4 + 9 / 8 = 41, bit 1, mask 0x02.
    const Case cases[] = {
        {0, 0, 0, 0x01, 0, 0x01},
        {7, 0, 0, 0x80, 28, 0x01},
        {8, 0, 1, 0x01, 32, 0x01},
        {0, 1, 12, 0x01, 0, 0x02},
        {10, 9, 109, 0x04, 41, 0x02},
        {0, 24, 288, 0x01, 3, 0x01},
        {95, 31, 383, 0x80, 383, 0x80},
    };
    for (const Case &c : cases) {
        for (bool direct : {true, false}) {
            SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y << (direct ? " rows" : " columns"));
            QImage img = board(6, 2);
            img.setPixel(c.x, c.y, qRgb(255, 0, 0));
            ColourPlanes planes;
            ASSERT_TRUE(ImageToBitPlanes(img, 6, 2, false, direct, planes));
            const int byte = direct ? c.rowByte : c.columnByte;
            const uchar mask = direct ? c.rowMask : c.columnMask;
            EXPECT_EQ(uchar(planes.RedPlane.at(byte)), mask);
            EXPECT_EQ(litBits(planes.RedPlane), 1);
            EXPECT_EQ(litBits(planes.GreenPlane), 0);
        }
    }
}

// A channel lights its plane at 80 or more, so 79 stays dark. With swap, red drives the green
// plane and green drives the red plane.
TEST(ColourPlanes, ChannelsAreLitFromEightyAndBlueIsIgnored)
{
    struct Case {
        QRgb pixel;
        bool swap;
        bool red, green;
    };
    const Case cases[] = {
        {qRgb(80, 79, 0), false, true, false},
        {qRgb(79, 80, 0), false, false, true},
        {qRgb(255, 255, 255), false, true, true},
        {qRgb(0, 0, 255), false, false, false},
        {qRgb(79, 79, 255), false, false, false},
        {qRgb(255, 0, 0), true, false, true},
        {qRgb(0, 255, 0), true, true, false},
        {qRgb(128, 128, 0), true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel << (c.swap ? " swapped" : ""));
        QImage img = board(6, 2);
        img.setPixel(3, 0, c.pixel);
        ColourPlanes planes;
        ASSERT_TRUE(ImageToBitPlanes(img, 6, 2, c.swap, true, planes));
        // Pixel x = 3 in row 0 is bit 3 of byte 0, hence 0x08.
        EXPECT_EQ(uchar(planes.RedPlane.at(0)), c.red ? 0x08 : 0x00);
        EXPECT_EQ(uchar(planes.GreenPlane.at(0)), c.green ? 0x08 : 0x00);
    }
}

TEST(ColourPlanes, PartOfTheBoardThePictureDoesNotCoverStaysDark)
{
    // A picture narrower and lower than the board: the rest is black, not yellow.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 0));
    ColourPlanes planes;
    ASSERT_TRUE(ImageToBitPlanes(img, 6, 2, false, true, planes));
    // Each of the 800 covered pixels lights one bit in each plane; nothing outside the picture is
    // lit.
    EXPECT_EQ(litBits(planes.RedPlane), 40 * 20);
    EXPECT_EQ(litBits(planes.GreenPlane), 40 * 20);
    EXPECT_EQ(uchar(planes.RedPlane.at(12 * 19 + 4)), 0xFF); // x 32..39 of row 19
    EXPECT_EQ(uchar(planes.RedPlane.at(12 * 19 + 5)), 0x00); // x 40..47
    EXPECT_EQ(uchar(planes.RedPlane.at(12 * 20)), 0x00);     // row 20
}

TEST(ColourPlanes, OnlyTheFramesBytesAreUsedAndTheFrameIsRedThenGreen)
{
    ColourPlanes planes;
    // Filling with 0x55 first shows that the conversion clears the whole plane, past the frame
    // too, instead of leaving old bytes.
    planes.RedPlane.fill('\x55');
    planes.GreenPlane.fill('\x55');
    ASSERT_TRUE(ImageToBitPlanes(board(6, 2, qRgb(255, 0, 0)), 6, 2, false, true, planes));
    // 96 by 32 pixels at one bit each is 3072 bits, or 384 bytes per plane.
    EXPECT_EQ(PlaneBytes(6, 2), 384);
    EXPECT_EQ(planes.RedPlane.left(384), QByteArray(384, '\xFF'));
    EXPECT_EQ(planes.RedPlane.mid(384), QByteArray(ColourPlanes::Capacity - 384, '\0'));
    EXPECT_EQ(planes.GreenPlane, QByteArray(ColourPlanes::Capacity, '\0'));
    EXPECT_EQ(planes.frame(6, 2), QByteArray(384, '\xFF') + QByteArray(384, '\0'));
}

TEST(ColourPlanes, PicturesRoundTripWithoutTheirBlue)
{
    QImage img = board(6, 2);
    // Every channel is 0 or 255, so the threshold loses nothing and only blue differs after the
    // trip.
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 0), qRgb(255, 255, 255)};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, colours[(x * 7 + y * 3) % 5]);
    for (bool direct : {true, false}) {
        ColourPlanes planes;
        ASSERT_TRUE(ImageToBitPlanes(img, 6, 2, false, direct, planes));
        const QImage back = BitPlanesToImage(planes, 6, 2, direct);
        ASSERT_EQ(back.size(), img.size());
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_EQ(back.pixel(x, y), img.pixel(x, y) & 0xFFFFFF00u) << x << "," << y;
    }
}

TEST(ColourPlanes, SizesBeyondThePlanesAreRefused)
{
    ColourPlanes planes;
    planes.RedPlane.fill('\x01');
    // A board of 20 by 16 modules fits the planes; one more column or a zero width does not.
    EXPECT_TRUE(fitsPlanes(20, 16));
    EXPECT_FALSE(fitsPlanes(21, 16));
    EXPECT_FALSE(fitsPlanes(0, 2));
    EXPECT_FALSE(ImageToBitPlanes(board(1, 1), 21, 16, false, true, planes));
    // A refused size still leaves the red plane all zero, not holding its earlier 0x01 bytes.
    EXPECT_EQ(planes.RedPlane, QByteArray(ColourPlanes::Capacity, '\0'));
    EXPECT_TRUE(BitPlanesToImage(planes, 21, 16, true).isNull());
}

// Damaged BMP and JPEG pictures decode or are refused without harm, and what
// they give lands in the planes so that the planes drawn back into a picture
// give the same planes again.
TEST(ColourPlanes, MutatedPicturesGiveStablePlanes)
{
    QImage picture(40, 24, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 0));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x / 5) % 2 ? 255 : 40, (y / 3) % 2 ? 200 : 0, 90));
    const QByteArray seeds[] = {encodeBmp24(picture), encodeJpeg(picture, 90)};
    const char specials[] = {'\0', '\xFF', '\xD8', '\xC0', '\xDA', 'B', 'M', '\x80'};
    ByteMutator mutator(20261214, specials, 6, 24);
    int decoded = 0;
    for (int round = 0; round < 600; ++round) {
        // Odd rounds damage the JPEG seed and even rounds the BMP seed.
        const bool jpeg = round % 2;
        const QByteArray file = mutator.mutate(seeds[jpeg]);
        const QImage image = jpeg ? JpegImage::decode(file) : QImage::fromData(file, "BMP");
        if (image.isNull())
            continue;
        ++decoded;
        // Board width cycles through 1..5 and height through 1..3; swap applies every third round,
        // and row order is used in two rounds out of four.
        const int w = 1 + round % 5, h = 1 + round % 3;
        const bool direct = round % 4 < 2;
        ColourPlanes planes;
        ASSERT_TRUE(ImageToBitPlanes(image, w, h, round % 3 == 0, direct, planes));
        ColourPlanes again;
        // No swap here, because the drawn-back picture already holds channels in plane order.
        ASSERT_TRUE(ImageToBitPlanes(BitPlanesToImage(planes, w, h, direct), w, h, false, direct, again));
        ASSERT_EQ(again.RedPlane, planes.RedPlane) << "round " << round;
        ASSERT_EQ(again.GreenPlane, planes.GreenPlane) << "round " << round;
    }
    // The run is worth something only when damaged pictures get through to the planes.
    EXPECT_GT(decoded, 100);
}
