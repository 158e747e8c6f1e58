// Sign-list files: every whole record is read, and what a record makes of its
// bytes is written and read back unchanged.
#include "signlink/signlist.h"
#include "signlink/stsignboard.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVector<_STSignBoard> records = SignList::parseFile(bytes);
    if (records.size() > bytes.size() / _STSignBoard::Size)
        std::abort();
    for (const _STSignBoard &r : records) {
        const QByteArray once = r.serialize();
        if (once.size() != _STSignBoard::Size || _STSignBoard::parse(once).serialize() != once)
            std::abort();
    }
    return 0;
}
