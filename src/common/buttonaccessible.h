#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

// What a screen reader sees of a button, check box or radio button. Its press
// and toggle actions click the button, as the mouse or the space bar does, so
// the command behind a checkable button runs; Qt's own interface only flips
// the check state, which leaves the button down with nothing started. Whether
// the button is checkable is read at each call, since the interface may be
// made before the button is set up.
class ButtonAccessible : public QAccessibleWidget
{
public:
    explicit ButtonAccessible(QAbstractButton *button);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    // Installs the interface for every button of the program, and the
    // drop-downs' (ComboAccessible) and the lists with ticks' (CheckListAccessible).
    static void install();

private:
    QAbstractButton *button() const;
};
