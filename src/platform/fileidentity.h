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
//                      over it (its first and last 64 KB and 224 pieces of
//                      4 KB between): so a save of large animations costs
//                      1 MB of reading per file, and so does a start that
//                      checks one. The gaps between the pieces grow with the
//                      file: a changed run longer than 64 KB is seen anywhere
//                      in a file of up to about 15 MB (15,663,104 bytes); in a
//                      larger one only a change that reaches a sample is (the
//                      gaps are 597,172 bytes at 128 MB)
//                      Both are taken from the bytes a save has in memory or
//                      copies, and last over a remount of a FAT card, which
//                      keeps neither inode numbers nor fine times
//   M<size>-<mtime s>-<mtime ns>
//                      a regular file by what the file system says of it,
//                      read from nothing: its size and the time it was last
//                      written, which a copy or move that keeps times (cp -a,
//                      mv, rsync -a) keeps too, and a hard link shares
//   S<size>-<inode>-<mtime s>-<mtime ns>
//                      the same with its inode number (the journals of the
//                      version before this one; the inode is not looked at,
//                      as a copied or moved folder has other inode numbers)
//   L<n>-<sha1>        a symbolic link, by its target
//   T<mode>            anything else, by its kind
//   F<size>-<sha1>     a regular file by a SHA-1 of its content (the journals
//                      of an earlier version)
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
// and reading no file (M, L, T or Nothing). Without a value when it cannot
// be looked at; errno says why.
std::optional<QByteArray> ofStat(const QString &path);

// The same, but a regular file of at most readAtMost bytes by its content
// (C or P).
std::optional<QByteArray> ofFile(const QString &path, qint64 readAtMost);

// Unreadable: errno says why. Beyond: deciding would read more than the
// budget left.
enum class Match { Yes, No, Unreadable, Beyond };
// Whether what is under path now is one of ids. The cheapest test first: the
// kind and size, then the time; a content identity is read for only where the
// size is the one it says and at most readAtMost (a file larger than that is
// no match, decided before a byte is read). Where budget is given, what is
// read is taken from it, and a read it cannot pay for is not made (Beyond).
Match matches(const QString &path, const QList<QByteArray> &ids, qint64 readAtMost, qint64 *budget = nullptr);

// Whether the regular files at a and b are one file (two hard links of it)
// or hold the same bytes, compared whole. Neither is read when they are one
// file or differ in size; each is read for at most readAtMost, and both are
// paid for from budget first (Beyond where it cannot pay).
Match sameContent(const QString &a, const QString &b, qint64 readAtMost, qint64 *budget);

// Whether path is a regular file of the size a look identity (M or S) says,
// reading nothing and asking nothing of its time or inode.
Match sizeMatches(const QString &path, const QByteArray &identity);

// Whether an identity says only what the file system says of a file (M or
// S), nothing of its bytes.
bool isLook(const QByteArray &identity);
// Whether an identity is one of a regular file.
bool isRegularFile(const QByteArray &identity);
// Whether it is one of a regular file or a symbolic link.
bool isFileOrLink(const QByteArray &identity);

} // namespace FileIdentity
