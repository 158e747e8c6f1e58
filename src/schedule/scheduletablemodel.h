#pragma once

#include <QAbstractTableModel>

class ScheduleGrid;

// Shows a ScheduleGrid in a table view: grid row 0 becomes the horizontal
// header, grid row r the view's row r - 1. Read only: cells change through
// the schedule's commands and editors, never by typing into the view.
// Qt::UserRole gives a cell's stored number (invalid when it has none).
class ScheduleTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ScheduleTableModel(ScheduleGrid &grid, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    ScheduleGrid &grid() const { return m_grid; }

private:
    void rowsChanged(int first, int last);

    ScheduleGrid &m_grid;
};
