/*
 * Decodes the 80-byte measurement record and lays it out as six 41-byte display lines. parse reads
 * little-endian 16-bit values at fixed offsets; BuildEnvDisplay scales four of them to decimals,
 * keeps two as counts and prefixes each line with an alert digit from the limits that Limits::from
 * copies out of the settings.
 */
#include "control/envdisplay.h"

#include "common/setup.h"

#include <cstdio>

namespace {

quint16 word(QByteArrayView r, int offset)
{
    // Low byte first; e.g. bytes 0x34, 0x12 give 0x1234.
    return quint16(quint8(r[offset]) | quint8(r[offset + 1]) << 8);
}

char alert(double value, double max, double min)
{
    // With max 0.1 and min 0.06, 0.12 gives '2', 0.08 gives '1' and 0.03 gives '0'.
    if (value >= max)
        return '2';
    if (value >= min)
        return '1';
    return '0';
}

QByteArray fiveChars(QByteArray text)
{
    text = text.left(5);
    // Cut or blank-padded to exactly five bytes.
    return text + QByteArray(5 - text.size(), ' ');
}

QByteArray decimalText(float value, int decimals)
{
    char buf[64];
    // "%01.3f" of 0.123 is "0.123"; 12.345 gives "12.345", cut to "12.34".
    std::snprintf(buf, sizeof buf, decimals == 3 ? "%01.3f" : "%01.1f", double(value));
    return fiveChars(QByteArray(buf));
}

QByteArray countText(int value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d", value);
    QByteArray t(buf);
    for (char &c : t) {
        // Leading zeros become blanks: 57 prints as "0057", then "  57", then "  57 ".
        if (c != '0')
            break;
        c = ' ';
    }
    return fiveChars(t);
}

} // namespace

_STMeasureRec _STMeasureRec::parse(QByteArrayView r)
{
    _STMeasureRec m;
    // A short record yields all-zero fields.
    if (r.size() < Size)
        return m;
    m.Header1 = qint8(r[2]);
    m.Header2 = qint8(r[3]);
    m.Header3 = qint8(r[4]);
    m.NO2 = word(r, 16);
    m.O3 = word(r, 20);
    m.CO = word(r, 22);
    m.SO2 = word(r, 30);
    m.TotalDust = word(r, 32);
    m.FineDust = word(r, 46);
    return m;
}

namespace EnvDisplay {

Limits Limits::from(const _STSetup &s)
{
    Limits l;
    l.max[0] = s.MaxValue1;
    l.min[0] = s.MinValue1;
    l.max[1] = s.MaxValue2;
    l.min[1] = s.MinValue2;
    l.max[2] = s.MaxValue3;
    l.min[2] = s.MinValue3;
    l.max[3] = s.MaxValue4;
    l.min[3] = s.MinValue4;
    l.maxInt[0] = s.MaxValue5;
    l.minInt[0] = s.MinValue5;
    l.maxInt[1] = s.MaxValue6;
    l.minInt[1] = s.MinValue6;
    return l;
}

QByteArray BuildEnvDisplay(const _STMeasureRec &rec, const Limits &limits)
{
    QByteArray out(Size, ' ');
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d  %02d  %02d      ", int(rec.Header1), int(rec.Header2),
                  int(rec.Header3));
    const QByteArray header(buf);

    // Order NO2, O3, CO, SO2 matches limit slots 0 to 3; CO is in tenths and shown with one
    // decimal.
    const float v[4] = {float(rec.NO2 * 0.001), float(rec.O3 * 0.001), float(rec.CO * 0.1), float(rec.SO2 * 0.001)};
    // Fine dust first, matching maxInt[0] and minInt[0].
    const int whole[2] = {rec.FineDust, rec.TotalDust};
    for (int line = 0; line < 6; ++line) {
        const int at = line * LineSize;
        // Each line: the alert digit at byte 0, the three header numbers from byte 1, the value's
        // five characters at bytes 21 to 25, blanks elsewhere.
        out.replace(at + 1, header.size(), header);
        QByteArray text;
        char digit;
        if (line < 4) {
            text = decimalText(v[line], line == 2 ? 1 : 3);
            digit = alert(double(v[line]), double(limits.max[line]), double(limits.min[line]));
        } else {
            text = countText(whole[line - 4]);
            digit = alert(whole[line - 4], limits.maxInt[line - 4], limits.minInt[line - 4]);
        }
        out[at] = digit;
        out.replace(at + 21, 5, text);
    }
    out.replace('\0', ' ');
    return out.left(Size);
}

} // namespace EnvDisplay
