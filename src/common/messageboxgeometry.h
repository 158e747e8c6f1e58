#pragma once

#include <QRect>
#include <array>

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
