#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

// What a screen reader sees of a checkable button or check box. Its Toggle
// action clicks the button, as a mouse click or the space bar does, so that
// the command behind the button runs; Qt's own interface only flips the check
// state, which leaves the button checked with nothing started.
class CheckableButtonAccessible : public QAccessibleWidget
{
public:
    explicit CheckableButtonAccessible(QAbstractButton *button);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    // Installs the interface for every checkable button of the program.
    static void install();

private:
    QAbstractButton *button() const;
};
