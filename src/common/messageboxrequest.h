#pragma once

#include <QColor>
#include <QString>

// What the program-wide message box is asked to show. The character and line
// counts size the box; buttons is 1 to 3.
struct MessageBoxRequest {
    QString text;
    QString button1;
    QString button2;
    QString button3;
    int chars = 0;
    int lines = 1;
    int buttons = 1;
    QColor color = Qt::black;
};

// Results of the message box: the first, second and third button, or 0 when
// the box was closed by its title bar.
enum MessageBoxResult : int {
    MbClosed = 0,
    MbFirst = 6,
    MbSecond = 7,
    MbThird = 2,
};
