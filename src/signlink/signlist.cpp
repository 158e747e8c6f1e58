/*
 * Keeps the multi-sign list as committed records (m_boards, m_signCount) and as the editable grid
 * rows (m_rows), tied together by each row's origin. load fills both from a file of fixed-size
 * records. save turns the rows back into records, writes them atomically and, only after a
 * successful write, commits them and points each row at its new record. Row edits stay in the rows
 * until then, but toggleSend, checkAll and setConnected also write through to the committed record
 * a row came from. The connection test and the selector names read only the committed records, up
 * to m_signCount.
 */
#include "signlink/signlist.h"

#include "platform/atomicfile.h"
#include "platform/readablefile.h"
#include "platform/trim.h"
#include "common/messageboxrequest.h"
#include "common/reporter.h"
#include "language/filetexts.h"
#include "language/flanguage.h"
#include "signlink/signlisthost.h"
#include "signlink/signtarget.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool isEmptyCell(const QString &text)
{
    // A cell holding a single blank counts as empty, so a required cell cleared to a space still
    // blocks a save.
    return text.isEmpty() || text == QLatin1String(" ");
}

// A decimal number with nothing else but surrounding blanks.
std::optional<int> decimal(const QString &text)
{
    // Surrounding blanks are trimmed: " 12 " gives 12, while "12h" or an empty text gives no
    // value.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

SignList::SignList() = default;

QStringList SignList::signNames() const
{
    // These are the committed names, so a renamed or added row reaches the selector only after a
    // save commits it.
    QStringList names;
    for (int k = 0; k < m_signCount; ++k)
        names << m_boards[k].BoardName;
    return names;
}

QString SignList::cell(int row, int column) const
{
    // Out of range gives an empty text. The number column is computed from the position, so after
    // a delete the later rows are renumbered without any stored change.
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    if (column == ColNo)
        return QString::number(row + 1);
    return m_rows[row].cells[column];
}

void SignList::setCurrent(int row)
{
    // The row is clamped into range: with 3 rows, 7 becomes 2 and -1 becomes 0. With no rows the
    // current row is -1.
    if (m_rows.isEmpty())
        m_current = -1;
    else
        m_current = qBound(0, row, rowCount() - 1);
}

SignList::Row SignList::rowFromRecord(const _STSignBoard &record, int origin)
{
    Row row;
    // The Connected and DDNS flags become the grid's fixed words, and the board number and notice
    // lose their trailing blanks.
    row.cells[ColName] = record.BoardName;
    row.cells[ColConnected] = record.Connected ? ConnectText : DisConnectText;
    row.cells[ColComIP] = record.ComIP;
    row.cells[ColBaudPort] = record.BaudPort;
    row.cells[ColDDNS] = record.DDNS ? TrueText : FalseText;
    row.cells[ColSize] = sizeCellFromBoardSize(record.BoardSize);
    row.cells[ColBoardNo] = trimRight(record.BoardNo);
    row.cells[ColNotice] = trimRight(record.Notice);
    row.Send = record.Send;
    row.LinkKind = record.LinkKind;
    row.SchFileName = record.SchFileName;
    row.origin = origin;
    return row;
}

int SignList::rowOfOrigin(int index) const
{
    // This is a linear search. It gives -1 when the record's row was deleted or when no row was
    // taken from that record.
    for (int r = 0; r < rowCount(); ++r)
        if (m_rows[r].origin == index)
            return r;
    return -1;
}

QVector<_STSignBoard> SignList::parseFile(const QByteArray &bytes)
{
    // Only whole records count, capped at MaxSigns: a file two and a half records long yields two
    // records, and the trailing part is ignored.
    const qsizetype n = qMin<qsizetype>(bytes.size() / _STSignBoard::Size, MaxSigns);
    QVector<_STSignBoard> records;
    records.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        records << _STSignBoard::parse(QByteArrayView(bytes).sliced(i * _STSignBoard::Size, _STSignBoard::Size));
    return records;
}

SignList::LoadResult SignList::load(const QString &fileName, QString *reason, bool korean)
{
    ReadableFile file(fileName, ReadableFile::Kind::SignList);
    if (file.refusal() == ReadableFile::Refusal::Missing)
        return LoadResult::Missing;
    // More than 100 records are never read; the rest of the file is ignored.
    const QByteArray bytes = file.read(qint64(MaxSigns) * _STSignBoard::Size);
    // A failed read leaves the committed list and the rows as they were. The reason is written
    // only when a pointer for it is given.
    if (file.failed()) {
        if (reason)
            *reason = file.reason(korean);
        return LoadResult::Unreadable;
    }
    const QVector<_STSignBoard> records = parseFile(bytes);
    // An empty file, or one too short for a single record, holds no list.
    if (records.isEmpty())
        return LoadResult::Unreadable;

    // Rows are replaced only after a non-empty parse. Records past the new count keep their old
    // contents; signNames and the connection test read only up to m_signCount.
    m_rows.clear();
    for (int i = 0; i < records.size(); ++i) {
        m_boards[i] = records[i];
        m_boards[i].Send = 1; // every loaded sign starts ticked
        m_rows << rowFromRecord(m_boards[i], i);
    }
    m_signCount = int(records.size());
    m_current = m_rows.isEmpty() ? -1 : 0;
    return LoadResult::Ok;
}

std::optional<SignList::CellRef> SignList::firstEmptyCell() const
{
    // The scan starts at ColName, so the number and tick columns are never checked, and it goes
    // row by row, so the earliest row's gap is reported first.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = ColName; c < ColumnCount; ++c) {
            if (c == ColBoardNo)
                continue;
            if (isEmptyCell(m_rows[r].cells[c]))
                return CellRef{r, c};
        }
    return std::nullopt;
}

QVector<_STSignBoard> SignList::recordsFromRows() const
{
    QVector<_STSignBoard> records;
    for (const Row &row : m_rows) {
        _STSignBoard r;
        r.Send = row.Send;
        r.LinkKind = row.LinkKind;
        // The transfer may have noted a schedule in the record since the rows were made.
        r.SchFileName = (row.origin >= 0 && row.origin < MaxSigns) ? m_boards[row.origin].SchFileName
                                                                   : row.SchFileName;
        r.BoardName = row.cells[ColName];
        // Any text other than the fixed words, after trailing blanks are cut, is stored as 0.
        r.Connected = trimRight(row.cells[ColConnected]) == ConnectText ? 1 : 0;
        r.ComIP = row.cells[ColComIP];
        r.BaudPort = row.cells[ColBaudPort];
        r.DDNS = trimRight(row.cells[ColDDNS]) == TrueText ? 1 : 0;
        r.BoardSize = boardSizeFromSizeCell(row.cells[ColSize]);
        r.BoardNo = row.cells[ColBoardNo];
        r.Notice = row.cells[ColNotice];
        r.fitFields();
        records << r;
    }
    return records;
}

SignList::SaveResult SignList::save(const QString &fileName, QString *error, FileProblem *problem, bool korean)
{
    // The empty-cell check runs before anything is written. The message gives the grid row (row +
    // 1) and the raw column index: an empty ComIP cell in the first sign reads "sign 1 ... column
    // 4".
    if (const auto empty = firstEmptyCell()) {
        if (error)
            *error = (korean ? QStringLiteral("전광판 %1의 %2열이 비어 있습니다")
                             : QStringLiteral("sign %1 has an empty cell in column %2"))
                         .arg(empty->row + 1)
                         .arg(empty->column);
        return SaveResult::EmptyCell;
    }
    const QVector<_STSignBoard> records = recordsFromRows();
    QByteArray bytes;
    bytes.reserve(records.size() * _STSignBoard::Size);
    for (const _STSignBoard &r : records)
        bytes += r.serialize();

    FileProblem failed;
    // On a failed write nothing is committed, so the rows and records keep their earlier link to
    // each other.
    if (!writeFileAtomically(fileName, bytes, failed)) {
        if (error)
            *error = korean ? fileProblemText(failed, builtInLanguage(true)) : writeProblemWords(failed);
        if (problem)
            *problem = failed;
        return SaveResult::WriteFailed;
    }

    // Rows were written in order, so row i now stands for record i; records of deleted rows fall
    // outside the new count.
    for (int i = 0; i < records.size(); ++i) {
        m_boards[i] = records[i];
        m_rows[i].origin = i;
        m_rows[i].SchFileName = records[i].SchFileName;
    }
    m_signCount = int(records.size());
    return SaveResult::Ok;
}

void SignList::makeDefaultTable()
{
    Row row;
    row.cells[ColName] = QStringLiteral("Test Board1");
    row.cells[ColConnected] = DisConnectText;
    row.cells[ColComIP] = QStringLiteral("COM1");
    row.cells[ColBaudPort] = QStringLiteral("115200");
    row.cells[ColDDNS] = FalseText;
    row.cells[ColSize] = QStringLiteral("02 X 08");
    row.cells[ColBoardNo] = QStringLiteral("SignBoard01");
    row.cells[ColNotice] = QStringLiteral("Test Board");
    row.Send = 1;
    row.LinkKind = lkSerial;

    // Only with no committed signs are all records cleared and record 0 written. Otherwise the row
    // keeps origin -1 and becomes a record only when it is saved.
    if (m_signCount == 0) {
        m_boards.fill(_STSignBoard{});
        _STSignBoard &r = m_boards[0];
        r.Send = 1;
        r.BoardName = trimRight(row.cells[ColName]);
        r.ComIP = QStringLiteral("COM1");
        r.BaudPort = QStringLiteral("115200");
        r.BoardSize = QStringLiteral("0208");
        r.BoardNo = QStringLiteral("SignBoard01");
        row.origin = 0;
    }
    m_rows = {row};
    m_current = 0;
}

int SignList::addSign()
{
    // The limit is 99 rows, though a loaded file may bring 100. Every new row gets the same name,
    // but its board number follows its grid row: the fourth row gets "SignBoard04".
    if (rowCount() >= MaxAddedSigns)
        return -1;
    const int n = rowCount() + 1; // grid row number of the new sign
    Row row;
    row.cells[ColName] = QStringLiteral("TestBoard1");
    row.cells[ColConnected] = DisConnectText;
    row.cells[ColComIP] = QStringLiteral("COM1");
    row.cells[ColBaudPort] = QStringLiteral("115200");
    row.cells[ColDDNS] = FalseText;
    row.cells[ColSize] = QStringLiteral("02 X 08");
    row.cells[ColBoardNo] = QStringLiteral("SignBoard%1").arg(n, 2, 10, QLatin1Char('0'));
    row.cells[ColNotice] = QStringLiteral("Test Board");
    row.Send = 1;
    row.LinkKind = lkSerial;
    m_rows << row;
    m_current = rowCount() - 1;
    return m_current;
}

bool SignList::deleteSign(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    // The committed records stay untouched until a save. The current index is moved only when it
    // now lies past the end.
    m_rows.removeAt(row);
    if (m_rows.isEmpty())
        m_current = -1;
    else if (m_current >= rowCount())
        m_current = rowCount() - 1;
    return true;
}

void SignList::toggleSend(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[row];
    r.Send = r.Send ? 0 : 1;
    // The tick takes effect at once for a committed sign. A row with no origin keeps its tick only
    // in the row until a save.
    if (r.origin >= 0 && r.origin < MaxSigns)
        m_boards[r.origin].Send = r.Send;
}

void SignList::checkAll()
{
    for (Row &r : m_rows) {
        r.Send = 1;
        if (r.origin >= 0 && r.origin < MaxSigns)
            m_boards[r.origin].Send = 1;
    }
}

// Texts lose their trailing blanks and are fitted to the record's field widths, so a save writes
// what the grid shows. The tick and connection cells are left untouched, and sizeCell is stored
// exactly as given.
void SignList::applyEdit(int row, const SignEdit &edit)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[row];
    r.LinkKind = edit.linkKind;
    r.cells[ColName] = _STSignBoard::fitText(trimRight(edit.name), _STSignBoard::BoardNameWidth);
    r.cells[ColComIP] = _STSignBoard::fitText(trimRight(edit.comIP), _STSignBoard::ComIPWidth);
    r.cells[ColBaudPort] = _STSignBoard::fitText(trimRight(edit.baudPort), _STSignBoard::BaudPortWidth);
    if (edit.boardNo)
        r.cells[ColBoardNo] = _STSignBoard::fitText(trimRight(*edit.boardNo), _STSignBoard::BoardNoWidth);
    r.cells[ColDDNS] = edit.ddns ? TrueText : FalseText;
    r.cells[ColSize] = edit.sizeCell;
    r.cells[ColNotice] = _STSignBoard::fitText(trimRight(edit.notice), _STSignBoard::NoticeWidth);
}

void SignList::setConnected(int index, bool connected)
{
    // index names a committed record, not a row. The grid cell changes only if some row still
    // stands for that record.
    if (index < 0 || index >= MaxSigns)
        return;
    m_boards[index].Connected = connected ? 1 : 0;
    const int row = rowOfOrigin(index);
    if (row >= 0)
        m_rows[row].cells[ColConnected] = connected ? ConnectText : DisConnectText;
}

QByteArray SignList::brightnessTestData(const SignListSettings &settings)
{
    static constexpr int DefaultHours[4] = {6, 12, 18, 24};
    QByteArray data(8, '\0');
    for (int i = 0; i < 4; ++i) {
        // Brightness levels below 10 are raised to 10, and only the low byte of a level or hour is
        // sent, so a value of 300 would go out as 44.
        const int level = settings.BrightR[i] < 10 ? 10 : settings.BrightR[i];
        data[i] = char(level & 0xFF);
        const std::optional<int> hour = decimal(trimRight(settings.btTime[i]));
        // A plain value, not BCD: hour 18 goes out as 18.
        data[4 + i] = char((hour ? *hour : DefaultHours[i]) & 0xFF);
    }
    return data;
}

QStringList SignList::signsAnsweringAlike(const FLanguage &language) const
{
    QList<SignTarget> signs;
    // The grid's rows, with unsaved edits, are checked, not the committed list. A record with no
    // usable target gets an empty link and is never paired.
    for (const _STSignBoard &record : recordsFromRows()) {
        SignTarget t;
        // A record that yields no address is refused when a command goes to it.
        if (!SignTarget::fromSignBoard(record, int(signs.size()), t))
            t.link = LinkIdentity();
        signs << t;
    }
    QStringList out;
    for (int i = 0; i < signs.size(); ++i) {
        // Every pair is tested, so three alike signs give three lines. The text keeps what
        // describe gives after the name and two characters, without its last character.
        for (int j = i + 1; j < signs.size(); ++j) {
            const SignTarget &a = signs.at(i);
            const SignTarget &b = signs.at(j);
            if (a.link.isNone() || a.link != b.link || a.address != b.address)
                continue;
            out << (language.isKorean() ? QStringLiteral("%1, %2: %3")
                                        : QStringLiteral("%1 and %2: %3"))
                       .arg(a.name, b.name, a.describe(language).mid(a.name.size() + 2).chopped(1));
        }
    }
    return out;
}

void SignList::warnAnsweringAlike(const QStringList &pairs, Reporter &reporter, const FLanguage &language)
{
    if (pairs.isEmpty())
        return;
    const QString head = language.either(
        "These signs share one line and one address: a late reply of one counts as the other's answer.",
        "다음 전광판들은 한 회선에서 같은 주소를 씁니다. 한 전광판의 늦은 응답이 다른 전광판의 응답으로 받아들여집니다.");
    const QString list = pairs.join(QStringLiteral("; "));
    // The log line gets an empty prefix, and the same text is also shown in a box.
    reporter.addLogLine(QString(), head + QLatin1Char(' ') + list);
    reporter.showMessageBox(twoLineBox(head, list, language.text(Caption::MessageButton04)));
}

void SignList::runConnectionTest(SignListHost &host)
{
    const SignListSettings settings = host.signListSettings();
    const QByteArray data = brightnessTestData(settings);
    // A busy link ends the test silently, with no sign marked. The cancel flag is cleared once,
    // before the loop.
    if (!host.linkFree())
        return;
    host.clearCancelFlag();
    for (int k = 0; k < m_signCount; ++k) {
        const _STSignBoard &r = m_boards[k];
        const bool serial = r.LinkKind == lkSerial;

        // A sign whose address or TCP port is not a number cannot be reached:
        // it is marked as such and the test goes on with the next sign.
        int address = settings.Controler1;
        if (serial && !r.serialAddress(address)) {
            setConnected(k, false);
            continue;
        }
        // DTR and RTS come from the configured sign's settings, and signIndex ties the link to the
        // record being tested.
        SignLinkTarget target = SignLinkTarget::fromSignBoard(r, settings.DTR1, settings.RTS1);
        target.signIndex = k;
        if (!serial && !target.hasTcpPort()) {
            setConnected(k, false);
            continue;
        }
        if (!host.connectSign(target)) {
            setConnected(k, false);
            continue;
        }
        SignTarget sign;
        SignTarget::fromSignBoard(r, k, sign);
        // The address checked above is the one sent, whatever fromSignBoard set.
        sign.address = quint8(address);
        // A sign that answered at all, taking the values or refusing them, is connected.
        setConnected(k, host.sendDataWait(sign, data, Frames::CMD_BRIGHT).answered());
    }
}
