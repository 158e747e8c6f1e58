#include "schedule/picturefile.h"

#include <cstddef>
#include <cstdint>

// The BMP header count of complete rows, against any file size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)PictureFile::bmpRows(bytes.left(64), qint64(size));
    (void)PictureFile::bmpRows(bytes.left(64), qint64(size) * 1000);
    return 0;
}
