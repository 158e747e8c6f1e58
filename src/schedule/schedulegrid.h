#pragma once

#include "schedule/schedulelayout.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The schedule grid: the schedule's working store, without any widget.
//
// Addressed as the grid is shown: row 0 holds the column captions, data rows
// are 1 .. RowCount() - 1; column 0 is the row number. Every cell holds the
// text shown and, where it has one, the number it stands for (an effect or
// direction value, a speed, a row number). Readers of a value should prefer
// the number: names come from the language file and may repeat.
//
// Only the schedule commands, the cell editors and the file readers change
// cells; a view shows the grid through ScheduleTableModel.
class ScheduleGrid : public QObject
{
    Q_OBJECT
public:
    struct Cell {
        QString text;
        std::optional<int> number;
        bool operator==(const Cell &other) const = default;
    };
    using Row = QVector<Cell>;

    explicit ScheduleGrid(QObject *parent = nullptr);

    // Sets the columns and their captions; the data rows are reset to one
    // empty row.
    void setLayout(const ScheduleLayout &layout, const QStringList &captions);
    const ScheduleLayout &layout() const { return m_layout; }

    int RowCount() const { return int(m_rows.size()); }
    int ColCount() const { return m_layout.columnCount(); }
    // Data rows (RowCount() - 1).
    int dataRowCount() const { return RowCount() - 1; }

    // Sets the row count (at least 2: the caption row and one data row);
    // new rows are empty.
    void setRowCount(int rows);
    // Appends one empty row at the end.
    void appendRow();
    // Removes the last data row (never the only one).
    void removeLastRow();

    // Cell access; a cell outside the grid reads empty and ignores writes.
    QString text(int column, int row) const;
    std::optional<int> number(int column, int row) const;
    Cell cell(int column, int row) const;
    void setCell(int column, int row, const Cell &cell);
    void setCell(int column, int row, const QString &text, std::optional<int> number = std::nullopt);
    Row row(int row) const;
    void setRow(int row, const Row &cells);
    // Empties every cell of a data row.
    void clearRow(int row);

    // Column of a role in the current layout, or -1.
    int column(ColumnRole role) const { return m_layout.column(role); }

    // The grid's current data row (1 .. RowCount() - 1).
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);

signals:
    // The layout is about to change / has changed (every row may differ).
    void aboutToReshape();
    void reshaped();
    // Data rows first..last are about to be added / removed, and then were.
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted();
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved();
    // Cells of rows first..last (inclusive) changed; row 0 is the caption row.
    void rowsChanged(int first, int last);
    void currentRowChanged(int row);

private:
    bool inside(int column, int row) const;

    ScheduleLayout m_layout;
    QVector<Row> m_rows; // m_rows[0] holds the captions
    int m_current = 1;
};
