/*
 * Checks the fixed 168-byte record of one sign board: serialize writes each field at its own
 * offset with text in CP949, parse reads any byte run back with missing bytes taken as zero, and
 * fits and fitFields cut text that would overflow a field at a character boundary. sampleBoard
 * gives one filled record that several tests share, and the last test feeds damaged multi-record
 * files through SignList::parseFile. serialAddress and trimRight are checked on their own.
 */
#include "signlink/stsignboard.h"

#include "platform/trim.h"
#include "signlink/signlist.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// "전광판" in CP949.
const QString Hangul = QStringLiteral("전광판");
const QByteArray HangulCp949("\xC0\xFC\xB1\xA4\xC6\xC7", 6);

// Fills every field, with a name and notice mixing Hangul and ASCII so both the byte offsets and
// the text encoding are exercised; BoardNo ends in 12, which gives serial address 11.
_STSignBoard sampleBoard()
{
    _STSignBoard b;
    b.Send = 1;
    b.BoardName = Hangul + QStringLiteral("1");
    b.LinkKind = lkLan;
    b.Connected = 1;
    b.ComIP = QStringLiteral("192.168.0.10");
    b.BaudPort = QStringLiteral("5000");
    b.DDNS = 1;
    b.BoardSize = QStringLiteral("0312");
    b.Notice = QStringLiteral("정문 ") + QStringLiteral("Gate");
    b.SchFileName = QStringLiteral("main.Sch");
    b.BoardNo = QStringLiteral("SignBoard12");
    return b;
}

} // namespace

TEST(SignBoard, SerializesFieldByFieldAtTheirOffsets)
{
    const QByteArray bytes = sampleBoard().serialize();
    ASSERT_EQ(bytes.size(), 168);

    // The layout these writes trace: Send 0, BoardName 1–20, LinkKind 21, Connected 22, ComIP
    // 23–52, BaudPort 53–62, DDNS 63, BoardSize 64–67, Notice 68–117, SchFileName 118–147, BoardNo
    // 148–167; unused bytes of each text field stay zero.
    QByteArray expected(168, '\0');
    auto put = [&](int offset, const QByteArray &field) { expected.replace(offset, field.size(), field); };
    expected[0] = 1;
    put(1, HangulCp949 + "1");
    expected[21] = 1;
    expected[22] = 1;
    put(23, "192.168.0.10");
    put(53, "5000");
    expected[63] = 1;
    put(64, "0312");
    put(68, QByteArray("\xC1\xA4\xB9\xAE Gate", 9));
    put(118, "main.Sch");
    put(148, "SignBoard12");
    // Comparing hex strings makes a failure show the differing bytes rather than two opaque
    // arrays.
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
}

TEST(SignBoard, RoundTripKeepsEveryField)
{
    const _STSignBoard b = sampleBoard();
    const QByteArray bytes = b.serialize();
    const _STSignBoard back = _STSignBoard::parse(bytes);
    EXPECT_EQ(back, b);
    EXPECT_EQ(back.BoardName, Hangul + QStringLiteral("1"));
    EXPECT_EQ(sizeCellFromBoardSize(back.BoardSize), QStringLiteral("03 X 12"));
    EXPECT_EQ(boardSizeFromSizeCell(QStringLiteral("03 X 12")), QStringLiteral("0312"));
}

TEST(SignBoard, ShortInputReadsAsZeroFilled)
{
    // 167 bytes is one short of a record, so every field before BoardNo is read whole and BoardNo
    // gets only 19 of its 20 bytes.
    const _STSignBoard b = _STSignBoard::parse(QByteArray(167, 'x'));
    EXPECT_EQ(b.Send, quint8('x'));
    EXPECT_EQ(b.Notice, QString(50, QLatin1Char('x')));
    EXPECT_EQ(b.BoardNo, QString(19, QLatin1Char('x'))); // its last byte is missing

    // An empty view must give the same record as default construction, so every field falls back
    // to zero or empty.
    const _STSignBoard empty = _STSignBoard::parse(QByteArrayView());
    EXPECT_EQ(empty, _STSignBoard());
}

TEST(SignBoard, FullFieldsHaveNoTerminatorAndReadBack)
{
    _STSignBoard b;
    b.BoardName = QString(10, QChar(0xD55C)); // ten Hangul = 20 bytes, the whole field
    b.BoardSize = QStringLiteral("0208");
    b.BoardNo = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    const QByteArray bytes = b.serialize();
    // Offset 20 is the last of BoardName's bytes 1–20, so a name that fills the field is written
    // with no zero after it, and parse must stop at the width rather than at a terminator.
    EXPECT_NE(bytes.at(20), '\0');       // last byte of the name
    EXPECT_EQ(bytes.mid(64, 4), QByteArray("0208"));
    EXPECT_EQ(bytes.mid(148, 20), QByteArray("ABCDEFGHIJKLMNOPQRST"));
    const _STSignBoard back = _STSignBoard::parse(bytes);
    EXPECT_EQ(back.BoardName, b.BoardName);
    EXPECT_EQ(back.BoardNo, b.BoardNo);
}

TEST(SignBoard, LongTextIsCutAtACharacterBoundary)
{
    // 19 ASCII bytes then a Hangul character: the 2-byte character would end at
    // byte 21, so it is dropped whole rather than split.
    _STSignBoard b;
    b.BoardName = QString(19, QLatin1Char('a')) + Hangul;
    // fits is false because 19 + 2 = 21 bytes exceed the 20-byte width.
    EXPECT_FALSE(_STSignBoard::fits(b.BoardName, _STSignBoard::BoardNameWidth));
    const QByteArray bytes = b.serialize();
    // serialize cuts the same way: the whole Hangul character is left out and byte 20 stays zero.
    EXPECT_EQ(bytes.mid(1, 20), QByteArray(19, 'a') + QByteArray(1, '\0'));
    EXPECT_EQ(bytes.at(21), '\0'); // LinkKind untouched by the name
    // fitFields applies that cut to the stored string, so what is shown matches what would be
    // written.
    b.fitFields();
    EXPECT_EQ(b.BoardName, QString(19, QLatin1Char('a')));
}

TEST(SignBoard, SerialAddressFromTheLastTwoCharacters)
{
    // The address is the last two characters read as a number, less one: "12" gives 11 and "99"
    // gives 98; non-digits or an empty string make serialAddress return false.
    struct Case {
        const char *boardNo;
        bool ok;
        int address;
    } cases[] = {
        {"SignBoard01", true, 0},
        {"SignBoard12", true, 11},
        {"Board99", true, 98},
        {"SignBoardxx", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        _STSignBoard b;
        b.BoardNo = QString::fromLatin1(c.boardNo);
        // Starts at -100 so a case that leaves address unset cannot pass for SignBoard01 by
        // already holding 0.
        int address = -100;
        EXPECT_EQ(b.serialAddress(address), c.ok) << c.boardNo;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.boardNo;
        }
    }
}

TEST(SignBoard, TrimRightKeepsLeadingBlanks)
{
    EXPECT_EQ(trimRight(QStringLiteral("  ab  ")), QStringLiteral("  ab"));
    EXPECT_EQ(trimRight(QStringLiteral(" ")), QString());
    EXPECT_EQ(trimRight(QStringLiteral("ab\t\r\n")), QStringLiteral("ab"));
}

// Random damage to a sign-list file: every record read is whole, and what a
// record makes of it is written and read back to the same bytes.
TEST(SignBoard, MutatedSignListFilesReadSafely)
{
    QByteArray base;
    for (int i = 0; i < 3; ++i)
        base += sampleBoard().serialize();
    // A fixed seed makes the 400 rounds the same on every run, so a failure can be replayed.
    QRandomGenerator rng(4711);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = base;
        // Each round overwrites 1 to 40 random bytes; every fifth round also cuts the file to a
        // random length from 0 to its full 504 bytes.
        const int edits = 1 + int(rng.bounded(40));
        for (int e = 0; e < edits; ++e)
            bytes[int(rng.bounded(int(bytes.size())))] = char(rng.bounded(256));
        if (round % 5 == 0)
            bytes.truncate(int(rng.bounded(int(bytes.size()) + 1)));
        const QVector<_STSignBoard> records = SignList::parseFile(bytes);
        // A trailing partial record is dropped: a cut to 400 bytes yields 400 / 168 = 2 records.
        ASSERT_EQ(records.size(), bytes.size() / _STSignBoard::Size);
        for (const _STSignBoard &r : records) {
            const QByteArray once = r.serialize();
            ASSERT_EQ(once.size(), _STSignBoard::Size);
            // Whatever the damage, one serialize is already a fixed point: parsing it and
            // serializing again gives the same 168 bytes.
            ASSERT_EQ(_STSignBoard::parse(once).serialize(), once);
        }
    }
}
