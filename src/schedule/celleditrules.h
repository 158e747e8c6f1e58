#pragma once

#include "schedule/schedulegrid.h"
#include "schedule/schedulelayout.h"

#include <QList>
#include <QString>
#include <QVector>
#include <optional>

struct ScheduleNames;
struct _STSetup;

// Which editor a cell of the schedule grid opens, and what its list offers.
// Pure functions of the layout, the row's cells, the names and the settings;
// the grid's key handler and the cell delegate use them.
namespace CellEditRules {

// One entry of an editor's list: the text shown and the value it stands for
// (a kind, effect or direction index, or the number of a speed or time).
struct ListItem {
    QString text;
    int value = 0;
    QString hint{}; // the name in the language in use, where the text is in the other one
    bool operator==(const ListItem &other) const = default;
};

enum class EditorKind {
    None,       // the cell has no editor now (column 0, refused by the row's content)
    List,       // a drop-down list over the cell
    DateWindow, // the time window dialog
};

// What the list shows when it opens.
struct ListEditor {
    QList<ListItem> items;
    // Index of the item highlighted at first, or -1: the edit field then shows
    // shownText and nothing is highlighted.
    int highlighted = -1;
    QString shownText;
};

struct Opening {
    EditorKind kind = EditorKind::None;
    ListEditor list; // for EditorKind::List
};

// The settings the item list depends on.
struct ItemListSettings {
    bool AniFile = false;
    int FileTypeCount = 0;
    int MessageCount = 0;
    int InfoFileCount = 0;
    static ItemListSettings from(const _STSetup &setup);
};

// The editor the cell (column, row) opens; `cells` is that row. Rows beyond
// the records the schedule keeps (maxRecords) get no date window editor:
// there is no record to hold the window.
Opening openEditor(const ScheduleLayout &layout, const ScheduleGrid::Row &cells, int column, int row,
                   const ScheduleNames &names, const ItemListSettings &settings, int maxRecords);

// The entry of items a cell holds: by its number when it has one, else by
// its text; -1 for none.
int entryOf(const QList<ListItem> &items, const ScheduleGrid::Cell &cell);
// The item kinds offered, by the settings.
QList<ListItem> itemList(const ScheduleNames &names, const ItemListSettings &settings);
// Main zone: NoEffect, Shift, Wipe, Blind, Curtain, Blink, Test.
QList<ListItem> mainEffectList(const ScheduleNames &names);
// Side zones: NoEffect .. Blink.
QList<ListItem> sideEffectList(const ScheduleNames &names);
// Directions offered beside an effect cell of the main or a side zone.
QList<ListItem> directionList(const ScheduleGrid::Cell &effectCell, bool mainZone, const ScheduleNames &names);
// Speeds and display times: 0..10, 12..20 by two, 30, 40, 50, 75, 100..250 by fifty.
QList<ListItem> countList();

// The direction an effect writes beside itself when it is chosen.
int defaultDirection(int effect);
// The directions a direction cell accepts beside an effect (empty for a
// value that is no effect, e.g. a zone the row does not use).
QList<int> allowedDirections(int effect);

// Effect index of an effect cell: its stored number, else the name looked up;
// nullopt when it names no effect (the not-used text, "XXXX").
std::optional<int> effectOf(const ScheduleGrid::Cell &cell, const ScheduleNames &names);

// Width in pixels of a list editor: the larger of the longest caption
// (measured in code-page bytes, a Hangul syllable counting two, at fontSize
// pixels a byte) and a reference width from the grid's columns.
int listWidth(ColumnRole role, const QList<ListItem> &items, int fontSize, int cellWidth, int itemColumnWidth);

} // namespace CellEditRules
