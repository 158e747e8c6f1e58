#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The names in a folder, read straight from the file system.
namespace FolderNames {

// The entry of folder whose name is name in any letter case (TXT.RBC for
// txt.rbc), or "" when there is none. Where several differ only in case, the
// one that sorts first. Each folder is read once, when a name is first
// looked up in it, and again only after it changed.
QString find(const QString &folder, const QString &name);

// The entries of folder whose names hold part (every entry when part is
// empty), without "." and "..", in no particular order. One pass over the
// folder that looks at nothing but the names.
QStringList entries(const QString &folder, const QByteArray &part = {});

} // namespace FolderNames
