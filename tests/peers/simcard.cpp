#include "peers/simcard.h"

#include <QDir>
#include <QFile>

namespace {
int word(const QByteArray &b, int at) { return quint8(b.at(at)) * 256 + quint8(b.at(at + 1)); }
} // namespace

void SimCard::clear()
{
    m_movies.clear();
    m_frame = {};
    m_schedule = {};
    m_frameCommand = 0;
    m_blocks = 0;
    m_duplicates = 0;
}

bool SimCard::place(File &file, int index, const QByteArray &bytes)
{
    if (index < 0 || (file.blockCount > 0 && index >= file.blockCount))
        return false;
    ++m_blocks;
    if (file.blocks.contains(index)) {
        ++m_duplicates;
        if (file.blocks.value(index) != bytes)
            return false; // a resend must carry the same bytes
        return true;
    }
    file.blocks.insert(index, bytes);
    return true;
}

bool SimCard::take(quint8 command, const QByteArray &data)
{
    switch (command) {
    case 'E':
        if (!data.isEmpty() && (data.at(0) == 0 || data.at(0) == 2))
            clear();
        return true;
    case 'W': {
        if (data.size() < 8)
            return false;
        File &f = m_movies[quint8(data.at(6))];
        f.blockCount = word(data, 2);
        return place(f, word(data, 4), data.mid(7));
    }
    case 'R':
    case 'X': {
        if (data.size() < 3)
            return false;
        m_frameCommand = command;
        const int index = word(data, 0);
        const QByteArray block = data.mid(2);
        if (index == 0 && block.size() >= 5)
            m_frame.blockCount = word(block, 1);
        return place(m_frame, index, block);
    }
    case 'Q':
        if (data.isEmpty())
            return false;
        return place(m_schedule, quint8(data.at(0)), data.mid(1));
    default:
        return true;
    }
}

QByteArray SimCard::joined(const File &file) const
{
    QByteArray out;
    for (auto it = file.blocks.begin(); it != file.blocks.end(); ++it)
        out += it.value();
    return out;
}

QByteArray SimCard::trimmed(QByteArray bytes) const
{
    // The padding of a last block is shorter than a block; with frames at least
    // a block long, whole frames are exactly what the file held.
    if (m_frameBytes > 0)
        bytes.truncate(bytes.size() / m_frameBytes * m_frameBytes);
    return bytes;
}

QByteArray SimCard::movie(int number) const
{
    // The blocks carry no file length: a sign takes it from the animation's
    // own head (frame count, width and height in modules, little-endian at
    // bytes 0, 2 and 4; 12 head bytes, then the frames' red and green planes of
    // width x height x 32 bytes each, 2 bytes between two frames).
    QByteArray bytes = joined(m_movies.value(number));
    if (bytes.size() < 12)
        return bytes;
    const auto le16 = [&bytes](int at) { return qint64(quint8(bytes.at(at))) | (qint64(quint8(bytes.at(at + 1))) << 8); };
    const qint64 frames = le16(0);
    const qint64 plane = le16(2) * le16(4) * 32;
    const qint64 size = 12 + frames * 2 * plane + (frames - 1) * 2;
    // A head that names more than came keeps everything that came.
    if (frames > 0 && plane > 0 && size <= bytes.size())
        bytes.truncate(size);
    return bytes;
}

QByteArray SimCard::frameHead() const
{
    return joined(m_frame).left(7);
}

QByteArray SimCard::frameFile() const
{
    return trimmed(joined(m_frame).mid(7));
}

QByteArray SimCard::scheduleStream() const
{
    return joined(m_schedule);
}

bool SimCard::complete() const
{
    auto whole = [](const File &f) { return f.blockCount == 0 ? f.blocks.isEmpty() : f.blocks.size() == f.blockCount; };
    for (const File &f : m_movies)
        if (!whole(f))
            return false;
    return whole(m_frame) && !m_frame.blocks.isEmpty() && !m_schedule.blocks.isEmpty();
}

bool SimCard::writeTo(const QString &folder, QString *error) const
{
    QDir().mkpath(folder);
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size())
            return true;
        if (error)
            *error = f.fileName() + QStringLiteral(": ") + f.errorString();
        return false;
    };
    for (auto it = m_movies.begin(); it != m_movies.end(); ++it)
        if (!write(QStringLiteral("MOVIE%1.lmx").arg(it.key(), 3, 10, QLatin1Char('0')), movie(it.key())))
            return false;
    if (!m_frame.blocks.isEmpty() && !write(QStringLiteral("FRAME000.LMX"), frameFile()))
        return false;
    if (!m_schedule.blocks.isEmpty() && !write(QStringLiteral("SCHEDULE.STR"), scheduleStream()))
        return false;
    return true;
}
