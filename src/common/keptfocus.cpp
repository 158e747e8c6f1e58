/*
 * Disabling remembers the focused control only if it is inside that window; enabling forgets it
 * and refocuses it if still enabled, visible and unreplaced.
 */
#include "common/keptfocus.h"

#include <QApplication>

void KeptFocus::setWindowEnabled(QWidget *window, bool enabled)
{
    if (!enabled) {
        QWidget *focus = QApplication::focusWidget();
        m_focus = focus && focus->window() == window ? focus : nullptr;
        window->setEnabled(false);
        return;
    }
    window->setEnabled(true);
    QWidget *kept = std::exchange(m_focus, nullptr);
    if (kept && !window->focusWidget() && kept->isEnabled() && kept->isVisible())
        kept->setFocus(Qt::OtherFocusReason);
}
