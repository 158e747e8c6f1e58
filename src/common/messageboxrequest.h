#pragma once

#include <QColor>
#include <QString>

#include <algorithm>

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
    // Window title: the caption record's MessageCaption of the language in use.
    // Empty: the built-in Korean title.
    QString caption;
};

// A message as boxes show it: between CR LF pairs, a blank line above and below.
inline QString boxedText(const QString &message)
{
    return QStringLiteral("\r\n") + message + QStringLiteral("\r\n");
}

// A box with one button: the text, the button's caption, and the character and
// line counts that size it.
inline MessageBoxRequest oneButtonBox(const QString &text, const QString &button, int chars, int lines)
{
    MessageBoxRequest r;
    r.text = text;
    r.button1 = button;
    r.chars = chars;
    r.lines = lines;
    r.buttons = 1;
    return r;
}

// The usual one-button box of an operation: the message between CR LF pairs,
// sized for its length less two characters on three lines.
inline MessageBoxRequest oneButtonBox(const QString &message, const QString &button)
{
    return oneButtonBox(boxedText(message), button, int(message.size()) - 2, 3);
}

// A notice of two lines, what failed and then why, sized for the longer.
inline MessageBoxRequest twoLineBox(const QString &first, const QString &second, const QString &button)
{
    const QString crlf = QStringLiteral("\r\n");
    return oneButtonBox(crlf + first + crlf + second + crlf, button, int(std::max(first.size(), second.size())) - 2, 4);
}

// A question with two or three answers (the captions of the buttons), the text
// between CR LF pairs, sized for its length and four characters more on three lines.
inline MessageBoxRequest questionBox(const QString &question, const QString &button1, const QString &button2,
                                     const QString &button3 = QString())
{
    MessageBoxRequest r = oneButtonBox(boxedText(question), button1, int(question.size()) + 4, 3);
    r.button2 = button2;
    r.button3 = button3;
    r.buttons = button3.isEmpty() ? 2 : 3;
    return r;
}

// Results of the message box: the first, second and third button, or 0 when
// the box was closed by its title bar.
enum MessageBoxResult : int {
    MbClosed = 0,
    MbFirst = 6,
    MbSecond = 7,
    MbThird = 2,
};
