#pragma once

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
// state between calls, so a reply may arrive in any number of pieces. A byte
// that does not fit resets the parser and is not looked at again. The data is
// taken by count, at most 65534 bytes, and only the first ten are kept.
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
    // byte completed a reply frame (then lastFrame() holds it).
    bool feed(quint8 byte, int protocolKind);
    void reset() { RecvState = {}; }

    const Frame &lastFrame() const { return m_last; }

    _STRecvState RecvState;
    // Written when the data of a board-view reply is complete.
    BoardStatusBytes BoardStatus{};
    // "ACK", "NAK" or "ACK?" from the last reply that carried a reply code.
    QString ReplyText;

private:
    void dataComplete();

    Frame m_last;
};
