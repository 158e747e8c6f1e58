/*
 * Turns a picture into its board look: it converts the picture to colour planes at the board size
 * divided by 16, then draws those planes back. A failed or wrongly sized result becomes a black
 * board.
 */
#include "content/ledpicture.h"

#include "schedule/colourplanes.h"

QImage ledPicture(const QImage &picture, QSize board, bool direct)
{
    const int width = board.width() / 16;
    const int height = board.height() / 16;
    ColourPlanes planes;
    QImage led;
    if (ImageToBitPlanes(picture, width, height, false, direct, planes))
        led = BitPlanesToImage(planes, width, height, direct);
    if (led.size() != board) {
        led = QImage(board.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
        led.fill(Qt::black);
    }
    return led;
}
