#include "schedule/stschitem.h"

#include "platform/codepage.h"

#include <QtEndian>

namespace {

void putInt32(QByteArray &record, int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, record.data() + offset);
}

qint32 getInt32(const char *data, int offset)
{
    return qFromLittleEndian<qint32>(data + offset);
}

void putText(QByteArray &record, int offset, int width, const QString &text)
{
    record.replace(offset, width, CodePage::fixedField(text, width));
}

} // namespace

QByteArray _STSchItem::serialize() const
{
    QByteArray record(Size, '\0');
    record[NoOffset] = char(No);
    putInt32(record, StartPageOffset, StartPage);
    record[SendOffset] = char(Send);
    record[FileTypeOffset] = char(FileType);
    record[SideFileTypeOffset] = char(SideFileType);
    putText(record, FileNameOffset, FileNameWidth, FileName);
    putText(record, SideFileNameOffset, FileNameWidth, SideFileName);
    putInt32(record, PartCountOffset, PartCount);
    putInt32(record, SideFormSizeOffset, SideFormSize);
    record[MainEffectOffset] = char(MainEffect);
    record[MainDirectOffset] = char(MainDirect);
    putInt32(record, PageCountOffset, PageCount);
    putInt32(record, SpeedOffset, Speed);
    putInt32(record, TimeOffset, Time);
    record[LeftEffectOffset] = char(LeftEffect);
    record[LeftDirectOffset] = char(LeftDirect);
    putInt32(record, LineCountOffset, LineCount);
    putInt32(record, SideSpeedOffset, SideSpeed);
    putInt32(record, SideTimeOffset, SideTime);
    record[RightEffectOffset] = char(RightEffect);
    record[RightDirectOffset] = char(RightDirect);
    putInt32(record, ExtraOffset, Extra);
    record[WeekMaskOffset] = char(WeekMask);
    record[OnMonthOffset] = char(OnMonth);
    record[OnDayOffset] = char(OnDay);
    record[OnHourOffset] = char(OnHour);
    record[OffMonthOffset] = char(OffMonth);
    record[OffDayOffset] = char(OffDay);
    record[OffHourOffset] = char(OffHour);
    Q_ASSERT(record.size() == Size);
    return record;
}

bool _STSchItem::parse(const char *data, qsizetype size, _STSchItem &out)
{
    if (!data || size < Size)
        return false;
    _STSchItem r;
    r.No = quint8(data[NoOffset]);
    r.StartPage = getInt32(data, StartPageOffset);
    r.Send = quint8(data[SendOffset]);
    r.FileType = quint8(data[FileTypeOffset]);
    r.SideFileType = quint8(data[SideFileTypeOffset]);
    r.FileName = CodePage::readField(data + FileNameOffset, FileNameWidth);
    r.SideFileName = CodePage::readField(data + SideFileNameOffset, FileNameWidth);
    r.PartCount = getInt32(data, PartCountOffset);
    r.SideFormSize = getInt32(data, SideFormSizeOffset);
    r.MainEffect = quint8(data[MainEffectOffset]);
    r.MainDirect = quint8(data[MainDirectOffset]);
    r.PageCount = getInt32(data, PageCountOffset);
    r.Speed = getInt32(data, SpeedOffset);
    r.Time = getInt32(data, TimeOffset);
    r.LeftEffect = quint8(data[LeftEffectOffset]);
    r.LeftDirect = quint8(data[LeftDirectOffset]);
    r.LineCount = getInt32(data, LineCountOffset);
    r.SideSpeed = getInt32(data, SideSpeedOffset);
    r.SideTime = getInt32(data, SideTimeOffset);
    r.RightEffect = quint8(data[RightEffectOffset]);
    r.RightDirect = quint8(data[RightDirectOffset]);
    r.Extra = getInt32(data, ExtraOffset);
    r.WeekMask = quint8(data[WeekMaskOffset]);
    r.OnMonth = quint8(data[OnMonthOffset]);
    r.OnDay = quint8(data[OnDayOffset]);
    r.OnHour = quint8(data[OnHourOffset]);
    r.OffMonth = quint8(data[OffMonthOffset]);
    r.OffDay = quint8(data[OffDayOffset]);
    r.OffHour = quint8(data[OffHourOffset]);
    out = r;
    return true;
}

bool isBareFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}
