#pragma once

#include "platform/recordfield.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <type_traits>

// Reads the fields of one fixed-width record from a byte view. Input that is
// shorter than the record reads as if it were zero-filled: a byte beyond the
// end is 0, a text field ends there. Nothing is read outside the view.
class RecordReader
{
public:
    explicit RecordReader(QByteArrayView bytes) : m_bytes(bytes) {}

    // Bytes the view really holds.
    qsizetype size() const { return m_bytes.size(); }
    // True when the view holds at least a whole record of recordSize bytes.
    bool holds(qsizetype recordSize) const { return m_bytes.size() >= recordSize; }

    quint8 get(Field::U8 field) const { return byteAt(field.offset); }

    template <std::integral T, std::endian Order>
    T get(Field::Int<T, Order> field) const
    {
        using U = std::make_unsigned_t<T>;
        U value = 0;
        for (int i = 0; i < field.width; ++i) {
            const int shift = Order == std::endian::little ? 8 * i : 8 * (field.width - 1 - i);
            value = U(value | U(U(byteAt(field.offset + i)) << shift));
        }
        return T(value);
    }

    template <int N>
    std::array<quint8, N> get(Field::U8Array<N> field) const
    {
        std::array<quint8, N> out{};
        for (int i = 0; i < N; ++i)
            out[std::size_t(i)] = byteAt(field.offset + i);
        return out;
    }

    // Exactly field.width bytes.
    QByteArray get(Field::Bytes field) const;
    QString get(Field::Text field) const;

private:
    quint8 byteAt(qsizetype index) const
    {
        return index >= 0 && index < m_bytes.size() ? quint8(m_bytes[index]) : 0;
    }

    QByteArrayView m_bytes;
};
