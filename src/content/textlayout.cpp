/*
 * Works out the text editor's layout arithmetic as free functions that share no state. It covers
 * the part count and side sizes a layout kind allows, where the parts stand in the panel in
 * pixels, what the size field yields, which of the four sign colours a colour counts as, the
 * layout record built from the controls, and the layout dialog's rules. kindRule, editGeometry and
 * setingRule all start from the board width in modules, forced to at least 1. signColourOf and
 * isSignColour rest on colourOf, so the four colours are defined in one place.
 */
#include "content/textlayout.h"

#include "platform/codepage.h"
#include "schedule/colourplanes.h"
#include "schedule/textimage.h"

#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>

namespace TextLayout {

int partCountOf(int kind)
{
    switch (kind) {
    case fkImgText:
    case fkTextText: return 2;
    case fkTextTextText: return 3;
    default: return 1;
    }
}

int maxPages(int moduleWidth)
{
    // A one-part text has the widest pages of all layouts.
    _STTextForm widest;
    // Only FormCount is set, so the sheet cut reports how many of the MaxPages pages fit at this
    // width.
    widest.FormCount = MaxPages;
    return TFormTextImage::sheetOf(widest, moduleWidth).pages;
}

KindRule kindRule(int kind, int moduleWidth)
{
    // A width of 0 or less counts as one module, so every maximum below stays at least 1.
    const int mw = qMax(1, moduleWidth);
    KindRule r;
    r.kind = kind;
    r.partCount = partCountOf(kind);
    switch (kind) {
    case fkImgText:
    case fkTextText:
        r.sideMaximum = qMax(1, mw - 1);
        r.pagesEnabled = true;
        r.sideEnabled = kind == fkTextText;
        r.imageBar = kind == fkImgText;
        break;
    case fkTextTextText:
        // The middle part keeps at least one module: 2 x S < MW.
        r.sideMaximum = qMax(1, (mw - 1) / 2);
        r.pagesEnabled = false;
        r.sideEnabled = true;
        break;
    default:
        // An unknown kind is handed back as fkNormal, with one part and the whole board as its
        // side.
        r.kind = fkNormal;
        r.sideMaximum = mw;
        r.pagesEnabled = true;
        r.sideEnabled = false;
        break;
    }
    // The proposal shares the board evenly. Width 6 gives 3 for two parts (bounded 1..5) and 2 for
    // three parts (bounded 1..2, since (6-1)/2 is 2).
    r.sideProposed = qBound(r.sideMinimum, mw / r.partCount, r.sideMaximum);
    return r;
}

EditGeometry editGeometry(const EditInput &in)
{
    EditGeometry g;
    const int mw = qMax(1, in.moduleWidth);
    const int board = mw * ModulePx;
    const int n = qBound(1, in.pages, maxPages(mw));
    const int s = qBound(0, in.side, mw);
    g.partHeight = qMax(1, in.moduleHeight) * ModulePx;
    g.panelHeight = g.partHeight + 5;
    g.previewHeight = g.partHeight;

    if (in.dday || in.kind == fkImgText || in.kind == fkTextText) {
        // The side part (a picture or a fixed text) stands once at the left;
        // part 2 runs over the pages.
        g.partWidth[0] = s * ModulePx;
        g.partWidth[1] = (board - s * ModulePx) * n;
        // Part 1 is a text box only for Text|Text outside D-Day; otherwise the side picture takes
        // its place, as sideShown records.
        g.partShown = {!in.dday && in.kind == fkTextText, true, false};
        g.sideShown = !g.partShown[0];
        g.sideWidth = g.partWidth[0];
        // For MW 6, S 2, n 2: board 96, part widths 32 and 128, panel 166 (three borders of 2),
        // text width 224, and preview 160 (the side once, then 64 per page).
        g.panelWidth = g.partWidth[0] + g.partWidth[1] + 3 * PanelBorder;
        g.textWidth = (board - s * ModulePx) * n + board;
        g.previewWidth = in.dday ? board * n : (board - s * ModulePx) * (n - 1) + board;
    } else if (in.kind == fkTextTextText) {
        // A side wider than half the board makes the middle width negative (S 4 on MW 6 gives 96 -
        // 128 = -32); the loop below turns that into 0.
        g.partWidth = {s * ModulePx, board - 2 * s * ModulePx, s * ModulePx};
        g.partShown = {true, true, true};
        g.panelWidth = board + 4 * PanelBorder;
        g.textWidth = board;
        g.previewWidth = board;
    } else {
        g.partWidth[0] = board * n;
        g.partShown = {true, false, false};
        g.panelWidth = g.partWidth[0] + 2 * PanelBorder;
        g.textWidth = board * n;
        g.previewWidth = board * n;
    }
    for (int &w : g.partWidth)
        w = qMax(0, w);
    // Each part starts one border past the end of the part before it, shown or not; with widths 32
    // and 128 the parts stand at 2, 36 and 166.
    g.partX[0] = PanelBorder;
    g.partX[1] = g.partX[0] + g.partWidth[0] + PanelBorder;
    g.partX[2] = g.partX[1] + g.partWidth[1] + PanelBorder;
    g.minClientWidth = qMax(g.textWidth, MinEditWidth) + 15;
    return g;
}

std::optional<int> fontSizeFromField(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?)(\\d+)"));
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Only the first digits matter; a long run is simply large.
    const QString digits = m.captured(2);
    // More than nine digits become MaxFontSize + 1, which the bound below turns into 1638; shorter
    // runs are read as they are.
    const qlonglong value = digits.size() > 9 ? qlonglong(MaxFontSize) + 1 : digits.toLongLong();
    // The zero test comes before the sign test, so "-0" also gives nothing.
    if (value == 0)
        return std::nullopt;
    if (m.captured(1) == QLatin1String("-"))
        return MinFontSize;
    return int(qBound(qlonglong(MinFontSize), value, qlonglong(MaxFontSize)));
}

QColor colourOf(SignColour colour)
{
    switch (colour) {
    case SignColour::Red: return QColor(0xFF, 0x00, 0x00);
    case SignColour::Lime: return QColor(0x00, 0xFF, 0x00);
    case SignColour::Yellow: return QColor(0xFF, 0xFF, 0x00);
    case SignColour::Black: break;
    }
    return QColor(0x00, 0x00, 0x00);
}

SignColour signColourOf(const QColor &colour)
{
    // The colour is first passed through ledColour, then compared without its alpha byte; anything
    // that is not red, lime or yellow counts as black.
    const QRgb rgb = ledColour(colour.rgb()) & 0xFFFFFF;
    for (SignColour c : {SignColour::Red, SignColour::Lime, SignColour::Yellow}) {
        if ((colourOf(c).rgb() & 0xFFFFFF) == rgb)
            return c;
    }
    return SignColour::Black;
}

bool isSignColour(const QColor &colour)
{
    // A colour sorted as red is a sign colour only when it is exactly FF0000; the same holds for
    // the other three.
    return (colour.rgb() & 0xFFFFFF) == (colourOf(signColourOf(colour)).rgb() & 0xFFFFFF);
}

_STTextForm layoutRecord(const RecordInput &in)
{
    _STTextForm r;
    r.FormKind = quint8(qBound(0, in.kind, 255));
    r.FormCount = quint8(qBound(0, in.pages, 255));
    r.SideFormSize = quint8(qBound(0, in.side, 255));
    r.ColPos = in.colPos;
    r.RowPos = in.rowPos;
    r.BackColor1 = r.BackColor2 = r.BackColor3 = QColor(Qt::black);
    // D-Day gives two parts whatever the kind, and leaves BackColor1 and BackColor3 black.
    if (in.dday || in.kind == fkImgText) {
        // The side is a picture: only part 2 has a background.
        r.BackColor2 = in.back[1];
        r.PartCount = 2;
    } else {
        r.BackColor1 = in.back[0];
        if (in.kind == fkTextText || in.kind == fkTextTextText)
            r.BackColor2 = in.back[1];
        if (in.kind == fkTextTextText)
            r.BackColor3 = in.back[2];
        r.PartCount = quint8(partCountOf(in.kind));
    }
    if (!in.dday && in.kind == fkImgText)
        r.ImageName = in.imageName; // the record's field cuts it to 100 bytes
    return r;
}

bool imageNameTooLong(const QString &name)
{
    // The limit counts CP949 bytes, not characters, so a Korean name reaches it at about half the
    // length.
    return CodePage::toCp949(name).size() > _STTextForm::Layout::ImageName.width;
}

SetingRule setingRule(int index, int moduleWidth, int currentMaximum)
{
    const int mw = qMax(1, moduleWidth);
    SetingRule r;
    r.pagesEnabled = index == 0;
    switch (index) {
    case 0: r.sideMaximum = mw; break;
    case 1: r.sideMaximum = qMax(1, mw - 1); break;
    case 2: r.sideMaximum = qMax(1, (mw - 1) / 2); break;
    default:
        // No kind picked: nothing to divide the board by.
        r.sideMaximum = currentMaximum;
        r.side = mw;
        r.pagesEnabled = true;
        return r;
    }
    // The board is divided by the part count. MW 6 gives side 6, 3 or 2 for index 0, 1 or 2, with
    // maxima 6, 5 and 2.
    r.side = mw / (index + 1);
    return r;
}

int setingOkSide(int index, int side, int moduleWidth)
{
    // For the whole board, a side narrower than the board widens to it (index 0, side 3, MW 6
    // gives 6); other indices keep their side.
    return index == 0 && side < moduleWidth ? moduleWidth : side;
}

int kindOfSetingIndex(int index)
{
    switch (index) {
    case 1: return fkTextText;
    case 2: return fkTextTextText;
    default: return fkNormal;
    }
}

QImage shiftedImage(const QImage &source, int dx, int dy)
{
    QImage out(source.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    if (!source.isNull()) {
        QPainter p(&out);
        p.drawImage(dx, dy, source);
    }
    return out;
}

int charsetOfFont(const QString &family)
{
    static const QStringList koreanFaces = {
        QStringLiteral("굴림"), QStringLiteral("굴림체"), QStringLiteral("돋움"), QStringLiteral("돋움체"),
        QStringLiteral("바탕"), QStringLiteral("바탕체"), QStringLiteral("궁서"), QStringLiteral("궁서체"),
    };
    // The listed faces count as Korean by name alone; any other face is looked up in the font
    // database.
    if (koreanFaces.contains(family))
        return 129;
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Korean) ? 129 : 0;
}

} // namespace TextLayout
