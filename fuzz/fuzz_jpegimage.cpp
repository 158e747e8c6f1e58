#include "schedule/jpegimage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any bytes decode within the board or are refused; rows past a break in the
// data are black.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)JpegImage::decode(bytes, nullptr, QSize(320, 160));
    // A small board takes the cropped path and stops below the board.
    const QSize board(96, 32);
    const JpegImage::Decoded d = JpegImage::decodePart(bytes, board);
    if (d.image.isNull())
        return 0;
    if (d.tooLarge || d.image.width() > board.width() || d.image.height() > board.height())
        std::abort();
    if (d.damaged)
        for (int y = d.firstBadRow; y < d.image.height(); ++y)
            for (int x = 0; x < d.image.width(); ++x)
                if ((d.image.pixel(x, y) & 0xFFFFFF) != 0)
                    std::abort();
    return 0;
}
