#include "common/stparam.h"

#include "common/setup.h"
#include "platform/atomicfile.h"

#include <QFile>
#include <QFileInfo>

QByteArray _STParam::serialize() const
{
    QByteArray b(Size, '\0');
    auto put = [&b](int offset, quint8 v) { b[offset] = static_cast<char>(v); };
    put(0, Address);
    put(1, Reserved1);
    put(2, WeekMask);
    put(3, StartHour);
    put(4, StartMinute);
    put(5, EndHour);
    put(6, EndMinute);
    put(7, DDayYear);
    put(8, DDayMonth);
    put(9, DDayDay);
    put(10, ModuleWidth);
    put(11, ModuleHeight);
    put(12, Reserved12);
    for (int i = 0; i < 4; ++i) {
        put(13 + i, Bright[i]);
        put(17 + i, BrightTime[i]);
    }
    put(21, BrightnessAuto);
    put(22, CDSMin);
    put(23, CDSMax);
    put(24, BrightLow);
    put(25, BrightHigh);
    put(26, Reserved26[0]);
    put(27, Reserved26[1]);
    put(28, ModuleHeight2);
    put(29, Reserved29[0]);
    put(30, Reserved29[1]);
    return b;
}

_STParam _STParam::parse(const QByteArray &bytes)
{
    QByteArray b = bytes.left(Size);
    b.append(QByteArray(Size - b.size(), '\0'));
    auto at = [&b](int offset) { return static_cast<quint8>(b.at(offset)); };
    _STParam p;
    p.Address = at(0);
    p.Reserved1 = at(1);
    p.WeekMask = at(2);
    p.StartHour = at(3);
    p.StartMinute = at(4);
    p.EndHour = at(5);
    p.EndMinute = at(6);
    p.DDayYear = at(7);
    p.DDayMonth = at(8);
    p.DDayDay = at(9);
    p.ModuleWidth = at(10);
    p.ModuleHeight = at(11);
    p.Reserved12 = at(12);
    for (int i = 0; i < 4; ++i) {
        p.Bright[i] = at(13 + i);
        p.BrightTime[i] = at(17 + i);
    }
    p.BrightnessAuto = at(21);
    p.CDSMin = at(22);
    p.CDSMax = at(23);
    p.BrightLow = at(24);
    p.BrightHigh = at(25);
    p.Reserved26[0] = at(26);
    p.Reserved26[1] = at(27);
    p.ModuleHeight2 = at(28);
    p.Reserved29[0] = at(29);
    p.Reserved29[1] = at(30);
    return p;
}

quint8 toBcd(int value)
{
    if (value < 0)
        return 0;
    const int lastTwo = value % 100;
    return static_cast<quint8>((lastTwo / 10) * 16 + lastTwo % 10);
}

namespace {

// A band's start hour: the text is hexadecimal (so "10" is 0x10); a text that
// is not a number gives the band's usual hour.
quint8 bandHour(const QString &text, quint8 fallback)
{
    QString t = text;
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);
    if (t.isEmpty() || t.size() > 8)
        return fallback;
    for (QChar c : t) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return fallback;
    }
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    return ok ? static_cast<quint8>(v) : fallback;
}

} // namespace

_STParam defaultParam(const _STSetup &s, const QDate &today)
{
    _STParam p;
    p.Address = s.Controler1;
    p.WeekMask = s.OnOffWeekMask;
    p.StartHour = toBcd(s.StartTime.Hour);
    p.StartMinute = toBcd(s.StartTime.Minute);
    p.EndHour = toBcd(s.EndTime.Hour);
    p.EndMinute = toBcd(s.EndTime.Minute);
    p.DDayYear = toBcd(today.year() % 100);
    p.DDayMonth = toBcd(today.month());
    p.DDayDay = toBcd(today.day());
    p.ModuleWidth = static_cast<quint8>(s.ModuleWidth);
    p.ModuleHeight = static_cast<quint8>(s.ModuleHeight);
    p.Bright[0] = static_cast<quint8>(s.BrightR1);
    p.Bright[1] = static_cast<quint8>(s.BrightR2);
    p.Bright[2] = static_cast<quint8>(s.BrightR3);
    p.Bright[3] = static_cast<quint8>(s.BrightR4);
    p.BrightTime[0] = bandHour(s.btTime1, 0x06);
    p.BrightTime[1] = bandHour(s.btTime2, 0x10);
    p.BrightTime[2] = bandHour(s.btTime3, 0x18);
    p.BrightTime[3] = bandHour(s.btTime4, 0x22);
    p.BrightnessAuto = s.BrightnessAuto ? 1 : 0;
    p.CDSMin = static_cast<quint8>(s.CDSMin);
    p.CDSMax = static_cast<quint8>(s.CDSMax);
    p.BrightLow = static_cast<quint8>(s.BrightLow);
    p.BrightHigh = static_cast<quint8>(s.BrightHigh);
    p.ModuleHeight2 = static_cast<quint8>(s.ModuleHeight);
    return p;
}

bool RefreshParamFile(const QString &path, const _STSetup &setup, const QDate &today, _STParam *param)
{
    _STParam block;
    if (QFileInfo::exists(path)) {
        // A file we cannot read is left as it is rather than replaced by zeros.
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = in.read(_STParam::Size);
        if (in.error() != QFileDevice::NoError)
            return false;
        block = _STParam::parse(head);
    } else {
        block = defaultParam(setup, today);
    }
    if (param)
        *param = block;

    return writeFileAtomically(path, block.serialize());
}
