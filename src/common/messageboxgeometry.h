#pragma once

#include <QRect>
#include <array>
#include <functional>

// Size and places of the program-wide message box. The box is sized from the
// caller's character and line counts, never from the text itself, so every
// box of a given kind looks the same whatever language is loaded.
struct MessageBoxGeometry {
    int width = 0;
    int height = 0;
    QRect label;
    std::array<QRect, 3> buttons;      // first, second, third
    std::array<bool, 3> visible{};     // which buttons show
};

MessageBoxGeometry messageBoxGeometry(int chars, int lines, int buttonCount);

// The designed box made to fit the room there is: no wider than roomWidth,
// and tall enough for its text as the text wraps in the label's width
// (textHeight gives that height for a width). A box that fits as designed
// keeps its designed geometry; one that does not gets its label 9 pixels in
// from either side, as the text now fills the label's width.
MessageBoxGeometry fitMessageBox(const MessageBoxGeometry &designed, int buttonCount, int roomWidth,
                                 const std::function<int(int)> &textHeight);
