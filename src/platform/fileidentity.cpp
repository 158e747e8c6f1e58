#include "platform/fileidentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIdentity {

namespace {

// Four lanes of multiply-and-rotate rounds over 32-byte blocks, then a mix
// of the lanes, the size and the tail: some GB a second, the same on every
// machine (the bytes are read as little-endian words).
constexpr std::uint64_t P1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t P2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t P3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t P4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t P5 = 0x27D4EB2F165667C5ULL;

constexpr std::uint64_t rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

constexpr std::uint64_t round(std::uint64_t lane, std::uint64_t word)
{
    return rotl(lane + word * P2, 31) * P1;
}

constexpr std::uint64_t merge(std::uint64_t hash, std::uint64_t lane)
{
    return (hash ^ round(0, lane)) * P1 + P4;
}

std::uint64_t word64(const char *at)
{
    return qFromLittleEndian<quint64>(at);
}

std::uint64_t word32(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

QByteArray sized(char kind, qint64 size, const QByteArray &rest)
{
    return kind + QByteArray::number(size) + '-' + rest;
}

QByteArray hex64(std::uint64_t value)
{
    return QByteArray::number(quint64(value), 16).rightJustified(16, '0');
}

// A file up to this size is told by all its bytes. A larger one by samples
// (its first and last 64 KB and 224 pieces of 4 KB spread evenly between):
// 1 MB whatever its size, so that neither a save of large animations nor a
// start that checks one pays for the whole file.
constexpr qint64 WholeUpTo = qint64(1) << 20;
constexpr qint64 Edge = qint64(64) << 10;
constexpr qint64 Piece = qint64(4) << 10;
constexpr int Pieces = 224;

struct Range {
    qint64 offset;
    qint64 length;
};

QList<Range> samplesOf(qint64 size)
{
    QList<Range> ranges{{0, Edge}};
    const qint64 span = size - 2 * Edge - Piece;
    for (int i = 0; i < Pieces; ++i)
        ranges << Range{Edge + span * i / (Pieces - 1), Piece};
    ranges << Range{size - Edge, Edge};
    return ranges;
}

// The sampled identity of a file of size bytes whose bytes read() gives.
template <typename Read>
std::optional<QByteArray> sampled(qint64 size, Read read)
{
    Digest digest;
    char length[8];
    qToLittleEndian<quint64>(quint64(size), length);
    digest.add(QByteArrayView(length, 8));
    QByteArray buffer(Edge, Qt::Uninitialized);
    for (const Range &range : samplesOf(size)) {
        if (!read(range.offset, buffer.data(), range.length))
            return std::nullopt;
        digest.add(QByteArrayView(buffer.constData(), range.length));
    }
    return sized('P', size, hex64(digest.value()));
}

QByteArray linkIdentity(const QByteArray &target)
{
    return sized('L', target.size(), QCryptographicHash::hash(target, QCryptographicHash::Sha1).toHex());
}

QByteArray statIdentity(const struct stat &st)
{
    return sized('M', st.st_size,
                 QByteArray::number(qint64(st.st_mtim.tv_sec)) + '-' + QByteArray::number(qint64(st.st_mtim.tv_nsec)));
}

// What an M or S identity says of a file's look, as M: an earlier version's
// S also held the inode number, which a copied or moved folder does not keep.
QByteArray lookIn(const QByteArray &id)
{
    if (!id.startsWith('S'))
        return id;
    QList<QByteArray> fields = id.mid(1).split('-');
    if (fields.size() != 4)
        return {};
    fields.removeAt(1);
    return 'M' + fields.join('-');
}

QByteArray otherIdentity(const struct stat &st)
{
    return 'T' + QByteArray::number(unsigned(st.st_mode & S_IFMT), 8);
}

// The size an identity of a regular file or link says; nothing where it says none.
std::optional<qint64> sizeIn(const QByteArray &id)
{
    const qsizetype dash = id.indexOf('-');
    if (id.size() < 2 || dash < 2)
        return std::nullopt;
    bool ok = false;
    const qint64 size = id.mid(1, dash - 1).toLongLong(&ok);
    return ok ? std::optional<qint64>(size) : std::nullopt;
}

std::optional<QByteArray> readLinkAt(const QByteArray &name, const struct stat &st)
{
    QByteArray target(st.st_size > 0 ? qsizetype(st.st_size) + 1 : 4096, '\0');
    const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
    if (n < 0)
        return std::nullopt;
    target.truncate(n);
    return target;
}

// Opens name when it is still the regular file of the look, of the same size;
// -1 otherwise, errno saying why (0: something else is there now).
int openAsLooked(const QByteArray &name, const struct stat &looked)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    int code = 0;
    if (::fstat(fd, &st) != 0)
        code = errno;
    else if (S_ISREG(st.st_mode) && st.st_ino == looked.st_ino && st.st_dev == looked.st_dev
             && st.st_size == looked.st_size)
        return fd;
    ::close(fd);
    errno = code;
    return -1;
}

// What a regular file holds, as the two content identities: ours (C, or P for
// a large file) and, where asked, a SHA-1 (F) of all of it. Reads at most
// size + 1 bytes: more is a file that grew since the look and is no match.
// Nothing when it cannot be read or is no longer the file looked at (errno
// says why; 0 when it changed).
struct Content {
    QByteArray ours;
    QByteArray sha1;
};
std::optional<Content> contentOf(const QByteArray &name, const struct stat &looked, bool sha1)
{
    const int fd = openAsLooked(name, looked);
    if (fd < 0)
        return std::nullopt;
    auto fail = [&](int code) -> std::optional<Content> {
        ::close(fd);
        errno = code;
        return std::nullopt;
    };
    // A large file is told by its samples, unless a SHA-1 of it all is asked for.
    if (looked.st_size > WholeUpTo && !sha1) {
        int code = 0;
        const std::optional<QByteArray> id = sampled(looked.st_size, [&](qint64 offset, char *to, qint64 length) {
            while (length > 0) {
                const ssize_t n = ::pread(fd, to, size_t(length), off_t(offset));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    code = n < 0 ? errno : 0; // cut short since the look: changed
                    return false;
                }
                to += n;
                offset += n;
                length -= n;
            }
            return true;
        });
        if (!id)
            return fail(code);
        ::close(fd);
        return Content{*id, {}};
    }
    Digest digest;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    const qint64 expected = looked.st_size;
    qint64 size = 0;
    for (;;) {
        const qint64 want = qMin<qint64>(buffer.size(), expected + 1 - size);
        if (want <= 0)
            break;
        const ssize_t n = ::read(fd, buffer.data(), size_t(want));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            break;
        digest.add(QByteArrayView(buffer.constData(), n));
        if (sha1)
            hash.addData(QByteArrayView(buffer.constData(), n));
        size += n;
    }
    if (size != expected)
        return fail(0);
    ::close(fd);
    return Content{size > WholeUpTo ? QByteArray() : digest.identity(),
                   sha1 ? sized('F', size, hash.result().toHex()) : QByteArray()};
}

} // namespace

Digest::Digest() : m_lanes{P1 + P2, P2, 0, 0 - P1} {}

void Digest::block(const char *bytes)
{
    blocks(bytes, 1);
}

void Digest::blocks(const char *bytes, qsizetype count)
{
    // In locals: the lanes stay in registers (bytes may alias anything).
    std::uint64_t a = m_lanes[0], b = m_lanes[1], c = m_lanes[2], d = m_lanes[3];
    for (; count > 0; --count, bytes += 32) {
        a = round(a, word64(bytes));
        b = round(b, word64(bytes + 8));
        c = round(c, word64(bytes + 16));
        d = round(d, word64(bytes + 24));
    }
    m_lanes[0] = a;
    m_lanes[1] = b;
    m_lanes[2] = c;
    m_lanes[3] = d;
}

void Digest::add(QByteArrayView bytes)
{
    // An empty view may hold no pointer at all, which memcpy must not get.
    if (bytes.isEmpty())
        return;
    const char *at = bytes.data();
    qsizetype left = bytes.size();
    m_size += std::uint64_t(left);
    if (m_tailSize > 0) {
        const qsizetype take = qMin<qsizetype>(left, 32 - m_tailSize);
        std::memcpy(m_tail + m_tailSize, at, size_t(take));
        m_tailSize += take;
        at += take;
        left -= take;
        if (m_tailSize < 32)
            return;
        block(m_tail);
        m_tailSize = 0;
    }
    blocks(at, left / 32);
    at += left / 32 * 32;
    left %= 32;
    std::memcpy(m_tail, at, size_t(left));
    m_tailSize = left;
}

QByteArray Digest::identity() const
{
    return sized('C', qint64(m_size), hex64(value()));
}

std::uint64_t Digest::value() const
{
    std::uint64_t h;
    if (m_size >= 32) {
        h = rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) + rotl(m_lanes[3], 18);
        for (const std::uint64_t lane : m_lanes)
            h = merge(h, lane);
    } else {
        h = P5;
    }
    h += m_size;
    const char *at = m_tail;
    qsizetype left = m_tailSize;
    for (; left >= 8; at += 8, left -= 8)
        h = rotl(h ^ round(0, word64(at)), 27) * P1 + P4;
    if (left >= 4) {
        h = rotl(h ^ (word32(at) * P1), 23) * P2 + P3;
        at += 4;
        left -= 4;
    }
    for (; left > 0; ++at, --left)
        h = rotl(h ^ (std::uint64_t(static_cast<unsigned char>(*at)) * P5), 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

QByteArray ofBytes(QByteArrayView bytes)
{
    if (bytes.size() > WholeUpTo)
        return *sampled(bytes.size(), [&](qint64 offset, char *to, qint64 length) {
            std::memcpy(to, bytes.data() + offset, size_t(length));
            return true;
        });
    Digest digest;
    digest.add(bytes);
    return digest.identity();
}

bool isLook(const QByteArray &id)
{
    return id.startsWith('M') || id.startsWith('S');
}

bool isRegularFile(const QByteArray &id)
{
    return id.startsWith('C') || id.startsWith('P') || isLook(id) || id.startsWith('F');
}

bool isFileOrLink(const QByteArray &id)
{
    return isRegularFile(id) || id.startsWith('L');
}

std::optional<QByteArray> ofStat(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray(Nothing)) : std::nullopt;
    if (S_ISLNK(st.st_mode)) {
        const std::optional<QByteArray> target = readLinkAt(name, st);
        return target ? std::optional<QByteArray>(linkIdentity(*target)) : std::nullopt;
    }
    return S_ISREG(st.st_mode) ? statIdentity(st) : otherIdentity(st);
}

std::optional<QByteArray> ofFile(const QString &path, qint64 readAtMost)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > readAtMost)
        return ofStat(path);
    const std::optional<Content> content = contentOf(name, st, false);
    if (!content && errno == 0)
        errno = EAGAIN; // changed while it was read: look again later
    return content ? std::optional<QByteArray>(content->ours) : std::nullopt;
}

namespace {

// Takes what a read of bytes costs from the budget; false where it cannot pay.
bool pay(qint64 *budget, qint64 bytes)
{
    if (!budget)
        return true;
    if (bytes > *budget)
        return false;
    *budget -= bytes;
    return true;
}

// What reading a file of size for its content identities costs.
qint64 costOf(qint64 size, bool ours, bool sha1)
{
    const qint64 samples = size > WholeUpTo ? WholeUpTo : size;
    return (sha1 ? size : 0) + (ours && (!sha1 || size > WholeUpTo) ? samples : 0);
}

} // namespace

Match matches(const QString &path, const QList<QByteArray> &ids, qint64 readAtMost, qint64 *budget)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT)
            return Match::Unreadable;
        return ids.contains(QByteArray(Nothing)) ? Match::Yes : Match::No;
    }
    if (S_ISLNK(st.st_mode)) {
        bool any = false;
        for (const QByteArray &id : ids)
            any = any || (id.startsWith('L') && sizeIn(id) == qint64(st.st_size));
        if (!any)
            return Match::No;
        const std::optional<QByteArray> target = readLinkAt(name, st);
        if (!target)
            return Match::Unreadable;
        return ids.contains(linkIdentity(*target)) ? Match::Yes : Match::No;
    }
    if (!S_ISREG(st.st_mode))
        return ids.contains(otherIdentity(st)) ? Match::Yes : Match::No;
    const QByteArray look = statIdentity(st);
    for (const QByteArray &id : ids)
        if (isLook(id) && lookIn(id) == look)
            return Match::Yes;
    // Read only for a content identity of this very size, within the bound.
    bool ours = false;
    bool sha1 = false;
    for (const QByteArray &id : ids) {
        if (sizeIn(id) != qint64(st.st_size) || st.st_size > readAtMost)
            continue;
        ours = ours || id.startsWith('C') || id.startsWith('P');
        sha1 = sha1 || id.startsWith('F');
    }
    if (!ours && !sha1)
        return Match::No;
    if (!pay(budget, costOf(st.st_size, ours, sha1)))
        return Match::Beyond;
    std::optional<Content> content = contentOf(name, st, sha1);
    // A SHA-1 of an earlier version's and our samples of a large file: both.
    if (content && ours && st.st_size > WholeUpTo && sha1) {
        const std::optional<Content> samples = contentOf(name, st, false);
        if (!samples)
            content.reset();
        else
            content->ours = samples->ours;
    }
    if (!content)
        return errno == 0 ? Match::No : Match::Unreadable;
    return (!content->ours.isEmpty() && ids.contains(content->ours)) || (sha1 && ids.contains(content->sha1))
               ? Match::Yes
               : Match::No;
}

Match sizeMatches(const QString &path, const QByteArray &identity)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? Match::No : Match::Unreadable;
    return isLook(identity) && S_ISREG(st.st_mode) && sizeIn(identity) == qint64(st.st_size) ? Match::Yes
                                                                                              : Match::No;
}

Match sameContent(const QString &a, const QString &b, qint64 readAtMost, qint64 *budget)
{
    const QByteArray nameA = QFile::encodeName(a);
    const QByteArray nameB = QFile::encodeName(b);
    struct stat stA;
    struct stat stB;
    if (::lstat(nameA.constData(), &stA) != 0 || ::lstat(nameB.constData(), &stB) != 0)
        return errno == ENOENT ? Match::No : Match::Unreadable;
    if (!S_ISREG(stA.st_mode) || !S_ISREG(stB.st_mode))
        return Match::No;
    if (stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino)
        return Match::Yes;
    if (stA.st_size != stB.st_size || stA.st_size > readAtMost)
        return Match::No;
    if (!pay(budget, 2 * qint64(stA.st_size)))
        return Match::Beyond;
    const int fdA = openAsLooked(nameA, stA);
    if (fdA < 0)
        return errno == 0 ? Match::No : Match::Unreadable;
    const int fdB = openAsLooked(nameB, stB);
    if (fdB < 0) {
        const int code = errno;
        ::close(fdA);
        errno = code;
        return code == 0 ? Match::No : Match::Unreadable;
    }
    // Both are read to their looked-at size and one byte more: a file that
    // grew or shrank since the look is another.
    constexpr qsizetype Chunk = qsizetype(1) << 20;
    QByteArray bufferA(Chunk, Qt::Uninitialized);
    QByteArray bufferB(Chunk, Qt::Uninitialized);
    auto fill = [](int fd, char *to, qint64 want) -> qint64 {
        qint64 got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd, to + got, size_t(want - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            got += n;
        }
        return got;
    };
    const qint64 expected = stA.st_size;
    qint64 total = 0;
    Match result = Match::Yes;
    int code = 0;
    for (;;) {
        const qint64 want = qMin<qint64>(Chunk, expected + 1 - total);
        const qint64 gotA = fill(fdA, bufferA.data(), want);
        const qint64 gotB = gotA < 0 ? -1 : fill(fdB, bufferB.data(), want);
        if (gotA < 0 || gotB < 0) {
            code = errno;
            result = Match::Unreadable;
            break;
        }
        if (gotA != gotB || std::memcmp(bufferA.constData(), bufferB.constData(), size_t(gotA)) != 0) {
            result = Match::No;
            break;
        }
        total += gotA;
        if (gotA < want || total > expected)
            break;
    }
    if (result == Match::Yes && total != expected)
        result = Match::No;
    ::close(fdA);
    ::close(fdB);
    errno = code;
    return result;
}

} // namespace FileIdentity
