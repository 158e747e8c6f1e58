/*
 * Reads an animation file kept whole in memory. The constructor reads the header fields and
 * decides validity, and frame() copies one frame's red and green planes out of the data and draws
 * them through BitPlanesToImage.
 */
#include "content/moviecontent.h"

#include "schedule/colourplanes.h"

#include <cstring>

namespace {

int le16(const QByteArray &data, int at)
{
    // Low byte first: bytes 0x10 0x02 give 0x0210, 528; the caller keeps at + 1 inside the data.
    return quint8(data[at]) | (quint8(data[at + 1]) << 8);
}

} // namespace

MovieContent::MovieContent(QByteArray data, bool direct) : m_data(std::move(data)), m_direct(direct)
{
    if (m_data.size() < HeaderSize)
        return;
    m_frames = le16(m_data, 0);
    m_width = le16(m_data, 2);
    m_height = le16(m_data, 4);
    m_frameTime = le16(m_data, 10);
    m_valid = m_frames > 0 && fitsPlanes(m_width, m_height);
}

std::optional<QImage> MovieContent::frame(int n)
{
    if (!m_valid || n < 1 || n > m_frames)
        return std::nullopt;
    const qint64 planeBytes = PlaneBytes(m_width, m_height);
    // Frames follow the header at 2P + 2 bytes each: with P = 64, frame 3 starts at 12 + 2 x 130 =
    // 272.
    const qint64 start = HeaderSize + qint64(n - 1) * (2 * planeBytes + FrameGap);
    if (start + 2 * planeBytes > m_data.size())
        return std::nullopt;
    // The copies never exceed the planes: fitsPlanes() bounded planeBytes.
    ColourPlanes planes;
    std::memcpy(planes.RedPlane.data(), m_data.constData() + start, size_t(planeBytes));
    std::memcpy(planes.GreenPlane.data(), m_data.constData() + start + planeBytes, size_t(planeBytes));
    QImage image = BitPlanesToImage(planes, m_width, m_height, m_direct);
    if (image.isNull())
        return std::nullopt;
    return image;
}
