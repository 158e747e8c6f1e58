#include "platform/fileidentity.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIdentity {

namespace {

QByteArray identity(char kind, qint64 size, const QByteArray &hash)
{
    return kind + QByteArray::number(size) + '-' + hash.toHex();
}

} // namespace

QByteArray ofBytes(const QByteArray &bytes)
{
    return identity('F', bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
}

bool isRegularFile(const QByteArray &id)
{
    return id.startsWith('F');
}

bool isFileOrLink(const QByteArray &id)
{
    return id.startsWith('F') || id.startsWith('L');
}

std::optional<QByteArray> ofFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray(Nothing)) : std::nullopt;
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(st.st_size > 0 ? qsizetype(st.st_size) + 1 : 4096, '\0');
        const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return std::nullopt;
        target.truncate(n);
        return identity('L', n, QCryptographicHash::hash(target, QCryptographicHash::Sha1));
    }
    if (!S_ISREG(st.st_mode))
        return 'T' + QByteArray::number(unsigned(st.st_mode & S_IFMT), 8);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Something else may have been put under the name since the look.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = errno ? errno : EINVAL;
        ::close(fd);
        errno = code;
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            errno = code;
            return std::nullopt;
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
        size += n;
    }
    ::close(fd);
    return identity('F', size, hash.result());
}

} // namespace FileIdentity
