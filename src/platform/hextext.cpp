/*
 * Parses hexadecimal text into 32-bit values: bare digits of any length, or a typed field of at
 * most eight.
 */
#include "platform/hextext.h"

#include "platform/trim.h"

std::optional<quint32> hexDigitsValue(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Summing in 64 bits catches overflow after each digit: 100000000 exceeds 0xFFFFFFFF and
        // is refused.
        value = value * 16 + quint64(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return quint32(value);
}

std::optional<quint32> hexFieldValue(const QString &text)
{
    const QString t = trimRight(text);
    // Only trailing blanks are cut, so a leading blank reaches the digit check and fails.
    if (t.size() > 8)
        return std::nullopt;
    return hexDigitsValue(t);
}
