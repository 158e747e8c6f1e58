#pragma once

#include "platform/recordfield.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <type_traits>

// Builds one fixed-width record field by field. The record starts as size zero
// bytes, so bytes no field covers stay zero. A field that does not lie inside
// the record is a programming error: it asserts, and release builds skip it.
class RecordWriter
{
public:
    explicit RecordWriter(int size) : m_bytes(size, '\0') {}

    RecordWriter &put(Field::U8 field, quint8 value)
    {
        if (inside(field.offset, field.width))
            m_bytes[field.offset] = char(value);
        return *this;
    }

    template <std::integral T, std::endian Order>
    RecordWriter &put(Field::Int<T, Order> field, std::type_identity_t<T> value)
    {
        if (!inside(field.offset, field.width))
            return *this;
        using U = std::make_unsigned_t<T>;
        const U bits = U(value);
        for (int i = 0; i < field.width; ++i) {
            const int shift = Order == std::endian::little ? 8 * i : 8 * (field.width - 1 - i);
            m_bytes[field.offset + i] = char(quint8(bits >> shift));
        }
        return *this;
    }

    template <int N>
    RecordWriter &put(Field::U8Array<N> field, const std::type_identity_t<std::array<quint8, N>> &values)
    {
        if (inside(field.offset, field.width)) {
            for (int i = 0; i < N; ++i)
                m_bytes[field.offset + i] = char(values[std::size_t(i)]);
        }
        return *this;
    }

    // Cut to the width, or padded with zero bytes.
    RecordWriter &put(Field::Bytes field, QByteArrayView value);
    // Encoded, cut at a character boundary and padded with zero bytes.
    RecordWriter &put(Field::Text field, const QString &text);

    const QByteArray &bytes() const { return m_bytes; }

private:
    bool inside(int offset, int width) const
    {
        const bool ok = offset >= 0 && width >= 0 && offset + width <= m_bytes.size();
        Q_ASSERT_X(ok, "RecordWriter", "field outside the record");
        return ok;
    }

    QByteArray m_bytes;
};
