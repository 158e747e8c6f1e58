#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Gives every interactive control of a window a name a screen reader can read,
// in the language the window was built in. A button is named by its text (Qt
// does that); any other control by the label that stands before it in its
// layout (to its left in a grid row, with the heading above its column when
// there is one), else by its tool tip. Names a form sets itself are kept.
// Installed on the application, it names each window when it is shown.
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
    // The name a screen reader reads for the control: its accessible name, or
    // for a button its text.
    static QString spokenName(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
