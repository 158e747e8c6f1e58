/*
 * Reads a path's stat record into a FileStamp, with both times in nanoseconds.
 */
#include "platform/filestamp.h"

#include <QFile>
#include <sys/stat.h>

std::optional<FileStamp> fileStampOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // 3 s and 5 ns give 3000000005.
    const auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileStamp{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim), S_ISDIR(st.st_mode)};
}
