#include "common/messageboxgeometry.h"

#include <algorithm>

namespace {
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 29;
constexpr int ButtonGap = 10;
constexpr int LabelTop = 18;
} // namespace

namespace {

// The label at top 18 with the buttons 12 below it and the box 110 taller.
void placeBelowLabel(MessageBoxGeometry &g, int buttonCount)
{
    g.height = g.label.height() + 110;
    const int buttonTop = LabelTop + g.label.height() + 12;
    // Hidden buttons still get their places; integer division truncates toward zero.
    const int firstLeft = (g.width - buttonCount * (ButtonWidth + ButtonGap)) / 2;
    for (int i = 0; i < 3; ++i)
        g.buttons[size_t(i)] = QRect(firstLeft + i * (ButtonWidth + ButtonGap), buttonTop, ButtonWidth, ButtonHeight);
}

} // namespace

MessageBoxGeometry messageBoxGeometry(int chars, int lines, int buttonCount)
{
    MessageBoxGeometry g;

    // 24 pixels per character, clamped between a narrow and a wide box.
    const qint64 c = qint64(chars) * 24;
    if (c <= 312)
        g.width = 300;
    else if (c <= 584)
        g.width = int(c) + 14;
    else
        g.width = 598;

    const int labelHeight = std::max(0, 18 + 13 * lines);
    g.label = QRect(0, LabelTop, g.width - 18, labelHeight);
    placeBelowLabel(g, buttonCount);

    g.visible = {true, buttonCount != 1, buttonCount != 1 && buttonCount != 2};
    return g;
}

MessageBoxGeometry fitMessageBox(const MessageBoxGeometry &designed, int buttonCount, int roomWidth,
                                 const std::function<int(int)> &textHeight)
{
    if (designed.width <= roomWidth && textHeight(designed.label.width()) <= designed.label.height())
        return designed;
    MessageBoxGeometry g = designed;
    // Never narrower than its buttons: past that the window scrolls.
    const int buttonsWidth = buttonCount * (ButtonWidth + ButtonGap) + ButtonGap;
    g.width = std::max(std::min(designed.width, roomWidth), std::min(designed.width, buttonsWidth));
    const int labelWidth = g.width - 18;
    g.label = QRect(9, LabelTop, labelWidth, std::max(designed.label.height(), textHeight(labelWidth)));
    placeBelowLabel(g, buttonCount);
    return g;
}
