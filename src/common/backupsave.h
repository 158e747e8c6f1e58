#pragma once

#include <QByteArray>
#include <QString>

#include "platform/atomicfile.h"

// Files the program rewrites keep their previous copy under the same name with
// "~" after the extension's dot (Week.~Sch, ServerData.~dat; "Week.~" for a
// name without an extension).
QString backupFileName(const QString &path);

// Keeps the current file under its backup name (an older backup goes) and
// puts the bytes in its place as writeFileAtomically does: after a kill at any
// instant the file is the old or the new one, never missing. False, with
// *error (when given), when the backup or the new file could not be written;
// the old file then stays as it was. A link under the name is replaced, not followed, and
// no backup is made of it (a backup name that is a link is replaced too).
// The file and its backup keep the letter case the folder has them in; a
// folder that cannot be read fails the save, the old file kept.
bool replaceWithBackup(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                       Durability durability = Durability::PowerLoss);
// The same, saying what failed as a value (see writeFileAtomically): the
// folder that cannot be read, the backup that could not be made, the file
// that could not be written (the old one kept), or the folder that could not
// be flushed after the rename (the new file in place).
bool replaceWithBackup(const QString &path, const QByteArray &bytes, FileProblem &problem,
                       Durability durability = Durability::PowerLoss);
