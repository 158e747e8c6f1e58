#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// A picture as the board shows it: board-sized, every pixel black, red, green
// or yellow, by the same planes the sign data is built from. Pixels the picture
// does not cover are black; a board the planes cannot hold stays black.
QImage ledPicture(const QImage &picture, QSize board, bool direct);
