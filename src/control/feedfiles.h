#pragma once

#include <QByteArray>
#include <QString>

// The data feeds' files; they are rewritten with replaceWithBackup (common/backupsave.h).
namespace FeedFiles {

// The whole file when it can be read and is at most maxBytes long.
enum class Read { Ok, Missing, Unreadable, TooLarge };
Read readFile(const QString &path, qint64 maxBytes, QByteArray &bytes);

} // namespace FeedFiles
