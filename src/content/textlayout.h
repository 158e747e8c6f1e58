#pragma once

#include "schedule/sttextform.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <array>
#include <optional>

// The sums of the sign text editor: how its parts are laid out on the board
// (one LED a pixel, a module 16 x 16), which side sizes and page counts a
// layout allows, what the size field turns into, which colour button a
// stored background marks, and the layout record built from the editor's
// controls. Pure functions, so they are tested without a window.
namespace TextLayout {

inline constexpr int ModulePx = 16;
inline constexpr int MinEditWidth = 426; // the editor's bars need this much
inline constexpr int MaxPages = 9;
inline constexpr int MinFontSize = 1;
inline constexpr int MaxFontSize = 1638;
inline constexpr int MaxShift = _STTextForm::MaxShift; // column and row position, either sign
inline constexpr int PanelBorder = 2;

// Parts a layout kind fills: 1, 2 or 3 (1 for an unknown kind).
int partCountOf(int kind);

// Pages a text may have on a board moduleWidth wide: MaxPages, or fewer where
// its bitmap could hold no more (the widest boards).
int maxPages(int moduleWidth);

// What picking a layout kind allows and proposes for the side size (modules)
// and whether the page count and side size can be changed.
struct KindRule {
    int kind = fkNormal;
    int partCount = 1;
    int sideMinimum = 1;
    int sideMaximum = 1;
    int sideProposed = 1;
    bool pagesEnabled = true;
    bool sideEnabled = false;
    bool imageBar = false;
};
KindRule kindRule(int kind, int moduleWidth);

// The editor's layout: kind, pages n and side size S (modules) on a board of
// MW x MH modules. dday: the D-Day form. A side picture (Img|Text, D-Day)
// fills part 1, S modules wide, whatever its own width.
struct EditInput {
    int moduleWidth = 6;
    int moduleHeight = 2;
    int kind = fkNormal;
    int pages = 1;
    int side = 6;
    bool dday = false;
};

// Where the parts stand inside the yellow panel, in pixels.
struct EditGeometry {
    std::array<int, 3> partX{};
    std::array<int, 3> partWidth{};
    std::array<bool, 3> partShown{};
    bool sideShown = false; // the side picture stands in part 1's place
    int sideWidth = 0;
    int partHeight = 0;
    int panelWidth = 0;
    int panelHeight = 0;
    int textWidth = 0;      // the width the layout is made for
    int minClientWidth = 0; // the window is never narrower
    int previewWidth = 0;
    int previewHeight = 0;
};
EditGeometry editGeometry(const EditInput &in);

// The size field: nothing when it holds no leading number or 0, else the
// number within 1 to 1638.
std::optional<int> fontSizeFromField(const QString &text);

// The four colours a sign shows and their buttons.
enum class SignColour { Red, Lime, Yellow, Black };
QColor colourOf(SignColour colour);
// The colour buttons of the text editor, from left to right.
inline constexpr SignColour ButtonColours[4] = {SignColour::Red, SignColour::Lime, SignColour::Yellow,
                                                SignColour::Black};
// The sign colour of a colour read from a file (a text's or a background's),
// by the rule the sign lights its LEDs with: the colour the editor shows it in
// and whose button it marks.
SignColour signColourOf(const QColor &colour);
// True when the colour is exactly one of the four a sign shows.
bool isSignColour(const QColor &colour);

// The layout record the editor writes, from its controls.
struct RecordInput {
    int kind = fkNormal;
    int pages = 1;
    int side = 6;
    int colPos = 0;
    int rowPos = 0;
    std::array<QColor, 3> back{QColor(Qt::black), QColor(Qt::black), QColor(Qt::black)};
    bool dday = false;
    QString imageName; // the image field; stored for Img|Text only
};
_STTextForm layoutRecord(const RecordInput &in);
// True when an image name does not fit the record's 100 bytes.
bool imageNameTooLong(const QString &name);

// The layout dialog: the side size and its maximum for a kind index (0 whole
// board, 1 two parts, 2 three parts; anything else keeps the maximum given)
// and the side size OK hands back.
struct SetingRule {
    int side = 1;
    int sideMaximum = 1;
    bool pagesEnabled = true;
};
SetingRule setingRule(int index, int moduleWidth, int currentMaximum);
int setingOkSide(int index, int side, int moduleWidth);
// The layout kind a dialog index stands for.
int kindOfSetingIndex(int index);

// A picture moved by (dx, dy) on black, the same size; what falls outside is cut.
QImage shiftedImage(const QImage &source, int dx, int dy);

// The character set a face writes in: 129 when it covers Korean, else 0.
int charsetOfFont(const QString &family);

} // namespace TextLayout
