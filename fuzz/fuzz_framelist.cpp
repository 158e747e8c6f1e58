// Frame list files: the reader returns on every input, no line it gives holds
// a line break, and what it reads is written and read back to the same lines.
#include "content/framelist.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QStringList> lines = FrameListFile::parse(bytes);
    if (!lines)
        return 0;
    for (const QString &line : *lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            std::abort();
    }
    if (!lines->isEmpty() && !lines->first().startsWith(QChar(0xfeff))
        && FrameListFile::parse(FrameListFile::serialize(*lines)) != lines)
        std::abort();
    return 0;
}
