/*
 * Integer layout rules for the main window: schedule column widths, fitting them to their texts,
 * the heading strip, the minimum window width and the splitter snaps; none keeps state between
 * calls.
 */
#include "app/mainlayout.h"

#include <algorithm>

namespace MainLayout {

QVector<int> scheduleColumnWidths(int gridWidth, int column0Width, int columnCount, int formWidth)
{
    QVector<int> widths(qMax(columnCount, 1), 0);
    widths[0] = column0Width;
    if (columnCount < 2)
        return widths;
    // The rest of the grid, less 102 pixels, is shared equally; e.g. grid 800, column 0 at 50, 12
    // columns: w = 648 / 11 = 58, so columns 1 and 2 get 73 and wide column 10 gets 118.
    const int w = (gridWidth - column0Width - 102) / (columnCount - 1);
    for (int c = 1; c < columnCount; ++c)
        widths[c] = (c <= 2) ? w + 15 : w;
    const int wide = formWidth <= 1 ? 6 : (formWidth == 2 ? 8 : 10);
    if (wide < columnCount)
        widths[wide] = w + 60;
    return widths;
}

QVector<int> fitColumnsToTexts(QVector<int> widths, const QVector<int> &needed, int room)
{
    int total = 0;
    for (int c = 0; c < widths.size(); ++c) {
        widths[c] = std::max(widths[c], needed.value(c));
        total += widths[c];
    }
    // Each pass takes from the column with the most width over its texts (never column 0), no more
    // than the excess; e.g. widths 40,100,80, needed 40,60,70, room 200: column 1 gives 20.
    while (total > room) {
        int donor = -1;
        for (int c = 1; c < widths.size(); ++c) {
            if (widths[c] > needed.value(c) && (donor < 0 || widths[c] - needed.value(c) > widths[donor] - needed.value(donor)))
                donor = c;
        }
        if (donor < 0)
            break;
        const int take = std::min(widths[donor] - needed.value(donor), total - room);
        widths[donor] -= take;
        total -= take;
    }
    return widths;
}

KindHeading kindHeadingWidths(const QVector<int> &cols)
{
    // A column the layout does not have counts with the grid's default width.
    auto sum = [&](int from, int to) {
        int s = 0;
        for (int c = from; c <= to; ++c)
            s += c < cols.size() ? cols[c] : 60;
        return s;
    };
    KindHeading h;
    h.no = sum(0, 0) + 1;
    h.fileKind = sum(1, 2) + 2;
    h.large = sum(3, 6) + 4;
    h.small = sum(7, 10) + 4;
    return h;
}

WidthFix minimumWidthRule(int windowWidth, int editPanelWidth, int rightColumnWidth)
{
    if (editPanelWidth >= kEditPanelMinWidth)
        return {rightColumnWidth, windowWidth};
    // 588 is the panel's 578 plus 10; e.g. window 650 gives right column 108 and window 696.
    const int right = std::max(windowWidth - 588, kRightColumnMinWidth);
    return {right, right + 588};
}

int previewHeightAfterSplitter(int currentHeight, int previewButtonHeight, int headingHeight, int moduleHeight)
{
    const int small = previewButtonHeight + headingHeight + 10;
    // Below the button-only height it snaps up to that; otherwise to the full module height.
    if (currentHeight < small)
        return small;
    return moduleHeight * kModulePixels + headingHeight + 10;
}

int viewColumnWidthAfterSplitter(int viewWidth, int boardAreaWidth, int previewAreaWidth, int moduleWidth)
{
    int width = viewWidth;
    if (boardAreaWidth < moduleWidth * kModulePixels + 10)
        width = previewAreaWidth - moduleWidth * kModulePixels - 34;
    return std::max(width, 114);
}

} // namespace MainLayout
