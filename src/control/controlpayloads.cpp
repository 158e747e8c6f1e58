/*
 * Builds the byte payloads of the sign control commands and reads the short fields typed for them.
 * Clock values go out as BCD through toBcd. Records with a Layout are written field by field
 * through RecordWriter. The hour and minute readers share readTwoDigits, which takes one or two
 * decimal digits once trailing blanks are cut. Nothing holds state; each function maps its inputs
 * to bytes or to an optional value.
 */
#include "control/controlpayloads.h"

#include "common/setup.h"
#include "common/stparam.h"
#include "platform/hextext.h"
#include "platform/recordwriter.h"
#include "platform/trim.h"

namespace {

// A whole decimal number of one or two digits and nothing else.
std::optional<int> readTwoDigits(const QString &text)
{
    // Trailing blanks are cut, but a leading blank is not a digit: "7 " reads as 7, while " 7" and
    // "123" read as nothing.
    const QString t = trimRight(text);
    if (t.isEmpty() || t.size() > 2)
        return std::nullopt;
    int value = 0;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

int WeekDayNumber(const QDate &date)
{
    // QDate counts Monday 1 to Sunday 7, as the sign does.
    return date.dayOfWeek();
}

_STTimeSync _STTimeSync::fromDateTime(const QDateTime &now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    _STTimeSync s;
    // Only the last two digits of the year go out: 2024 is sent as 24, in BCD 0x24.
    s.Year = toBcd(d.year() % 100);
    s.Month = toBcd(d.month());
    s.Day = toBcd(d.day());
    s.WeekDay = toBcd(WeekDayNumber(d));
    s.Hour = toBcd(t.hour());
    s.Minute = toBcd(t.minute());
    s.Second = toBcd(t.second());
    return s;
}

std::array<quint8, _STTimeSync::Size> _STTimeSync::serialize() const
{
    return {Year, Month, Day, WeekDay, Hour, Minute, Second};
}

QByteArray bellData(int soundIndex, int secondsIndex)
{
    // Sound codes in the order of the designed sound list.
    static constexpr quint8 codes[] = {8, 4, 5, 6, 7, 0, 2, 1, 3};
    // An index outside the list, such as -1 for no choice, rings code 8; seconds outside 0..9 go
    // out as 0.
    const quint8 code = soundIndex >= 0 && soundIndex < int(std::size(codes)) ? codes[soundIndex] : 8;
    const quint8 seconds = secondsIndex >= 0 && secondsIndex <= 9 ? quint8(secondsIndex) : 0;
    QByteArray data(2, '\0');
    data[0] = char(code);
    data[1] = char(seconds);
    return data;
}

std::optional<quint8> screenTestColour(int item)
{
    static constexpr quint8 colours[] = {0, 3, 2, 1};
    // Entry 1 sends 3 and entry 3 sends 1; an index outside 0..3 sends nothing.
    if (item < 0 || item >= int(std::size(colours)))
        return std::nullopt;
    return colours[item];
}

_STBright _STBright::fromSetup(const _STSetup &s)
{
    // The parameter block carries the same fields; its builder reads the band
    // hours with their fall-backs.
    const _STParam p = defaultParam(s, QDate());
    _STBright b;
    for (int i = 0; i < 4; ++i) {
        b.Bright[i] = p.Bright[i] < 10 ? 10 : p.Bright[i];
        b.BrightTime[i] = p.BrightTime[i];
    }
    b.BrightnessAuto = p.BrightnessAuto;
    b.CDSMin = p.CDSMin;
    b.CDSMax = p.CDSMax;
    b.BrightLow = p.BrightLow;
    b.BrightHigh = p.BrightHigh;
    return b;
}

QByteArray _STBright::serialize() const
{
    using L = Layout;
    RecordWriter w(Size);
    // Each field is placed at its Layout offset in a buffer of Size bytes.
    w.put(L::Bright, Bright)
        .put(L::BrightTime, BrightTime)
        .put(L::BrightnessAuto, BrightnessAuto)
        .put(L::CDSMin, CDSMin)
        .put(L::CDSMax, CDSMax)
        .put(L::BrightLow, BrightLow)
        .put(L::BrightHigh, BrightHigh);
    return w.bytes();
}

std::optional<int> readDayHour(const QString &text)
{
    const auto v = readTwoDigits(text);
    // "24" or "99" pass as two digits but are refused here.
    if (!v || *v > 23)
        return std::nullopt;
    return v;
}

std::optional<int> readMinute(const QString &text)
{
    const auto v = readTwoDigits(text);
    if (!v || *v > 59)
        return std::nullopt;
    return v;
}

std::optional<int> hourFromTwelve(const QString &text, int amPm)
{
    const auto h = readTwoDigits(text);
    if (!h || *h > 12)
        return std::nullopt;
    // On AM, 12 is midnight (0), and 0 to 11 stay as they are.
    if (amPm == 0)
        return *h == 12 ? 0 : *h;
    // Any amPm other than 0 counts as PM: 0 and 12 give noon, and 5 gives 17.
    return *h == 12 || *h == 0 ? 12 : *h + 12;
}

TwelveHour toTwelveHour(int hour24)
{
    // 13 to 23 lose 12 and are PM (23 shows as 11 PM); 0 stays 0 AM rather than 12.
    if (hour24 > 12)
        return {hour24 - 12, true};
    if (hour24 == 12)
        return {12, true};
    return {hour24, false};
}

_STOnOffTime _STOnOffTime::fromSetup(quint8 weekMask, const _STSetup &s)
{
    _STOnOffTime t;
    // Only the seven day bits are kept; bit 7 is always cleared.
    t.WeekMask = weekMask & 0x7F;
    t.OnHour = toBcd(s.StartTime.Hour);
    t.OnMinute = toBcd(s.StartTime.Minute);
    t.OffHour = toBcd(s.EndTime.Hour);
    t.OffMinute = toBcd(s.EndTime.Minute);
    return t;
}

std::array<quint8, _STOnOffTime::Size> _STOnOffTime::serialize() const
{
    return {WeekMask, OnHour, OnMinute, OffHour, OffMinute};
}

quint8 weekMaskFromTicks(const std::array<bool, 7> &ticked)
{
    quint8 mask = 0;
    for (int day = 0; day < 7; ++day) {
        // The mask is inverted: with only Monday ticked it is 0x7E, and with all seven ticked it
        // is 0.
        if (!ticked[day])
            mask |= quint8(1u << day);
    }
    return mask;
}

QByteArray boardSizeData(int width, int height)
{
    QByteArray data(2, '\0');
    // Each size is cut to one byte; boardSizeAllowed keeps both sides within 99.
    data[0] = char(quint8(height));
    data[1] = char(quint8(width));
    return data;
}

bool boardSizeAllowed(int width, int height)
{
    return width >= 1 && width <= 99 && height >= 1 && height <= 99 && width * height <= kMaxBoardModules;
}

quint8 displayTypeParameter(int entry)
{
    switch (entry) {
    case 0:
        return 16;
    case 2:
        return 4;
    default:
        return 9; // "8D" and no entry: the sign's eight-line type is 9
    }
}

QString languageCodeForEntry(int entry)
{
    static const char *const codes[] = {"kor", "eng", "jap", "cha"};
    if (entry < 0 || entry >= int(std::size(codes)))
        return QStringLiteral("eng");
    return QString::fromLatin1(codes[entry]);
}

int languageEntryForCode(const QString &code)
{
    // Case is ignored, so "ENG" gives 1; "kor" and every unknown code give 0.
    const QString c = code.toLower();
    if (c == QLatin1String("eng"))
        return 1;
    if (c == QLatin1String("jap"))
        return 2;
    if (c == QLatin1String("cha"))
        return 3;
    return 0;
}

std::optional<quint32> readHexText(const QString &text)
{
    return hexFieldValue(text);
}

QByteArray _STPlcAddr::serialize() const
{
    RecordWriter w(Size);
    // The address fills bytes 0..3 and the length bytes 4..5, as Layout places them.
    w.put(Layout::Addr, Addr).put(Layout::Len, Len);
    return w.bytes();
}

PlcPayload plcPayload(const std::array<QString, PlcEntries> &addr, const std::array<QString, PlcEntries> &len)
{
    PlcPayload result;
    QByteArray bytes;
    for (int n = 0; n < PlcEntries; ++n) {
        const auto a = readHexText(addr[n]);
        // Each address is checked before its length, and the first bad text ends the loop with
        // bytes left empty; a bad third length gives badField 7.
        if (!a) {
            result.badField = n;
            return result;
        }
        const auto l = readHexText(len[n]);
        if (!l) {
            result.badField = PlcEntries + n;
            return result;
        }
        // A longer length keeps its low 16 bits, as the sign has always read it.
        bytes += _STPlcAddr{*a, quint16(*l & 0xFFFF)}.serialize();
    }
    // Five good entries give 5 x 6 = 30 bytes.
    result.bytes = bytes;
    return result;
}
