#pragma once

#include <QByteArrayView>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

// The head of an animation file (the LMX files of Data/Movie), little-endian:
// frame count (2 bytes), frame width and height in modules (2 + 2), 4 bytes
// not used here, the frame time in units of 20 ms (2). The frames follow, each
// its red plane and its green plane of width x height x 32 bytes, with 2 bytes
// between one frame and the next.
struct MovieFileHead {
    static constexpr int Size = 12;
    static constexpr int FrameGap = 2;

    int frames = 0;
    int width = 0;  // modules
    int height = 0; // modules
    int frameTime = 0;

    // Empty when the bytes are shorter than the head.
    static std::optional<MovieFileHead> parse(QByteArrayView bytes);

    // Bytes of one colour plane of a frame.
    qint64 planeBytes() const { return qint64(width) * height * 32; }
    // Bytes of the whole file the head describes: head, frames and the gaps
    // between them.
    qint64 fileSize() const;
    // A file of this size holds exactly the frames the head announces (a gap
    // after the last frame too is taken, since nothing reads it).
    bool fits(qint64 size) const;

    // What is wrong with an animation file of `size` bytes that begins with
    // `head` (its first Size bytes), for the user, naming the file: a head
    // that announces no frames or does not agree with the file's size, frames
    // larger than any board, or (for a valid board, in modules) frames wider
    // or higher than the board. Empty for a sound file. The preview, the
    // sign data build and the transfer all say it in these words.
    static QString problem(const QString &name, QByteArrayView head, qint64 size, bool korean,
                           QSize boardModules = QSize());
};
