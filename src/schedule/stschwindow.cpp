/*
 * Packs the seven window fields into bytes in declaration order, on times before off times.
 */
#include "schedule/stschwindow.h"

QByteArray _STSchWindow::serialize() const
{
    const char bytes[Size] = {char(WeekMask), char(OnMonth), char(OnDay), char(OnHour),
                              char(OffMonth), char(OffDay), char(OffHour)};
    return QByteArray(bytes, Size);
}
