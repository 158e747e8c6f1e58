#pragma once

#include "platform/foundfile.h"
#include "schedule/sttextform.h"

#include <QImage>
#include <QString>
#include <QTextDocument>

#include <array>
#include <memory>

class Reporter;

// The text renderer: lays the parts of a sign text (.lag, .lag2, .lag3) out at
// sign size and draws them straight into an image, the way the sign will show
// them: fonts at their pixel size on a 96 dpi screen, no anti-aliasing (an LED
// is on or off), so the image holds only the colours the text and its
// backgrounds were given. Areas no part covers are black.
//
// A renderer serves one rendering: fill the parts, give the layout, lay out,
// save. The layout comes from the text's layout record (.rbc); where the
// record beside the bitmap can be read, it wins over what the caller gave.
class TFormTextImage
{
public:
    // width, height: the board in modules; exeDir: the program folder with a
    // trailing '/' (side pictures live below it). reporter (may be null) gets
    // the status texts.
    TFormTextImage(int width, int height, const QString &exeDir, Reporter *reporter = nullptr);
    ~TFormTextImage();

    // The four parts: RichEdit is part 1 (also the first line of the stacked
    // layout), RichEdit2 the paged main part, RichEdit3 part 3, RichEdit4 the
    // fourth stacked line.
    QTextDocument RichEdit;
    QTextDocument RichEdit2;
    QTextDocument RichEdit3;
    QTextDocument RichEdit4;
    QTextDocument *part(int index); // 0..3

    // Reads a rich-text file into a part; false (part left empty) when it
    // cannot be read or is no rich text.
    bool loadPart(int index, const QString &path);

    // The layout the text editor works with (form kind, pages, parts, side
    // size, side picture) and whether it is the D-Day form.
    void setLayoutRecord(const _STTextForm &layout, bool dday = false);
    const _STTextForm &layoutRecord() const { return m_layout; }

    // Where the pages of a text rendered for a layout record on a board
    // boardModules wide lie in its bitmap (.bzp), in pixels. The renderer
    // draws the bitmap by it; the sign data build, its size check and the
    // preview cut the pages by it, so they always agree.
    struct Sheet {
        int pages = 1;     // pages the bitmap holds
        int sideWidth = 0; // the fixed part at the left, stored once (Img|Text, Text|Text, D-Day); 0 for none
        int pageWidth = 0; // the moving part of one page: the board less the fixed part
        int width = 0;     // the whole bitmap
        // Left edge of the moving part of page `page` (from 0).
        int pageX(int page) const { return sideWidth + page * pageWidth; }
    };
    static Sheet sheetOf(const _STTextForm &layout, int boardModules, bool dday = false);

    // The text width the callers lay a text out with: part 1's width for parts
    // side by side (Text|Text|Text), else the width of the whole bitmap.
    int textWidth() const;

    // Sizes and places the parts (pixels) for the layout record; pages is the
    // page count N. With a layout record its sheet decides the widths and the
    // pages; width and pages serve a renderer without one. Loads the side
    // picture of the D-Day and Img|Text layouts.
    void SetTextLayout(int width, int height, int pages);

    // Renders the laid-out parts on the backgrounds of the layout record
    // beside fileName (same name, ".rbc") and saves the result as fileName
    // (24-bit BMP). noShift: the record's ColPos/RowPos are not applied. A
    // missing record: black backgrounds, a status text, and a new record is
    // written. False when there is no layout to render or the file could not
    // be written.
    bool SaveTextBitmap(const QString &fileName, bool noShift);

    // The same rendering without any file: the parts laid out for this record
    // (the editor's own, not yet saved) on its backgrounds, shifted by its
    // ColPos/RowPos unless noShift. Also kept in Image1.
    QImage renderBitmap(const _STTextForm &record, bool noShift);

    // The four parts one under another from the top, each width + 2 wide and
    // lineHeight high, on black (the CDMA editor's lines).
    void SetStackedLayout(int width, int lineHeight);
    // The stacked parts on a black board-sized bitmap (also kept in Image1);
    // the CDMA editor saves it with its text.
    QImage renderBlackBitmap();

    // The last image made.
    QImage Image1;

    // Width of the side picture as placed (DDayImage), or of part 1.
    int sideWidth() const { return m_sideWidth; }
    int partX(int index) const { return m_parts[size_t(index)].x; }
    int partWidth(int index) const { return m_parts[size_t(index)].width; }
    bool partShown(int index) const { return m_parts[size_t(index)].shown; }

    // Renders the bitmap (.bzp) beside a text file (.lag or .mid, full path)
    // from its parts and its layout record; what the schedule does for a text
    // whose bitmap is missing and the sign data build for one of another size.
    static bool renderTextFile(const QString &textPath, int width, int height, const QString &exeDir,
                               Reporter *reporter);

    // The bitmap renderTextFile would write now for a text with a layout
    // record, without writing anything; null without a record or fonts.
    static QImage renderTextImage(const QString &textPath, int width, int height, const QString &exeDir);

    // The pixel size a point size takes on a 96 dpi screen.
    static int pixelSize(double points);

    // The Korean face names stored in text files map to the Nanum fonts.
    static void installFontSubstitutions();

private:
    struct Part {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool shown = false;
        bool oneLine = false; // a stacked line runs on past the board's edge instead of wrapping
        QColor background = Qt::black;
    };

    // Loads a text's parts and its layout record (a normal page when it has
    // none; false then) and lays them out.
    bool prepareText(const QString &textPath, _STTextForm &layout);
    bool isSideLayout() const;
    void loadSidePicture(const FoundFile &file, const QString &shownName);
    QImage renderPart(int index) const;
    // record: the layout record read beside the bitmap, or null (black backgrounds, no shift).
    QImage drawBitmap(const _STTextForm *record, bool noShift);
    void drawPart(QImage &canvas, int index) const;
    void status(const QString &text) const;
    bool writeNewRecord(const QString &rbcPath) const;

    int m_width;  // modules
    int m_height; // modules
    QString m_exeDir;
    Reporter *m_reporter;

    _STTextForm m_layout;
    bool m_hasLayout = false;
    bool m_dday = false;
    int m_pages = 1;
    int m_textWidth = 0;
    int m_outWidth = 0;
    std::array<Part, 4> m_parts{};
    QImage m_side; // the side picture as placed
    int m_sideWidth = 0;
};
