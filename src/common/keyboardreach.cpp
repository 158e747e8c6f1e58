/*
 * An application-wide event filter that acts on two key presses before the focused widget gets
 * them. Ctrl+Tab or Ctrl+Shift+Tab, without Alt or Meta, on a text edit or item view is consumed
 * and becomes a Tab-like focus step through moveFocus. A bare F10 in the active window, with no
 * popup open, goes to openMenus. Every other event passes on unchanged.
 */
#include "common/keyboardreach.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

// Controls that keep Tab (or the arrow keys and Tab) for themselves.
bool keepsTab(const QObject *object)
{
    return qobject_cast<const QTextEdit *>(object) || qobject_cast<const QPlainTextEdit *>(object)
           || qobject_cast<const QAbstractItemView *>(object);
}

// Makes the first visible, enabled, non-separator action current so the arrow keys start from it;
// a menu with no such action is left without one.
void chooseFirstItem(QMenu *menu)
{
    for (QAction *item : menu->actions()) {
        if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
            menu->setActiveAction(item);
            return;
        }
    }
}

// Opens the first visible, enabled entry that has a menu; false lets openMenus fall back to tool
// bars.
bool openMenuBar(QMenuBar *bar)
{
    for (QAction *entry : bar->actions()) {
        if (!entry->isVisible() || !entry->isEnabled() || !entry->menu())
            continue;
        bar->setActiveAction(entry);
        chooseFirstItem(entry->menu());
        return true;
    }
    return false;
}

// Focus moves as Tab would move it; focusNextPrevChild is protected, and a
// text area's own answers false when Tab types into it.
struct FocusMover : QWidget {
    using QWidget::focusNextPrevChild;
};

} // namespace

KeyboardReach::KeyboardReach(QObject *parent)
    : QObject(parent)
{
}

bool KeyboardReach::openMenus(QWidget *window)
{
    if (!window)
        return false;
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        // findChildren also reaches bars of child windows, so only bars whose own window is this
        // one count.
        if (bar->isVisible() && bar->isEnabled() && bar->window() == window && openMenuBar(bar))
            return true;
    }
    for (QToolBar *toolBar : window->findChildren<QToolBar *>()) {
        if (!toolBar->isVisible() || toolBar->window() != window)
            continue;
        for (QToolButton *button : toolBar->findChildren<QToolButton *>()) {
            QMenu *menu = button->menu();
            if (!menu || !button->isVisible() || !button->isEnabled())
                continue;
            // Not showMenu(), which waits for the menu to close.
            menu->popup(button->mapToGlobal(button->rect().bottomLeft()));
            chooseFirstItem(menu);
            return true;
        }
    }
    return false;
}

bool KeyboardReach::moveFocus(QWidget *widget, bool next)
{
    // Naming the protected member through FocusMover gives a plain QWidget member pointer, so it
    // can be called on the window without a cast.
    bool (QWidget::*move)(bool) = &FocusMover::focusNextPrevChild;
    return (widget->window()->*move)(next);
}

bool KeyboardReach::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keypad is masked so that the exact NoModifier test for F10 still holds.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (mods & Qt::ControlModifier)
        && !(mods & (Qt::AltModifier | Qt::MetaModifier)) && keepsTab(watched)) {
        const bool next = key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
        moveFocus(static_cast<QWidget *>(watched), next);
        return true;
    }
    if (key->key() == Qt::Key_F10 && mods == Qt::NoModifier && !QApplication::activePopupWidget()) {
        QWidget *window = static_cast<QWidget *>(watched)->window();
        if (window->isActiveWindow() && openMenus(window))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
