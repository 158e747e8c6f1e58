/*
 * Carries out the schedule list commands (New, Close, Open, Save, Save As, the row moves,
 * Duplicate and Modify) on the Schedule's grid, flags and controls. Dialogs, editors and window
 * state go through the `seams` callbacks, and each is checked before it is called. SchSaved and
 * NoSavePrompt decide whether the user is asked to save. New sets NoSavePrompt so that its inner
 * Close stays silent, then clears it. Open and Open-last run New first and then read the file into
 * the fresh grid. A save writes the file first and builds the sign data only after the write
 * succeeds.
 */
#include "schedule/schedulecommands.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "platform/shownname.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "schedule/schedule.h"
#include "schedule/schedulecells.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ScheduleCells;

namespace {

// Disables the main window for the lifetime of the guard.
class WindowDisabled
{
public:
    // The window is disabled for as long as the guard lives and enabled again on every return
    // path. A guard given an empty function does nothing.
    explicit WindowDisabled(const std::function<void(bool)> &set) : m_set(set)
    {
        if (m_set)
            m_set(false);
    }
    ~WindowDisabled()
    {
        if (m_set)
            m_set(true);
    }
    WindowDisabled(const WindowDisabled &) = delete;
    WindowDisabled &operator=(const WindowDisabled &) = delete;

private:
    // Only a reference is kept, so the function passed in must outlive the guard.
    const std::function<void(bool)> &m_set;
};

} // namespace

ScheduleCommands::ScheduleCommands(Schedule &schedule, QObject *parent)
    : QObject(parent), m_schedule(schedule)
{
    // By default a saved schedule's sign data is built from its path. The callback can be replaced
    // through seams.
    seams.buildSignData = [this](const QString &schedulePath) { m_schedule.SignData.BuildSignData(schedulePath); };
}

QString ScheduleCommands::scheduleFolder() const
{
    const QString folder = m_schedule.Folders.ExeDir + m_schedule.Folders.SchDir;
    // The path is returned even if mkpath fails. The chooser then opens wherever it can.
    QDir().mkpath(folder);
    return folder;
}

void ScheduleCommands::setTitleName(const QString &fileName)
{
    m_schedule.Controls.setTitle(m_schedule.titleFor(fileName));
}

void ScheduleCommands::enableTransfer(bool enabled)
{
    m_schedule.Controls.setEnabled({"SpeedButtonSchTransfer", "SpeedButtonFileTransfer"}, enabled);
}

bool ScheduleCommands::anyItemEmpty() const
{
    const ScheduleGrid &g = m_schedule.Grid;
    const int column = g.column(ColumnRole::Item);
    for (int r = 0; r < g.RowCount(); ++r)
        if (isEmptyCell(g.text(column, r)))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Save question

bool ScheduleCommands::AskSaveSchedule()
{
    Schedule &s = m_schedule;
    // There is nothing to ask about when row 1 has no item (a fresh New grid) or when the grid
    // already equals its file.
    if (isEmptyCell(s.Grid.text(s.Grid.column(ColumnRole::Item), 1)) || s.SchSaved)
        return true;
    // Three buttons are shown. The first saves, the second goes on without saving, and any other
    // answer cancels the caller's command.
    const int answer = s.showBox(s.caption(1), false, 3);
    if (answer == MbFirst) {
        BSaveClick();
        // A save that was cancelled, refused or failed must not let the caller
        // drop the rows.
        return s.SchSaved;
    }
    return answer == MbSecond;
}

// ---------------------------------------------------------------------------
// New, Close, Open

void ScheduleCommands::BNewClick()
{
    Schedule &s = m_schedule;
    if (!s.NoSavePrompt && !AskSaveSchedule())
        return;
    // Set so that the BCloseClick just below asks nothing, because the question was already
    // settled here.
    s.NoSavePrompt = true;
    BCloseClick();

    s.Controls.setEnabled(QStringLiteral("SpeedButtonPreview"), true);
    s.Controls.PreviewEnabled = true;
    s.Controls.setGridVisible(true);
    s.Controls.setKindNameVisible(true);

    s.setUpGrid();
    s.DroppedRecords = 0;
    // Row 1 is numbered with both the text "1" and the number 1.
    s.Grid.setCell(s.Grid.column(ColumnRole::Number), 1, QStringLiteral("1"), 1);
    s.fillDefaultRow(1);

    // This default name makes a later Save go to Save As instead of writing over Lumor.Sch.
    s.CurSchName = s.Folders.ExeDir + s.Folders.SchDir + QLatin1Char('/') + Schedule::DefaultSchName;
    setTitleName(Schedule::DefaultSchName);

    s.SchSaved = false;
    enableTransfer(true);
    s.Controls.setEnabled(ScheduleControls::panelButtons(), true);
    s.Controls.setEnabled({"BUp", "BDown", "BDelete", "PUp", "PDown", "PDelete"}, false);
    s.Controls.setEnabled({"PAdd", "PSave", "PSaveAs", "PClose"}, true);

    // Cleared here so that the next New or Close asks again.
    s.NoSavePrompt = false;
    if (seams.dropCellEditor)
        seams.dropCellEditor();
    if (seams.layoutChanged)
        seams.layoutChanged();
}

void ScheduleCommands::BCloseClick()
{
    Schedule &s = m_schedule;
    if (!s.NoSavePrompt && !AskSaveSchedule())
        return;
    if (seams.dropCellEditor)
        seams.dropCellEditor();
    // Only the heading row and one blank data row are kept.
    s.Grid.setRowCount(2);
    s.Grid.clearRow(1);
    s.Controls.setEnabled(ScheduleControls::panelButtons(), false);
    s.Controls.setEnabled({"BOpen", "BNew"}, true);
    s.Controls.setTitle(QStringLiteral("[") + s.language().text(Caption::PanelName6) + QStringLiteral(" - None]"));
    enableTransfer(false);
    s.Controls.setEnabled(QStringLiteral("SpeedButtonPreview"), false);
    s.Controls.PreviewEnabled = false;
    s.Controls.setGridVisible(false);
    s.Controls.setKindNameVisible(false);
    s.Controls.setEnabled({"PAdd", "PDelete", "PSave", "PSaveAs", "PClose"}, false);
    // Left set because a closed grid has nothing to save, so the next New does not ask.
    s.NoSavePrompt = true;
}

bool ScheduleCommands::openScheduleFile(const QString &path)
{
    Schedule &s = m_schedule;
    {
        // The probe lives in its own scope, so it ends before ReadScheduleFile opens the same
        // file. A missing or empty file returns false here, while the open grid is still
        // untouched.
        const ReadableFile file(path, ReadableFile::Kind::Schedule);
        if (!file.isOpen() || file.size() == 0) {
            s.showStatus(QFileInfo(path).fileName() + QLatin1Char(' ') + s.caption(31)
                         + file.reasonSuffix(s.language().isKorean()));
            return false;
        }
    }
    s.NoSavePrompt = true;
    BNewClick();
    s.CurSchName = path;
    if (seams.resetPreviewStart)
        seams.resetPreviewStart();
    // A failed read still counts as an opened schedule (true is returned). The grid shows what
    // could be read, and SchSaved stays false, so the next New or Close asks to save.
    const bool ok = s.ReadScheduleFile(path);
    // Remembered even when the read was partial.
    s.setup().LastSchName = path;
    setTitleName(QFileInfo(path).fileName());
    s.SchSaved = ok;
    enableTransfer(true);
    return true;
}

void ScheduleCommands::BOpenClick()
{
    if (!AskSaveSchedule())
        return;
    ModalSeam::FileRequest request;
    request.save = false;
    request.title = m_schedule.language().isKorean() ? KoreanOpenTitle : OpenTitle;
    request.folder = scheduleFolder();
    request.filter = Filter;
    // With no chooser, or when the dialog is cancelled, the name is empty and nothing happens.
    const QString chosen = seams.chooseFile ? seams.chooseFile(request) : QString();
    if (chosen.isEmpty())
        return;
    openScheduleFile(chosen);
}

bool ScheduleCommands::openLastSchedule()
{
    Schedule &s = m_schedule;
    s.NoSavePrompt = true;
    // New runs first, so the grid is set up even when the last schedule cannot be opened.
    BNewClick();
    const QString last = s.setup().LastSchName;
    const QFileInfo info(last);
    // isFile() is false for a folder, a broken link or a path that is gone. Only the cases where
    // something exists under the name are reported below.
    if (last.isEmpty() || !info.isFile()) {
        // A schedule that is gone was moved or removed by the user; anything
        // else under its name is named, as it cannot be opened.
        if (!last.isEmpty() && (info.exists() || info.isSymLink())) {
            const bool korean = s.language().isKorean();
            const QString why = ReadableFile::whatIsThere(last, korean);
            const QString text = QDir::toNativeSeparators(last) + QLatin1Char(' ') + s.caption(31)
                                 + QStringLiteral(" (") + why + QLatin1Char(')');
            s.reporter().addLogLine(QString(), text);
            s.showStatus(text);
        }
        enableTransfer(false);
        return false;
    }
    s.CurSchName = last;
    s.SchSaved = s.ReadScheduleFile(last);
    setTitleName(QFileInfo(last).fileName());
    return true;
}

// ---------------------------------------------------------------------------
// Save, Save As

void ScheduleCommands::BSaveClick()
{
    Schedule &s = m_schedule;
    const WindowDisabled disabled(seams.setWindowEnabled);
    if (anyItemEmpty()) {
        s.showStatus(s.caption(37));
        return;
    }
    // A grid still under the default name is sent to Save As instead of being written as
    // Lumor.Sch.
    if (QFileInfo(s.CurSchName).fileName() == trimRight(Schedule::DefaultSchName)) {
        BSaveAsClick();
        return;
    }
    // Save always writes to the file last opened or saved, which it takes from the setup.
    s.CurSchName = s.setup().LastSchName;
    if (!s.confirmDroppingRecords())
        return;
    if (!s.WriteScheduleFile(s.CurSchName))
        return;
    // The saved message is shown before the build, so a build error shown after it is not covered.
    announceSaved(s.CurSchName);
    if (seams.buildSignData)
        seams.buildSignData(s.CurSchName);
    setTitleName(QFileInfo(s.CurSchName).fileName());
    s.SchSaved = true;
    enableTransfer(true);
}

void ScheduleCommands::announceSaved(const QString &path)
{
    // Said before the sign data is built, so that a failure there stays in view.
    const QString name = shownName(QFileInfo(path).fileName());
    m_schedule.showStatus(m_schedule.language().isKorean() ? name + QStringLiteral(" 저장했습니다.")
                                                           : name + QStringLiteral(" saved."));
}

void ScheduleCommands::BSaveAsClick()
{
    Schedule &s = m_schedule;
    const WindowDisabled disabled(seams.setWindowEnabled);
    if (anyItemEmpty()) {
        s.showStatus(s.caption(37));
        return;
    }
    ModalSeam::FileRequest request;
    request.save = true;
    request.title = m_schedule.language().isKorean() ? KoreanSaveTitle : SaveTitle;
    request.folder = scheduleFolder();
    request.filter = Filter;
    // The suggested name starts with the module size, e.g. height 16 and width 96 give "16x96-".
    request.suggestedName = QStringLiteral("%1x%2-").arg(s.setup().ModuleHeight).arg(s.setup().ModuleWidth);
    QString chosen = seams.chooseFile ? seams.chooseFile(request) : QString();
    if (chosen.isEmpty())
        return;
    // "plan" becomes "plan.Sch", while "plan.txt" keeps its own suffix.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".Sch");
    // Names over 100 characters are refused before anything is written.
    if (QFileInfo(chosen).fileName().size() > 100) {
        s.showStatus(s.caption(38));
        return;
    }
    // The old path is kept so that a failed write can give the grid back its own file name.
    const QString previous = s.CurSchName;
    s.CurSchName = chosen;
    if (seams.resetPreviewStart)
        seams.resetPreviewStart();
    if (!s.WriteScheduleFile(chosen)) {
        // Reported by the writer; the grid still belongs to its old file.
        s.CurSchName = previous;
        return;
    }
    // LastSchName changes only after a successful write, so a plain Save then targets the new
    // file.
    s.setup().LastSchName = chosen;
    announceSaved(chosen);
    if (seams.buildSignData)
        seams.buildSignData(chosen);
    setTitleName(QFileInfo(chosen).fileName());
    s.SchSaved = true;
    enableTransfer(true);
}

// ---------------------------------------------------------------------------
// Rows

void ScheduleCommands::BAddClick()
{
    m_schedule.AddScheduleRow();
}

void ScheduleCommands::BDeleteClick()
{
    Schedule &s = m_schedule;
    ScheduleGrid &g = s.Grid;
    // The last data row is never deleted. With only one data row, the step below still runs and
    // the grid is still marked unsaved.
    if (g.dataRowCount() >= 2) {
        s.Controls.setEnabled({"BAdd", "PAdd"}, true);
        const int numberColumn = g.column(ColumnRole::Number);
        // Each row below the current one moves up one place and its number drops by one. For
        // example, deleting row 2 of 4 makes old row 3 into row 2 with "2", and old row 4 into row
        // 3 with "3". A number that cannot be read is carried over unchanged.
        for (int r = g.currentRow(); r < g.RowCount() - 1; ++r) {
            ScheduleGrid::Row moved = g.row(r + 1);
            const ScheduleGrid::Cell number = moved[numberColumn];
            const std::optional<qint32> n = number.number ? std::optional<qint32>(*number.number)
                                                          : parseDecimal(number.text);
            if (n)
                moved[numberColumn] = {QString::number(*n - 1), *n - 1};
            g.setRow(r, moved);
        }
        // After the shift the last row is a duplicate of the one above it, so it is removed.
        g.removeLastRow();
        if (g.dataRowCount() == 1) {
            s.Controls.setEnabled({"BUp", "BDown", "BDelete", "PUp", "PDown", "PDelete"}, false);
            if (s.Controls.PlayDown)
                s.Controls.setEnabled({"BitBtnNext", "BitBtnLast"}, false);
        }
    }
    // A current row that is now the last one cannot move down.
    if (g.currentRow() == g.RowCount() - 1)
        s.Controls.setEnabled({"BDown", "PDown"}, false);
    // Marked unsaved even when nothing was deleted.
    s.SchSaved = false;
}

void ScheduleCommands::exchangeRows(int r, int other)
{
    ScheduleGrid &g = m_schedule.Grid;
    const int numberColumn = g.column(ColumnRole::Number);
    ScheduleGrid::Row rowR = g.row(r);
    ScheduleGrid::Row rowOther = g.row(other);
    // The number column is skipped, so the numbers stay in order while the contents swap. Only the
    // cells that land in row r are right-trimmed.
    for (int c = 0; c < g.ColCount(); ++c) {
        if (c == numberColumn)
            continue;
        std::swap(rowR[c], rowOther[c]);
        rowR[c].text = trimRight(rowR[c].text);
    }
    g.setRow(r, rowR);
    g.setRow(other, rowOther);
}

void ScheduleCommands::BUpClick()
{
    Schedule &s = m_schedule;
    const int r = s.Grid.currentRow();
    // Row 1 is the top data row (row 0 is the heading), so it cannot move up.
    if (r < 2) {
        s.showStatus(s.caption(36));
        return;
    }
    exchangeRows(r, r - 1);
    s.Grid.setCurrentRow(r - 1);
    s.SchSaved = false;
}

void ScheduleCommands::BDownClick()
{
    Schedule &s = m_schedule;
    const int r = s.Grid.currentRow();
    // The last row cannot move down, and nothing is reported.
    if (r >= s.Grid.RowCount() - 1)
        return;
    exchangeRows(r, r + 1);
    s.Grid.setCurrentRow(r + 1);
    s.SchSaved = false;
}

void ScheduleCommands::BDupeClick()
{
    Schedule &s = m_schedule;
    // canAddRow reports the refusal itself (page limit or record array full).
    if (!s.canAddRow())
        return;
    const int c = s.Grid.currentRow();
    // The row is copied before the insert, and every cell except the number is then written into
    // the new row c + 1.
    const ScheduleGrid::Row source = s.Grid.row(c);
    s.insertRowBelowCurrent();
    const int numberColumn = s.Grid.column(ColumnRole::Number);
    for (int col = 0; col < s.Grid.ColCount(); ++col)
        if (col != numberColumn)
            s.Grid.setCell(col, c + 1, source[col]);
    s.SchSaved = false;
}

// ---------------------------------------------------------------------------
// Modify

void ScheduleCommands::setModifiedItem(const QString &path)
{
    Schedule &s = m_schedule;
    ScheduleGrid &g = s.Grid;
    const int r = g.currentRow();
    // The user changed the content, not how the row shows it: the effect,
    // direction and the other cells stay.
    g.setCell(g.column(ColumnRole::Item), r, trimRight(QFileInfo(path).fileName()));
    s.SchSaved = false;
}

void ScheduleCommands::modifyText(const QString &name)
{
    Schedule &s = m_schedule;
    const FoundFile text = s.Folders.find(s.Folders.TextDir, name);
    // Only an unreadable folder stops the edit here. A missing text still has its expected path
    // passed to the editor.
    if (text.folderUnreadable()) {
        s.showBox(s.notFoundText(text, name), true);
        return;
    }
    const QString &path = text.path;
    const ItemEditResult result = seams.editItem ? seams.editItem(ItemEditor::Text, path) : ItemEditResult{};
    if (result.status == ItemEditResult::NotLoaded) {
        s.showBox(name + QLatin1Char(' ') + s.caption(31), true);
        return;
    }
    if (result.status != ItemEditResult::Applied)
        return;

    // The text's layout record says how many parts (zones) it fills.
    ReadableFile layout(ProgramFolder::findWithExtension(result.path, QStringLiteral(".rbc")),
                        ReadableFile::Kind::Record);
    // Padding to 124 bytes means byte 11 always exists. A missing or short layout record gives a
    // part count of 0, and both side zones are then marked unused. A missing file is not reported;
    // other read failures are shown on the status line.
    QByteArray rbc = layout.read(124);
    if (layout.failed() && layout.refusal() != ReadableFile::Refusal::Missing)
        s.showStatus(layout.message(s.language().isKorean()));
    rbc.resize(124, '\0');
    const int partCount = quint8(rbc[11]);
    // The bitmap is rendered only when no .bzp sits beside the text.
    if (!QFileInfo::exists(ProgramFolder::findWithExtension(result.path, QStringLiteral(".bzp"))) && s.renderTextBitmap)
        s.renderTextBitmap(result.path);

    setModifiedItem(result.path);
    // Zones the text does not fill are marked unused, in the columns the
    // layout has for them (never over a speed, time or date).
    ScheduleGrid &g = s.Grid;
    const int r = g.currentRow();
    auto unused = [&](ColumnRole role) {
        // A layout without this column (column -1) is left alone.
        if (g.column(role) >= 0)
            g.setCell(g.column(role), r, s.Names.NoEffect, int(NoZone));
    };
    // For example, a part count of 1 marks the left and right zones unused, a count of 2 only the
    // right, and 3 or more leaves both as they were.
    if (partCount < 2) {
        unused(ColumnRole::LeftEffect);
        unused(ColumnRole::LeftDirect);
    }
    if (partCount < 3) {
        unused(ColumnRole::RightEffect);
        unused(ColumnRole::RightDirect);
    }
}

void ScheduleCommands::modifyPicture(const QString &name)
{
    Schedule &s = m_schedule;
    const QString folder = s.Folders.ExeDir + s.Folders.ImageDir + QLatin1Char('/');
    QString current = name;
    // current holds the name the row ends up with, which changes if the rename below succeeds.
    const FoundFile picture = s.Folders.find(s.Folders.ImageDir, current);
    if (picture.folderUnreadable()) {
        s.showBox(s.notFoundText(picture, name), true);
        return;
    }
    // A folder or anything else that is not a regular file under the name is treated as missing.
    if (!QFileInfo(picture.path).isFile()) {
        s.showBox(name + QLatin1Char(' ') + s.caption(31), true);
        return;
    }
    if (current.contains(QLatin1Char(' '))) {
        // The paint program takes the path on its command line: no blanks.
        QString renamed = current;
        // For example, "my pic.bmp" becomes "my_pic.bmp". The rename happens only when no file of
        // that name exists in any letter case and the rename succeeds. Otherwise the
        // blank-containing name is passed on as it is.
        renamed.replace(QLatin1Char(' '), QLatin1Char('_'));
        if (!QFileInfo::exists(ProgramFolder::findCaseInsensitive(folder + renamed))
            && QFile::rename(s.Folders.path(s.Folders.ImageDir, current), folder + renamed)) {
            current = renamed;
            const int index = s.Grid.currentRow() - 1;
            // The loaded record for this row (entry row - 1) takes the new name too, keeping it in
            // step with the grid.
            if (index >= 0 && index < Schedule::MaxItems)
                s.SchItems[size_t(index)].FileName = renamed;
            s.Grid.setCell(s.Grid.column(ColumnRole::Item), s.Grid.currentRow(), renamed);
        }
    }
    if (seams.editItem)
        seams.editItem(ItemEditor::Picture, s.Folders.path(s.Folders.ImageDir, current));
    // Marked unsaved after any edit attempt, whatever the editor did.
    s.SchSaved = false;
}

void ScheduleCommands::BModifyClick()
{
    Schedule &s = m_schedule;
    const QString name = trimRight(s.Grid.text(s.Grid.column(ColumnRole::Item), s.Grid.currentRow()));
    if (isEmptyCell(name)) {
        s.showBox(s.caption(37), false);
        return;
    }
    if (!isBareFileName(name)) {
        // Only names inside the data folders are opened.
        s.showBox(name + QLatin1Char(' ') + s.caption(31), true);
        return;
    }
    // The extension is compared in lower case, so ".LAG" counts as a text. Extensions not listed
    // below do nothing.
    const QString ext = lowerExtension(name);
    if (ext == QLatin1String(".lag")) {
        modifyText(name);
    } else if (ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg")) {
        modifyPicture(name);
    } else if (ext == QLatin1String(".lmx")) {
        const FoundFile movie = s.Folders.find(s.Folders.MovieDir, name);
        if (movie.folderUnreadable()) {
            s.showBox(s.notFoundText(movie, name), true);
            return;
        }
        const ItemEditResult result =
            seams.editItem ? seams.editItem(ItemEditor::Frame, movie.path) : ItemEditResult{};
        if (result.status == ItemEditResult::Applied)
            setModifiedItem(result.path);
    } else if (ext == QLatin1String(".cdm")) {
        const QString path = s.Folders.cdmaTextPath(name);
        const ItemEditResult result = seams.editItem ? seams.editItem(ItemEditor::Cdma, path) : ItemEditResult{};
        if (result.status != ItemEditResult::Applied)
            return;
        // The row keeps only a name: it must lead back to the file applied.
        if (QFileInfo(s.Folders.cdmaTextPath(QFileInfo(result.path).fileName())).canonicalFilePath()
            != QFileInfo(result.path).canonicalFilePath()) {
            s.showBox(s.Folders.TextDir + QLatin1Char(' ') + s.caption(39), true);
            return;
        }
        setModifiedItem(result.path);
    }
}
