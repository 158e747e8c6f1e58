#pragma once

#include "platform/foundfile.h"

#include <QString>

#include <optional>

// Where the program keeps its files ("ExeDir"): $LUMOR_HOME when set, else
// $XDG_DATA_HOME/Lumor (~/.local/share/Lumor). Never the executable's folder:
// a build or install folder may be wiped, and a site's settings, sign lists and
// logs with it.
namespace ProgramFolder {

// Resolves the folder (creating it when needed) and returns it as an absolute
// path with a trailing '/'.
QString resolve();

// The settings file of a program folder (with its trailing '/'): "lumor.ini",
// or a file of that name in another letter case (LUMOR.INI, Lumor.ini) that a
// site copied over from an old installation.
QString settingsFile(const QString &programFolder);

// Path of a file inside the program folder. When the exact name is missing, a
// case-insensitive match in its folder is returned (files copied from other
// systems often differ in case); otherwise the exact path.
// A folder on the way that cannot be read gives the exact path; a writer
// uses lookUp instead, which tells it.
QString findCaseInsensitive(const QString &path);
// The file at path, looked up as findCaseInsensitive does, or why it could
// not be: missing, or a folder on the way cannot be read (no permission, a
// disk error), which may hide it. Every reader that looks a file up by name
// asks here.
FoundFile locate(const QString &path);
// The same, but nothing (with *error, "folder: reason") when a folder on the
// way cannot be read: the file may be there in another case.
std::optional<QString> lookUp(const QString &path, QString *error = nullptr);
// The same for path with its extension replaced (see withExtension): the
// layout record, bitmap or part of a text, whatever case its name is in.
QString findWithExtension(const QString &path, const QString &extension);

// A path read from the settings (its '\' separators made '/' by the reading)
// that no longer exists (the program folder was moved, copied or restored
// elsewhere): when a file of its name lies in the program folder's usual place
// for it (usualFolder, relative to the program folder), that file; otherwise
// the path as it is. A '\' left in it is part of a name.
QString relocated(const QString &path, const QString &programFolder, const QString &usualFolder);

// Whether a new file can be made in a folder (a read-only disk or folder, no
// write permission, a full disk); when not, *error gets the system's error
// number, for words in the language in use. A save into that folder would fail.
bool canWriteIn(const QString &folder, int *error = nullptr);

} // namespace ProgramFolder
