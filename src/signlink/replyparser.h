#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// State of the reply parser between receive events; all zero is the idle state.
struct _STRecvState {
    quint8 State = 0;
    quint8 Address = 0;
    quint8 LenHi = 0;
    quint8 LenLo = 0;
    quint8 Extra = 0;
    quint8 Command = 0;
    quint8 Reply = 0;
    std::array<quint8, 10> Data{};
    quint8 Trailer = 0;
    qint32 Count = 0;
};

// Status reply of board view as the preview reads it (byte 6 is never written).
using BoardStatusBytes = std::array<quint8, 10>;

// Byte-wise parser of the sign's reply frames in either framing. It keeps its
// state between calls, so a reply may arrive in any number of pieces. The data
// is taken by count and only the first ten bytes are kept. A damaged reply must
// not cost the good ones behind it: a length no sign sends drops the frame at
// once, and the bytes of a frame that breaks are looked at again from the one
// after its start, so a reply hidden inside a damaged one is still found.
class ReplyParser
{
public:
    // A reply whose end bytes came in.
    struct Frame {
        quint8 Command = 0;
        quint8 Address = 0;
        std::array<quint8, 10> Data{};
        qint32 Count = 0;
    };

    // Feeds one byte in the framing that protocolKind selects; true when the
    // byte completed a reply frame (then lastFrame() holds it; when one byte
    // uncovers two replies hidden in a damaged one, it holds the later).
    bool feed(quint8 byte, int protocolKind);
    // Forgets a half-read reply; the link owner calls it whenever a link opens.
    void reset()
    {
        RecvState = {};
        m_attempt.clear();
    }

    // Longest length field accepted. The longest reply a sign sends carries ten
    // data bytes; anything far beyond is a damaged length field.
    static constexpr qint32 MaxReplyLength = 32;

    const Frame &lastFrame() const { return m_last; }

    _STRecvState RecvState;
    // Written when the data of a board-view reply is complete.
    BoardStatusBytes BoardStatus{};
    // "ACK", "NAK" or "ACK?" from the last reply that carried a reply code.
    QString ReplyText;

private:
    enum class Step { Taken, Complete, Broken };
    Step step(quint8 byte, int protocolKind);
    void dataComplete();
    qint32 declaredLength() const;

    Frame m_last;
    // Bytes of the frame being read, from its start byte on.
    QByteArray m_attempt;
};
