#pragma once

#include <QByteArray>
#include <QImage>

// The sign lights a red and a green LED per pixel; every picture for the sign
// passes through these two one-bit planes. Eight pixels a byte, the first
// pixel of a group in the least significant bit. With the row order (setting
// `Direct` on) the bytes run row by row from the top, each row from the left;
// with the column order they run column by column from the left, each column
// from the top.
struct ColourPlanes {
    // Bytes of each plane: 81,920 pixels, so at most 320 modules of 16 x 16.
    static constexpr int Capacity = 10240;
    static constexpr int MaxModules = Capacity * 8 / 256;

    QByteArray RedPlane = QByteArray(Capacity, '\0');
    QByteArray GreenPlane = QByteArray(Capacity, '\0');

    void clear();

    // One frame as the sign data file holds it: the first PlaneBytes bytes of
    // the red plane, then those of the green plane.
    QByteArray frame(int width, int height) const;
};

// Bytes of one plane that a frame of width x height modules uses (32 per module).
int PlaneBytes(int width, int height);

// True for a sign size the planes can hold: at least one module each way and
// no more than MaxModules in all.
bool fitsPlanes(int width, int height);

// Clears both planes and fills them from the picture: the red bit of a pixel
// when its red channel is 80 or more, the green bit when its green channel is
// (red and green exchanged when swap is set); blue plays no part. Positions the
// picture does not cover are black. False (planes cleared) when the size does
// not fit the planes.
bool ImageToBitPlanes(const QImage &picture, int width, int height, bool swap, bool direct,
                      ColourPlanes &planes);

// The colour the sign lights for a pixel of this colour, by the same rule as
// ImageToBitPlanes: red, green, yellow or black (channels 0 or 255).
QRgb ledColour(QRgb colour);

// A black picture of 16*width x 16*height pixels with every lit pixel drawn as
// red, green or yellow (channels 0 or 255). A size that does not fit the planes
// gives a null image.
QImage BitPlanesToImage(const ColourPlanes &planes, int width, int height, bool direct);
