#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// JPEG pictures chosen as display images, decoded with libjpeg. Nothing is
// ever written as JPEG.
namespace JpegImage {

// Largest picture decoded, each way; a header claiming more is refused rather
// than allocated.
inline constexpr int MaxSide = 16384;

// Decodes the bytes of a JPEG file into an RGB32 picture. A null image on any
// error (not JPEG, damaged data, too large); error then says why.
QImage decode(const QByteArray &data, QString *error = nullptr);

// Reads and decodes a JPEG file.
QImage load(const QString &path, QString *error = nullptr);

} // namespace JpegImage
