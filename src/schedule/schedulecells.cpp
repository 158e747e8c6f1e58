/*
 * Converts record fields to grid cell text and back. It checks for empty cells, shows the speed
 * and time counts, parses decimals the way the writer does, and formats or reads the
 * fixed-position date window. The grid model and the schedule files call these functions with no
 * shared state, so they can be called in any order.
 */
#include "schedule/schedulecells.h"

#include <limits>

namespace ScheduleCells {

bool isEmptyCell(const QString &text)
{
    return text.isEmpty() || text == QLatin1String(" ");
}

QString countText(qint32 value)
{
    // Only 0..255 is shown as a number, so a stored -1 or 300 reads "XXXX".
    return value >= 0 && value <= 255 ? QString::number(value) : UnknownText;
}

std::optional<int> countNumber(qint32 value)
{
    if (value >= 0 && value <= 255)
        return value;
    return std::nullopt;
}

std::optional<qint32> parseDecimal(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // The limit is 2^31 rather than INT32_MAX so "-2147483648" gets through the loop.
        // "2147483648" also gets through, but the range check below rejects it.
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

QString dateText(const _STSchItem &item)
{
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // For example, 3/1 at 8 to 12/31 at 23 with mask 127 gives "03/01-08 ~ 12/31-23_127".
    return two(item.OnMonth) + QLatin1Char('/') + two(item.OnDay) + QLatin1Char('-') + two(item.OnHour)
           + QStringLiteral(" ~ ") + two(item.OffMonth) + QLatin1Char('/') + two(item.OffDay) + QLatin1Char('-')
           + two(item.OffHour) + QLatin1Char('_') + QStringLiteral("%1").arg(item.WeekMask, 3, 10, QLatin1Char('0'));
}

bool parseDate(const QString &text, _STSchItem &item)
{
    // Positions counted from 0: MM/DD-HH ~ MM/DD-HH_NNN
    static constexpr int starts[6] = {0, 3, 6, 11, 14, 17};
    // The values are collected here first and written to the record only after all seven convert.
    // A failure part-way therefore leaves the record as it was.
    quint8 values[7] = {};
    // Each field is two digits: a value of three digits (from a damaged file)
    // moves the others and must not be read as something else.
    auto twoDigits = [&](int at) { return at + 1 < text.size() && text.at(at).isDigit() && text.at(at + 1).isDigit(); };
    for (int i = 0; i < 6; ++i) {
        if (!twoDigits(starts[i]))
            return false;
        const std::optional<qint32> v = parseDecimal(text.mid(starts[i], 2));
        if (!v)
            return false;
        values[i] = quint8(*v);
    }
    if (text.size() < 3)
        return false;
    // The mask is always taken from the last three characters, whatever the length of the text
    // before them.
    const std::optional<qint32> mask = parseDecimal(text.right(3));
    if (!mask)
        return false;
    values[6] = quint8(*mask);
    item.OnMonth = values[0];
    item.OnDay = values[1];
    item.OnHour = values[2];
    item.OffMonth = values[3];
    item.OffDay = values[4];
    item.OffHour = values[5];
    item.WeekMask = values[6];
    return true;
}

} // namespace ScheduleCells
