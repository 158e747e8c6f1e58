#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// JPEG pictures chosen as display images, decoded with libjpeg. Nothing is
// ever written as JPEG.
namespace JpegImage {

// Largest picture decoded, each way: beyond it even an eighth of the picture
// is larger than any board. A header claiming more is refused before anything
// is allocated.
inline constexpr int MaxSide = 8 * 16 * 320;
// The largest board, in pixels each way (the colour planes hold 320 modules).
inline constexpr int MaxBoardSide = 16 * 320;

// Decodes the bytes of a JPEG file into an RGB32 picture for a board of that
// size in pixels (invalid: the largest board). A picture larger than the board
// is decoded at a reduced scale (down to an eighth) so that it comes as close
// to the board as the decoder can bring it, and only the part the board shows
// (from its top-left corner) is decoded: time and memory stay those of a
// board, whatever the header claims. A null image on any error (not JPEG,
// damaged data, too large); error then says why.
QImage decode(const QByteArray &data, QString *error = nullptr, QSize board = QSize());

// Reads and decodes a JPEG file.
QImage load(const QString &path, QString *error = nullptr, QSize board = QSize());

} // namespace JpegImage
