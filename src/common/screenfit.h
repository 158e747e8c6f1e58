#pragma once

class QWidget;

// Makes a window about to be shown for the first time no larger than the
// available room of its screen, frame included, and puts it in the room's
// centre. Its controls scroll or shrink where the window is smaller than
// designed.
void fitWindowToScreen(QWidget *window);
