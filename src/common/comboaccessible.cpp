#include "common/comboaccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace {

constexpr const char *kMarked = "lumorCurrentEntryMarked";

// The closed list's selection is what a screen reader reads as the chosen
// entry; the drop-down itself selects it only when the list opens. select()
// leaves the list's current entry alone, so no highlight signal goes out.
// In an editable drop-down the entry is the one the typed text names, if any.
void selectCurrentEntry(QComboBox *combo)
{
    QAbstractItemView *view = combo->view();
    QItemSelectionModel *selection = view ? view->selectionModel() : nullptr;
    if (!selection || view->isVisible())
        return;
    int row = combo->currentIndex();
    if (combo->isEditable() && combo->lineEdit() && combo->itemText(row) != combo->lineEdit()->text())
        row = combo->findText(combo->lineEdit()->text(), Qt::MatchExactly);
    const QModelIndex current = combo->model()->index(row, combo->modelColumn(), combo->rootModelIndex());
    if (current.isValid())
        selection->select(current, QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
}

} // namespace

ComboAccessible::ComboAccessible(QComboBox *combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox)
{
    markCurrentEntry(combo);
}

void ComboAccessible::markCurrentEntry(QComboBox *combo)
{
    if (combo->property(kMarked).toBool())
        return;
    combo->setProperty(kMarked, true);
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] { selectCurrentEntry(combo); });
    QObject::connect(combo, &QComboBox::editTextChanged, combo, [combo] { selectCurrentEntry(combo); });
    selectCurrentEntry(combo);
}

QAccessibleInterface *ComboAccessible::factory(const QString &, QObject *object)
{
    if (auto *combo = qobject_cast<QComboBox *>(object))
        return new ComboAccessible(combo);
    return nullptr;
}

QAccessibleInterface *ComboAccessible::parent() const
{
    // A cell's drop-down lies on its view's viewport: it is read as the view's.
    QWidget *holder = combo()->parentWidget();
    auto *view = holder ? qobject_cast<QAbstractItemView *>(holder->parentWidget()) : nullptr;
    if (view && view->viewport() == holder)
        return QAccessible::queryAccessibleInterface(view);
    return QAccessibleWidget::parent();
}

QComboBox *ComboAccessible::combo() const
{
    return static_cast<QComboBox *>(widget());
}

QString ComboAccessible::entry() const
{
    if (combo()->isEditable() && combo()->lineEdit())
        return combo()->lineEdit()->text();
    // An entry with a name of its own (a caption given in one language only,
    // named in the other) is read by that name, as its list item is.
    const QString named = combo()->currentData(Qt::AccessibleTextRole).toString();
    return named.isEmpty() ? combo()->currentText() : named;
}

QString ComboAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return entry();
    return QAccessibleWidget::text(t);
}

void *ComboAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

void ComboAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString ComboAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = entry();
    startOffset = qBound(0, startOffset, int(shown.size()));
    endOffset = endOffset < 0 ? int(shown.size()) : qBound(startOffset, endOffset, int(shown.size()));
    return shown.mid(startOffset, endOffset - startOffset);
}

int ComboAccessible::characterCount() const
{
    return int(entry().size());
}

QString ComboAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return QString();
}

QAccessible::State ComboAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = combo()->view() && combo()->view()->isVisible();
    s.editable = combo()->isEditable();
    return s;
}

// The entries' list first, then the text field of an editable drop-down.
int ComboAccessible::childCount() const
{
    return combo()->isEditable() ? 2 : 1;
}

QAccessibleInterface *ComboAccessible::child(int index) const
{
    if (index == 0) {
        // Filled or set without signals, the list may not yet show the entry.
        selectCurrentEntry(combo());
        return QAccessible::queryAccessibleInterface(combo()->view());
    }
    if (index == 1 && combo()->isEditable())
        return QAccessible::queryAccessibleInterface(combo()->lineEdit());
    return nullptr;
}

int ComboAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    if (child->object() == combo()->view())
        return 0;
    if (combo()->isEditable() && child->object() == combo()->lineEdit())
        return 1;
    return -1;
}

QStringList ComboAccessible::actionNames() const
{
    if (!widget()->isEnabled())
        return {};
    return {showMenuAction(), pressAction()};
}

void ComboAccessible::doAction(const QString &actionName)
{
    if (!widget()->isEnabled() || (actionName != showMenuAction() && actionName != pressAction()))
        return;
    if (combo()->view()->isVisible())
        combo()->hidePopup();
    else
        combo()->showPopup();
}
