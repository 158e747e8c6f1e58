#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Gives every interactive control of a window a name a screen reader can read,
// in the language the window was built in. A button with words on it is named
// by them; one that shows a symbol, one letter or only a picture by its tool
// tip. Any other control is named by the label that stands before it in its
// layout (to its left in a grid row, with the heading above its column when
// there is one), else by its tool tip, else by its group box's title. The group
// box a control sits in becomes its description. Names and descriptions a form
// sets itself are kept. Installed on the application, it names each window
// when it is shown.
class AccessibleNamer : public QObject
{
public:
    explicit AccessibleNamer(QObject *parent = nullptr);

    // Names the controls of window (and of the windows inside it) now; names
    // given here before are worked out again, so they follow changed captions.
    static void nameControls(QWidget *window);
    // A control a person can act on (buttons, fields, lists, sliders), as
    // opposed to labels, panels and the parts of Qt's compound controls.
    static bool isInteractive(const QWidget *widget);
    // The name a screen reader reads for the control, as its accessibility
    // interface gives it.
    static QString spokenName(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
