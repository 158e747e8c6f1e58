/*
 * Holds a schedule both as rows of a grid and as a file of fixed-size records, and moves it
 * between the two. ReadScheduleFile parses the records and grows the grid one row at a time
 * through AddScheduleRow, so the page and row limits apply during loading. It then fills each row
 * with showRecord and fillItemCell. WriteScheduleFile turns the rows back into records with
 * recordsFromGrid and replaces the file, keeping a backup. DroppedRecords counts records the grid
 * could not hold, so confirmDroppingRecords can warn before a save loses them. LoadScheduleRecords
 * fills SchItems from a file without touching the grid.
 */
#include "schedule/schedule.h"

#include "common/backupsave.h"
#include "language/filetexts.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "platform/codepage.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "platform/shownname.h"
#include "schedule/effects.h"
#include "schedule/schedulecells.h"
#include "schedule/scheduletimewindow.h"
#include "schedule/textimage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ScheduleCells;

// Keeps only the path, so a caller using it cannot tell an unreadable folder from a missing file;
// find keeps that distinction.
QString ScheduleFolders::path(const QString &folder, const QString &name) const
{
    return find(folder, name).path;
}

FoundFile ScheduleFolders::find(const QString &folder, const QString &name) const
{
    return ProgramFolder::locate(ExeDir + folder + QLatin1Char('/') + name);
}

QString ScheduleFolders::cdmaTextPath(const QString &name) const
{
    return findCdmaText(name).path;
}

// Looks in the text folder first, then directly in the program folder.
FoundFile ScheduleFolders::findCdmaText(const QString &name) const
{
    const FoundFile inTextFolder = find(TextDir, name);
    if (QFileInfo(inTextFolder.path).isFile())
        return inTextFolder;
    const FoundFile inProgramFolder = ProgramFolder::locate(ExeDir + name);
    if (QFileInfo(inProgramFolder.path).isFile())
        return inProgramFolder;
    // Not in either: the text folder's word on it, unless only the program
    // folder could not be read.
    return inTextFolder.folderUnreadable() || !inProgramFolder.folderUnreadable() ? inTextFolder : inProgramFolder;
}

Schedule::Schedule(_STSetup &setup, const FLanguage &language, Reporter &reporter, QObject *parent)
    : QObject(parent), m_setup(setup), m_language(language), m_reporter(reporter)
{
    // Reads the module sizes from m_setup each time it runs, not once at construction.
    renderTextBitmap = [this](const QString &textPath) {
        // A middle-board text is drawn for the middle board when it has a size.
        const bool middle = textPath.endsWith(QLatin1String(".mid"), Qt::CaseInsensitive) && m_setup.MidModuleWidth > 0
                            && m_setup.MidModuleHeight > 0;
        TFormTextImage::renderTextFile(textPath, middle ? m_setup.MidModuleWidth : m_setup.ModuleWidth,
                                       middle ? m_setup.MidModuleHeight : m_setup.ModuleHeight, Folders.ExeDir,
                                       &m_reporter);
    };
}

// ---------------------------------------------------------------------------
// Messages

QString Schedule::caption(int message) const
{
    return m_language.message(message);
}

QString Schedule::notFoundText(const FoundFile &file, const QString &name) const
{
    return file.notFoundText(name, caption(6), m_language.isKorean(), Folders.ExeDir);
}

void Schedule::showStatus(const QString &text) const
{
    m_reporter.showStatus(text, 1);
}

// The message goes between two CRLFs, which is why lines is 3. A single-button box uses button
// text 4; with more buttons, the first button uses text 1.
int Schedule::showBox(const QString &message, bool composed, int buttons) const
{
    MessageBoxRequest r;
    const QString crlf = QStringLiteral("\r\n");
    r.text = crlf + message + crlf;
    r.button1 = m_language.messageButton(buttons == 1 ? 4 : 1);
    if (buttons >= 2)
        r.button2 = m_language.messageButton(2);
    if (buttons >= 3)
        r.button3 = m_language.messageButton(3);
    // A composed message is measured in CP949 bytes, so each Hangul syllable counts two: "저장" is 2
    // characters and 4 bytes.
    const int length = composed ? int(CodePage::toCp949(message).size()) : int(message.size());
    r.chars = length - 2;
    r.lines = 3;
    r.buttons = buttons;
    r.color = Qt::black;
    return m_reporter.showMessageBox(r);
}

QString Schedule::titleFor(const QString &fileName) const
{
    // The heading is one line whatever the file's name holds.
    return QStringLiteral("[") + m_language.text(Caption::PanelName6) + QStringLiteral(" - ") + shownName(fileName)
           + QStringLiteral("]");
}

// ---------------------------------------------------------------------------
// Grid set-up

void Schedule::setUpGrid()
{
    // The form width and the ScheduleTime setting decide which columns exist; the captions follow
    // the roles in the same order.
    const ScheduleLayout layout(m_setup.FormWidth, m_setup.ScheduleTime);
    QStringList captions;
    for (ColumnRole role : layout.roles())
        captions.append(m_language.text(ScheduleLayout::caption(role)));
    Grid.setLayout(layout, captions);
}

// A stored number takes precedence over the cell's text; the text is parsed only when no number is
// stored.
std::optional<int> Schedule::decimalCell(const ScheduleGrid::Cell &cell)
{
    if (cell.number)
        return cell.number;
    const std::optional<qint32> v = parseDecimal(cell.text);
    return v ? std::optional<int>(*v) : std::nullopt;
}

// Starts at column 1. A Number cell is left as it is, because insertRowBelowCurrent has already
// numbered the row.
void Schedule::fillDefaultRow(int row)
{
    for (int c = 1; c < Grid.ColCount(); ++c) {
        switch (Grid.layout().role(c)) {
        case ColumnRole::Number: break;
        case ColumnRole::Item: Grid.setCell(c, row, QStringLiteral(" ")); break;
        case ColumnRole::MainEffect: Grid.setCell(c, row, Names.EffectNames.value(0), 0); break;
        case ColumnRole::MainDirect: Grid.setCell(c, row, Names.DirNames.value(0), 0); break;
        case ColumnRole::LeftEffect:
        case ColumnRole::LeftDirect:
        case ColumnRole::RightEffect:
        // Side zones start as NoZone, with that value stored as the cell's number, so
        // recordsFromGrid needs no name lookup for them.
        case ColumnRole::RightDirect: Grid.setCell(c, row, Names.NoEffect, int(NoZone)); break;
        case ColumnRole::Speed: Grid.setCell(c, row, DefaultSpeed, DefaultSpeed.toInt()); break;
        case ColumnRole::Time: Grid.setCell(c, row, DefaultTime, DefaultTime.toInt()); break;
        case ColumnRole::Date: Grid.setCell(c, row, EmptyDate); break;
        }
    }
}

void Schedule::showRecord(int row, const _STSchItem &item)
{
    for (int c = 0; c < Grid.ColCount(); ++c) {
        switch (Grid.layout().role(c)) {
        case ColumnRole::Number: Grid.setCell(c, row, QString::number(item.No), item.No); break;
        // The Item cell is left to fillItemCell, which has to check the file first.
        case ColumnRole::Item: break;
        case ColumnRole::MainEffect:
            Grid.setCell(c, row, Effects::effectText(item.MainEffect, Names), Effects::effectNumber(item.MainEffect));
            break;
        case ColumnRole::MainDirect:
            Grid.setCell(c, row, Effects::dirText(item.MainDirect, Names), Effects::dirNumber(item.MainDirect));
            break;
        case ColumnRole::LeftEffect:
            Grid.setCell(c, row, Effects::effectText(item.LeftEffect, Names), Effects::effectNumber(item.LeftEffect));
            break;
        case ColumnRole::LeftDirect:
            Grid.setCell(c, row, Effects::dirText(item.LeftDirect, Names), Effects::dirNumber(item.LeftDirect));
            break;
        case ColumnRole::RightEffect:
            Grid.setCell(c, row, Effects::effectText(item.RightEffect, Names), Effects::effectNumber(item.RightEffect));
            break;
        case ColumnRole::RightDirect:
            Grid.setCell(c, row, Effects::dirText(item.RightDirect, Names), Effects::dirNumber(item.RightDirect));
            break;
        case ColumnRole::Speed: Grid.setCell(c, row, countText(item.Speed), countNumber(item.Speed)); break;
        case ColumnRole::Time: Grid.setCell(c, row, countText(item.Time), countNumber(item.Time)); break;
        case ColumnRole::Date: Grid.setCell(c, row, dateText(item)); break;
        }
    }
}

// ---------------------------------------------------------------------------
// Kinds and layout records

int Schedule::rowKind(const QString &itemText) const
{
    const int index = FindNameIndex(itemText, ScheduleNames::KindList);
    if (isInfoKind(index) || isMessageKind(index))
        return index;
    const QString ext = lowerExtension(itemText);
    if (ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg"))
        return ftImage;
    if (ext == QLatin1String(".lag"))
        return ftText;
    if (ext == QLatin1String(".mid"))
        return ftMiddleText;
    if (ext == QLatin1String(".lmx"))
        return ftFrame;
    return ftNone;
}

// Reads the .rbc record named after the text in the text folder.
std::optional<Schedule::Layout> Schedule::textLayout(const QString &itemText) const
{
    // Only a bare name is looked up: the name is joined to the text folder.
    if (!isBareFileName(itemText))
        return std::nullopt;
    ReadableFile file(Folders.path(Folders.TextDir, withExtension(itemText, QStringLiteral(".rbc"))),
                      ReadableFile::Kind::Record);
    QByteArray bytes = file.read(124);
    if (file.failed())
        return std::nullopt;
    // A short record is padded with zeros so bytes 10 to 12 can always be read; a record shorter
    // than 13 bytes yields zero counts.
    bytes.resize(124, '\0');
    Layout l;
    l.formCount = quint8(bytes[10]);
    l.partCount = quint8(bytes[11]);
    l.sideFormSize = quint8(bytes[12]);
    return l;
}

// ---------------------------------------------------------------------------
// Page limit

int Schedule::schedulePageCount() const
{
    const int column = Grid.column(ColumnRole::Item);
    int pages = 0;
    for (int r = 1; r < Grid.RowCount(); ++r) {
        // Each row counts by its own item: the records loaded last may belong
        // to another order or another schedule.
        const QString item = trimRight(Grid.text(column, r));
        int count = 1;
        if (rowKind(item) == ftText) {
            if (const std::optional<Layout> l = textLayout(item))
                count = qMax(1, int(l->formCount));
        }
        pages += count;
    }
    return pages;
}

// When both limits are reached, the page limit is the one reported. The add controls stay disabled
// until other code enables them again.
bool Schedule::canAddRow()
{
    const bool pagesFull = schedulePageCount() >= m_setup.LimitSchCnt;
    // Rows beyond the record array would have no record to hold their window.
    const bool rowsFull = Grid.dataRowCount() >= MaxItems;
    if (!pagesFull && !rowsFull)
        return true;
    Controls.setEnabled({"BAdd", "PAdd"}, false);
    const int limit = pagesFull ? m_setup.LimitSchCnt : MaxItems;
    const QString text = caption(34) + QLatin1Char(' ') + QString::number(limit) + QLatin1Char(' ') + caption(35);
    showStatus(text);
    showBox(text, true);
    return false;
}

// Appends a row, then shifts every row below the current one down by one, renumbering each moved
// row as its own number plus one. The new row below the current one is numbered from the current
// row's number. With rows numbered 1, 2, 3 and row 2 current, row 3 moves to row 4 as number 4,
// and row 3 becomes an empty row numbered 3.
void Schedule::insertRowBelowCurrent()
{
    const int numberColumn = Grid.column(ColumnRole::Number);
    const int c = Grid.currentRow();
    const int lastOld = Grid.RowCount() - 1;
    Grid.appendRow();
    // Moving and deleting need two data rows; the play navigation buttons are enabled only while
    // PlayDown is set.
    if (Grid.dataRowCount() >= 2) {
        Controls.setEnabled({"BUp", "BDown", "BDelete", "PUp", "PDown", "PDelete"}, true);
        if (Controls.PlayDown)
            Controls.setEnabled({"BitBtnFirst", "BitBtnPrev", "BitBtnNext", "BitBtnLast"}, true);
    }
    auto plusOne = [](const ScheduleGrid::Cell &cell, int fallback) -> ScheduleGrid::Cell {
        const std::optional<int> n = decimalCell(cell);
        // An unreadable number falls back to the row's position.
        const int v = n ? *n + 1 : fallback;
        return {QString::number(v), v};
    };
    if (c != lastOld) {
        for (int r = lastOld; r >= c + 1; --r) {
            ScheduleGrid::Row moved = Grid.row(r);
            for (int col = 0; col < moved.size(); ++col)
                if (moved[col].text.isEmpty())
                    moved[col].text = QStringLiteral(" ");
            moved[numberColumn] = plusOne(moved[numberColumn], r + 1);
            Grid.setRow(r + 1, moved);
        }
        ScheduleGrid::Row fresh(Grid.ColCount());
        fresh[numberColumn] = plusOne(Grid.cell(numberColumn, c), c + 1);
        Grid.setRow(c + 1, fresh);
    } else {
        // At the last row nothing is shifted, and the new row is numbered by its position.
        Grid.setCell(numberColumn, c + 1, QString::number(c + 1), c + 1);
    }
    Grid.setCurrentRow(c + 1);
}

// The order matters: limits first, then insert and move the current row, then fill defaults into
// that new current row, then mark the schedule unsaved.
bool Schedule::AddScheduleRow()
{
    if (!canAddRow())
        return false;
    insertRowBelowCurrent();
    fillDefaultRow(Grid.currentRow());
    SchSaved = false;
    return true;
}

// ---------------------------------------------------------------------------
// Writing

std::optional<QVector<_STSchItem>> Schedule::recordsFromGrid(QString *badText, QList<int> *clearedWindows) const
{
    const ScheduleLayout &layout = Grid.layout();
    QVector<_STSchItem> records;
    qint32 pageCounter = 0;
    qint32 middleCounter = 0;
    qint32 movieCounter = 0;
    auto fail = [&](const QString &text) {
        if (badText)
            *badText = text;
        return std::nullopt;
    };
    auto zoneValue = [&](const ScheduleGrid::Cell &cell, int list) -> quint8 {
        // A stored number in 0..255 is used directly; otherwise the cell's text is looked up in
        // the list.
        if (cell.number && *cell.number >= 0 && *cell.number <= 255)
            return quint8(*cell.number);
        return quint8(FindNameIndex(cell.text, list)); // -1 reads as 255
    };
    auto countValue = [&](const ScheduleGrid::Cell &cell) -> std::optional<qint32> {
        if (cell.number)
            return *cell.number;
        const QString t = cell.text.trimmed();
        // The NoEffect text counts as 0, whether or not it has spaces around it.
        if (cell.text == Names.NoEffect || t == Names.NoEffect)
            return 0;
        return parseDecimal(t);
    };

    for (int r = 1; r < Grid.RowCount(); ++r) {
        _STSchItem it;
        for (int c = 0; c < layout.columnCount(); ++c) {
            const ScheduleGrid::Cell cell = Grid.cell(c, r);
            switch (layout.role(c)) {
            case ColumnRole::Number: {
                const std::optional<int> n = decimalCell(cell);
                if (!n)
                    return fail(cell.text);
                it.No = quint8(*n);
                it.Send = 1;
                break;
            }
            case ColumnRole::Item: {
                const QString &t = cell.text;
                const int kind = rowKind(t);
                it.FileType = quint8(kind);
                it.FileName = t;
                if (kind == ftText || kind == ftMiddleText) {
                    if (const std::optional<Layout> l = textLayout(t)) {
                        it.PageCount = l->formCount;
                        it.PartCount = l->partCount;
                        it.SideFormSize = l->sideFormSize;
                    }
                }
                if (isInfoKind(kind) || isMessageKind(kind))
                    it.PageCount = 1;
                if (it.PageCount == 0)
                    it.PageCount = 1;
                // Texts, images and messages share one running page counter advanced by their page
                // count: a 3-page text, an image and a text get StartPage 0, 3 and 4. Middle texts
                // and frames are numbered one by one on counters of their own.
                if (kind == ftText || kind == ftImage || isMessageKind(kind)) {
                    it.StartPage = pageCounter;
                    pageCounter += it.PageCount;
                } else if (kind == ftMiddleText) {
                    it.StartPage = middleCounter++;
                } else if (kind == ftFrame) {
                    it.StartPage = movieCounter++;
                } else {
                    it.StartPage = 0;
                }
                break;
            }
            case ColumnRole::MainEffect: it.MainEffect = zoneValue(cell, ScheduleNames::EffectList); break;
            case ColumnRole::MainDirect: it.MainDirect = zoneValue(cell, ScheduleNames::DirList); break;
            case ColumnRole::LeftEffect: it.LeftEffect = zoneValue(cell, ScheduleNames::EffectList); break;
            case ColumnRole::LeftDirect: it.LeftDirect = zoneValue(cell, ScheduleNames::DirList); break;
            case ColumnRole::RightEffect: it.RightEffect = zoneValue(cell, ScheduleNames::EffectList); break;
            case ColumnRole::RightDirect: it.RightDirect = zoneValue(cell, ScheduleNames::DirList); break;
            case ColumnRole::Speed:
            case ColumnRole::Time: {
                const std::optional<qint32> v = countValue(cell);
                if (!v)
                    return fail(cell.text);
                (layout.role(c) == ColumnRole::Speed ? it.Speed : it.Time) = *v;
                // The side zones the layout does not use are set to NoZone: one zone clears the
                // left side, two zones clear the right side.
                if (layout.zones() == 1)
                    it.LeftEffect = it.LeftDirect = NoZone;
                else if (layout.zones() == 2)
                    it.RightEffect = it.RightDirect = NoZone;
                break;
            }
            case ColumnRole::Date: {
                _STSchItem window;
                if (!parseDate(cell.text, window)) {
                    if (clearedWindows)
                        clearedWindows->append(r);
                } else {
                    it.WeekMask = window.WeekMask;
                    it.OnMonth = window.OnMonth;
                    it.OnDay = window.OnDay;
                    it.OnHour = window.OnHour;
                    it.OffMonth = window.OffMonth;
                    it.OffDay = window.OffDay;
                    it.OffHour = window.OffHour;
                }
                break;
            }
            }
        }
        it.Extra = 1;
        records.append(it);
    }
    return records;
}


bool Schedule::WriteScheduleFile(const QString &fileName)
{
    QString bad;
    QList<int> cleared;
    const std::optional<QVector<_STSchItem>> records = recordsFromGrid(&bad, &cleared);
    if (!records) {
        showBox(QStringLiteral("'%1' : %2").arg(bad, caption(32)), true);
        return false;
    }
    // The unreadable windows are saved empty, and the user is told which rows were affected.
    if (!cleared.isEmpty()) {
        // Stored empty, as before, but never without a word.
        showBox(m_language.isKorean()
                    ? QStringLiteral("%1행: 기간 설정을 읽을 수 없어 빈 기간으로 저장합니다.").arg(rowList(cleared))
                    : QStringLiteral("Rows %1: the date window cannot be read and is saved empty.").arg(rowList(cleared)),
                false);
    }
    QByteArray bytes;
    // The file is the serialized records one after another, with nothing between them.
    bytes.reserve(records->size() * _STSchItem::Size);
    for (const _STSchItem &item : *records)
        bytes += item.serialize();
    FileProblem problem;
    // A schedule of that name in other letters (SHOW.SCH for Show.Sch) is the one written over.
    if (!replaceWithBackup(fileName, bytes, problem)) {
        const QString text = QFileInfo(fileName).fileName() + QLatin1Char(' ') + caption(32);
        showStatus(text);
        showBox(text + QStringLiteral("\r\n") + fileNotSavedText(problem, m_language), true);
        return false;
    }
    // The file now matches the grid, so no records are counted as dropped any more.
    SchItemCount = int(qMin<qsizetype>(records->size(), MaxItems));
    DroppedRecords = 0;
    return true;
}

// Asks only when a load left records out of the grid; it is true only when the first of the two
// buttons is chosen.
bool Schedule::confirmDroppingRecords()
{
    if (DroppedRecords <= 0)
        return true;
    const QString name = QFileInfo(CurSchName).fileName();
    const QString text =
        m_language.isKorean()
            ? QStringLiteral("%1 파일에는 일정표에 보이지 않는 항목 %2개가 있습니다. 지금 저장하면 파일에서 지워집니다. "
                             "그래도 저장하시겠습니까?")
                  .arg(name)
                  .arg(DroppedRecords)
            : QStringLiteral("%1 holds %2 records the schedule does not show. Saving now removes them from the file. "
                             "Save anyway?")
                  .arg(name)
                  .arg(DroppedRecords);
    return showBox(text, false, 2) == MbFirst;
}

// Joins row numbers for messages: rows 3 and 5 give "3, 5".
QString Schedule::rowList(const QList<int> &rows)
{
    QStringList numbers;
    for (int r : rows)
        numbers << QString::number(r);
    return numbers.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------
// Reading

void Schedule::reportTooMany(const QString &fileName) const
{
    showStatus(QFileInfo(fileName).fileName() + QLatin1Char(' ') + caption(34) + QLatin1Char(' ')
               + QString::number(MaxItems) + QLatin1Char(' ') + caption(35));
}

// Returns false when the name has a folder part or nothing stands under it; in both cases the Item
// cell is left empty. Message and info rows keep their name without any file check.
bool Schedule::fillItemCell(int row, const _STSchItem &item)
{
    const int column = Grid.column(ColumnRole::Item);
    const int k = item.FileType;
    if (isMessageKind(k) || isInfoKind(k)) {
        Grid.setCell(column, row, trimRight(item.FileName));
        return true;
    }
    // A CDMA text is no item the sign plays, but the row keeps naming it.
    const bool cdma = k == ftNone && lowerExtension(item.FileName) == QLatin1String(".cdm");
    QString folder;
    switch (k) {
    case ftText:
    case ftMiddleText: folder = Folders.TextDir; break;
    case ftImage: folder = Folders.ImageDir; break;
    case ftFrame: folder = Folders.MovieDir; break;
    default:
        // Any other kind that is not a file kind, apart from a .cdm name, leaves the cell empty.
        if (!cdma) {
            Grid.setCell(column, row, QString());
            return true;
        }
        break;
    }
    // Emptied first, so each failure path below leaves no name in the cell.
    Grid.setCell(column, row, QString());
    if (!item.FileName.isEmpty() && !isBareFileName(item.FileName)) {
        // A name with a folder part would reach outside the data folders.
        showStatus(item.FileName + QLatin1Char(' ') + caption(31));
        return false;
    }
    const FoundFile file = cdma ? Folders.findCdmaText(item.FileName) : Folders.find(folder, item.FileName);
    if (file.folderUnreadable()) {
        // The file may well be there: the row keeps naming it, and the grid
        // still equals its file.
        Grid.setCell(column, row, trimRight(item.FileName));
        showStatus(notFoundText(file, item.FileName));
        return true;
    }
    const QString &path = file.path;
    if (!QFileInfo(path).isFile()) {
        const QString what = ReadableFile::whatIsThere(path, m_language.isKorean());
        if (!what.isEmpty()) {
            // Something stands under the name (a FIFO, a folder, a link to a
            // share not mounted): the row keeps naming it, so nothing of the
            // schedule is lost, and the user hears what is there.
            Grid.setCell(column, row, trimRight(item.FileName));
            showStatus(trimRight(item.FileName) + QLatin1Char(' ') + caption(31) + QStringLiteral(" (") + what
                       + QLatin1Char(')'));
            return true;
        }
        showStatus(notFoundText(file, item.FileName));
        return false;
    }
    Grid.setCell(column, row, trimRight(item.FileName));
    const QString ext = lowerExtension(item.FileName);
    // A .lag or .mid text is drawn only when no .bzp stands beside it.
    if ((ext == QLatin1String(".lag") || ext == QLatin1String(".mid"))
        && !QFileInfo::exists(ProgramFolder::findWithExtension(path, QStringLiteral(".bzp"))) && renderTextBitmap)
        renderTextBitmap(path);
    return true;
}

bool Schedule::ReadScheduleFile(const QString &fileName)
{
    ReadableFile file(fileName, ReadableFile::Kind::Schedule);
    const QByteArray bytes = file.readAll();
    if (file.failed()) {
        showStatus(QFileInfo(fileName).fileName() + QLatin1Char(' ') + caption(31)
                   + file.reasonSuffix(m_language.isKorean()));
        return false;
    }
    // Trailing bytes that do not fill a whole record are ignored: two and a half records' worth
    // gives n = 2.
    qsizetype n = bytes.size() / _STSchItem::Size;
    const qsizetype total = n;
    DroppedRecords = 0;
    if (n == 0)
        return true;
    bool ok = true;
    // More than MaxItems records are cut to MaxItems and the load reports failure; the cut records
    // still count in DroppedRecords through total.
    if (n > MaxItems) {
        n = MaxItems;
        reportTooMany(fileName);
        showBox(QFileInfo(fileName).fileName() + QLatin1Char(' ') + caption(34) + QLatin1Char(' ')
                    + QString::number(MaxItems) + QLatin1Char(' ') + caption(35),
                true);
        ok = false;
    }
    QVector<_STSchItem> records(n);
    for (qsizetype i = 0; i < n; ++i)
        records[i] = _STSchItem::parse(QByteArrayView(bytes).sliced(i * _STSchItem::Size, _STSchItem::Size));

    // Reset to the header and one data row for the first record; each further record adds a row
    // through AddScheduleRow.
    Grid.setRowCount(2);
    Grid.setCurrentRow(1);
    for (qsizetype i = 1; i < n; ++i) {
        if (!AddScheduleRow()) {
            // The records that found no row are not in the grid: a save now
            // would drop them, so the schedule does not count as saved.
            ok = false;
            break;
        }
    }
    // AddScheduleRow filled every row with defaults, so the rows are cleared before the records
    // are shown.
    for (int r = 1; r < Grid.RowCount(); ++r)
        Grid.clearRow(r);
    QList<int> unshowable;
    for (int r = 1; r < Grid.RowCount() && r <= n; ++r) {
        showRecord(r, records[r - 1]);
        if (!fillItemCell(r, records[r - 1]))
            ok = false;
        // The window check runs only when the layout has a Date column.
        if (Grid.column(ColumnRole::Date) >= 0 && !ScheduleTimeWindow::showable(records[r - 1]))
            unshowable << r;
    }
    // Counts against the full record count: 10 records where the page limit stopped the grid at 7
    // data rows give 3.
    DroppedRecords = int(total - qMin<qsizetype>(n, Grid.RowCount() - 1));
    if (!unshowable.isEmpty()) {
        // The dialog would show the current date instead; the cell keeps the file's values.
        showBox(m_language.isKorean()
                    ? QStringLiteral("%1행: 파일의 기간 설정은 기간 설정 창에 보일 수 없는 값입니다. 바꾸지 않으면 그대로 "
                                     "저장됩니다.")
                          .arg(rowList(unshowable))
                    : QStringLiteral("Rows %1: the date window in the file holds values the date dialog cannot show. "
                                     "Unless you change it, it is saved as it is.")
                          .arg(rowList(unshowable)),
                false);
    }
    return ok;
}

// Reads records into SchItems only, with no grid and no dialogs; problems are reported on the
// status line.
bool Schedule::LoadScheduleRecords(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    // Its folder may not be readable: then that is what the user hears.
    const FoundFile found = ProgramFolder::locate(fileName);
    // An unreadable folder is reported before the file's existence is checked, so the user hears
    // which of the two happened.
    if (found.folderUnreadable() || !QFileInfo::exists(fileName)) {
        showStatus(notFoundText(found, name));
        return false;
    }
    ReadableFile file(fileName, ReadableFile::Kind::Schedule);
    if (!file.isOpen()) {
        showStatus(name + QLatin1Char(' ') + caption(31) + file.reasonSuffix(m_language.isKorean()));
        return false;
    }
    // The count comes from the file's size and is capped at MaxItems before reading.
    qsizetype n = file.size() / _STSchItem::Size;
    if (n > MaxItems) {
        n = MaxItems;
        reportTooMany(fileName);
    }
    // SchItemCount keeps n even if the read comes up short; the entries that were not read stay at
    // their reset defaults.
    SchItemCount = int(n);
    SchItems.fill(_STSchItem());
    const QByteArray bytes = file.read(n * _STSchItem::Size);
    // A short read is reported, but the load still returns true with the whole records it did
    // read.
    if (bytes.size() < n * _STSchItem::Size)
        showStatus(name + QLatin1Char(' ') + caption(31) + file.reasonSuffix(m_language.isKorean()));
    const qsizetype whole = bytes.size() / _STSchItem::Size;
    for (qsizetype i = 0; i < whole; ++i) {
        _STSchItem &item = SchItems[size_t(i)];
        item = _STSchItem::parse(QByteArrayView(bytes).sliced(i * _STSchItem::Size, _STSchItem::Size));
        if (isFileKind(item.FileType) && !isBareFileName(item.FileName)) {
            // Never joined to a folder: the record counts as an empty row.
            showStatus(item.FileName + QLatin1Char(' ') + caption(31));
            item.FileType = ftNone;
            item.FileName.clear();
        }
    }
    return true;
}
