#pragma once

#include <QPointer>
#include <QWidget>

// Disabling a window while it works takes the keyboard focus from the control
// that has it. This gives the focus back to that control when the window is
// enabled again, but only where nothing else has taken it meanwhile: the
// focus stays where the user put it.
class KeptFocus
{
public:
    void setWindowEnabled(QWidget *window, bool enabled);

private:
    QPointer<QWidget> m_focus;
};
