// Pictures chosen as display images (BMP through Qt, JPEG through libjpeg)
// turned into the sign's two colour planes. Any bytes decode or are refused
// without harm; planes drawn back into a picture give the same planes again.
//
// Input: one byte of flags (JPEG, red and green exchanged, row order), the
// board's width and height (one byte each), then the picture file.
#include "schedule/colourplanes.h"
#include "schedule/jpegimage.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const bool jpeg = data[0] & 1;
    const bool swap = data[0] & 2;
    const bool direct = data[0] & 4;
    const int width = 1 + data[1] % 24;
    const int height = 1 + data[2] % 16;
    const QByteArray file(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    const QImage picture = jpeg ? JpegImage::decode(file) : QImage::fromData(file, "BMP");
    if (picture.isNull())
        return 0;

    ColourPlanes planes;
    if (ImageToBitPlanes(picture, width, height, swap, direct, planes) != fitsPlanes(width, height))
        std::abort();
    if (!fitsPlanes(width, height))
        return 0;
    const QImage drawn = BitPlanesToImage(planes, width, height, direct);
    if (drawn.width() != 16 * width || drawn.height() != 16 * height)
        std::abort();
    ColourPlanes again;
    ImageToBitPlanes(drawn, width, height, false, direct, again);
    if (again.RedPlane != planes.RedPlane || again.GreenPlane != planes.GreenPlane)
        std::abort();
    return 0;
}
