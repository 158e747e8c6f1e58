#include "platform/readablefile.h"
#include "platform/shownname.h"

#include "platform/systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ReadableFile::Refusal refusalOf(mode_t mode)
{
    using Refusal = ReadableFile::Refusal;
    return S_ISDIR(mode) ? Refusal::Folder : S_ISFIFO(mode) ? Refusal::Fifo : S_ISSOCK(mode) ? Refusal::Socket : Refusal::Device;
}

} // namespace

qint64 ReadableFile::maxBytes(Kind kind)
{
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * KiB;
    switch (kind) {
    case Kind::Settings:
        return 4 * MiB; // some hundred keys; a profile is read whole and parsed line by line
    case Kind::Language:
        return 4 * MiB; // a few thousand texts of at most 2 KB each
    case Kind::SignList:
        return 1 * MiB; // 100 records of 168 bytes are read; more than this is no list
    case Kind::Schedule:
        return 1 * MiB; // 256 items of 273 bytes are read
    case Kind::Record:
        return 64 * KiB; // the largest record is a few hundred bytes
    case Kind::Bitmap:
        // The largest picture read (40960 pixels a side, 32 bits a pixel) and
        // its headers; only the part a board shows is ever read from it.
        return qint64(40960) * 40960 * 4 + 64 * KiB;
    case Kind::Jpeg:
        return 64 * MiB; // decoded from memory, so read whole
    case Kind::Animation:
        return 256 * MiB; // read whole to be shown and sent
    case Kind::RichText:
        return 16 * MiB; // a text's pages fit a board
    case Kind::FrameList:
        return 1 * MiB; // a list of picture names
    case Kind::DataFile:
        return 16 * MiB; // the record is the file's last 80 bytes
    case Kind::Journal:
        return 64 * KiB; // a list of a text set's names
    case Kind::Log:
        return 64 * MiB; // a day's log, shown whole
    }
    return 0;
}

ReadableFile::ReadableFile(const QString &path, Kind kind) : m_path(path), m_kind(kind)
{
    // O_NONBLOCK: opening a FIFO with no writer must not hang. What was opened
    // is then looked at through its descriptor, so nothing can be swapped in
    // between the look and the read.
    const QByteArray name = QFile::encodeName(path);
    m_fd = path.isEmpty() ? -1 : ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = path.isEmpty() ? ENOENT : errno;
        refuse(error == ENOENT || error == ENOTDIR ? Refusal::Missing : Refusal::Unreadable, error);
        return;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        refuse(Refusal::Unreadable, errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        refuse(refusalOf(st.st_mode));
        return;
    }
    m_size = st.st_size;
    if (m_size > maxBytes(m_kind)) {
        refuse(Refusal::TooLarge);
        return;
    }
    // A regular file never blocks; the flag only mattered for the open. Of
    // the flags it was opened with, only O_NONBLOCK is one F_SETFL changes.
    if (::fcntl(m_fd, F_SETFL, 0) != 0)
        refuse(Refusal::Unreadable, errno);
}

ReadableFile::~ReadableFile()
{
    close();
}

void ReadableFile::close()
{
    m_device.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void ReadableFile::refuse(Refusal refusal, int error)
{
    close();
    m_refusal = refusal;
    m_error = error;
}

QString ReadableFile::reason(bool korean) const
{
    return reasonText(m_refusal, m_kind, m_error, korean);
}

QString ReadableFile::reasonText(Refusal refusal, Kind kind, int error, bool korean)
{
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::Missing:
        return korean ? QStringLiteral("파일이 없습니다") : QStringLiteral("does not exist");
    case Refusal::Folder:
        return korean ? QStringLiteral("파일이 아니라 폴더입니다") : QStringLiteral("is a folder");
    case Refusal::Fifo:
        return korean ? QStringLiteral("일반 파일이 아닙니다(FIFO)") : QStringLiteral("is not a regular file (a FIFO)");
    case Refusal::Socket:
        return korean ? QStringLiteral("일반 파일이 아닙니다(소켓)") : QStringLiteral("is not a regular file (a socket)");
    case Refusal::Device:
        return korean ? QStringLiteral("일반 파일이 아닙니다(장치)") : QStringLiteral("is not a regular file (a device)");
    case Refusal::TooLarge:
        return korean ? QStringLiteral("%1바이트보다 큽니다").arg(maxBytes(kind))
                      : QStringLiteral("is larger than %1 bytes").arg(maxBytes(kind));
    case Refusal::Unreadable:
        return (korean ? QStringLiteral("읽을 수 없습니다: ") : QStringLiteral("cannot be read: ")) + systemError(error, korean);
    }
    return {};
}

QString ReadableFile::message(bool korean) const
{
    return shownName(QFileInfo(m_path).fileName()) + QLatin1Char(' ') + reason(korean);
}

QString ReadableFile::reasonSuffix(bool korean) const
{
    if (!failed() || m_refusal == Refusal::Missing)
        return {};
    return QStringLiteral(" (") + reason(korean) + QLatin1Char(')');
}

QByteArray ReadableFile::read(qint64 n)
{
    if (m_fd < 0 || n <= 0)
        return {};
    if (m_device) {
        QByteArray bytes = m_device->read(n);
        if (bytes.isEmpty() && n > 0 && !m_device->atEnd())
            refuse(Refusal::Unreadable, EIO);
        return bytes;
    }
    QByteArray bytes(qsizetype(qMin(n, qMax<qint64>(m_size, 0) + 1)), Qt::Uninitialized);
    qint64 got = 0;
    while (got < n) {
        if (got == bytes.size())
            bytes.resize(qsizetype(qMin(n, got * 2)));
        const ssize_t r = ::read(m_fd, bytes.data() + got, size_t(bytes.size() - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            refuse(Refusal::Unreadable, errno);
            return {};
        }
        if (r == 0)
            break;
        got += r;
    }
    bytes.resize(qsizetype(got));
    return bytes;
}

QByteArray ReadableFile::readAll()
{
    const qint64 bound = maxBytes(m_kind);
    QByteArray bytes = read(bound + 1);
    if (bytes.size() > bound) {
        // It grew past its bound while it was read.
        refuse(Refusal::TooLarge);
        return {};
    }
    return bytes;
}

qint64 ReadableFile::readAt(qint64 offset, char *to, qint64 n)
{
    if (m_fd < 0)
        return -1;
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::pread(m_fd, to + got, size_t(n - got), off_t(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            refuse(Refusal::Unreadable, errno);
            return -1;
        }
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

QIODevice *ReadableFile::device()
{
    if (m_fd >= 0 && !m_device) {
        auto file = std::make_unique<QFile>();
        if (file->open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            m_device = std::move(file);
    }
    return m_device.get();
}

QString ReadableFile::whatIsThere(const QString &path, bool korean)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::lstat(name.constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0) {
        // A link to a share that is not mounted, or to a file moved away.
        return korean ? QStringLiteral("아무것도 가리키지 않는 링크입니다") : QStringLiteral("is a link to nothing");
    }
    if (S_ISREG(st.st_mode))
        return {};
    return reasonText(refusalOf(st.st_mode), Kind::Record, 0, korean);
}
