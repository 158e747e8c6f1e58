/*
 * Supplies the accessibility interface for Qt buttons: the factory returns a ButtonAccessible for
 * any QAbstractButton, and install registers it once, together with the drop-down and tick-list
 * factories. The interface reads role and state from the live button. It names a button by its
 * text with mnemonic marks removed, or else by its tool tip. It offers one action: show the menu
 * of a tool button that has one, else toggle or press. Actions are withheld while the button is
 * disabled or its window lies outside the active modal dialog.
 */
#include "common/buttonaccessible.h"

#include "common/checklistaccessible.h"
#include "common/comboaccessible.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>

namespace {

QAccessibleInterface *buttonFactory(const QString &, QObject *object)
{
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return new ButtonAccessible(button);
    return nullptr;
}

// A window under a modal dialog takes no input, and so no action either.
bool blockedByModal(const QWidget *widget)
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    // Walks from the widget's window up through the windows that own it; reaching the modal one
    // means the widget sits in that dialog or in a window it owns, so it stays usable.
    for (const QWidget *w = widget->window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w == modal)
            return false;
    }
    return true;
}

QMenu *menuOf(const QAbstractButton *button)
{
    auto *tool = qobject_cast<const QToolButton *>(button);
    return tool ? tool->menu() : nullptr;
}

} // namespace

ButtonAccessible::ButtonAccessible(QAbstractButton *button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

QAbstractButton *ButtonAccessible::button() const
{
    return static_cast<QAbstractButton *>(widget());
}

QAccessible::Role ButtonAccessible::role() const
{
    // A toggle button reads as a check box, so its state is read out when it
    // is off as well as when it is on (Qt has no toggle-button role).
    if (qobject_cast<const QCheckBox *>(button()) || (button()->isCheckable() && !qobject_cast<const QRadioButton *>(button())))
        return QAccessible::CheckBox;
    if (qobject_cast<const QRadioButton *>(button()))
        return QAccessible::RadioButton;
    if (menuOf(button()))
        return QAccessible::ButtonMenu;
    return QAccessible::Button;
}

QAccessible::State ButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = button()->isCheckable();
    s.checked = button()->isChecked();
    s.pressed = button()->isDown();
    s.hasPopup = menuOf(button()) != nullptr;
    if (auto *push = qobject_cast<const QPushButton *>(button()))
        s.defaultButton = push->isDefault();
    return s;
}

QString ButtonAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        QString name = button()->text();
        // Removes each & not followed by another, so "&Save" reads "Save" and "A && B" reads "A &
        // B".
        name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        return name.isEmpty() ? button()->toolTip() : name;
    }
    if (t == QAccessible::Accelerator && !button()->shortcut().isEmpty())
        return button()->shortcut().toString(QKeySequence::NativeText);
    return QAccessibleWidget::text(t);
}

QStringList ButtonAccessible::actionNames() const
{
    if (!widget()->isEnabled() || blockedByModal(widget()))
        return {};
    if (menuOf(button()))
        return {showMenuAction()};
    return {button()->isCheckable() ? toggleAction() : pressAction()};
}

void ButtonAccessible::doAction(const QString &actionName)
{
    if (!widget()->isEnabled() || blockedByModal(widget()))
        return;
    if (actionName == showMenuAction() && menuOf(button())) {
        // menuOf finds a menu only on a QToolButton, so the button is one here.
        static_cast<QToolButton *>(button())->showMenu();
        return;
    }
    if (actionName == toggleAction() || actionName == pressAction()) {
        // click() emits the button's signals as a mouse click does, so a checkable button both
        // flips and runs its command.
        button()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList ButtonAccessible::keyBindingsForAction(const QString &actionName) const
{
    if ((actionName == toggleAction() || actionName == pressAction()) && !button()->shortcut().isEmpty())
        return {button()->shortcut().toString(QKeySequence::NativeText)};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void ButtonAccessible::install()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(buttonFactory);
        QAccessible::installFactory(ComboAccessible::factory);
        QAccessible::installFactory(CheckListAccessible::factory);
    }
    // The flag keeps a second call from registering the three factories again.
    installed = true;
}
