#pragma once

#include <QByteArray>
#include <QString>

// Files in tests: what a test writes before it runs the code and reads after.

// Every byte of the file; empty when it is missing or cannot be read.
QByteArray readAll(const QString &path);

// Writes the file whole, making its folder first. A file that cannot be
// written fails the running test; the result says whether it was written.
bool writeAll(const QString &path, const QByteArray &bytes);
