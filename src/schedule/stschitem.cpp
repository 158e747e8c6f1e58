/*
 * Maps a schedule row to and from its 273-byte .Sch record through the Layout offsets, and decides
 * which record file names may be joined to a data folder. serialize and parse name the same fields
 * in the same order, so a new struct field needs a line in both as well as a Layout entry covered
 * by the tiles check.
 */
#include "schedule/stschitem.h"

#include "platform/recordreader.h"
#include "platform/recordwriter.h"

QByteArray _STSchItem::serialize() const
{
    using L = Layout;
    RecordWriter w(Size);
    w.put(L::No, No)
        .put(L::StartPage, StartPage)
        .put(L::Send, Send)
        .put(L::FileType, FileType)
        .put(L::SideFileType, SideFileType)
        .put(L::FileName, FileName)
        .put(L::SideFileName, SideFileName)
        .put(L::PartCount, PartCount)
        .put(L::SideFormSize, SideFormSize)
        .put(L::MainEffect, MainEffect)
        .put(L::MainDirect, MainDirect)
        .put(L::PageCount, PageCount)
        .put(L::Speed, Speed)
        .put(L::Time, Time)
        .put(L::LeftEffect, LeftEffect)
        .put(L::LeftDirect, LeftDirect)
        .put(L::LineCount, LineCount)
        .put(L::SideSpeed, SideSpeed)
        .put(L::SideTime, SideTime)
        .put(L::RightEffect, RightEffect)
        .put(L::RightDirect, RightDirect)
        .put(L::Extra, Extra)
        .put(L::WeekMask, WeekMask)
        .put(L::OnMonth, OnMonth)
        .put(L::OnDay, OnDay)
        .put(L::OnHour, OnHour)
        .put(L::OffMonth, OffMonth)
        .put(L::OffDay, OffDay)
        .put(L::OffHour, OffHour);
    return w.bytes();
}

// Reserved5 and Reserved250 are skipped, so whatever a file holds there is not kept and serialize
// writes zero in its place.
_STSchItem _STSchItem::parse(QByteArrayView bytes)
{
    using L = Layout;
    const RecordReader r(bytes);
    _STSchItem it;
    it.No = r.get(L::No);
    it.StartPage = r.get(L::StartPage);
    it.Send = r.get(L::Send);
    it.FileType = r.get(L::FileType);
    it.SideFileType = r.get(L::SideFileType);
    it.FileName = r.get(L::FileName);
    it.SideFileName = r.get(L::SideFileName);
    it.PartCount = r.get(L::PartCount);
    it.SideFormSize = r.get(L::SideFormSize);
    it.MainEffect = r.get(L::MainEffect);
    it.MainDirect = r.get(L::MainDirect);
    it.PageCount = r.get(L::PageCount);
    it.Speed = r.get(L::Speed);
    it.Time = r.get(L::Time);
    it.LeftEffect = r.get(L::LeftEffect);
    it.LeftDirect = r.get(L::LeftDirect);
    it.LineCount = r.get(L::LineCount);
    it.SideSpeed = r.get(L::SideSpeed);
    it.SideTime = r.get(L::SideTime);
    it.RightEffect = r.get(L::RightEffect);
    it.RightDirect = r.get(L::RightDirect);
    it.Extra = r.get(L::Extra);
    it.WeekMask = r.get(L::WeekMask);
    it.OnMonth = r.get(L::OnMonth);
    it.OnDay = r.get(L::OnDay);
    it.OnHour = r.get(L::OnHour);
    it.OffMonth = r.get(L::OffMonth);
    it.OffDay = r.get(L::OffDay);
    it.OffHour = r.get(L::OffHour);
    return it;
}

// "." and ".." are refused because, joined to a folder, they name that folder or its parent. Both
// separators are refused on every platform, so "sub\a.sch" fails even where a backslash is an
// ordinary character. Only those exact names are refused: "a..b" and "..x" pass.
bool isBareFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}
