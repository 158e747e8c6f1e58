#pragma once

#include <QString>

// Removes a folder with all its files and sub-folders, write-protected ones
// included; symbolic links are removed, never followed. "" or " " does
// nothing. Failures of single entries are passed over.
void DeleteFolder(const QString &path);
