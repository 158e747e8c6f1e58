#pragma once

#include "schedule/stschitem.h"

#include <QString>

// One item of a schedule file as a test writes it: sent, one zone, one page,
// no side zones, speed 20, shown 2 s.
inline _STSchItem scheduleRecord(int no, quint8 kind, const QString &name, int startPage)
{
    _STSchItem item;
    item.No = quint8(no);
    item.Send = 1;
    item.FileType = kind;
    item.FileName = name;
    item.StartPage = startPage;
    item.PartCount = 1;
    item.PageCount = 1;
    item.LeftEffect = item.LeftDirect = item.RightEffect = item.RightDirect = 255;
    item.Speed = 20;
    item.Time = 2;
    return item;
}
