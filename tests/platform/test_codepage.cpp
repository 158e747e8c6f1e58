/*
 * Tests the code-page conversions: round trips between Unicode and the Korean legacy encodings,
 * picking how a byte buffer is encoded, cutting text to a byte width without splitting a two-byte
 * character, naming characters no code page can hold, and conversions repeated on two threads at
 * once.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CodePage, Cp949RoundTripAndDetection)
{
    const QString hangul = QString::fromUtf8("전광판 A1");
    const QByteArray cp949("\xC0\xFC\xB1\xA4\xC6\xC7 A1");
    EXPECT_EQ(CodePage::toCp949(hangul), cp949);
    EXPECT_EQ(CodePage::fromCp949(cp949), hangul);

    EXPECT_EQ(CodePage::decodeText(cp949), hangul);                        // not UTF-8: legacy
    EXPECT_EQ(CodePage::decodeText(hangul.toUtf8()), hangul);              // valid UTF-8
    EXPECT_EQ(CodePage::decodeText("\xEF\xBB\xBF" + hangul.toUtf8()), hangul);
    QByteArray utf16le("\xFF\xFE", 2);
    // size() counts UTF-16 code units, so size() * 2 is the byte length of the text that follows
    // the two-byte mark.
    utf16le.append(reinterpret_cast<const char *>(hangul.utf16()), hangul.size() * 2);
    EXPECT_EQ(CodePage::decodeText(utf16le), hangul);
}

TEST(CodePage, CutNeverSplitsADoubleByteCharacter)
{
    const QString text = QString::fromUtf8("a한글");
    struct Row { int width; QByteArray expected; };
    const Row rows[] = {
        {0, QByteArray()},
        {1, QByteArray("a")},
        {2, QByteArray("a")},             // the next character needs two bytes
        {3, QByteArray("a\xC7\xD1")},
        {4, QByteArray("a\xC7\xD1")},
        {5, QByteArray("a\xC7\xD1\xB1\xDB")},
        {9, QByteArray("a\xC7\xD1\xB1\xDB")},
    };
    // "a" takes one byte and each Hangul character two, 5 in all, so any width from 5 up, 9
    // included, gives the whole encoding.
    for (const Row &row : rows)
        EXPECT_EQ(CodePage::encodeCut(text, row.width), row.expected) << row.width;

    // The 5 encoded bytes go into an 8-byte field, and readField gives back just the text, not
    // what fills the last 3 bytes.
    QByteArray field = CodePage::fixedField(text, 8);
    ASSERT_EQ(field.size(), 8);
    EXPECT_EQ(CodePage::readField(field.constData(), 8), text);
}

TEST(CodePage, JohabAndUnmappable)
{
    // "가" is 0x88 0x61 in Johab.
    EXPECT_EQ(CodePage::encode(QString::fromUtf8("가"), CodePage::Johab), QByteArray("\x88\x61"));
    EXPECT_EQ(CodePage::encode(QString::fromUtf8("€"), CodePage::Korean).size(), 2); // CP949 has the euro sign
    EXPECT_EQ(CodePage::encode(QString::fromUtf8("ק"), CodePage::Korean), QByteArray("?"));
}

TEST(CodePage, UnencodableCharactersAreNamedOnce)
{
    struct Row { const char16_t *text; const char16_t *missing; };
    const Row rows[] = {
        {u"ABC 가나다 123 → ♥", u""},
        {u"© 가 ©", u"©"},
        {u"A😀B", u"😀"}, // a surrogate pair counts as one character
        {u"ó Ź ó", u"óŹ"},
    };
    // Each missing character appears once, in the order first met: "ó Ź ó" gives "óŹ".
    for (const Row &r : rows)
        EXPECT_EQ(CodePage::unencodable(QString::fromUtf16(r.text)), QString::fromUtf16(r.missing))
            << QString::fromUtf16(r.text).toStdString();
}

// Converters are kept open between conversions: each one starts afresh,
// whatever the one before it left half-done, in whatever code page, and
// threads do not share one.
TEST(CodePage, EachConversionStartsAfresh)
{
    auto run = [] {
        for (int i = 0; i < 200; ++i) {
            // A lone lead byte becomes one U+FFFD; the full pair on the next line must still
            // decode, which shows no half character is carried over.
            EXPECT_EQ(CodePage::decode(QByteArray("\xB0"), CodePage::Korean), QString(QChar(0xFFFD)));
            EXPECT_EQ(CodePage::decode(QByteArray("\xB0\xA1"), CodePage::Korean), QString::fromUtf8("가"));
            EXPECT_EQ(CodePage::encode(QString::fromUtf8("가"), CodePage::Johab), QByteArray("\x88\x61"));
            EXPECT_EQ(CodePage::encode(QString::fromUtf8("가"), CodePage::Korean), QByteArray("\xB0\xA1"));
            EXPECT_EQ(CodePage::decode(QByteArray("\x88\x61"), CodePage::Johab), QString::fromUtf8("가"));
        }
    };
    // The same loop on a second thread and on this one at once makes a converter shared between
    // threads show as wrong results.
    std::thread other(run);
    run();
    other.join();
}
