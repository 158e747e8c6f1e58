#pragma once

#include <QString>
#include <QStringList>

// Removes a folder with all its files and sub-folders, write-protected ones
// included. A link is removed as a link, never followed: DeleteFolder on a
// link removes the link and leaves what it points to; a link inside is
// unlinked, not entered. A card mounted inside is left with what it holds.
// "" or " " does nothing. Failures of single entries are passed over; *report
// (when given) gets what was removed and each entry that stayed, for the log.
void DeleteFolder(const QString &path, QStringList *report = nullptr);
