#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <climits>

// JPEG pictures chosen as display images, decoded with libjpeg. Nothing is
// ever written as JPEG.
namespace JpegImage {

// Largest picture side taken, each way; a header claiming more is refused
// before anything is allocated.
inline constexpr int MaxSide = 8 * 16 * 320;
// The largest board, in pixels each way (the colour planes hold 320 modules).
inline constexpr int MaxBoardSide = 16 * 320;
// Most memory the decoder itself may take. A file in several scans
// (progressive, or one scan per colour) keeps the coefficients of the whole
// picture until its last scan: one whose header needs more is refused before
// anything is decoded.
inline constexpr long MaxDecoderBytes = 96L << 20;
// Most coefficient blocks the scans of a file may walk in all (a scan walks
// every block of its colours): past it the file is refused as too large.
inline constexpr long long MaxScanWork = 64LL << 20;

// A decoded picture: the top-left part of it the board shows.
struct Decoded {
    QImage image;          // null when nothing could be decoded; error says why
    QSize size;            // the picture's size as its header claims it
    bool tooLarge = false; // refused for its size or the work it would take
    // The file was cut or damaged inside the part shown; rows from firstBadRow
    // on held no picture data and are black.
    bool damaged = false;
    int firstBadRow = INT_MAX;
    QString error;
};

// Decodes the bytes of a JPEG file into an RGB32 picture of the part a board of
// that size in pixels shows from the top-left corner (invalid board: the
// largest board). Only that part is decoded: columns beyond it are cropped and
// rows below it never read, so time and memory stay those of the board,
// whatever the header claims (a file in several scans within the limits above).
Decoded decodePart(const QByteArray &data, QSize board = QSize());

// The picture of decodePart(); a null image on any error (error then says why).
QImage decode(const QByteArray &data, QString *error = nullptr, QSize board = QSize());

// Reads and decodes a JPEG file.
QImage load(const QString &path, QString *error = nullptr, QSize board = QSize());

} // namespace JpegImage
