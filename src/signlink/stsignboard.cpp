/*
 * Converts sign-list records between their 168-byte file form and the in-memory struct, and keeps
 * text within its CP949 byte widths. serialize and parse both go through the Layout table, so each
 * field sits at the same offset in both directions. fitFields makes the in-memory text match what
 * a write and a read would give back. The file also derives a serial sign's address from BoardNo
 * and converts the board size between record and grid forms.
 */
#include "signlink/stsignboard.h"

#include "platform/codepage.h"
#include "platform/recordreader.h"
#include "platform/recordwriter.h"

QByteArray _STSignBoard::serialize() const
{
    using L = Layout;
    RecordWriter w(Size);
    w.put(L::Send, Send)
        .put(L::BoardName, BoardName)
        .put(L::LinkKind, LinkKind)
        .put(L::Connected, Connected)
        .put(L::ComIP, ComIP)
        .put(L::BaudPort, BaudPort)
        .put(L::DDNS, DDNS)
        .put(L::BoardSize, BoardSize)
        .put(L::Notice, Notice)
        .put(L::SchFileName, SchFileName)
        .put(L::BoardNo, BoardNo);
    return w.bytes();
}

_STSignBoard _STSignBoard::parse(QByteArrayView bytes)
{
    using L = Layout;
    const RecordReader r(bytes);
    _STSignBoard b;
    b.Send = r.get(L::Send);
    b.BoardName = r.get(L::BoardName);
    b.LinkKind = r.get(L::LinkKind);
    b.Connected = r.get(L::Connected);
    b.ComIP = r.get(L::ComIP);
    b.BaudPort = r.get(L::BaudPort);
    b.DDNS = r.get(L::DDNS);
    b.BoardSize = r.get(L::BoardSize);
    b.Notice = r.get(L::Notice);
    b.SchFileName = r.get(L::SchFileName);
    b.BoardNo = r.get(L::BoardNo);
    return b;
}

QString _STSignBoard::fitText(const QString &text, int width)
{
    // Encodes to CP949 cut at width bytes on a character boundary, then decodes back, so the
    // result is exactly what the record can hold.
    return CodePage::fromCp949(CodePage::encodeCut(text, width));
}

bool _STSignBoard::fits(const QString &text, int width)
{
    // Counts CP949 bytes, not characters: a Hangul character takes two bytes, so a 20-byte field
    // holds ten of them.
    return CodePage::toCp949(text).size() <= width;
}

void _STSignBoard::fitFields()
{
    BoardName = fitText(BoardName, BoardNameWidth);
    ComIP = fitText(ComIP, ComIPWidth);
    BaudPort = fitText(BaudPort, BaudPortWidth);
    BoardSize = fitText(BoardSize, BoardSizeWidth);
    Notice = fitText(Notice, NoticeWidth);
    SchFileName = fitText(SchFileName, SchFileNameWidth);
    BoardNo = fitText(BoardNo, BoardNoWidth);
}

bool _STSignBoard::serialAddress(int &address) const
{
    bool ok = false;
    // Takes the last two characters, trimmed, as a decimal number: "SignBoard12" gives 12 - 1 =
    // 11.
    const int number = BoardNo.right(2).trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    address = number - 1;
    return true;
}

bool _STSignBoard::commandAddress(quint8 &address) const
{
    address = 0;
    // Every non-serial sign answers to address 0, with success.
    if (LinkKind != lkSerial)
        return true;
    // "SignBoard01" is address 0; the sign editor numbers serial signs 1 to 99.
    const QString digits = trimRight(BoardNo).right(2);
    const auto asciiDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    // Needs exactly two ASCII digits: "SignBoard7" fails because "d7" holds a letter.
    if (digits.size() != 2 || !asciiDigit(digits.at(0)) || !asciiDigit(digits.at(1)))
        return false;
    const int number = digits.toInt();
    // "00" would give -1, so it is refused; "SignBoard99" gives 98, which fits a quint8.
    if (number < 1)
        return false;
    address = quint8(number - 1);
    return true;
}

QString sizeCellFromBoardSize(const QString &boardSize)
{
    // "0812" becomes "08 X 12"; boardSizeFromSizeCell takes the first two and last two characters
    // back to "0812".
    return boardSize.mid(0, 2) + QStringLiteral(" X ") + boardSize.mid(2, 2);
}

QString boardSizeFromSizeCell(const QString &cell)
{
    return cell.left(2) + cell.right(2);
}
