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
// box a control sits in becomes its description. A caption in one language
// only is read in the language in use (readCaptionsIn): a control named by
// it, a label or group showing it, a window titled by it. Names and descriptions a form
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

    // Captions written in one language only (a window's designed captions,
    // kept on screen) are read in this language: their name in it becomes
    // what a screen reader says and their tool tip. Until it is set they are
    // read as written.
    static void readCaptionsIn(bool korean);
    // text as a screen reader reads it in the language in use.
    static QString inLanguage(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
