#pragma once

#include <QByteArray>
#include <QString>

// The data feeds' files; they are rewritten with replaceWithBackup (common/backupsave.h).
struct FeedContext;

namespace FeedFiles {

// Writes Sys/ServerData.dat (the last record a feed took) with its backup; a
// link planted under either name is replaced, never followed. On failure the
// status bar says so.
bool saveServerData(const FeedContext &context, const QByteArray &bytes);

// The whole file when it is a regular file that can be read and is at most
// maxBytes long. It is opened so that nothing can block: a FIFO, a device, a
// socket or a folder under that name is refused (NotRegular), never read.
enum class Read { Ok, Missing, Unreadable, TooLarge, NotRegular };
Read readFile(const QString &path, qint64 maxBytes, QByteArray &bytes);

} // namespace FeedFiles
