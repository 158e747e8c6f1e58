#pragma once

#include <QByteArray>
#include <QString>

// Files the data feeds rewrite keep their previous copy under the same name
// with "~" after the extension's dot (ServerData.~dat).
namespace FeedFiles {

QString backupName(const QString &path);
// Writes the bytes beside the file, moves the old file to its backup name (an
// older backup goes first) and renames the new one into place. The old file is
// untouched until the new one is complete; false (with *error) on failure.
bool saveWithBackup(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// The whole file when it can be read and is at most maxBytes long.
enum class Read { Ok, Missing, Unreadable, TooLarge };
Read readFile(const QString &path, qint64 maxBytes, QByteArray &bytes);

} // namespace FeedFiles
