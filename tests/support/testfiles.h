#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files in tests: what a test writes before it runs the code and reads after.

// Every byte of the file; empty when it is missing or cannot be read.
QByteArray readAll(const QString &path);

// Writes the file whole, making its folder first. A file that cannot be
// written fails the running test; the result says whether it was written.
bool writeAll(const QString &path, const QByteArray &bytes);

// Every file and folder under root, as paths relative to it, sorted.
QStringList everythingUnder(const QString &root);

// An animation file as the frame editor's converter writes it: the 12-byte
// head (frame count, width and height in modules, 4 zero bytes, frame time;
// little-endian), then each frame's red and green plane of width x height x 32
// bytes, 2 bytes between two frames. The plane bytes are a pattern of seed.
QByteArray animationFile(int frames, int width, int height, int seed = 1, int frameTime = 5);
