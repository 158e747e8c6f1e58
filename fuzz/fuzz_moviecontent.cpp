#include "content/moviecontent.h"
#include "schedule/moviefilehead.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// An animation file as the preview reads it: every frame the header names,
// and the check the preview, the build and the transfer share. A file the
// check passes has every frame its head announces.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const bool sound = MovieFileHead::problem(QStringLiteral("a.lmx"), bytes, bytes.size(), data[0] & 2).isEmpty();
    (void)MovieFileHead::problem(QStringLiteral("a.lmx"), bytes, bytes.size(), false, QSize(12, 4));
    MovieContent movie(bytes, data[0] & 1);
    if (sound && !movie.valid())
        std::abort();
    for (int n = 1; n <= movie.frameCount() && n <= 64; ++n) {
        const bool drawn = movie.frame(n).has_value();
        if (sound && !drawn)
            std::abort();
    }
    return 0;
}
