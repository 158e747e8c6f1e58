#pragma once

#include <QObject>
#include <QString>
#include <Qt>
#include <functional>

class Schedule;

// The schedule grid's keyboard shortcuts and the buttons that follow its
// selected row, without the grid widget: the main window hands every key
// the grid sees to StringGridKeyDown and clicks the buttons it names.
class ScheduleGridKeys : public QObject
{
    Q_OBJECT
public:
    // What a key stands for in the key table.
    struct Action {
        QString button;     // the button the key clicks; empty: none
        int clicks = 0;     // how often; WholeGrid: once per data row (re-read before each click)
        bool enter = false; // the Enter action: the cell's editor
        bool operator==(const Action &other) const = default;
    };
    static constexpr int WholeGrid = -1;

    // The key table: Alt is not looked at; Ctrl shortcuts need Shift released,
    // except Ctrl+Shift+Up/Down; Insert, Delete and Enter act with any
    // modifiers but Ctrl+Insert (duplicate).
    static Action keyAction(int key, Qt::KeyboardModifiers modifiers);

    // Whether the grid's own handling must not see the key: a shortcut
    // that moves rows must not also move the current cell.
    static bool swallowed(int key, Qt::KeyboardModifiers modifiers);

    struct Outcome {
        bool handled = false;    // the key was a shortcut (the grid must not act on it too)
        bool openEditor = false; // open the editor of the current cell
    };

    // click(button) runs a button's command; it is called only while the
    // button is enabled and no transfer runs (busy() false).
    ScheduleGridKeys(Schedule &schedule, std::function<void(const QString &button)> click,
                     QObject *parent = nullptr);

    std::function<bool()> busy;

    // A key on the grid with the focus cell in `column`. The Enter action on
    // column 0 marks the schedule changed and opens nothing; elsewhere the
    // caller opens the cell's editor (and marks the schedule changed when one
    // opens).
    Outcome StringGridKeyDown(int key, Qt::KeyboardModifiers modifiers, int column);

    // The buttons that follow the selected row: Up on every row but the
    // first, Down on every row but the last (the preview's step buttons with
    // them while the step mode is on).
    void StringGridSelectCell(int row);

private:
    void clickButton(const QString &button);

    Schedule &m_schedule;
    std::function<void(const QString &)> m_click;
};
