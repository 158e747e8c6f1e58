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
    bool completed = false;
    QByteArray queue(1, char(b));
    for (qsizetype i = 0; i < queue.size();) {
        const quint8 c = quint8(queue.at(i++));
        if (RecvState.State == Idle)
            m_attempt.clear();
        m_attempt.append(char(c));
        switch (step(c, protocolKind)) {
        case Step::Taken:
            break;
        case Step::Complete:
            m_attempt.clear();
            completed = true;
            break;
        case Step::Broken: {
            // The frame that just broke may have hidden the start of a good one:
            // look at its bytes again from the one after its start. Each retry
            // drops a byte, so this ends, and an attempt is never longer than a
            // header, MaxReplyLength data bytes and the end bytes.
            const QByteArray retry = m_attempt.mid(1) + queue.mid(i);
            m_attempt.clear();
            reset();
            queue = retry;
            i = 0;
            break;
        }
        }
    }
    return completed;
}

ReplyParser::Step ReplyParser::step(quint8 b, int protocolKind)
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
            return Step::Broken;
        return Step::Taken;
    case GotDle:
        if (stx || b != Frames::STX)
            return Step::Broken;
        s.State = AddressNext;
        return Step::Taken;
    case StxExtra:
        if (!stx)
            return Step::Broken;
        s.Extra = b;
        s.State = CommandNext;
        return Step::Taken;
    case AddressNext:
        s.Address = b;
        s.State = stx ? StxExtra : LenHiNext;
        return Step::Taken;
    case LenHiNext:
        s.LenHi = b;
        // Any high byte already means a length no sign sends.
        if (declaredLength() > MaxReplyLength)
            return Step::Broken;
        s.State = LenLoNext;
        return Step::Taken;
    case LenLoNext:
        s.LenLo = b;
        if (declaredLength() > MaxReplyLength)
            return Step::Broken;
        s.State = stx ? DataNext : CommandNext;
        return Step::Taken;
    case CommandNext:
        if (!Frames::isAcceptedCommand(b))
            return Step::Broken;
        s.Command = b;
        s.State = stx ? LenHiNext : DataNext;
        return Step::Taken;
    case DataNext:
        if (s.Count < qint32(s.Data.size()))
            s.Data[size_t(s.Count)] = b;
        ++s.Count;
        // At least one data byte is always taken, whatever the length says.
        if (s.Count < declaredLength() - 1)
            return Step::Taken;
        dataComplete();
        s.State = stx ? TrailerNext : DleEndNext;
        return Step::Taken;
    case DleEndNext:
        if (stx || b != Frames::DLE)
            return Step::Broken;
        s.State = EtxNext;
        return Step::Taken;
    case TrailerNext:
        if (!stx)
            return Step::Broken;
        s.Trailer = b;
        s.State = EtxNext;
        return Step::Taken;
    case EtxNext:
        if (b != Frames::ETX)
            return Step::Broken;
        m_last.Command = s.Command;
        m_last.Address = s.Address;
        m_last.Data = s.Data;
        m_last.Count = s.Count;
        reset();
        return Step::Complete;
    default:
        return Step::Broken;
    }
}

qint32 ReplyParser::declaredLength() const
{
    return qint32(RecvState.LenHi) * 256 + RecvState.LenLo;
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
