#include "content/moviecontent.h"

#include <cstddef>
#include <cstdint>

// An animation file as the preview reads it: every frame the header names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    MovieContent movie(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)), data[0] & 1);
    for (int n = 1; n <= movie.frameCount() && n <= 64; ++n)
        (void)movie.frame(n);
    return 0;
}
