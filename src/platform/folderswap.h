#pragma once

#include <QString>

// A folder whose files belong together (the sign data) is replaced as a
// whole: a new one is built beside it ("<target>-build-XXXXXX") and put in
// its place in one step, so that after a kill at any instant the folder holds
// the files of one build, old or new.

// Flushes every file of built and puts built in the place of target. On
// success built holds what target held (the caller removes it). False, with
// *error, when target could not be replaced; it then stays as it was.
bool swapFolderIntoPlace(const QString &built, const QString &target, QString *error = nullptr);

// At start-up: puts back a target that a kill left missing half-way through a
// swap and removes the build folders that killed builds or swaps left beside
// it. Only call it while no build can be running. Returns how many went.
int removeFolderSwapLeftovers(const QString &target);

// The name part after target's name that marks a build folder.
inline constexpr const char *FolderBuildMarker = "-build-";
