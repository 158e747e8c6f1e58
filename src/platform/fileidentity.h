#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a save's record notes of a file of the set that it will replace or
// remove: what the file system says of it, read from nothing, taken once the
// save has made its backups:
//   A<size>-<mtime s>-<mtime ns>-<ctime s>-<ctime ns>
//   H...               the same, where the file's backup is a hard link of it
//   -                  nothing under the name
// A file still is the one the save found while all of it is as noted: a
// write, a touch, a copy or a move to another disk, a file renamed over it
// and the removal of its backup all give it another change time, which no
// tool can set back. Whoever can write the folder could write the record too,
// so this need not stand up to a made collision.
//
// Records of earlier versions noted files otherwise (C, P, M, S, L, F: by
// content, samples, size and time, inode, link target, SHA-1; T: a kind that
// is no file); none of those is read now: such a file counts as not as noted.
namespace FileIdentity {

// What stands under a name that holds nothing.
inline constexpr char Nothing[] = "-";

// What the file system says of what is under path now, never following a
// link (A or H; Nothing). linkedWithBackup: the save's backup of it is a hard
// link. Without a value when it cannot be looked at; errno says why.
std::optional<QByteArray> noted(const QString &path, bool linkedWithBackup = false);

// Whether what is under path is still as id notes it: nothing under it for
// Nothing, else a file or link with the noted size and times; one noted as
// linked with its backup must still be the backup's other name where a
// backup is there. Never for an identity of an earlier version's. A name that
// cannot be looked at is not as noted.
bool stillAsNoted(const QString &path, const QByteArray &id, const QString &backup = {});

// Whether what is under path has the size and the time of its last write
// that id notes: what a copy or move that keeps times keeps too, and a file
// put under another name by a rename, or a copy that keeps the time in whole
// seconds (tar) or in a FAT card's steps of two. Not enough to replace or
// remove a file by, but to tell which of two noted files a name holds.
bool looksAsNoted(const QString &path, const QByteArray &id);

// Whether what is under path has the size id notes: all a disk that does
// not date a write tells of a file written since.
bool sizeAsNoted(const QString &path, const QByteArray &id);

// What a record holds where it notes nothing of a file.
inline constexpr char Unnoted[] = "U";

// Whether an identity as a record holds it says the file is of a kind that
// is no file or link (a folder, a FIFO, a device).
bool namesNoFile(const QByteArray &id);

} // namespace FileIdentity
