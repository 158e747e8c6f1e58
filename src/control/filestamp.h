#pragma once

#include <QString>
#include <QtGlobal>

// What tells one version of a file from the next: the file the name leads to
// (device and inode), its size and its times of change to the nanosecond. A
// file written in place while it was read has another stamp after the read
// than before it.
struct FileStamp {
    bool valid = false; // false when the name leads to no file we can look at
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSec = 0;
    qint64 modifiedNsec = 0;
    qint64 changedSec = 0;
    qint64 changedNsec = 0;

    static FileStamp of(const QString &path);
    bool operator==(const FileStamp &other) const = default;
};
