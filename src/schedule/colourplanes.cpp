/*
 * Converts between pictures and the sign's red and green bit planes, one bit for each LED. A frame
 * is width by height modules of 16 by 16 pixels, so each module takes 32 bytes in each plane.
 * scanFrame fixes the bit order both directions share, so ImageToBitPlanes and BitPlanesToImage
 * mirror each other for the same direct flag. frame() joins a frame's red bytes, then its green
 * bytes.
 */
#include "schedule/colourplanes.h"

namespace {

// A channel at or above this value lights its LED; anything below stays off.
constexpr int LitThreshold = 80;

// Calls visit(byteIndex, bit, x, y) for every pixel of the frame in the scan order.
template <typename Visit>
void scanFrame(int width, int height, bool direct, Visit visit)
{
    const int pxWidth = 16 * width;
    const int pxHeight = 16 * height;
    int n = 0;
    // Direct order runs row by row, eight horizontal pixels to a byte; the other runs column by
    // column, eight vertical pixels to a byte. In a 1 by 1 frame, byte 1 holds x 8..15 of row 0 in
    // direct order, or y 8..15 of column 0 otherwise.
    if (direct) {
        for (int y = 0; y < pxHeight; ++y)
            for (int x0 = 0; x0 < pxWidth; x0 += 8, ++n)
                for (int k = 0; k < 8; ++k)
                    visit(n, k, x0 + k, y);
    } else {
        for (int x = 0; x < pxWidth; ++x)
            for (int y0 = 0; y0 < pxHeight; y0 += 8, ++n)
                for (int k = 0; k < 8; ++k)
                    visit(n, k, x, y0 + k);
    }
}

} // namespace

void ColourPlanes::clear()
{
    // fill resizes both planes to Capacity bytes and zeroes them; ImageToBitPlanes then writes
    // into them by index.
    RedPlane.fill('\0', Capacity);
    GreenPlane.fill('\0', Capacity);
}

QByteArray ColourPlanes::frame(int width, int height) const
{
    if (!fitsPlanes(width, height))
        return {};
    const int bytes = PlaneBytes(width, height);
    return RedPlane.left(bytes) + GreenPlane.left(bytes);
}

QRgb ledColour(QRgb colour)
{
    return qRgb(qRed(colour) >= LitThreshold ? 255 : 0, qGreen(colour) >= LitThreshold ? 255 : 0, 0);
}

int PlaneBytes(int width, int height)
{
    return 32 * width * height;
}

bool fitsPlanes(int width, int height)
{
    // The limit is on the module total, whatever the shape: a width of MaxModules allows only
    // height 1.
    return width >= 1 && height >= 1 && width <= ColourPlanes::MaxModules
           && height <= ColourPlanes::MaxModules && width * height <= ColourPlanes::MaxModules;
}

bool ImageToBitPlanes(const QImage &picture, int width, int height, bool swap, bool direct,
                      ColourPlanes &planes)
{
    // The planes are cleared before the size check, so a refused frame leaves them dark.
    planes.clear();
    if (!fitsPlanes(width, height))
        return false;
    // Only RGB32 and ARGB32 are read as they are, since their scan lines can be read as QRgb
    // values.
    const QImage rgb = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    auto *red = reinterpret_cast<uchar *>(planes.RedPlane.data());
    auto *green = reinterpret_cast<uchar *>(planes.GreenPlane.data());
    const int w = rgb.width();
    const int h = rgb.height();
    scanFrame(width, height, direct, [&](int n, int k, int x, int y) {
        // Outside the picture the board stays dark.
        if (x >= w || y >= h)
            return;
        const QRgb px = reinterpret_cast<const QRgb *>(rgb.constScanLine(y))[x];
        // swap exchanges the channels, so a green pixel then lights the red plane.
        const int a = swap ? qGreen(px) : qRed(px);
        const int b = swap ? qRed(px) : qGreen(px);
        // Bits are only ever set, never cleared, so this relies on the planes cleared above.
        if (a >= LitThreshold)
            red[n] |= uchar(1u << k);
        if (b >= LitThreshold)
            green[n] |= uchar(1u << k);
    });
    return true;
}

QImage BitPlanesToImage(const ColourPlanes &planes, int width, int height, bool direct)
{
    if (!fitsPlanes(width, height))
        return {};
    // The image is black wherever no bit is set; lit pixels show pure red, pure green, or yellow
    // where both are set.
    QImage image(16 * width, 16 * height, QImage::Format_RGB32);
    image.fill(Qt::black);
    const auto *red = reinterpret_cast<const uchar *>(planes.RedPlane.constData());
    const auto *green = reinterpret_cast<const uchar *>(planes.GreenPlane.constData());
    scanFrame(width, height, direct, [&](int n, int k, int x, int y) {
        const bool r = red[n] & (1u << k);
        const bool g = green[n] & (1u << k);
        if (r || g)
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgb(r ? 255 : 0, g ? 255 : 0, 0);
    });
    return image;
}
