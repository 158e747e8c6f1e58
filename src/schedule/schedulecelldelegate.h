#pragma once

#include "schedule/celleditrules.h"

#include <QComboBox>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>


// Draws the schedule grid's cells (text centred, a little below the top) and
// is the grid's one in-cell editor: a drop-down list over the cell. The grid
// editor prepares the list with open() and asks the view to edit; the list
// drops down at once.
//
// Only a choice the user makes is written: a click on an item, or Enter on
// the highlighted one. Escape, Left, Right and losing the focus close the list
// and write nothing. Nothing can be typed.
class ScheduleCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ScheduleCellDelegate(QObject *parent = nullptr);

    // The list the next editor shows, its width in pixels.
    void open(const CellEditRules::ListEditor &list, int width);
    // The open editor, if any.
    QComboBox *editor() const { return m_editor; }
    // Closes the open editor without writing.
    void dropEditor();
    // What a column's list is read out as.
    static QString columnName(const QAbstractItemModel &model, int column);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Commits go through picked(), never through the model.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    // The user chose item `chosen` of `items` for the cell at `index`.
    void picked(const QModelIndex &index, const QList<CellEditRules::ListItem> &items, int chosen);
    // Left (-1) or Right (+1) in the list: the focus cell moves.
    void moveColumn(int delta);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void choose(int row);
    void close();

    CellEditRules::ListEditor m_list;
    int m_width = 0;
    mutable QPointer<QComboBox> m_editor;
    mutable QPersistentModelIndex m_index;
};
