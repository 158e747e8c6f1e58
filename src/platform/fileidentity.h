#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What tells a file's content apart where inode numbers and times do not
// last (a FAT card loses both when it is mounted again): its kind, size and a
// hash of its bytes, as text ("F12-<sha1>"; a symbolic link "L", its target
// for bytes). A journal keeps it for every file it will replace or remove.
// It tells a file that changed or was put there since apart from the one a
// save wrote; whoever can write the folder could write the journal too, so the
// hash need not stand up to a made collision, and the fastest of Qt's does
// (a save of large animations hashes each old and new file once).
namespace FileIdentity {

// What stands under a name that holds nothing.
inline constexpr char Nothing[] = "-";

// The identity of a regular file holding bytes.
QByteArray ofBytes(const QByteArray &bytes);

// The identity of what is under path, never following a link and never
// waiting on a FIFO or device (those are told by their kind alone); Nothing
// where nothing is. Without a value when it cannot be read; errno says why.
std::optional<QByteArray> ofFile(const QString &path);

// Whether an identity is one of a regular file.
bool isRegularFile(const QByteArray &identity);
// Whether it is one of a regular file or a symbolic link.
bool isFileOrLink(const QByteArray &identity);

} // namespace FileIdentity
