#pragma once

class QWidget;

// Gives Qt back the keyboard that X gave a window of the program while a
// modal chooser still blocked it. Qt hands such a focus on to the chooser, so
// once the chooser is gone X sends that window's keys while Qt counts no
// window active: Tab and the arrows do nothing. A moment after the chooser
// closes (HandBackMs) the window system is asked which window has the
// keyboard; only when it is a window of ours and none of ours is active does
// Qt hear of that focus again. Nothing asks the window manager or X for the
// focus: a window of another program, or another of ours, that has it keeps it.
class KeyboardBack
{
public:
    // Longer than Qt's own wait after a window loses the focus (100 ms).
    static constexpr int HandBackMs = 300;

    // Held while a chooser runs; its end starts the wait.
    KeyboardBack() = default;
    ~KeyboardBack();
    KeyboardBack(const KeyboardBack &) = delete;
    KeyboardBack &operator=(const KeyboardBack &) = delete;

    // Where X gives the keyboard to a shown window of ours that no modal
    // window blocks while Qt counts no window active, tells Qt that this
    // window has the focus, and returns it; otherwise changes nothing and
    // returns nullptr (also where the display is no X display).
    static QWidget *handBack();
};
