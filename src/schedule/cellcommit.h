#pragma once

#include "schedule/celleditrules.h"
#include "schedule/schedulegrid.h"
#include "schedule/schedulelayout.h"

#include <QList>
#include <QString>
#include <QVector>
#include <optional>

struct ScheduleNames;

// Writing a choice made in a cell's list into the grid. A pure function of
// the layout, the row's cells, the cell and the choice; the editor applies
// the changes it returns.
namespace CellCommit {

struct CellChange {
    int column = 0;
    int row = 0;
    QString text;
    std::optional<int> number;
    bool operator==(const CellChange &other) const = default;
};

struct Result {
    // Cells to write, in this order.
    QVector<CellChange> changes;
    // The item column: the chosen kind goes to the content file choice.
    bool chooseContent = false;
    int kind = -1;
    QString kindName; // the chosen caption, trailing blanks removed
};

// The choice `chosen` (an index into `items`, the list the editor offered) in
// cell (column, row) whose row holds `cells`:
// - effect: the effect's default direction into the cell to its right, then
//   the effect;
// - direction: written only when the effect to its left allows it;
// - speed and time: the caption as chosen;
// - item: no cells; the caller runs the content file choice.
// Nothing is written for a choice outside the list or in a column without a
// list.
Result commitChoice(const ScheduleLayout &layout, const ScheduleGrid::Row &cells, int column, int row,
                    const QList<CellEditRules::ListItem> &items, int chosen, const ScheduleNames &names);

} // namespace CellCommit
