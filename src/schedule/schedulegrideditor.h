#pragma once

#include "schedule/celleditrules.h"
#include "schedule/contentchoice.h"
#include "schedule/schedulegridkeys.h"

#include <QModelIndex>
#include <QObject>
#include <functional>

class QTableView;
class QWidget;
class Schedule;
class ScheduleCellDelegate;
class TFormScheduleTime;

// Edits the schedule in the main window's grid view: the view's keys go to
// the shortcut table, Enter and a double-click open the focus cell's editor
// (a list over the cell, or the time window dialog for the date column), and
// a choice from a list is committed into the schedule's grid. The view's own
// edit triggers stay off: only this decides what opens.
class ScheduleGridEditor : public QObject
{
    Q_OBJECT
public:
    // click(button): runs one of the schedule panel's buttons. dialogOwner
    // owns the dialogs opened from the grid.
    ScheduleGridEditor(QTableView *view, Schedule &schedule, std::function<void(const QString &button)> click,
                       QWidget *dialogOwner);
    ~ScheduleGridEditor() override;

    ScheduleGridKeys &keys() { return m_keys; }
    ContentChoice &contentChoice() { return m_content; }
    ScheduleCellDelegate *delegate() const { return m_delegate; }

    // Runs the time window dialog modally; unset: exec().
    std::function<int(TFormScheduleTime &)> runTimeDialog;

    // The Enter action on the focus cell: opens its editor when the cell has one.
    void openCurrentEditor();
    // Closes an open list without writing (New and Close drop it).
    void dropCellEditor();

    // A double-click opened an editor; the mouse release that follows it
    // leaves that editor alone.
    bool GridDblClicked = false;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void StringGridDblClick(const QModelIndex &index);
    void commit(const QModelIndex &index, const QList<CellEditRules::ListItem> &items, int chosen);
    void moveColumn(int delta);
    void editDateWindow(int column, int row);
    QString chooseFile(const ModalSeam::FileRequest &request);

    QTableView *m_view;
    // Kept apart from the view: its events still come while the view is
    // being destroyed, when it can no longer be asked for its viewport.
    QObject *m_viewport;
    Schedule &m_schedule;
    QWidget *m_dialogOwner;
    ScheduleCellDelegate *m_delegate;
    ScheduleGridKeys m_keys;
    ContentChoice m_content;
};
