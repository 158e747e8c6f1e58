#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>

// Byte-level mutations for the in-suite fuzz runs of the file parsers. A fixed
// xorshift sequence from the seed, so a failing round reproduces.
class ByteMutator
{
public:
    // specials: bytes the parser treats specially; half the written bytes are one of them.
    // Each mutate makes 1..maxEdits edits; a removal takes 1..maxRemove bytes.
    template <std::size_t N>
    ByteMutator(quint32 seed, const char (&specials)[N], int maxEdits, int maxRemove)
        : m_state(seed)
        , m_specials(specials, qsizetype(N))
        , m_maxEdits(quint32(maxEdits))
        , m_maxRemove(quint32(maxRemove))
    {
    }

    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    // The seed with a few bytes overwritten, inserted or removed at random places.
    QByteArray mutate(const QByteArray &seed)
    {
        QByteArray bytes = seed;
        const int edits = 1 + int(next() % m_maxEdits);
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(next() % quint32(bytes.size()));
            const char c = next() % 2 ? m_specials[qsizetype(next() % quint32(m_specials.size()))] : char(next());
            switch (next() % 3) {
            case 0:
                if (!bytes.isEmpty())
                    bytes[at] = c;
                break;
            case 1:
                bytes.insert(at, c);
                break;
            default:
                bytes.remove(at, 1 + qsizetype(next() % m_maxRemove));
                break;
            }
        }
        return bytes;
    }

private:
    quint32 m_state;
    QByteArray m_specials;
    quint32 m_maxEdits;
    quint32 m_maxRemove;
};
