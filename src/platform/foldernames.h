#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The names in a folder, read straight from the file system. A folder that
// cannot be read (a disk error, no descriptor left, no permission) is told
// apart from one that lacks the name: a save that took the one for the other
// would write a second file beside the one it could not see.
namespace FolderNames {

// Which folder could not be read, and the system's error number.
struct ReadError {
    QString folder;
    int code = 0;
    // "folder: the folder cannot be read: reason"
    QString text() const;
};

// The entry of folder whose name is name in any letter case (TXT.RBC for
// txt.rbc), or "" when there is none (or no such folder). Where several differ
// only in case, the one that sorts first. Each folder is read once, when a
// name is first looked up in it, and again only after it changed. Nothing,
// with *error ("folder: reason"), when the folder cannot be read.
std::optional<QString> find(const QString &folder, const QString &name, QString *error = nullptr);
std::optional<QString> find(const QString &folder, const QString &name, ReadError *error);

// Every entry of folder whose name is name in any letter case (t.lag2 and
// T.LAG2), sorted; nothing, with *error, when the folder cannot be read.
std::optional<QStringList> spellings(const QString &folder, const QString &name, QString *error = nullptr);

// The entries of folder whose names hold part (every entry when part is
// empty), without "." and "..", in no particular order. One pass over the
// folder that looks at nothing but the names. Nothing, with *error, when the
// folder cannot be read.
std::optional<QStringList> entries(const QString &folder, const QByteArray &part = {}, QString *error = nullptr);
std::optional<QStringList> entries(const QString &folder, const QByteArray &part, ReadError *error);

// Tests make reading a folder fail as a disk error or a full descriptor table
// would: the function returns the error number a read of folder fails with, or
// 0. An empty function removes it.
using ReadFailure = std::function<int(const QString &folder)>;
void setReadFailure(ReadFailure failure);
// The error number a read of folder is made to fail with now; 0 when none is.
// A look-up of a name in the folder asks first, so that a name the test's
// user could see (tests run as root) is hidden as the folder's real reader's
// would be.
int injectedFailure(const QString &folder);

} // namespace FolderNames
