#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What tells a file apart from another that stood or stands under its name,
// as text a journal keeps for every file it will replace or remove:
//   C<size>-<digest>   a regular file of at most 1 MB by all its bytes
//   P<size>-<digest>   a larger one by its size and 1 MB of samples spread
//                      over it (its first and last 64 KB and 224 pieces
//                      between): so a save of large animations costs 1 MB
//                      of reading per file, and so does a start that checks
//                      one. A change of the same size that misses every
//                      sample is not seen.
//                      Both are taken from the bytes a save has in memory or
//                      from the file, and last over a remount of a FAT card,
//                      which keeps neither inode numbers nor fine times
//   S<size>-<inode>-<mtime s>-<mtime ns>
//                      a regular file by what the file system says of it,
//                      read from nothing; its hard link has the same
//   L<n>-<sha1>        a symbolic link, by its target
//   T<mode>            anything else, by its kind
//   F<size>-<sha1>     a regular file by a SHA-1 of its content (the journals
//                      of the version before this one)
// It tells a file that changed or was put there since apart from the one a
// save wrote or found; whoever can write the folder could write the journal
// too, so the digest need not stand up to a made collision, only be fast and
// the same on every machine.
namespace FileIdentity {

// What stands under a name that holds nothing.
inline constexpr char Nothing[] = "-";

// The content digest, fed piece by piece.
class Digest
{
public:
    Digest();
    void add(QByteArrayView bytes);
    // C<size>-<digest> of everything added.
    QByteArray identity() const;
    std::uint64_t value() const;

private:
    void block(const char *bytes);
    void blocks(const char *bytes, qsizetype count);
    std::uint64_t m_lanes[4];
    char m_tail[32];
    qsizetype m_tailSize = 0;
    std::uint64_t m_size = 0;
};

// The identity of a regular file holding bytes.
QByteArray ofBytes(QByteArrayView bytes);

// What the file system says of what is under path, never following a link
// and reading no file (S, L, T or Nothing). Without a value when it cannot
// be looked at; errno says why.
std::optional<QByteArray> ofStat(const QString &path);

// The same, but a regular file of at most readAtMost bytes by its content
// (C or P).
std::optional<QByteArray> ofFile(const QString &path, qint64 readAtMost);

enum class Match { Yes, No, Unreadable };
// Whether what is under path now is one of ids. The cheapest test first: the
// kind and size, then the inode and time; a content identity is read for
// only where the size is the one it says and at most readAtMost (a file
// larger than that is no match, decided before a byte is read). Unreadable
// (errno says why) when it cannot be looked at or read.
Match matches(const QString &path, const QList<QByteArray> &ids, qint64 readAtMost);

// Whether an identity is one of a regular file.
bool isRegularFile(const QByteArray &identity);
// Whether it is one of a regular file or a symbolic link.
bool isFileOrLink(const QByteArray &identity);

} // namespace FileIdentity
