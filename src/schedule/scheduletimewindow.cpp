/*
 * Converts an item's date window between the packed record fields, the dialog's fields and the
 * date cell text. load unpacks each side with loadSide, filling empty or out-of-range parts from
 * the current time, and turns the week mask into ticked days. store goes the other way through
 * fromTwelveHour and weekMask. showable checks a record before it is loaded, and valid checks the
 * fields before they are stored.
 */
#include "schedule/scheduletimewindow.h"

#include "schedule/schedulecells.h"
#include "schedule/stschitem.h"

namespace ScheduleTimeWindow {

TwelveHour toTwelveHour(int hour24)
{
    // Any int is first brought into 0..23, negatives included: -1 becomes 23 (11 PM) and 25
    // becomes 1 (1 AM).
    hour24 = ((hour24 % 24) + 24) % 24;
    if (hour24 == 0)
        return {false, 12};
    if (hour24 < 12)
        return {false, hour24};
    if (hour24 == 12)
        return {true, 12};
    return {true, hour24 - 12};
}

int fromTwelveHour(const TwelveHour &t)
{
    if (t.hour == 12)
        return t.pm ? 12 : 0;
    return t.pm ? t.hour + 12 : t.hour;
}

quint32 pack(int month, int day, int hour)
{
    // Each part is cut to one byte: pack(3, 15, 14) = 3 + 15 * 256 + 14 * 65536 = 921347.
    return quint32(month & 0xFF) | quint32(day & 0xFF) << 8 | quint32(hour & 0xFF) << 16;
}

namespace {

Side loadSide(quint32 packed, const QDateTime &now)
{
    const int month = int(packed & 0xFF);
    const int day = int(packed >> 8 & 0xFF);
    const int hour = int(packed >> 16 & 0xFF);
    Side s;
    s.month = month >= 1 && month <= 12 ? month : now.date().month();
    s.day = day >= 1 && day <= 31 ? day : now.date().day();
    // An hour of 0 counts as no value, so it loads as the current hour rather than 12 AM.
    s.hour = toTwelveHour(hour >= 1 && hour <= 23 ? hour : now.time().hour());
    return s;
}

bool validSide(const Side &s)
{
    return s.month >= 1 && s.month <= 12 && s.day >= 1 && s.day <= 31 && s.hour.hour >= 1 && s.hour.hour <= 12;
}

} // namespace

Fields load(quint8 mask, quint32 start, quint32 end, const QDateTime &now)
{
    Fields f;
    for (int i = 0; i < 7; ++i)
        f.days[size_t(i)] = !(mask & (1u << i));
    f.on = loadSide(start, now);
    f.off = loadSide(end, now);
    return f;
}

bool showable(const _STSchItem &item)
{
    // Zero parts pass here, since they mean "no value", unlike in validSide.
    auto side = [](int month, int day, int hour) { return month <= 12 && day <= 31 && hour <= 23; };
    return side(item.OnMonth, item.OnDay, item.OnHour) && side(item.OffMonth, item.OffDay, item.OffHour)
           && item.WeekMask <= 0x7F;
}

bool valid(const Fields &fields)
{
    return validSide(fields.on) && validSide(fields.off);
}

quint8 weekMask(const std::array<bool, 7> &days)
{
    quint8 mask = 0;
    for (int i = 0; i < 7; ++i)
        if (!days[size_t(i)])
            mask |= quint8(1u << i);
    return mask;
}

void store(const Fields &fields, _STSchItem &item)
{
    item.OnMonth = quint8(fields.on.month);
    item.OnDay = quint8(fields.on.day);
    item.OnHour = quint8(fromTwelveHour(fields.on.hour));
    item.OffMonth = quint8(fields.off.month);
    item.OffDay = quint8(fields.off.day);
    item.OffHour = quint8(fromTwelveHour(fields.off.hour));
    // weekMask is the exact inverse of the unpacking in load over bits 0..6, so a stored mask
    // loads back unchanged.
    item.WeekMask = weekMask(fields.days);
}

void readCell(const QString &cellText, _STSchItem &item)
{
    // Only trailing blanks are removed before parsing; when parsing fails, all seven window fields
    // are cleared.
    if (ScheduleCells::parseDate(ScheduleCells::trimRight(cellText), item))
        return;
    item.WeekMask = item.OnMonth = item.OnDay = item.OnHour = 0;
    item.OffMonth = item.OffDay = item.OffHour = 0;
}

} // namespace ScheduleTimeWindow
