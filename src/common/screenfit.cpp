#include "common/screenfit.h"

#include <QScreen>
#include <QWidget>

void fitWindowToScreen(QWidget *window)
{
    QScreen *where = window->screen();
    if (!where)
        return;
    const QRect room = where->availableGeometry();
    // The frame is not known before the first show: leave room for a title bar.
    const QMargins frame = window->isVisible() ? QMargins() : QMargins(4, 30, 4, 4);
    const QSize fits(qMin(window->width(), room.width() - frame.left() - frame.right()),
                     qMin(window->height(), room.height() - frame.top() - frame.bottom()));
    window->resize(fits.expandedTo(window->minimumSizeHint()).boundedTo(window->size()));
    QRect placed(QPoint(), window->size().grownBy(frame));
    placed.moveCenter(room.center());
    placed.moveTopLeft(QPoint(qMax(room.left(), placed.left()), qMax(room.top(), placed.top())));
    window->move(placed.topLeft());
}
