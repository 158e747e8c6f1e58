#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Schedule;
class ScheduleCommands;
class SignList;

// The sign selector of multi-sign mode: its items are the names of the
// committed signs of the sign list, item i standing for record i; picking a
// sign opens the schedule last sent to it and takes its board size.
class SignSelector
{
public:
    SignSelector(Schedule &schedule, ScheduleCommands &commands, const SignList &signs);

    // The board panels are laid out again for a new board size.
    std::function<void()> boardSizeChanged;

    struct Items {
        QStringList names;
        int selected = -1; // -1: nothing selected
    };
    // The items when the list drops down: the committed signs, with the sign
    // shown now selected again (the same index when it still carries the
    // shown name, so the second of two equal names stays chosen).
    Items cbSignDropDown(const QString &shownText, int shownIndex) const;

    enum class Pick {
        NoSign,       // nothing selected
        NoSchedule,   // the sign's schedule file is missing (reported)
        Unreadable,   // it cannot be opened or is empty (reported)
        Cancelled,    // the user kept the unsaved schedule: the pick is undone
        Opened,       // the schedule is in the grid
        OpenedIncomplete, // in the grid, but not every row could be shown
    };
    // The user picked item `index`, showing `shownText`.
    Pick cbSignClick(int index, const QString &shownText);

    // "HHWW" as module counts; nullopt unless both are 1..99 and the board
    // fits the colour planes.
    struct BoardSize {
        int height = 0;
        int width = 0;
    };
    static std::optional<BoardSize> parseBoardSize(const QString &boardSize);

private:
    void applyBoardSize(int index);

    Schedule &m_schedule;
    ScheduleCommands &m_commands;
    const SignList &m_signs;
};
