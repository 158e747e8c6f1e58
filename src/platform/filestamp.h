#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <sys/types.h>

// What tells a file's or folder's contents apart from what they were: one
// written again, or a folder whose entries changed, has another change time
// (or size), and one put in its place has another inode.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0; // since the epoch
    qint64 changedNs = 0;
    bool folder = false;
    bool operator==(const FileStamp &) const = default;
};

// The stamp of what is at path, following links; none when nothing is there.
std::optional<FileStamp> fileStampOf(const QString &path);
