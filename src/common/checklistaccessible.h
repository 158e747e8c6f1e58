#pragma once

#include <QAccessibleWidget>
#include <QHash>

class QAbstractItemView;

// What a screen reader sees of a list or a table whose entries carry ticks
// (the sign list's Send column, the transfer's choice of animations). Qt's own
// interface reports a tick's state, but its Toggle only selects the entry and
// leaves the tick as it was. Here Toggle on a tickable entry changes the tick,
// as a click or Space does; the rest reads as Qt reads a list or a table, with
// its children counted the same way (for a table the corner, the column
// headings and each row's heading come first), so the view's own focus and
// change notices name the right child. A cell's open editor (a drop-down over
// the cell) follows the cells as the last child, so that a screen reader finds
// it; Qt's interface leaves it out. A view gets this interface through
// markCheckList().
class CheckListAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit CheckListAccessible(QAbstractItemView *view);
    ~CheckListAccessible() override;

    static void markCheckList(QAbstractItemView *view);
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    // QAccessibleInterface
    QAccessible::Role role() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    QAbstractItemView *view() const;
    // The child number of a cell (or heading, with row or column -1).
    int logicalIndex(int row, int column) const;

    // The widget editing a cell, if one is open.
    QWidget *openEditor() const;

private:
    bool isTable() const;
    int cellCount() const;
    void forgetChildren() const;

    mutable QHash<int, QAccessible::Id> m_children;
};
