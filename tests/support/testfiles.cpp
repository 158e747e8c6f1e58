/*
 * Reads, writes and lists files for tests, and builds animation files byte by byte; writeAll
 * reports its failures to the running test, while readAll quietly gives empty bytes.
 */
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing file and an empty one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << f.errorString().toStdString();
        return false;
    }
    return true;
}

QStringList everythingUnder(const QString &root)
{
    QStringList all;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(root).relativeFilePath(it.next());
    // Sorted, so the result does not depend on the order the folder is walked.
    all.sort();
    return all;
}

QByteArray animationFile(int frames, int width, int height, int seed, int frameTime)
{
    QByteArray file;
    // Each value is written as two bytes, low first: 300 frames gives 0x2C, then 0x01.
    for (int value : {frames, width, height, 0, 0, frameTime}) {
        file += char(value & 0xFF);
        file += char((value >> 8) & 0xFF);
    }
    // With width 2 and height 1 this is 64 bytes per plane, so each frame has 128 bytes.
    const int plane = width * height * 32;
    for (int f = 0; f < frames; ++f) {
        if (f > 0)
            file += QByteArray(2, char(0xEE));
        for (int i = 0; i < 2 * plane; ++i)
            file += char((i * 7 + f * 31 + seed * 101) & 0xFF);
    }
    return file;
}
