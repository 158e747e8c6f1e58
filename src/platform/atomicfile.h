#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's contents in one step: written to a temporary file beside it
// and renamed into place only when every byte reached the disk. On failure the
// old file is left exactly as it was and *error (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
