#include "platform/hextext.h"

#include <gtest/gtest.h>

TEST(HexText, DigitsAndFields)
{
    // The digits alone: any number of them, as long as the value fits 32 bits;
    // a field: trailing blanks cut, then 1 to 8 digits.
    struct Case {
        const char16_t *text;
        std::optional<quint32> digits;
        std::optional<quint32> field;
    };
    const Case cases[] = {
        {u"", std::nullopt, std::nullopt},
        {u"1a", 0x1a, 0x1a},
        {u"Ab", 0xab, 0xab},
        {u"FFFFFFFF", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {u"100000000", std::nullopt, std::nullopt},  // one more than 32 bits
        {u"0000000001", 1, std::nullopt},            // ten digits: no field
        {u"10 ", std::nullopt, 0x10},                 // a blank is no digit, but a field cuts it
        {u" 10", std::nullopt, std::nullopt},         // a leading blank stays
        {u"0x10", std::nullopt, std::nullopt},        // no prefix
        {u"-1", std::nullopt, std::nullopt},
        {u"1g", std::nullopt, std::nullopt},
        {u"\uFF11", std::nullopt, std::nullopt},      // a full-width digit is none of ours
        {u"FFFFFFFFFFFFFFFFF", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(hexDigitsValue(text), c.digits) << text.toStdString();
        EXPECT_EQ(hexFieldValue(text), c.field) << text.toStdString();
    }
}
