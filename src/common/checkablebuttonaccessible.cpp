/*
 * Gives each checkable button an accessible interface through a factory that install() registers
 * with QAccessible; the factory returns nullptr for any object that is not a checkable button. The
 * interface takes its role from the button's class and reports the check and pressed state. When
 * no accessible name was set, it takes a name from the button's text. Both Toggle and Press click
 * the button while it is enabled.
 */
#include "common/checkablebuttonaccessible.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

QAccessible::Role roleOf(const QAbstractButton *button)
{
    if (qobject_cast<const QCheckBox *>(button))
        return QAccessible::CheckBox;
    if (qobject_cast<const QRadioButton *>(button))
        return QAccessible::RadioButton;
    return QAccessible::Button;
}

QAccessibleInterface *checkableButtonFactory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (button && button->isCheckable())
        return new CheckableButtonAccessible(button);
    return nullptr;
}

} // namespace

CheckableButtonAccessible::CheckableButtonAccessible(QAbstractButton *button)
    : QAccessibleWidget(button, roleOf(button))
{
}

QAbstractButton *CheckableButtonAccessible::button() const
{
    return static_cast<QAbstractButton *>(widget());
}

QAccessible::State CheckableButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    s.pressed = button()->isDown();
    return s;
}

QString CheckableButtonAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        QString name = button()->text();
        // Mnemonic markers are dropped: "&Send" becomes "Send". The lookahead spares the first of
        // a pair, so "A && B" becomes "A & B".
        name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        // A button showing only an icon has no text, so its tooltip names it.
        return name.isEmpty() ? button()->toolTip() : name;
    }
    return QAccessibleWidget::text(t);
}

QStringList CheckableButtonAccessible::actionNames() const
{
    // Only Toggle is listed, though doAction() also accepts Press.
    return {toggleAction()};
}

void CheckableButtonAccessible::doAction(const QString &actionName)
{
    if (actionName == toggleAction() || actionName == pressAction()) {
        // On a disabled button the action does nothing, and the early return keeps it from
        // reaching the base class.
        if (widget()->isEnabled())
            button()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList CheckableButtonAccessible::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == toggleAction())
        return button()->shortcut().isEmpty() ? QStringList() : QStringList{button()->shortcut().toString()};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void CheckableButtonAccessible::install()
{
    // The flag keeps repeated calls from registering the factory more than once.
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(checkableButtonFactory);
    installed = true;
}
