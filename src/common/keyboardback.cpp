#include "common/keyboardback.h"

#include <QApplication>
#include <QTimer>

KeyboardBack::~KeyboardBack()
{
    if (!m_window)
        return;
    // Right after the chooser closes no window is active yet as a rule: the
    // window manager's focus comes back a moment later. Only where it has not
    // by then is the keyboard handed back.
    QTimer::singleShot(HandBackMs, m_window, [window = m_window] {
        if (!window || !window->isVisible() || QApplication::activeWindow() || QApplication::activeModalWidget()
            || QApplication::activePopupWidget())
            return;
        window->activateWindow();
        QApplication::setActiveWindow(window);
    });
}
