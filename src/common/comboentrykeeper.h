#pragma once

#include <QObject>

class QComboBox;

// Keeps the current entry of every editable drop-down on the entry its text
// names, however the text got there (typed, or set by the program from a
// setting): Up and Down move on from the entry shown, and the list marks it.
// A text that names no entry leaves no entry current. (Qt changes the
// current entry of an editable drop-down only when an entry is chosen, so a
// text set from a setting showed "6" while the entry was still the first.)
// Installed on the application, it takes each drop-down when it is first
// laid out for showing.
class ComboEntryKeeper : public QObject
{
public:
    explicit ComboEntryKeeper(QObject *parent = nullptr);

    // Puts box in step now and keeps it so from now on.
    static void keep(QComboBox *box);
    // Shows text as box's current entry, adding it to the list first, in its
    // place among entries sorted as text, where the list lacks it (a port a
    // setting names that this computer does not list). An empty text leaves
    // no entry current.
    static void offer(QComboBox *box, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
