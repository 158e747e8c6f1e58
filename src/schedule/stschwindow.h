#pragma once

#include <QByteArray>
#include <QtGlobal>

// The date window of one schedule entry (7 bytes), copied from its record.
struct _STSchWindow {
    static constexpr int Size = 7;

    quint8 WeekMask = 0;
    quint8 OnMonth = 0;
    quint8 OnDay = 0;
    quint8 OnHour = 0;
    quint8 OffMonth = 0;
    quint8 OffDay = 0;
    quint8 OffHour = 0;

    QByteArray serialize() const;
    bool operator==(const _STSchWindow &) const = default;
};
