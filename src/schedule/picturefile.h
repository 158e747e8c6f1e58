#pragma once

#include "platform/readablefile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The pictures the sign shows (display images, side pictures, page pictures,
// rendered texts), read the same way by every loader: the preview, the sign
// data build, the text renderer and the editors.
namespace PictureFile {

// Most pixels a picture read may hold (the part of it that is read).
inline constexpr qint64 MaxPixels = qint64(32) << 20;
// Most pixels of a picture that can only be read whole (compressed BMP, or
// another format under a picture's name) before the part shown is cut out.
inline constexpr qint64 MaxWholePixels = qint64(16) << 20;
// Most bytes such a picture may have: MaxWholePixels at four bytes a pixel
// and its headers. A larger file holds no picture that can be read whole.
inline constexpr qint64 MaxWholeBytes = MaxWholePixels * 4 + (qint64(64) << 10);

// A picture as read for a board: its top-left board-sized part.
struct Picture {
    QImage image;          // null when the file could not be read; error says why
    QSize size;            // the picture's size as the file claims it (when known)
    bool tooLarge = false; // refused for its size or the work it would take
    bool damaged = false;  // cut or damaged inside the part read: its missing rows are black
    QString error;
    // Set when the file was not read at all (missing, a FIFO, a folder, a
    // device, too large for its kind); error then names it and says why.
    ReadableFile::Refusal refusal = ReadableFile::Refusal::None;
    QString errorKorean;
    bool ok() const { return !image.isNull(); }
    QString errorText(bool korean) const { return korean && !errorKorean.isEmpty() ? errorKorean : error; }
    // What the user is told when it could not be read, naming it: "too
    // large", the reason it was refused, or that it is no picture the
    // program reads. A missing file is the caller's to tell.
    QString problemText(const QString &name, bool korean) const;
};

// Reads the top-left part of a picture that a board of that size in pixels
// shows (invalid board: as much as MaxPixels allows): ".jpg" and ".jpeg" (any
// letter case) through the JPEG decoder; anything else by its contents (BMP).
// Only that part is decoded, so time and memory are those of the part,
// whatever the file claims. Rows the file was cut short of are black.
Picture load(const QString &path, QSize board = QSize());

// What the user is told about a picture refused as too large, or one that is
// damaged, naming it.
QString tooLargeText(const QString &name, bool korean);
QString damagedText(const QString &name, bool korean);

// The image of load(); a null image when it cannot be read (error then says why).
QImage read(const QString &path, QSize board = QSize(), QString *error = nullptr);

// The complete pixel rows a BMP file holds, against the rows its header
// claims; nullopt when the file is no uncompressed BMP (nothing to check).
struct BmpRows {
    int claimed = 0;
    int present = 0;
    bool bottomUp = true;
};
std::optional<BmpRows> bmpRows(const QByteArray &head, qint64 fileSize);

} // namespace PictureFile
