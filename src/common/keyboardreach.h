#pragma once

#include <QObject>

class QWidget;

// Keys that take a keyboard user out of a control that keeps Tab for itself,
// and into a window's menus, in every window of the program: Ctrl+Tab and
// Ctrl+Shift+Tab leave a text area or a grid for the next or the previous
// control; F10 opens the active window's first menu. Installed on the
// application.
class KeyboardReach : public QObject
{
public:
    explicit KeyboardReach(QObject *parent = nullptr);

    // Opens the first menu of window with its first command chosen: the
    // menu bar's, else the first menu button's on a tool bar. False when the
    // window has neither.
    static bool openMenus(QWidget *window);
    // Moves the focus of widget's window to the next (or previous) control.
    static bool moveFocus(QWidget *widget, bool next);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
