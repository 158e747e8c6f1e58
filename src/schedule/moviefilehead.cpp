#include "schedule/moviefilehead.h"

namespace {

int le16(QByteArrayView bytes, int at)
{
    return quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8);
}

} // namespace

std::optional<MovieFileHead> MovieFileHead::parse(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    MovieFileHead h;
    h.frames = le16(bytes, 0);
    h.width = le16(bytes, 2);
    h.height = le16(bytes, 4);
    h.frameTime = le16(bytes, 10);
    return h;
}

qint64 MovieFileHead::fileSize() const
{
    if (frames <= 0)
        return Size;
    return Size + qint64(frames) * 2 * planeBytes() + qint64(frames - 1) * FrameGap;
}

bool MovieFileHead::fits(qint64 size) const
{
    return frames > 0 && planeBytes() > 0 && (size == fileSize() || size == fileSize() + FrameGap);
}
