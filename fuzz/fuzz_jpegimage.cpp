#include "schedule/jpegimage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)JpegImage::decode(bytes);
    // A small board takes the reduced-scale and cropped paths.
    (void)JpegImage::decode(bytes, nullptr, QSize(96, 32));
    return 0;
}
