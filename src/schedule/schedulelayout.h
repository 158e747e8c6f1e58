#pragma once

#include "language/captiontable.h"

#include <QVector>

// What a column of the schedule grid holds.
enum class ColumnRole {
    Number,
    Item,
    MainEffect,
    MainDirect,
    LeftEffect,
    LeftDirect,
    RightEffect,
    RightDirect,
    Speed,
    Time,
    Date,
};

// The columns of the schedule grid for a number of display zones and the
// date column switch. Column 0 is the row number; the caption row is row 0.
class ScheduleLayout
{
public:
    // formWidth below 2 gives one zone, above 2 three zones.
    ScheduleLayout(int formWidth = 2, bool scheduleTime = false);

    int zones() const { return m_zones; }
    int columnCount() const { return int(m_roles.size()); }
    ColumnRole role(int column) const { return m_roles.at(column); }
    const QVector<ColumnRole> &roles() const { return m_roles; }
    // Column of a role, or -1 when the layout has no such column.
    int column(ColumnRole role) const { return int(m_roles.indexOf(role)); }

    // Caption key of a role's heading.
    static Caption caption(ColumnRole role);

    bool operator==(const ScheduleLayout &other) const = default;

private:
    int m_zones = 2;
    QVector<ColumnRole> m_roles;
};
