#pragma once

#include <QByteArray>
#include <QImage>

// Bitmaps saved for the sign (rendered texts, grabbed lines): Windows BMP,
// 24 bits a pixel, no compression, a 14-byte file header and a 40-byte info
// header, no colour table, rows bottom-up, each padded to a multiple of 4 bytes.
QByteArray encodeBmp24(const QImage &image);
