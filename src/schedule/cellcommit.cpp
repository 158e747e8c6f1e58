/*
 * Turns a choice made in a cell's list into the cells to write, chosen by the column's role.
 * Effects bring their default direction, and directions are checked against the effect to their
 * left. Speeds and times carry their parsed number, and the item column only flags the content
 * file choice. Nothing is written here; the result lists the changes in the order the editor
 * applies them.
 */
#include "schedule/cellcommit.h"

#include "schedule/effects.h"
#include "schedule/schedulecells.h"
#include "schedule/schedulenames.h"

using namespace ScheduleCells;

namespace CellCommit {

Result commitChoice(const ScheduleLayout &layout, const ScheduleGrid::Row &cells, int column, int row,
                    const QList<CellEditRules::ListItem> &items, int chosen, const ScheduleNames &names)
{
    Result result;
    // An index outside the list, column 0, a column beyond the layout or row 0 gives an empty
    // result.
    if (chosen < 0 || chosen >= items.size() || column <= 0 || column >= layout.columnCount() || row < 1)
        return result;
    const CellEditRules::ListItem &choice = items.at(chosen);
    const QString text = trimRight(choice.text);

    switch (layout.role(column)) {
    case ColumnRole::Item:
        result.chooseContent = true;
        result.kind = choice.value;
        result.kindName = text;
        break;
    case ColumnRole::MainEffect:
    case ColumnRole::LeftEffect:
    case ColumnRole::RightEffect: {
        const int e = choice.value;
        const int d = CellEditRules::defaultDirection(e);
        // The direction goes first and replaces whatever the row had: the
        // effect and its direction always agree after a choice.
        if (d >= 0 && column + 1 < layout.columnCount())
            result.changes.append({column + 1, row, Effects::dirText(d, names), d});
        // An effect value outside the effect table gets no direction cell and is stored by its
        // text alone, with no number.
        result.changes.append({column, row, text, d >= 0 ? std::optional<int>(e) : std::nullopt});
        break;
    }
    case ColumnRole::MainDirect:
    case ColumnRole::LeftDirect:
    case ColumnRole::RightDirect: {
        // A row too short to reach the effect column is read as a default cell.
        const ScheduleGrid::Cell effectCell = column - 1 < cells.size() ? cells[column - 1] : ScheduleGrid::Cell();
        const std::optional<int> e = CellEditRules::effectOf(effectCell, names);
        if (e && CellEditRules::allowedDirections(*e).contains(choice.value))
            result.changes.append({column, row, text, choice.value});
        break;
    }
    case ColumnRole::Speed:
    case ColumnRole::Time: {
        // A caption that does not parse as a decimal is written with no number.
        const std::optional<qint32> n = parseDecimal(text);
        result.changes.append({column, row, text, n ? std::optional<int>(*n) : std::nullopt});
        break;
    }
    case ColumnRole::Number:
    case ColumnRole::Date: break;
    }
    return result;
}

} // namespace CellCommit
