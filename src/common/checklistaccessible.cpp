/*
 * Gives a list or table view marked by markCheckList() an accessible interface whose children are
 * cell objects made on demand. A table's children are numbered row by row after a leading heading
 * row and heading column, so child 0 is the corner; a list's child number is the row. child()
 * creates each cell, registers it with QAccessible and keeps its id in m_children. It reuses a
 * cell while the cell still names the same model entry, and modelChange() and the destructor drop
 * them all. Cells read text, state and position from the model and view, and their Toggle flips an
 * entry's tick or its selection.
 */
#include "common/checklistaccessible.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

namespace {

// Property name that markCheckList() sets on a view and factory() reads.
constexpr const char *kCheckList = "lumorCheckList";

// An entry of the view, a column or row heading, or a table's corner.
class CheckListCell : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface
{
public:
    // Entries follow a model entry; headings and the corner are fixed by row and column, with -1
    // standing for the heading row or column.
    enum Kind { Item, ColumnHeading, RowHeading, Corner };

    CheckListCell(QAbstractItemView *view, Kind kind, int row, int column)
        : m_view(view), m_kind(kind), m_row(row), m_column(column)
    {
        // Only an entry keeps a persistent index, which follows the entry when rows move and goes
        // invalid when it is removed.
        if (kind == Item)
            m_index = view->model()->index(row, column, view->rootIndex());
    }

    // CheckListAccessible::child() calls this to tell whether a cached cell still stands at the
    // same child number.
    bool matches(Kind kind, int row, int column) const
    {
        if (kind != m_kind)
            return false;
        if (kind == Item)
            return m_index.isValid() && m_index.row() == row && m_index.column() == column;
        return row == m_row && column == m_column;
    }

    // A cell turns invalid once its view is destroyed (the QPointer goes null), the model is
    // unset, or its entry is removed.
    bool isValid() const override { return m_view && m_view->model() && (m_kind != Item || m_index.isValid()); }
    // A cell has no QObject, so its parent finds it by its registered id rather than by object.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        switch (m_kind) {
        case Item:
            if (t == QAccessible::Name) {
                // A spoken form set on the entry wins over the shown text.
                const QVariant spoken = m_index.data(Qt::AccessibleTextRole);
                return spoken.isValid() ? spoken.toString() : m_index.data(Qt::DisplayRole).toString();
            }
            if (t == QAccessible::Description)
                return m_index.data(Qt::AccessibleDescriptionRole).toString();
            return QString();
        case ColumnHeading:
            return t == QAccessible::Name ? m_view->model()->headerData(m_column, Qt::Horizontal).toString() : QString();
        case RowHeading:
            return t == QAccessible::Name ? m_view->model()->headerData(m_row, Qt::Vertical).toString() : QString();
        case Corner:
            return QString();
        }
        return QString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // Headings have a place only in a table view; anything else gets an empty rectangle.
        auto *table = qobject_cast<QTableView *>(m_view.data());
        if (m_kind == Item) {
            const QRect r = m_view->visualRect(m_index);
            // visualRect() is in viewport coordinates, so it is moved to screen coordinates.
            return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
        }
        if (m_kind == ColumnHeading && table) {
            QHeaderView *h = table->horizontalHeader();
            // sectionViewportPosition() gives the column's left edge within the header, scroll
            // included; the heading spans the header's full height.
            return QRect(h->mapToGlobal(QPoint(h->sectionViewportPosition(m_column), 0)),
                         QSize(h->sectionSize(m_column), h->height()));
        }
        if (m_kind == RowHeading && table) {
            QHeaderView *h = table->verticalHeader();
            return QRect(h->mapToGlobal(QPoint(0, h->sectionViewportPosition(m_row))), QSize(h->width(), h->sectionSize(m_row)));
        }
        return QRect();
    }

    QAccessible::Role role() const override
    {
        switch (m_kind) {
        // Matches the parent's role: entries of a table are cells, entries of a list are list
        // items.
        case Item: return qobject_cast<QTableView *>(m_view.data()) ? QAccessible::Cell : QAccessible::ListItem;
        case ColumnHeading: return QAccessible::ColumnHeader;
        case RowHeading: return QAccessible::RowHeader;
        case Corner: return QAccessible::Pane;
        }
        return QAccessible::NoRole;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        // Headings and the corner report no state except being invisible once invalid.
        if (!isValid() || m_kind != Item) {
            s.invisible = !isValid();
            return s;
        }
        const Qt::ItemFlags flags = m_index.flags();
        s.disabled = !(flags & Qt::ItemIsEnabled);
        if (flags & Qt::ItemIsSelectable) {
            s.selectable = true;
            s.focusable = true;
            s.selected = isSelected();
        }
        // Focused only while the view has focus and this is its current entry;
        // QModelIndex(m_index) turns the persistent index into a plain one for the comparison.
        s.focused = m_view->hasFocus() && m_view->currentIndex() == QModelIndex(m_index);
        // An entry scrolled out of the viewport reads as invisible.
        s.invisible = !m_view->viewport()->rect().intersects(m_view->visualRect(m_index));
        const QVariant tick = m_index.data(Qt::CheckStateRole);
        // A tick is reported only when the entry is user-checkable and actually holds a check
        // state; a flag with no data reads as not checkable.
        if ((flags & Qt::ItemIsUserCheckable) && tick.isValid()) {
            s.checkable = true;
            s.checked = tick.toInt() == Qt::Checked;
            s.checkStateMixed = tick.toInt() == Qt::PartiallyChecked;
        }
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        // Only entries offer actions; headings and the corner give table-cell data but no Toggle.
        if (t == QAccessible::ActionInterface && m_kind == Item)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    bool isSelected() const override
    {
        return m_kind == Item && isValid() && m_view->selectionModel()
               && m_view->selectionModel()->isSelected(m_index);
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // The parent is taken to be a CheckListAccessible, which factory() makes for a marked
        // view.
        auto *table = static_cast<CheckListAccessible *>(parent());
        if (!table || !qobject_cast<QTableView *>(m_view.data()))
            return {};
        // With row -1, logicalIndex() gives a heading's child number: in a table of 3 columns,
        // column 1's heading is 0*4+1+1 = 2.
        return {table->child(table->logicalIndex(-1, m_column))};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        auto *table = static_cast<CheckListAccessible *>(parent());
        if (!table || !qobject_cast<QTableView *>(m_view.data()))
            return {};
        // With column -1, row 0's heading in that table is 1*4-1+1 = 4.
        return {table->child(table->logicalIndex(m_row, -1))};
    }
    // An entry reports where it is now, which can differ from where it was made once rows move;
    // m_row and m_column serve only after the index goes invalid.
    int columnIndex() const override { return m_kind == Item && m_index.isValid() ? m_index.column() : m_column; }
    int rowIndex() const override { return m_kind == Item && m_index.isValid() ? m_index.row() : m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    QStringList actionNames() const override
    {
        // A disabled or removed entry offers no action.
        if (!isValid() || !(m_index.flags() & Qt::ItemIsEnabled))
            return {};
        return {toggleAction()};
    }

    void doAction(const QString &name) override
    {
        if (name != toggleAction() || !isValid() || !(m_index.flags() & Qt::ItemIsEnabled))
            return;
        const QVariant tick = m_index.data(Qt::CheckStateRole);
        if ((m_index.flags() & Qt::ItemIsUserCheckable) && tick.isValid()) {
            // The tick changes, as a click or Space on it changes it.
            const Qt::CheckState next = tick.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
            // The tick is written to the model directly, and the model's setData() decides whether
            // it takes.
            m_view->model()->setData(m_index, next, Qt::CheckStateRole);
            return;
        }
        // An entry without a tick is chosen (or left), as Qt's interface does.
        QItemSelectionModel *selection = m_view->selectionModel();
        if (!selection || !(m_index.flags() & Qt::ItemIsSelectable))
            return;
        // In a view that selects whole rows, the whole row is chosen along with the entry.
        const QItemSelectionModel::SelectionFlags rows =
            m_view->selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
        // Toggle on a selected entry clears it. Under single selection, choosing an entry clears
        // the others first.
        if (isSelected())
            selection->select(m_index, QItemSelectionModel::Deselect | rows);
        else if (m_view->selectionMode() == QAbstractItemView::SingleSelection)
            selection->select(m_index, QItemSelectionModel::ClearAndSelect | rows);
        else
            selection->select(m_index, QItemSelectionModel::Select | rows);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The QPointer notices when the view is destroyed; isValid() then fails and the methods return
    // empty results.
    QPointer<QAbstractItemView> m_view;
    Kind m_kind;
    QPersistentModelIndex m_index;
    // Set at construction; headings always use them, and entries only once their index has gone
    // invalid.
    int m_row;
    int m_column;
};

} // namespace

CheckListAccessible::CheckListAccessible(QAbstractItemView *view)
    : QAccessibleWidget(view, QAccessible::Table)
{
}

CheckListAccessible::~CheckListAccessible()
{
    // Cells registered by child() belong to QAccessible's registry, so they are deleted through it
    // here.
    forgetChildren();
}

void CheckListAccessible::markCheckList(QAbstractItemView *view)
{
    view->setProperty(kCheckList, true);
    // With a screen reader running, setting the view up has made Qt's
    // interface already: it is dropped, and the next question makes this one.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view);
    // An interface of this class is left in place, so marking a view twice keeps its interface.
    if (face && !dynamic_cast<CheckListAccessible *>(face))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

QAccessibleInterface *CheckListAccessible::factory(const QString &, QObject *object)
{
    auto *view = qobject_cast<QAbstractItemView *>(object);
    // Only marked views get this interface; any other object gets nullptr, leaving it to other
    // factories.
    if (view && view->property(kCheckList).toBool())
        return new CheckListAccessible(view);
    return nullptr;
}

QAbstractItemView *CheckListAccessible::view() const
{
    return static_cast<QAbstractItemView *>(widget());
}

bool CheckListAccessible::isTable() const
{
    return qobject_cast<const QTableView *>(view()) != nullptr;
}

QAccessible::Role CheckListAccessible::role() const
{
    return isTable() ? QAccessible::Table : QAccessible::List;
}

int CheckListAccessible::rowCount() const
{
    return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0;
}

int CheckListAccessible::columnCount() const
{
    return view()->model() ? view()->model()->columnCount(view()->rootIndex()) : 0;
}

int CheckListAccessible::logicalIndex(int row, int column) const
{
    // In a list the child number is the row, and the column is ignored.
    if (!isTable())
        return row;
    // Headings add a leading row and column: with 2 columns, cell (0,0) is 1*3+0+1 = 4, after the
    // corner 0, the column headings 1 and 2 and row 0's heading 3.
    return (row + 1) * (columnCount() + 1) + column + 1;
}

int CheckListAccessible::cellCount() const
{
    // A table with 2 rows and 2 columns has 3*3 = 9 cell children.
    return isTable() ? (rowCount() + 1) * (columnCount() + 1) : rowCount();
}

QWidget *CheckListAccessible::openEditor() const
{
    // A cell's editor is a widget on the view's viewport.
    for (QWidget *w : view()->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The first visible direct child of the viewport is taken as the editor; once hidden, it
        // stops being a child.
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

int CheckListAccessible::childCount() const
{
    return cellCount() + (openEditor() ? 1 : 0);
}

QAccessibleInterface *CheckListAccessible::child(int index) const
{
    // The number just past the cells names the open editor, or nothing when none is open.
    if (index == cellCount())
        return openEditor() ? QAccessible::queryAccessibleInterface(openEditor()) : nullptr;
    if (index < 0 || index >= cellCount())
        return nullptr;
    CheckListCell::Kind kind = CheckListCell::Item;
    int row = index;
    int column = 0;
    if (isTable()) {
        // The inverse of logicalIndex(): with 2 columns, child 4 gives row 4/3-1 = 0 and column
        // 4%3-1 = 0, and child 2 gives row -1, the heading of column 1.
        row = index / (columnCount() + 1) - 1;
        column = index % (columnCount() + 1) - 1;
        if (row < 0 && column < 0)
            kind = CheckListCell::Corner;
        else if (row < 0)
            kind = CheckListCell::ColumnHeading;
        else if (column < 0)
            kind = CheckListCell::RowHeading;
    }
    // A child made before rows moved or the model changed is made anew.
    const auto cached = m_children.constFind(index);
    if (cached != m_children.constEnd()) {
        // The id may have left QAccessible's registry, in which case known is null.
        QAccessibleInterface *known = QAccessible::accessibleInterface(*cached);
        // The static_cast holds because m_children only ever stores ids of CheckListCell objects.
        if (known && static_cast<CheckListCell *>(known)->matches(kind, row, column))
            return known;
        if (known)
            QAccessible::deleteAccessibleInterface(*cached);
        m_children.remove(index);
    }
    auto *cell = new CheckListCell(view(), kind, row, column);
    // Registering hands the cell to QAccessible, which owns it from then on and gives it the id
    // stored here.
    m_children.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int CheckListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // The editor is matched by widget, since it never enters m_children.
    if (child->object() && child->object() == openEditor())
        return cellCount();
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    // Cells are found by their registered id; a cell dropped by forgetChildren() gives -1.
    for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it) {
        if (it.value() == id)
            return it.key();
    }
    return -1;
}

QAccessibleInterface *CheckListAccessible::childAt(int x, int y) const
{
    // Screen coordinates are mapped into the viewport, where indexAt() works, so only entries are
    // found this way and never headings.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(logicalIndex(index.row(), index.column())) : nullptr;
}

QAccessibleInterface *CheckListAccessible::focusChild() const
{
    // An open editor takes the focus ahead of the current cell.
    if (QWidget *editor = openEditor())
        return QAccessible::queryAccessibleInterface(editor);
    const QModelIndex current = view()->currentIndex();
    return current.isValid() ? child(logicalIndex(current.row(), current.column())) : nullptr;
}

void *CheckListAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessibleInterface *CheckListAccessible::cellAt(int row, int column) const
{
    // Only entries can be named here, never headings.
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    return child(logicalIndex(row, column));
}

int CheckListAccessible::selectedCellCount() const
{
    // Counts each selected entry, so one whole selected row of 3 columns counts 3.
    return view()->selectionModel() ? int(view()->selectionModel()->selectedIndexes().size()) : 0;
}

QList<QAccessibleInterface *> CheckListAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    if (view()->selectionModel()) {
        for (const QModelIndex &index : view()->selectionModel()->selectedIndexes())
            cells << cellAt(index.row(), index.column());
    }
    return cells;
}

QString CheckListAccessible::columnDescription(int column) const
{
    return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

QString CheckListAccessible::rowDescription(int row) const
{
    return view()->model() ? view()->model()->headerData(row, Qt::Vertical).toString() : QString();
}

QList<int> CheckListAccessible::selectedRows() const
{
    QList<int> rows;
    if (view()->selectionModel()) {
        // selectedRows() lists only rows in which every column is selected.
        for (const QModelIndex &index : view()->selectionModel()->selectedRows())
            rows << index.row();
    }
    return rows;
}

bool CheckListAccessible::isRowSelected(int row) const
{
    return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, view()->rootIndex());
}

bool CheckListAccessible::selectRow(int row)
{
    // A view that allows no selection refuses, and so does a row outside the model.
    if (!view()->model() || !view()->selectionModel() || view()->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    const QModelIndex index = view()->model()->index(row, 0, view()->rootIndex());
    if (!index.isValid())
        return false;
    const bool single = view()->selectionMode() == QAbstractItemView::SingleSelection;
    // Under single selection the row replaces any earlier choice; otherwise it is added to it.
    view()->selectionModel()->select(index, (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                                                | QItemSelectionModel::Rows);
    return true;
}

bool CheckListAccessible::unselectRow(int row)
{
    if (!view()->model() || !view()->selectionModel())
        return false;
    const QModelIndex index = view()->model()->index(row, 0, view()->rootIndex());
    if (!index.isValid())
        return false;
    view()->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void CheckListAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // A changed value (a tick) keeps its cell; rows or columns that come or
    // go renumber the children.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        forgetChildren();
}

void CheckListAccessible::forgetChildren() const
{
    // std::as_const keeps the range loop from detaching the hash just before it is cleared.
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
}
