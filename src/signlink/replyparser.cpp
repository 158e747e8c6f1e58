#include "signlink/replyparser.h"

#include "signlink/frames.h"

namespace {
// Parser states; the numbers are shared by both framings.
enum : quint8 {
    Idle = 0,
    GotDle = 1,
    StxExtra = 2,
    AddressNext = 3,
    LenHiNext = 4,
    LenLoNext = 5,
    CommandNext = 6,
    DataNext = 7,
    DleEndNext = 8,
    EtxNext = 9,
    TrailerNext = 10,
};
} // namespace

bool ReplyParser::feed(quint8 b, int protocolKind)
{
    const bool stx = Frames::isStxFraming(protocolKind);
    _STRecvState &s = RecvState;
    switch (s.State) {
    case Idle:
        if (!stx && b == Frames::DLE)
            s.State = GotDle;
        else if (stx && b == Frames::STX)
            s.State = AddressNext;
        else
            reset();
        return false;
    case GotDle:
        if (!stx && b == Frames::STX)
            s.State = AddressNext;
        else
            reset();
        return false;
    case StxExtra:
        if (stx) {
            s.Extra = b;
            s.State = CommandNext;
        } else {
            reset();
        }
        return false;
    case AddressNext:
        s.Address = b;
        s.State = stx ? StxExtra : LenHiNext;
        return false;
    case LenHiNext:
        s.LenHi = b;
        s.State = LenLoNext;
        return false;
    case LenLoNext:
        s.LenLo = b;
        s.State = stx ? DataNext : CommandNext;
        return false;
    case CommandNext:
        if (!Frames::isAcceptedCommand(b)) {
            reset();
            return false;
        }
        s.Command = b;
        s.State = stx ? LenHiNext : DataNext;
        return false;
    case DataNext: {
        if (s.Count < qint32(s.Data.size()))
            s.Data[size_t(s.Count)] = b;
        ++s.Count;
        const qint32 length = qint32(s.LenHi) * 256 + s.LenLo;
        // At least one data byte is always taken, whatever the length says.
        if (s.Count < length - 1)
            return false;
        dataComplete();
        s.State = stx ? TrailerNext : DleEndNext;
        return false;
    }
    case DleEndNext:
        if (!stx && b == Frames::DLE)
            s.State = EtxNext;
        else
            reset();
        return false;
    case TrailerNext:
        if (stx) {
            s.Trailer = b;
            s.State = EtxNext;
        } else {
            reset();
        }
        return false;
    case EtxNext:
        if (b != Frames::ETX) {
            reset();
            return false;
        }
        m_last.Command = s.Command;
        m_last.Address = s.Address;
        m_last.Data = s.Data;
        m_last.Count = s.Count;
        reset();
        return true;
    default:
        reset();
        return false;
    }
}

void ReplyParser::dataComplete()
{
    _STRecvState &s = RecvState;
    if (s.Command == Frames::CMD_UPLOAD) {
        // Data bytes 0..5 go to bytes 0..5, 6..8 to 7..9; byte 6 is left alone.
        // Bytes a short reply did not carry are still zero in Data.
        for (int i = 0; i < 6; ++i)
            BoardStatus[size_t(i)] = s.Count > i ? s.Data[size_t(i)] : 0;
        for (int i = 6; i < 9; ++i)
            BoardStatus[size_t(i + 1)] = s.Count > i ? s.Data[size_t(i)] : 0;
    } else if (s.Command == Frames::CMD_CDS_UPLOAD) {
        // the light-sensor values are handed out when the frame completes
    } else {
        s.Reply = s.Data[0];
        ReplyText = s.Reply == Frames::ACK ? QStringLiteral("ACK")
                    : s.Reply == Frames::NAK ? QStringLiteral("NAK")
                                             : QStringLiteral("ACK?");
    }
}
