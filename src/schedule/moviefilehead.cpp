#include "schedule/moviefilehead.h"

#include "schedule/colourplanes.h"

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

QString MovieFileHead::problem(const QString &name, QByteArrayView bytes, qint64 size, bool korean, QSize boardModules)
{
    auto text = [korean](const char *english, const char *hangul) {
        return korean ? QString::fromUtf8(hangul) : QString::fromUtf8(english);
    };
    const std::optional<MovieFileHead> head = parse(bytes);
    if (!head || head->frames <= 0 || head->planeBytes() <= 0)
        return text("%1 is no animation file: its head announces no frames.",
                    "%1 파일은 애니 파일이 아닙니다: 프레임이 없습니다.")
            .arg(name);
    if (!head->fits(size))
        return text("%1: its head announces %2 frames of %3 x %4 modules (%5 bytes), but the file has %6 bytes.",
                    "%1: 파일 머리에는 %3 x %4 모듈 %2 프레임(%5 바이트)으로 되어 있으나 파일은 %6 바이트입니다.")
            .arg(name)
            .arg(head->frames)
            .arg(head->width)
            .arg(head->height)
            .arg(head->fileSize())
            .arg(size);
    if (!fitsPlanes(head->width, head->height))
        return text("%1: its frames of %2 x %3 modules are larger than any board.",
                    "%1: %2 x %3 모듈 프레임은 어떤 전광판보다도 큽니다.")
            .arg(name)
            .arg(head->width)
            .arg(head->height);
    if (boardModules.isValid() && (head->width > boardModules.width() || head->height > boardModules.height()))
        return text("%1: its frames of %2 x %3 modules do not fit the board of %4 x %5 modules.",
                    "%1: %2 x %3 모듈 프레임은 %4 x %5 모듈 전광판에 맞지 않습니다.")
            .arg(name)
            .arg(head->width)
            .arg(head->height)
            .arg(boardModules.width())
            .arg(boardModules.height());
    return QString();
}
