/*
 * Reads the little-endian head of an animation file and checks it against the file's real size and
 * the board's limits, giving the user a message for the first problem found. parse fills only the
 * frame count, size and frame time. problem runs its checks in a fixed order: an unreadable head
 * first, then a size mismatch, then the frame size limits.
 */
#include "schedule/moviefilehead.h"

#include "language/sizetexts.h"
#include "schedule/colourplanes.h"

namespace {

int le16(QByteArrayView bytes, int at)
{
    // Low byte first: bytes 0x34 and 0x12 give 0x1234. The caller must make sure both bytes exist;
    // parse does so by checking Size first.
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
    // The frame time sits at offset 10; bytes 6 to 9 are skipped.
    h.frameTime = le16(bytes, 10);
    return h;
}

qint64 MovieFileHead::fileSize() const
{
    // A head with no frames describes a file that is only the head itself.
    if (frames <= 0)
        return Size;
    // For 3 frames of 2 by 1 modules, planeBytes is 64, so the size is 12 + 3*2*64 + 2*2 = 400.
    return Size + qint64(frames) * 2 * planeBytes() + qint64(frames - 1) * FrameGap;
}

bool MovieFileHead::fits(qint64 size) const
{
    // In that example, sizes of 400 and 402 both fit.
    return frames > 0 && planeBytes() > 0 && (size == fileSize() || size == fileSize() + FrameGap);
}

QString MovieFileHead::problem(const QString &name, QByteArrayView bytes, qint64 size, bool korean, QSize boardModules)
{
    auto text = [korean](const char *english, const char *hangul) {
        return korean ? QString::fromUtf8(hangul) : QString::fromUtf8(english);
    };
    const std::optional<MovieFileHead> head = parse(bytes);
    // An unreadable head, zero frames and empty frames all get the same message.
    if (!head || head->frames <= 0 || head->planeBytes() <= 0)
        return text("%1 is no animation file: its head announces no frames.",
                    "%1 파일은 애니 파일이 아닙니다: 프레임이 없습니다.")
            .arg(name);
    if (!head->fits(size))
        return text("%1: its head announces %2 frames of %3 (%4 bytes), but the file has %5 bytes.",
                    "%1: 파일 머리에는 %3 %2 프레임(%4 바이트)으로 되어 있으나 파일은 %5 바이트입니다.")
            .arg(name, QString::number(head->frames), SizeTexts::modules(korean, head->width, head->height),
                 QString::number(head->fileSize()), QString::number(size));
    if (!fitsPlanes(head->width, head->height))
        return text("%1: its frames of %2 are larger than any board.", "%1: %2 프레임은 어떤 전광판보다도 큽니다.")
            .arg(name, SizeTexts::modules(korean, head->width, head->height));
    // A default, invalid QSize skips the board check.
    if (boardModules.isValid() && (head->width > boardModules.width() || head->height > boardModules.height()))
        return text("%1: its frames of %2 do not fit the board of %3.", "%1: %2 프레임은 %3 전광판에 맞지 않습니다.")
            .arg(name, SizeTexts::modules(korean, head->width, head->height),
                 SizeTexts::modules(korean, boardModules.width(), boardModules.height()));
    return QString();
}
