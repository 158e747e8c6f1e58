/*
 * Holds the grid's rows as plain cells and reports each change through signals, with structural
 * edits bracketed by about-to and done signals so a model can follow. setLayout rebuilds the
 * caption row and one empty data row, setRowCount never goes below two rows, and the current row
 * is kept within the data rows. Writes that change nothing emit nothing.
 */
#include "schedule/schedulegrid.h"

ScheduleGrid::ScheduleGrid(QObject *parent)
    : QObject(parent)
{
    // The default layout with no captions gives a caption row and one empty data row from the
    // start.
    setLayout(ScheduleLayout(), {});
}

void ScheduleGrid::setLayout(const ScheduleLayout &layout, const QStringList &captions)
{
    emit aboutToReshape();
    m_layout = layout;
    const int columns = layout.columnCount();
    Row heading(columns);
    for (int c = 0; c < columns; ++c)
        heading[c].text = captions.value(c);
    m_rows = {heading, Row(columns)};
    m_current = 1;
    emit reshaped();
    emit currentRowChanged(m_current);
}

void ScheduleGrid::setRowCount(int rows)
{
    // Clamped so that the caption row and one data row remain; setRowCount(0) gives 2 rows.
    rows = qMax(2, rows);
    const int old = RowCount();
    if (rows > old) {
        emit rowsAboutToBeInserted(old, rows - 1);
        m_rows.resize(rows, Row(ColCount()));
        emit rowsInserted();
    } else if (rows < old) {
        emit rowsAboutToBeRemoved(rows, old - 1);
        m_rows.resize(rows);
        emit rowsRemoved();
        // Example: with the current row at 5, shrinking to 4 rows moves it to 3, the last data
        // row.
        if (m_current >= rows) {
            m_current = rows - 1;
            emit currentRowChanged(m_current);
        }
    }
}

void ScheduleGrid::appendRow()
{
    setRowCount(RowCount() + 1);
}

void ScheduleGrid::removeLastRow()
{
    if (RowCount() > 2)
        setRowCount(RowCount() - 1);
}

bool ScheduleGrid::inside(int column, int row) const
{
    return row >= 0 && row < RowCount() && column >= 0 && column < ColCount();
}

QString ScheduleGrid::text(int column, int row) const
{
    return inside(column, row) ? m_rows[row][column].text : QString();
}

std::optional<int> ScheduleGrid::number(int column, int row) const
{
    return inside(column, row) ? m_rows[row][column].number : std::nullopt;
}

ScheduleGrid::Cell ScheduleGrid::cell(int column, int row) const
{
    return inside(column, row) ? m_rows[row][column] : Cell();
}

void ScheduleGrid::setCell(int column, int row, const Cell &cell)
{
    if (!inside(column, row) || m_rows[row][column] == cell)
        return;
    m_rows[row][column] = cell;
    emit rowsChanged(row, row);
}

void ScheduleGrid::setCell(int column, int row, const QString &text, std::optional<int> number)
{
    setCell(column, row, Cell{text, number});
}

ScheduleGrid::Row ScheduleGrid::row(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[row] : Row(ColCount());
}

void ScheduleGrid::setRow(int row, const Row &cells)
{
    if (row < 0 || row >= RowCount())
        return;
    // A shorter row is padded with empty cells and a longer one is cut to ColCount(), so every
    // stored row matches the layout.
    Row fitted = cells;
    fitted.resize(ColCount());
    if (m_rows[row] == fitted)
        return;
    m_rows[row] = fitted;
    emit rowsChanged(row, row);
}

void ScheduleGrid::clearRow(int row)
{
    // Row 0 holds the captions and is never cleared here.
    if (row >= 1)
        setRow(row, Row(ColCount()));
}

void ScheduleGrid::setCurrentRow(int row)
{
    // Example: with 4 rows, setCurrentRow(0) gives 1 and setCurrentRow(9) gives 3, so the caption
    // row can never be current.
    row = qBound(1, row, RowCount() - 1);
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
}
