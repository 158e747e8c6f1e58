#pragma once

#include <QString>

// Look-ups of folder entries (files and sub-folders) whose names begin with a
// prefix. The folder is listed anew on every call, in name order ignoring case,
// so "the n-th entry" is the same on every run. A folder text of "" or " " is
// refused; a folder that cannot be listed has no entries (the caller looks up
// its fall-back file with ProgramFolder::locate, which says why).

// Number of entries beginning with prefix, letter case exact; -1 for a refused folder.
int CountFilesByPrefix(const QString &folder, const QString &prefix);

// Path (folder, '/', name) of the index-th entry (from 0) beginning with prefix,
// letter case ignored; "" when there are not that many; "-1" for a refused folder.
QString FindFileByPrefix(const QString &folder, const QString &prefix, int index);

// Path of the first entry beginning with prefix, letter case ignored; "" when
// none; "-1" for a refused folder.
QString FindFirstFileByPrefix(const QString &folder, const QString &prefix);
