#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Replaces a file's contents in one step: written to a temporary file beside it
// and renamed into place only when every byte reached the disk. On failure the
// old file is left exactly as it was and *error (when given) says why. A file
// that already holds exactly these bytes is left alone.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Removes the temporary files that writeFileAtomically left in a folder when
// the process was killed in the middle of a save. Only call it while no save
// can be running (the program holds its instance lock). Returns how many went.
int removeStaleSaveFiles(const QString &folder);

// What a plain create gives a new file: read and write for everyone, less the umask.
QFile::Permissions newFilePermissions();

// What a temporary file's name carries after the target's name.
inline constexpr const char *SaveFileMarker = ".lumor-save-";
