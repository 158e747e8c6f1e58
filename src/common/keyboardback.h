#pragma once

#include <QPointer>
#include <QWidget>

// Gives the keyboard back to the window that opened a modal chooser, when the
// chooser closes. Under a window manager the X focus can come back to that
// window while the chooser still blocks it; Qt then hands the focus on to the
// chooser, and once the chooser is gone no window of the program counts as
// active: X says the window has the focus, yet no key reaches it. So when no
// window is active a moment after the chooser (HandBackMs), the window asks
// the window manager for the focus again and becomes the active window, its
// focused control as it was. Where another window is active, or a dialog or
// a list is open, nothing is changed.
class KeyboardBack
{
public:
    // Longer than Qt's own wait after a window loses the focus (100 ms).
    static constexpr int HandBackMs = 300;

    explicit KeyboardBack(QWidget *opener) : m_window(opener ? opener->window() : nullptr) {}
    ~KeyboardBack();
    KeyboardBack(const KeyboardBack &) = delete;
    KeyboardBack &operator=(const KeyboardBack &) = delete;

private:
    QPointer<QWidget> m_window;
};
