/*
 * Builds the ordered column roles of the schedule grid and maps each role to the caption key of
 * its heading. The constructor clamps formWidth to one, two or three zones. It then lays down the
 * number, item and main zone columns, adds the left and right zone pairs as the zone count allows,
 * then speed and time, and puts the date column last when scheduleTime is set.
 */
#include "schedule/schedulelayout.h"

ScheduleLayout::ScheduleLayout(int formWidth, bool scheduleTime)
    : m_zones(formWidth < 2 ? 1 : formWidth > 2 ? 3 : 2)
{
    m_roles = {ColumnRole::Number, ColumnRole::Item, ColumnRole::MainEffect, ColumnRole::MainDirect};
    if (m_zones >= 2)
        m_roles << ColumnRole::LeftEffect << ColumnRole::LeftDirect;
    if (m_zones >= 3)
        m_roles << ColumnRole::RightEffect << ColumnRole::RightDirect;
    m_roles << ColumnRole::Speed << ColumnRole::Time;
    // Three zones with the date column give 11 columns; one zone without it gives 6.
    if (scheduleTime)
        m_roles << ColumnRole::Date;
}

Caption ScheduleLayout::caption(ColumnRole role)
{
    switch (role) {
    case ColumnRole::Number: return Caption::FormMainGrid11;
    case ColumnRole::Item: return Caption::FormMainGrid1;
    case ColumnRole::MainEffect: return Caption::FormMainGrid2;
    case ColumnRole::MainDirect: return Caption::FormMainGrid3;
    case ColumnRole::LeftEffect: return Caption::FormMainGrid4;
    case ColumnRole::LeftDirect: return Caption::FormMainGrid5;
    case ColumnRole::RightEffect: return Caption::FormMainGrid6;
    case ColumnRole::RightDirect: return Caption::FormMainGrid7;
    case ColumnRole::Speed: return Caption::FormMainGrid8;
    case ColumnRole::Time: return Caption::FormMainGrid9;
    case ColumnRole::Date: return Caption::FormMainGrid10;
    }
    // This is reached only for a value outside the enumerators, since every enumerator returns
    // inside the switch.
    return Caption::FormMainGrid1;
}
