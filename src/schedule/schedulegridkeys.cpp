/*
 * Maps key presses on the grid to schedule panel buttons and keeps the row buttons' enabled state
 * in step with the selected row. keyAction is the bare key table. swallowed widens it to the Ctrl
 * combinations the view must not also handle. StringGridKeyDown combines both and clicks the named
 * button the given number of times through clickButton, which checks the button's enabled state
 * and busy before each click. The constructor ties StringGridSelectCell to the grid's current row
 * signal, so each row change sets Up and Down again.
 */
#include "schedule/schedulegridkeys.h"

#include "schedule/schedule.h"

ScheduleGridKeys::Action ScheduleGridKeys::keyAction(int key, Qt::KeyboardModifiers modifiers)
{
    // Only the Ctrl and Shift bits are tested, so Alt or Meta held with a key changes nothing.
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    // Most shortcuts need Shift released: Ctrl+Shift+S gives no action, while Ctrl+Shift+Up still
    // does.
    const bool ctrlOnly = ctrl && !shift;
    switch (key) {
    case Qt::Key_Return:
    // Return and keypad Enter act alike; the action names no button and has no clicks.
    case Qt::Key_Enter: return {QString(), 0, true};
    // Plain Insert and Ctrl+Shift+Insert both add; only Ctrl without Shift duplicates.
    case Qt::Key_Insert: return {ctrlOnly ? QStringLiteral("BDupe") : QStringLiteral("BAdd"), 1, false};
    case Qt::Key_Delete: return {QStringLiteral("BDelete"), 1, false};
    case Qt::Key_Up:
        if (ctrl)
            return {QStringLiteral("BUp"), shift ? 5 : 1, false};
        break;
    case Qt::Key_Down:
        if (ctrl)
            return {QStringLiteral("BDown"), shift ? 5 : 1, false};
        break;
    case Qt::Key_PageUp:
        if (ctrlOnly)
            return {QStringLiteral("BUp"), WholeGrid, false};
        break;
    case Qt::Key_PageDown:
        if (ctrlOnly)
            return {QStringLiteral("BDown"), WholeGrid, false};
        break;
    case Qt::Key_A:
        if (ctrlOnly)
            return {QStringLiteral("BSaveAs"), 1, false};
        break;
    case Qt::Key_C:
        if (ctrlOnly)
            return {QStringLiteral("BClose"), 1, false};
        break;
    case Qt::Key_N:
        if (ctrlOnly)
            return {QStringLiteral("BNew"), 1, false};
        break;
    case Qt::Key_O:
        if (ctrlOnly)
            return {QStringLiteral("BOpen"), 1, false};
        break;
    case Qt::Key_S:
        if (ctrlOnly)
            return {QStringLiteral("BSave"), 1, false};
        break;
    default: break;
    }
    // The default Action has an empty button and enter false, which callers read as "no shortcut".
    return {};
}

bool ScheduleGridKeys::swallowed(int key, Qt::KeyboardModifiers modifiers)
{
    const Action a = keyAction(key, modifiers);
    // Every key that the table maps is kept from the view.
    if (a.enter || !a.button.isEmpty())
        return true;
    // The view would also move on Ctrl+Page keys and Ctrl+Home/End held with
    // Shift, and copy on Ctrl+C; the grid has nothing to do with them.
    if (modifiers & Qt::ControlModifier) {
        // This also covers combinations the table rejects, such as Ctrl+Shift+PageUp or
        // Ctrl+Shift+S: keyAction gives nothing for them, yet they still reach neither the buttons
        // nor the view.
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_A:
        case Qt::Key_C:
        case Qt::Key_N:
        case Qt::Key_O:
        case Qt::Key_S: return true;
        default: break;
        }
    }
    return false;
}

ScheduleGridKeys::ScheduleGridKeys(Schedule &schedule, std::function<void(const QString &)> click, QObject *parent)
    : QObject(parent), m_schedule(schedule), m_click(std::move(click))
{
    // From here on, each current row change of the schedule grid updates the row buttons.
    connect(&schedule.Grid, &ScheduleGrid::currentRowChanged, this, &ScheduleGridKeys::StringGridSelectCell);
}

void ScheduleGridKeys::clickButton(const QString &button)
{
    // A key does what its button could do now, no more.
    if (!m_schedule.Controls.isEnabled(button) || (busy && busy()))
        return;
    if (m_click)
        m_click(button);
}

ScheduleGridKeys::Outcome ScheduleGridKeys::StringGridKeyDown(int key, Qt::KeyboardModifiers modifiers, int column)
{
    const Action a = keyAction(key, modifiers);
    Outcome out;
    // handled is set before the busy check, so an Enter refused while busy is still kept from the
    // view.
    out.handled = swallowed(key, modifiers);
    if (a.enter) {
        if (busy && busy())
            return out;
        // Column 0 holds the row number and has no editor; a column of -1 (no current cell) falls
        // here too.
        if (column <= 0)
            m_schedule.SchSaved = false;
        else
            out.openEditor = true;
        return out;
    }
    if (a.button.isEmpty())
        return out;
    if (a.clicks == WholeGrid) {
        // RowCount() counts the caption row, so a grid of 6 rows gives 5 clicks; the bound is read
        // again on each pass.
        for (int i = 0; i < m_schedule.Grid.RowCount() - 1; ++i)
            clickButton(a.button);
    } else {
        for (int i = 0; i < a.clicks; ++i)
            clickButton(a.button);
    }
    return out;
}

void ScheduleGridKeys::StringGridSelectCell(int row)
{
    ScheduleControls &c = m_schedule.Controls;
    // Without an open schedule every row command stays off.
    if (!c.gridVisible())
        return;
    // Row 0 is the caption, so row 1 is the first data row and last is the final one.
    const int last = m_schedule.Grid.RowCount() - 1;
    // Everything is enabled first and then cut back; with a single data row, row 1 is also last,
    // so both Up and Down end disabled.
    c.setEnabled({"BUp", "BDown", "PUp", "PDown"}, true);
    if (c.PlayDown)
        c.setEnabled({"BitBtnNext", "BitBtnLast", "BitBtnPrev", "BitBtnFirst"}, true);
    if (row == 1) {
        c.setEnabled({"BUp", "PUp"}, false);
        if (c.PlayDown)
            c.setEnabled({"BitBtnPrev", "BitBtnFirst"}, false);
    }
    if (row == last) {
        c.setEnabled({"BDown", "PDown"}, false);
        if (c.PlayDown)
            c.setEnabled({"BitBtnNext", "BitBtnLast"}, false);
    }
}
