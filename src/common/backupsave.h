#pragma once

#include <QByteArray>
#include <QString>

// Files the program rewrites keep their previous copy under the same name with
// "~" after the extension's dot (Week.~Sch, ServerData.~dat; "Week.~" for a
// name without an extension).
QString backupFileName(const QString &path);

// Writes the bytes beside the file, moves the old file to its backup name (an
// older backup goes first) and renames the new one into place. The old file is
// untouched until the new one is complete; when the new one cannot go in, the
// old one is put back. The backup is a courtesy: when it cannot be made the new
// file still goes in. False, with *error (when given), on failure.
bool replaceWithBackup(const QString &path, const QByteArray &bytes, QString *error = nullptr);
