// Data server connections: the bytes are cut into reads at the positions the
// first byte chooses, split into lines, parsed and turned into sign lines.
#include "control/serverline.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int step = 1 + data[0] % 32;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    ServerLine::Splitter splitter;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        const QByteArrayView read = QByteArrayView(bytes).sliced(at, qMin<qsizetype>(step, bytes.size() - at));
        for (const ServerLine::Splitter::Event &e : splitter.feed(read)) {
            if (e.line.size() > ServerLine::MaxLineBytes)
                std::abort();
            if (e.kind != ServerLine::Splitter::Event::Line)
                continue;
            if (ServerLine::weatherLine(ServerLine::parse(e.line)).size() != ServerLine::WeatherLineSize)
                std::abort();
        }
    }
    return 0;
}
