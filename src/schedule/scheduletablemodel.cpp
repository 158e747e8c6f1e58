/*
 * Adapts a ScheduleGrid to Qt's table model. The constructor forwards each of the grid's shape
 * signals to the matching begin/end model call, shifting row numbers down by one. data, headerData
 * and rowCount read the grid on demand with the same shift. rowsChanged turns a changed grid row
 * range into header and data change signals.
 */
#include "schedule/scheduletablemodel.h"

#include "schedule/schedulegrid.h"

ScheduleTableModel::ScheduleTableModel(ScheduleGrid &grid, QObject *parent)
    : QAbstractTableModel(parent), m_grid(grid)
{
    // Grid row r is view row r - 1.
    connect(&grid, &ScheduleGrid::aboutToReshape, this, [this] { beginResetModel(); });
    connect(&grid, &ScheduleGrid::reshaped, this, [this] { endResetModel(); });
    // Grid rows 3..4 becoming view rows 2..3. Each begin call must be followed by its end signal
    // from the grid, or the view is left in an inconsistent state.
    connect(&grid, &ScheduleGrid::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first - 1, last - 1); });
    connect(&grid, &ScheduleGrid::rowsInserted, this, [this] { endInsertRows(); });
    connect(&grid, &ScheduleGrid::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows(QModelIndex(), first - 1, last - 1); });
    connect(&grid, &ScheduleGrid::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&grid, &ScheduleGrid::rowsChanged, this, &ScheduleTableModel::rowsChanged);
}

int ScheduleTableModel::rowCount(const QModelIndex &parent) const
{
    // The grid's row count includes the caption row: a grid of one row shows no data rows.
    return parent.isValid() ? 0 : m_grid.RowCount() - 1;
}

int ScheduleTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.ColCount();
}

QVariant ScheduleTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The view row is shifted back to the grid row; view row 0 reads grid row 1.
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return m_grid.text(index.column(), row);
    case Qt::UserRole: {
        const std::optional<int> n = m_grid.number(index.column(), row);
        // A cell without a stored number gives an invalid QVariant, not 0.
        return n ? QVariant(*n) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ScheduleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_grid.text(section, 0);
    // Vertical sections are numbered from 1: section 0 shows 1, which is also its grid row.
    return section + 1;
}

Qt::ItemFlags ScheduleTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Editable for the grid's own editors, which the view opens on request
    // only (its edit triggers are off); the model itself never takes data.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The number column is never editable; every other column is.
    return index.column() > 0 ? flags | Qt::ItemIsEditable : flags;
}

void ScheduleTableModel::rowsChanged(int first, int last)
{
    // A range that starts at the caption row refreshes every horizontal header, then continues
    // with the data from grid row 1.
    if (first <= 0) {
        emit headerDataChanged(Qt::Horizontal, 0, qMax(0, m_grid.ColCount() - 1));
        first = 1;
    }
    // A range covering only the caption row, such as (0, 0), becomes (1, 0) here and stops after
    // the header signal.
    if (last < first || m_grid.ColCount() == 0)
        return;
    // Grid rows 2..4 map to view rows 1..3 across every column.
    emit dataChanged(index(first - 1, 0), index(last - 1, m_grid.ColCount() - 1));
}
