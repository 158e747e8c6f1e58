#pragma once

#include <QString>

// Where the program keeps its files ("ExeDir"): $LUMOR_HOME when set, else the
// executable's folder when it is writable, else ~/.local/share/Lumor.
namespace ProgramFolder {

// Resolves the folder (creating it when needed) and returns it with a trailing '/'.
QString resolve(const QString &executableDir);

// Path of a file inside the program folder. When the exact name is missing, a
// case-insensitive match in its folder is returned (files from the original
// program often differ in case); otherwise the exact path.
QString findCaseInsensitive(const QString &path);

// Converts a stored path from the original program ('\' separators) to ours.
QString fromStoredPath(const QString &path);

} // namespace ProgramFolder
