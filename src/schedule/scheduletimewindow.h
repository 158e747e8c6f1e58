#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <array>

struct _STSchItem;

// The date window of a schedule item as its dialog shows it: the weekdays,
// and a start and an end as month, day and hour in 12-hour form. What the
// dialog loads and what its answer writes back, without the dialog.
namespace ScheduleTimeWindow {

// An hour of the day in 12-hour form: 1..12 with AM or PM.
struct TwelveHour {
    bool pm = false;
    int hour = 12;
    bool operator==(const TwelveHour &other) const = default;
};

// 0 -> 12 AM, 1..11 -> AM, 12 -> 12 PM, 13..23 -> 1..11 PM.
TwelveHour toTwelveHour(int hour24);
// 12 AM -> 0, h AM -> h, 12 PM -> 12, h PM -> h + 12.
int fromTwelveHour(const TwelveHour &t);

struct Side {
    int month = 1; // 1..12
    int day = 1;   // 1..31
    TwelveHour hour;
    bool operator==(const Side &other) const = default;
};

struct Fields {
    std::array<bool, 7> days{}; // ticked: shown that day; Monday first
    Side on;
    Side off;
    bool operator==(const Fields &other) const = default;
};

// A window value as the dialog takes it: month + day * 256 + hour * 65536.
quint32 pack(int month, int day, int hour);

// The dialog's fields for a week mask (a set bit: that day is not selected)
// and a start and end window. A field that is 0 holds no value and shows
// the current month, day or hour; so does a value the field cannot hold
// (a month of 13 from a damaged file).
Fields load(quint8 weekMask, quint32 start, quint32 end, const QDateTime &now);

// Whether the dialog can show a record's window as it is: months 0..12,
// days 0..31, hours 0..23 (0 holds no value) and a week mask of seven days.
bool showable(const _STSchItem &item);

// Whether every field is one the sign can take: months 1..12, days 1..31,
// hours 1..12.
bool valid(const Fields &fields);

// The week mask of the ticked days (bit i set: day i not ticked).
quint8 weekMask(const std::array<bool, 7> &days);

// Writes the fields into the record's window.
void store(const Fields &fields, _STSchItem &item);

// Reads a date cell into the record's window; a cell that does not hold the
// form MM/DD-HH ~ MM/DD-HH_NNN sets the whole window to 0.
void readCell(const QString &cellText, _STSchItem &item);

} // namespace ScheduleTimeWindow
