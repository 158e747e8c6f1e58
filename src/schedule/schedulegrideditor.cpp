/*
 * Turns a read-only table view into the schedule's cell editor. Key presses and double clicks open
 * an editor chosen by CellEditRules; a pick from the delegate's list is turned into cell changes
 * by CellCommit and written into the schedule grid, and date cells open a time dialog instead. The
 * view's model has no caption row, so each model row is one less than its grid row. File dialogs
 * ask the modal seam first, and edits mark the schedule unsaved.
 */
#include "schedule/schedulegrideditor.h"

#include "common/checklistaccessible.h"
#include "common/keyboardback.h"

#include "common/setup.h"
#include "schedule/cellcommit.h"
#include "schedule/formscheduletime.h"
#include "schedule/schedule.h"
#include "schedule/schedulecelldelegate.h"
#include "schedule/schedulecells.h"
#include "schedule/scheduletimewindow.h"

#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTableView>

ScheduleGridEditor::ScheduleGridEditor(QTableView *view, Schedule &schedule,
                                       std::function<void(const QString &)> click, QWidget *dialogOwner)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_schedule(schedule)
    , m_dialogOwner(dialogOwner)
    , m_delegate(new ScheduleCellDelegate(this))
    , m_keys(schedule, std::move(click))
    , m_content(schedule)
{
    m_view->setItemDelegate(m_delegate);
    // Editors open only through openCurrentEditor, never through the view's own triggers, so each
    // one passes CellEditRules first.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both are filtered: key presses arrive on the view, and mouse releases arrive on the
    // viewport.
    m_view->installEventFilter(this);
    m_viewport->installEventFilter(this);
    // A screen reader finds the open list among the grid's cells.
    CheckListAccessible::markCheckList(m_view);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &ScheduleGridEditor::StringGridDblClick);
    connect(m_delegate, &ScheduleCellDelegate::picked, this, &ScheduleGridEditor::commit);
    connect(m_delegate, &ScheduleCellDelegate::moveColumn, this, &ScheduleGridEditor::moveColumn);
    // The content chooser's file dialog takes the same seam-first path as chooseFile.
    m_content.chooseFile = [this](const ModalSeam::FileRequest &r) { return chooseFile(r); };
}

ScheduleGridEditor::~ScheduleGridEditor() = default;

QString ScheduleGridEditor::chooseFile(const ModalSeam::FileRequest &request)
{
    // Any answer from the seam, an empty one for a cancel included, skips the real dialog.
    if (const std::optional<QString> answer = ModalSeam::answerFile(request))
        return *answer;
    const KeyboardBack back;
    return QFileDialog::getOpenFileName(m_dialogOwner, request.title, request.folder, request.filter);
}

bool ScheduleGridEditor::eventFilter(QObject *object, QEvent *event)
{
    if (object == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const ScheduleGridKeys::Outcome out =
            m_keys.StringGridKeyDown(key->key(), key->modifiers(), m_view->currentIndex().column());
        if (out.openEditor)
            openCurrentEditor();
        if (out.handled)
            return true;
        // Typing does not search the rows: the grid has no text to type into.
        const QString text = key->text();
        // Control combinations are let through, so the view's shortcuts still work.
        if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier))
            return true;
        return false;
    }
    if (object == m_viewport && event->type() == QEvent::MouseButtonRelease)
        GridDblClicked = false;
    return false;
}

void ScheduleGridEditor::openCurrentEditor()
{
    const QModelIndex index = m_view->currentIndex();
    if (!index.isValid())
        return;
    // Model row 0 is grid row 1, because the model leaves out the caption row.
    const int row = index.row() + 1;
    const int column = index.column();
    const ScheduleGrid &grid = m_schedule.Grid;
    CellEditRules::Opening opening =
        CellEditRules::openEditor(grid.layout(), grid.row(row), column, row, m_schedule.Names,
                                  CellEditRules::ItemListSettings::from(m_schedule.setup()), Schedule::MaxItems);
    // An item cell names a file: its list opens on the file's kind.
    if (grid.layout().role(column) == ColumnRole::Item && opening.list.highlighted < 0)
        opening.list.highlighted =
            CellEditRules::entryOf(opening.list.items, {QString(), m_schedule.rowKind(grid.text(column, row))});
    switch (opening.kind) {
    case CellEditRules::EditorKind::None: return;
    case CellEditRules::EditorKind::DateWindow:
        // Marked unsaved before the dialog opens, so a cancelled dialog still leaves the schedule
        // unsaved.
        m_schedule.SchSaved = false;
        editDateWindow(column, row);
        return;
    case CellEditRules::EditorKind::List: break;
    }
    // Any editor still open is dropped before the new list opens on this cell.
    m_delegate->dropEditor();
    m_schedule.SchSaved = false;
    const int width = CellEditRules::listWidth(grid.layout().role(column), opening.list.items, 10,
                                               m_view->columnWidth(column), m_view->columnWidth(1));
    m_delegate->open(opening.list, width);
    m_view->edit(index);
}

void ScheduleGridEditor::dropCellEditor()
{
    m_delegate->dropEditor();
}

void ScheduleGridEditor::StringGridDblClick(const QModelIndex &index)
{
    // Only a double click on the current cell, in columns 0 to 10, opens an editor.
    if (!index.isValid() || index != m_view->currentIndex() || index.column() > 10)
        return;
    openCurrentEditor();
    GridDblClicked = true;
}

void ScheduleGridEditor::commit(const QModelIndex &index, const QList<CellEditRules::ListItem> &items, int chosen)
{
    if (!index.isValid())
        return;
    const int row = index.row() + 1;
    const int column = index.column();
    ScheduleGrid &grid = m_schedule.Grid;
    const CellCommit::Result result =
        CellCommit::commitChoice(grid.layout(), grid.row(row), column, row, items, chosen, m_schedule.Names);
    for (const CellCommit::CellChange &c : result.changes)
        grid.setCell(c.column, c.row, c.text, c.number);
    // The schedule becomes unsaved only when the pick changed at least one cell.
    if (!result.changes.isEmpty())
        m_schedule.SchSaved = false;
    // When the pick needs a content file, the chooser takes over and focus is not given back to
    // the view here.
    if (result.chooseContent) {
        m_content.ChooseContentFile(result.kind, result.kindName, row);
        return;
    }
    m_view->setFocus();
}

void ScheduleGridEditor::moveColumn(int delta)
{
    const QModelIndex index = m_view->currentIndex();
    if (!index.isValid())
        return;
    const int column = index.column();
    // Moving left stops at column 1, since column 0 holds the row number; moving right stops at
    // the last column.
    const bool can = delta < 0 ? column > 1 : column < m_schedule.Grid.ColCount() - 1;
    if (can)
        m_view->setCurrentIndex(index.siblingAtColumn(column + delta));
    m_view->setFocus();
}

void ScheduleGridEditor::editDateWindow(int column, int row)
{
    using namespace ScheduleTimeWindow;
    // SchItems is indexed from 0, so a grid row above MaxItems has no record and opens no dialog.
    if (row < 1 || row > Schedule::MaxItems)
        return;
    // The row's record holds the window while it is edited.
    _STSchItem &item = m_schedule.SchItems[size_t(row - 1)];
    // The cell's text is parsed into the record, so the dialog opens on what the cell shows.
    readCell(m_schedule.Grid.text(column, row), item);
    TFormScheduleTime form(m_dialogOwner, m_schedule.language());
    form.LoadWindow(item.WeekMask, pack(item.OnMonth, item.OnDay, item.OnHour),
                    pack(item.OffMonth, item.OffDay, item.OffHour));
    // When runTimeDialog is set, it replaces exec, so the result can be supplied without showing
    // the form.
    const int result = runTimeDialog ? runTimeDialog(form) : form.exec();
    if (result != QDialog::Accepted)
        return;
    const Fields fields = form.Fields();
    // On a cancel or invalid fields, the cell stays unchanged, although the record keeps what
    // readCell parsed.
    if (!valid(fields))
        return;
    store(fields, item);
    // The cell text is rebuilt from the stored record, so the cell shows what dateText makes of it
    // rather than the raw fields.
    m_schedule.Grid.setCell(column, row, ScheduleCells::dateText(item));
}
