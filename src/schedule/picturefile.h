#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The pictures the sign shows (display images, side pictures, page pictures,
// rendered texts), read the same way by every loader: the preview, the sign
// data build, the text renderer and the editors.
namespace PictureFile {

// Reads a picture for a board of that size in pixels (invalid: the largest
// board): ".jpg" and ".jpeg" (any letter case) through the JPEG decoder, which
// brings a picture larger than the board down to it; anything else by its
// contents (BMP). Rows a BMP file was cut short of are black. A null image
// when it cannot be read; error then says why.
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
