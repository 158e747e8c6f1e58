// The fixed-width records read from files and frames: the parameter block,
// the information block, a text's layout record and a schedule entry. The
// first byte picks the record, the rest are its bytes. Whatever they hold, a
// record is written back at its size, and what was written reads back to the
// same bytes; the byte-only records keep every byte they were given.
#include "common/stparam.h"
#include "control/infoblock.h"
#include "schedule/stschitem.h"
#include "schedule/sttextform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <typename Record>
QByteArray roundTrip(QByteArrayView bytes)
{
    const QByteArray once = Record::parse(bytes).serialize();
    if (once.size() != Record::Size || Record::parse(once).serialize() != once)
        std::abort();
    return once;
}

// The bytes as a record of size bytes holds them: cut, or padded with zeros.
QByteArray padded(QByteArrayView bytes, int size)
{
    QByteArray out = bytes.first(qMin(bytes.size(), qsizetype(size))).toByteArray();
    out.resize(size, '\0');
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        if (roundTrip<_STParam>(bytes) != padded(bytes, _STParam::Size))
            std::abort();
        break;
    case 1:
        if (roundTrip<_STInfoBlock>(bytes) != padded(bytes, _STInfoBlock::Size))
            std::abort();
        break;
    case 2:
        roundTrip<_STTextForm>(bytes);
        break;
    default:
        roundTrip<_STSchItem>(bytes);
        break;
    }
    return 0;
}
