#pragma once

#include "platform/codepage.h"

#include <QtGlobal>

#include <bit>
#include <concepts>

// Where the fields of a fixed-width record sit. A record names each field once,
// with its offset (and width where it varies), and reads and writes it through
// RecordReader and RecordWriter; the field's type says how its bytes are laid out.
//
//     struct Layout {
//         static constexpr Field::U8 Send{0};
//         static constexpr Field::Text BoardName{1, 20};
//         static constexpr Field::U16LE Speed{21};
//     };
//     static_assert(Field::tiles(Size, Layout::Send, Layout::BoardName, Layout::Speed));
namespace Field {

// One byte.
struct U8 {
    int offset;
    static constexpr int width = 1;
};

// An integer of sizeof(T) bytes in the given byte order.
template <std::integral T, std::endian Order>
struct Int {
    int offset;
    static constexpr int width = int(sizeof(T));
};
using U16LE = Int<quint16, std::endian::little>;
using I16LE = Int<qint16, std::endian::little>;
using U32LE = Int<quint32, std::endian::little>;
using I32LE = Int<qint32, std::endian::little>;
using U16BE = Int<quint16, std::endian::big>;
using U32BE = Int<quint32, std::endian::big>;

// N single bytes in a row (a table of levels, a reserved pair).
template <int N>
struct U8Array {
    int offset;
    static constexpr int width = N;
};

// Raw bytes kept as they are.
struct Bytes {
    int offset;
    int width;
};

// Text in a legacy code page, zero-padded, with no terminator when it fills
// the field. Writing cuts it to the width without splitting a character;
// reading stops at the first zero byte.
struct Text {
    int offset;
    int width;
    const char *codePage = CodePage::Korean;
};

template <typename F>
constexpr int end(const F &field)
{
    return field.offset + field.width;
}

// True when the fields, in the order given, follow one another without a gap
// or an overlap from byte 0 and end exactly at size.
template <typename... F>
constexpr bool tiles(int size, const F &...fields)
{
    int next = 0;
    bool ok = true;
    ((ok = ok && fields.offset == next && fields.width > 0, next = end(fields)), ...);
    return ok && next == size;
}

} // namespace Field
