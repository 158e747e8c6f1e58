#pragma once

#include "platform/fileidentity.h"

#include <QByteArray>
#include <QString>

// Lines of a save's record as the program writes them: a rename of a
// temporary file or backup over a file of the set, with what the record
// notes that file held before (FileIdentity), and a removal, with what it
// notes of a file of the set it takes out (nothing for the program's own
// temporary files and backups).
inline QByteArray renameLine(const QString &from, const QString &to, const QByteArray &said,
                             const QByteArray &fromSaid = FileIdentity::Unnoted)
{
    return "R\t" + from.toUtf8() + '\t' + to.toUtf8() + '\t' + fromSaid + '\t' + said + '\n';
}

inline QByteArray removeLine(const QString &name, const QByteArray &said = {})
{
    return "X\t" + name.toUtf8() + (said.isEmpty() ? QByteArray() : '\t' + said) + '\n';
}

// What the record notes of the file at path as it is now (as a save notes a
// file it found once its backup is made); linked: its backup is a hard link
// of it.
inline QByteArray notedNow(const QString &path, bool linked = false)
{
    return FileIdentity::noted(path, linked).value_or(QByteArray("?"));
}

// What a record notes of a file that has been replaced since (a rename a
// kill did not cut short): no file now under the name is as noted.
inline constexpr char NotedBefore[] = "A1-1-1-1-1";

// An identity as an earlier version's record holds it (by the content's
// digest): the start reads nothing of it.
inline constexpr char EarlierIdentity[] = "C9-0123456789abcdef";
