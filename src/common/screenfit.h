#pragma once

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
