/*
 * Decides which editor each schedule grid cell opens and fills its drop-down lists. openEditor
 * reads the row's item cell and the cell's role. An empty item, an .lmx item, the not-used text or
 * a scroll effect refuses some editors, and side zones also refuse .bmp items. Effect and
 * direction lists come from fixed tables of indices, looked up through effectOf, which prefers a
 * cell's stored number over its name. entryOf then picks the entry to highlight, and listWidth
 * sizes the list from its longest caption.
 */
#include "schedule/celleditrules.h"

#include "common/setup.h"
#include "platform/codepage.h"
#include "schedule/effects.h"
#include "schedule/schedulecells.h"
#include "schedule/schedulenames.h"
#include "schedule/stschitem.h"

using namespace ScheduleCells;

namespace CellEditRules {

namespace {

// Each entry's value is the effect index; its caption is that effect's name from names.
QList<ListItem> effectItems(const ScheduleNames &names, std::initializer_list<EffectType> effects)
{
    QList<ListItem> items;
    for (EffectType e : effects)
        items.append({Effects::effectText(e, names), e});
    return items;
}

QList<ListItem> directionItems(const ScheduleNames &names, const QList<int> &directions)
{
    QList<ListItem> items;
    for (int d : directions)
        items.append({Effects::dirText(d, names), d});
    return items;
}

bool isNotUsed(const ScheduleGrid::Cell &cell, const ScheduleNames &names)
{
    // Trailing blanks are dropped, so a padded not-used text still matches.
    return trimRight(cell.text) == names.NoEffect;
}

bool isScroll(const ScheduleGrid::Cell &cell, const ScheduleNames &names)
{
    // A stored number decides alone; only a cell without one is compared by its caption, exactly
    // and untrimmed.
    if (cell.number)
        return *cell.number == EffectScroll;
    return cell.text == Effects::effectText(EffectScroll, names);
}

// The extension as written (with the dot), letter case kept.
QString exactExtension(const QString &name)
{
    // Only the last dot counts: "a.b.LMX" gives ".LMX", and a name with no dot gives an empty
    // string.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot) : QString();
}

} // namespace

ItemListSettings ItemListSettings::from(const _STSetup &setup)
{
    ItemListSettings s;
    s.AniFile = setup.AniFile;
    s.FileTypeCount = setup.FileTypeCount;
    s.MessageCount = setup.MessageCount;
    s.InfoFileCount = setup.InfoFileCount;
    return s;
}

QList<ListItem> itemList(const ScheduleNames &names, const ItemListSettings &s)
{
    QList<ListItem> items;
    for (int i = 0; i < FileTypeKindCount; ++i) {
        // Middle and small text kinds are never offered; the frame kind is offered only when
        // AniFile is set.
        if (i == ftMiddleText || i == ftSmallText || (i == ftFrame && !s.AniFile))
            continue;
        // A kind is offered when it lies among the first FileTypeCount kinds, or within
        // MessageCount of ftMessage1, or within InfoFileCount of ftInfo1. For example,
        // MessageCount 3 offers ftMessage1 through ftMessage1 + 2.
        const bool offered = (s.FileTypeCount > 0 && i < s.FileTypeCount)
                             || (s.MessageCount > 0 && i >= ftMessage1 && i < s.MessageCount + ftMessage1)
                             || (s.InfoFileCount > 0 && i >= ftInfo1 && i < s.InfoFileCount + ftInfo1);
        if (offered)
            items.append({names.FileTypeNames.value(i), i, names.FileTypeHints.value(i)});
    }
    return items;
}

QList<ListItem> mainEffectList(const ScheduleNames &names)
{
    // Equalizer and Scroll are the sign's own; the user cannot pick them.
    return effectItems(names, {EffectNone, EffectShift, EffectWipe, EffectBlind, EffectCurtain, EffectBlink, EffectTest});
}

QList<ListItem> sideEffectList(const ScheduleNames &names)
{
    return effectItems(names, {EffectNone, EffectShift, EffectWipe, EffectBlind, EffectCurtain, EffectBlink});
}

std::optional<int> effectOf(const ScheduleGrid::Cell &cell, const ScheduleNames &names)
{
    int e = -1;
    if (cell.number)
        e = *cell.number;
    else
        e = names.FindNameIndex(cell.text, ScheduleNames::EffectList);
    // A stored number outside the effect table, or a negative index from the name lookup, gives
    // nullopt.
    if (e < 0 || e >= Effects::EffectCount)
        return std::nullopt;
    return e;
}

QList<ListItem> directionList(const ScheduleGrid::Cell &effectCell, bool mainZone, const ScheduleNames &names)
{
    const std::optional<int> e = effectOf(effectCell, names);
    // "Fade" is tested before the effect, so that text gets only DirNone whatever number the cell
    // holds.
    if (effectCell.text == QLatin1String("Fade") || e == EffectNone || e == EffectEqualizer)
        return directionItems(names, {DirNone});
    // Test offers its own four directions only in the main zone; in a side zone it falls through
    // to the clear directions.
    if (e == EffectBlink || e == EffectCurtain || (e == EffectTest && mainZone))
        return directionItems(names, allowedDirections(*e));
    // Shift, Wipe, Blind, and what no list knows; a side zone only clears.
    if (mainZone)
        return directionItems(names, allowedDirections(EffectShift));
    // An unknown effect also lands here: the main zone offers Shift's eight directions, a side
    // zone the four clear ones.
    return directionItems(names, {DirClearUp, DirClearDown, DirClearLeft, DirClearRight});
}

QList<ListItem> countList()
{
    // Speeds and times share one list, and each entry's value equals the number in its caption.
    static const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 30, 40, 50, 75, 100, 150, 200, 250};
    QList<ListItem> items;
    for (int v : values)
        items.append({QString::number(v), v});
    return items;
}

int defaultDirection(int effect)
{
    // The table is indexed by effect number. A number outside it gives -1, which commitChoice
    // takes as no direction to write.
    static const int defaults[Effects::EffectCount] = {DirNone,  DirClearLeft, DirClearUp, DirClearRight, DirUpDown,
                                                       DirNone,  DirNone,      DirLine5,   DirLeft};
    return effect >= 0 && effect < Effects::EffectCount ? defaults[effect] : -1;
}

QList<int> allowedDirections(int effect)
{
    switch (effect) {
    case EffectNone: return {DirNone};
    case EffectShift:
    case EffectWipe:
    case EffectBlind:
        return {DirUp, DirDown, DirLeft, DirRight, DirClearUp, DirClearDown, DirClearLeft, DirClearRight};
    case EffectCurtain: return {DirDownUp, DirUpDown, DirRightLeft, DirLeftRight};
    case EffectBlink: return {DirNone, DirReverse, DirRed, DirGreen};
    case EffectEqualizer: return {DirNone};
    case EffectScroll: return {DirLine1, DirLine2, DirLine3, DirLine4, DirLine5};
    case EffectTest: return {DirUp, DirDown, DirLeft, DirRight};
    // Any other number gives an empty list, so commitChoice writes no direction beside it.
    default: return {};
    }
}

Opening openEditor(const ScheduleLayout &layout, const ScheduleGrid::Row &cells, int column, int row,
                   const ScheduleNames &names, const ItemListSettings &settings, int maxRecords)
{
    Opening refused;
    // Column 0, a column beyond the layout or row 0 opens nothing.
    if (column <= 0 || column >= layout.columnCount() || row < 1)
        return refused;
    const ColumnRole role = layout.role(column);
    // Cells past the row's end read as default cells, so a short row acts as empty there.
    auto at = [&](int c) { return c >= 0 && c < cells.size() ? cells[c] : ScheduleGrid::Cell(); };
    const ScheduleGrid::Cell own = at(column);
    const QString item = trimRight(at(layout.column(ColumnRole::Item)).text);
    const bool itemEmpty = isEmptyCell(at(layout.column(ColumnRole::Item)).text);
    const QString ext = lowerExtension(item);

    Opening open;
    open.kind = EditorKind::List;
    switch (role) {
    case ColumnRole::Number: return refused;
    case ColumnRole::Item: open.list.items = itemList(names, settings); break;
    case ColumnRole::MainEffect:
        // The extension test is exact here: an animation named in capitals
        // keeps its effect editor.
        if (itemEmpty || exactExtension(item) == QLatin1String(".lmx") || isNotUsed(own, names)
            || isScroll(own, names))
            return refused;
        open.list.items = mainEffectList(names);
        break;
    case ColumnRole::MainDirect: {
        const ScheduleGrid::Cell effect = at(layout.column(ColumnRole::MainEffect));
        // Unlike the effect cell, the main direction cell stays open for an empty item; it is
        // refused when the effect beside it is a scroll.
        if (ext == QLatin1String(".lmx") || isNotUsed(own, names) || isScroll(effect, names))
            return refused;
        open.list.items = directionList(effect, true, names);
        break;
    }
    case ColumnRole::LeftEffect:
    case ColumnRole::RightEffect:
    case ColumnRole::LeftDirect:
    case ColumnRole::RightDirect:
        // Side zones, unlike the main one, also refuse .bmp items.
        if (itemEmpty || ext == QLatin1String(".lmx") || ext == QLatin1String(".bmp") || isNotUsed(own, names))
            return refused;
        if (role == ColumnRole::LeftEffect || role == ColumnRole::RightEffect)
            open.list.items = sideEffectList(names);
        else
            open.list.items = directionList(at(column - 1), false, names);
        break;
    case ColumnRole::Speed:
    case ColumnRole::Time:
        if (itemEmpty)
            return refused;
        open.list.items = countList();
        break;
    case ColumnRole::Date:
        // With 100 records, row 100 still opens the window and row 101 does not.
        if (row > maxRecords)
            return refused;
        open.kind = EditorKind::DateWindow;
        // The date window has no list, so the highlight step below is skipped.
        return open;
    }

    // A blank item cell is a new row: the list starts on its first entry.
    const bool startAtFirst = isEmptyCell(own.text);
    // An empty list takes the else branch: the cell's own text is shown, and entryOf finds
    // nothing, so the highlight stays at -1.
    if (startAtFirst && !open.list.items.isEmpty()) {
        open.list.highlighted = 0;
        open.list.shownText = open.list.items.first().text;
    } else {
        // The list opens on the entry the cell holds, if it holds one: Up and
        // Down go on from there, and a screen reader hears it.
        open.list.shownText = own.text;
        open.list.highlighted = entryOf(open.list.items, own);
    }
    return open;
}

int entryOf(const QList<ListItem> &items, const ScheduleGrid::Cell &cell)
{
    const QString text = trimRight(cell.text);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A stored number wins over the text: a cell numbered 2 matches only the entry valued 2,
        // whatever its caption. Texts are compared with trailing blanks dropped on both sides.
        if (cell.number ? items[i].value == *cell.number : trimRight(items[i].text) == text)
            return int(i);
    }
    return -1;
}

int listWidth(ColumnRole role, const QList<ListItem> &items, int fontSize, int cellWidth, int itemColumnWidth)
{
    int longest = 0;
    // Captions are measured in CP949 bytes, not in characters.
    for (const ListItem &i : items)
        longest = qMax(longest, int(CodePage::toCp949(i.text).size()));
    switch (role) {
    case ColumnRole::Speed:
    // Speed and time lists add 5 pixels and fall back to the item column less ten: a longest
    // caption of 3 bytes at fontSize 8 gives max(29, itemColumnWidth - 10).
    case ColumnRole::Time: return qMax(fontSize * longest + 5, itemColumnWidth - 10);
    case ColumnRole::Item: return qMax(fontSize * longest + 15, itemColumnWidth);
    // Other lists add 15 pixels: 3 bytes at fontSize 7 give max(36, cellWidth).
    default: return qMax(fontSize * longest + 15, cellWidth);
    }
}

} // namespace CellEditRules
