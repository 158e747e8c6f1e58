#include "signlink/stsignboard.h"

#include "platform/codepage.h"

namespace {

void putText(QByteArray &record, int offset, int width, const QString &text)
{
    const QByteArray field = CodePage::fixedField(text, width);
    record.replace(offset, width, field);
}

QString getText(const char *data, int offset, int width)
{
    return CodePage::readField(data + offset, width);
}

} // namespace

QByteArray _STSignBoard::serialize() const
{
    QByteArray record(Size, '\0');
    record[SendOffset] = char(Send);
    putText(record, BoardNameOffset, BoardNameWidth, BoardName);
    record[LinkKindOffset] = char(LinkKind);
    record[ConnectedOffset] = char(Connected);
    putText(record, ComIPOffset, ComIPWidth, ComIP);
    putText(record, BaudPortOffset, BaudPortWidth, BaudPort);
    record[DDNSOffset] = char(DDNS);
    putText(record, BoardSizeOffset, BoardSizeWidth, BoardSize);
    putText(record, NoticeOffset, NoticeWidth, Notice);
    putText(record, SchFileNameOffset, SchFileNameWidth, SchFileName);
    putText(record, BoardNoOffset, BoardNoWidth, BoardNo);
    Q_ASSERT(record.size() == Size);
    return record;
}

bool _STSignBoard::parse(const char *data, qsizetype size, _STSignBoard &out)
{
    if (!data || size < Size)
        return false;
    _STSignBoard r;
    r.Send = quint8(data[SendOffset]);
    r.BoardName = getText(data, BoardNameOffset, BoardNameWidth);
    r.LinkKind = quint8(data[LinkKindOffset]);
    r.Connected = quint8(data[ConnectedOffset]);
    r.ComIP = getText(data, ComIPOffset, ComIPWidth);
    r.BaudPort = getText(data, BaudPortOffset, BaudPortWidth);
    r.DDNS = quint8(data[DDNSOffset]);
    r.BoardSize = getText(data, BoardSizeOffset, BoardSizeWidth);
    r.Notice = getText(data, NoticeOffset, NoticeWidth);
    r.SchFileName = getText(data, SchFileNameOffset, SchFileNameWidth);
    r.BoardNo = getText(data, BoardNoOffset, BoardNoWidth);
    out = r;
    return true;
}

QString _STSignBoard::fitText(const QString &text, int width)
{
    return CodePage::fromCp949(CodePage::encodeCut(text, width));
}

bool _STSignBoard::fits(const QString &text, int width)
{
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
    const int number = BoardNo.right(2).trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    address = number - 1;
    return true;
}

QString trimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

QString sizeCellFromBoardSize(const QString &boardSize)
{
    return boardSize.mid(0, 2) + QStringLiteral(" X ") + boardSize.mid(2, 2);
}

QString boardSizeFromSizeCell(const QString &cell)
{
    return cell.left(2) + cell.right(2);
}
