#pragma once

#include <QVector>

// The sizes the main window computes itself when it or a splitter changes size.
// Pure arithmetic, so the rules are tested without a window. Every halving
// truncates toward zero, as integer division does.
namespace MainLayout {

// Schedule grid columns: column 0 keeps its width, columns 1 and 2 get w + 15,
// the rest w, and one wide column (6, 8 or 10 by the zones shown) gets w + 60.
QVector<int> scheduleColumnWidths(int gridWidth, int column0Width, int columnCount, int formWidth);

// The grid's columns made wide enough for their texts (needed, per column):
// a column narrower than its texts gets what they need, and the columns from
// 1 on that are wider than their texts give back the difference while the
// columns are wider together than room. Past that the grid scrolls.
QVector<int> fitColumnsToTexts(QVector<int> widths, const QVector<int> &needed, int room);

// Widths of the column heading strip above the grid: number, file kind,
// large-board and small-board groups.
struct KindHeading {
    int no = 0;
    int fileKind = 0;
    int large = 0;
    int small = 0;
};
KindHeading kindHeadingWidths(const QVector<int> &columnWidths);

// The editing panel needs 578 pixels; when it has less, the right-hand column
// gives way first (down to 108) and the window is never narrower than 696.
inline constexpr int kEditPanelMinWidth = 578;
inline constexpr int kRightColumnMinWidth = 108;
inline constexpr int kWindowMinWidth = kEditPanelMinWidth + 10 + kRightColumnMinWidth; // 696
struct WidthFix {
    int rightColumnWidth = 0;
    int windowWidth = 0;
};
// nullopt-like: returns {0, windowWidth} when the editing panel has room.
WidthFix minimumWidthRule(int windowWidth, int editPanelWidth, int rightColumnWidth);

// The preview area snaps to one of two heights after its splitter moved: just
// the preview button, or the full height of the sign's modules.
int previewHeightAfterSplitter(int currentHeight, int previewButtonHeight, int headingHeight, int moduleHeight);

// Width of the data-view column after its splitter moved.
int viewColumnWidthAfterSplitter(int viewWidth, int boardAreaWidth, int previewAreaWidth, int moduleWidth);

// The board panel shows the sign at one screen pixel per LED.
inline constexpr int kModulePixels = 16;

} // namespace MainLayout
