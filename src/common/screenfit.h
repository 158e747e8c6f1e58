#pragma once

#include <QSize>

class QWidget;

// Makes every window of the program, when it first shows, fit the available
// room of its screen, frame included (a small or scaled screen may be
// smaller than a window's designed minimum). Called once at start-up.
void installWindowFit();

// The same for one window about to be shown for the first time: no larger
// than the room, and inside it. Where the window's content cannot shrink that
// far, the content is moved into a scroll area, so every control stays
// reachable. A window it fitted is left alone afterwards.
void fitWindowToScreen(QWidget *window);

// The room a window's content has on the screen it shows on (its owner's,
// for one not shown yet): the screen's available area less the window's frame.
QSize roomInside(const QWidget *window);

// Marks a part of a main window that, when the window is too small for it,
// scrolls sideways by itself while the window as a whole scrolls up and down:
// what lies beside the part (a column of commands) stays in view at any width,
// and the window has one scroll bar each way. Unmarked, the window's central
// area scrolls both ways.
void scrollSidewaysWhenCramped(QWidget *part);
