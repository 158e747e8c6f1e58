// Sign replies: any bytes in either framing; a frame never holds more data
// than a sign sends, and the parser always finds a good reply again.
#include "signlink/replyparser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int protocolKind = data[0] & 1;
    ReplyParser parser;
    for (size_t i = 1; i < size; ++i) {
        if (parser.feed(data[i], protocolKind) && parser.lastFrame().Count > ReplyParser::MaxReplyLength)
            std::abort();
        if (parser.RecvState.Count > ReplyParser::MaxReplyLength)
            std::abort();
    }
    static const uint8_t dle[] = {0x10, 0x02, 0x05, 0x00, 0x02, 0x41, 0x06, 0x10, 0x03};
    static const uint8_t stx[] = {0x02, 0x05, 0x00, 0x41, 0x00, 0x02, 0x06, 0x00, 0x03};
    const uint8_t *good = protocolKind ? stx : dle;
    bool found = false;
    for (int round = 0; round < 8 && !found; ++round) {
        for (size_t i = 0; i < sizeof dle; ++i)
            found = parser.feed(good[i], protocolKind) || found;
    }
    if (!found)
        std::abort();
    return 0;
}
