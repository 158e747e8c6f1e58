/*
 * Renders a text's rich-text parts into the sign bitmap at 16 pixels per module, laid out by its
 * .rbc layout record, and writes that bitmap (.bzp) beside it. The static entry points build a
 * renderer and call prepareText, which reads the record (or assumes one page), loads up to three
 * parts and calls SetTextLayout. SetTextLayout fixes each part's position and width and the output
 * width from sheetOf. drawBitmap then paints the backgrounds, the side picture or side text, and
 * each part rendered by renderPart, offset by the record's shift. m_layout, m_dday and m_parts are
 * shared state that each later step reads, so a layout must be set before drawing.
 */
#include "schedule/textimage.h"

#include "common/reporter.h"
#include "platform/atomicfile.h"
#include "platform/filenames.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "schedule/bitmapfile.h"
#include "schedule/colourplanes.h"
#include "schedule/jpegimage.h"
#include "schedule/picturefile.h"
#include "schedule/rtfreader.h"
#include "schedule/stschitem.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>

namespace {

// 3780 dots a metre is about 96 per inch (96 / 0.0254 ≈ 3779.5), which matches the 96/72
// point-to-pixel ratio used by pixelSize.
constexpr int DotsPerMeter96 = 3780; // 96 dots an inch

// Shown by SaveTextBitmap when the record beside the bitmap is missing or cannot be read.
const QString RbcMissingText = QStringLiteral("RBC 파일 검색 실패 - RTF 문안의 배경색을 흑색으로 처리합니다.");

// Missing is kept apart from Unreadable so that only a missing record gets replaced.
enum class RecordState { Read, Missing, Unreadable };

// out is filled only on Read and is left as passed in otherwise. why gets the file's message only
// when the read fails.
RecordState readRecord(const QString &path, _STTextForm &out, QString *why = nullptr)
{
    ReadableFile file(path, ReadableFile::Kind::Record);
    if (file.refusal() == ReadableFile::Refusal::Missing)
        return RecordState::Missing;
    // Reads at most Size bytes. parse zero-fills a shorter file, so a short record still counts as
    // Read.
    const QByteArray bytes = file.read(_STTextForm::Size);
    if (file.failed()) {
        if (why)
            *why = file.message(true);
        return RecordState::Unreadable;
    }
    out = _STTextForm::parse(bytes);
    return RecordState::Read;
}

// Negative sizes become 0, which gives a null image; renderPart checks for that.
QImage blackImage(int width, int height)
{
    QImage img(qMax(width, 0), qMax(height, 0), QImage::Format_RGB32);
    img.setDotsPerMeterX(DotsPerMeter96);
    img.setDotsPerMeterY(DotsPerMeter96);
    img.fill(Qt::black);
    return img;
}

} // namespace

// Sizes are in modules and at least 1. Every part starts 16 pixels per module high until a layout
// is set.
TFormTextImage::TFormTextImage(int width, int height, const QString &exeDir, Reporter *reporter)
    : m_width(qMax(width, 1)), m_height(qMax(height, 1)), m_exeDir(exeDir), m_reporter(reporter)
{
    installFontSubstitutions();
    QFont base(QStringLiteral("굴림"));
    base.setPixelSize(11);
    // All four documents get the same 11-pixel default font and no margin, so text starts at a
    // part's top-left pixel.
    for (QTextDocument *doc : {&RichEdit, &RichEdit2, &RichEdit3, &RichEdit4}) {
        doc->setDefaultFont(base);
        doc->setDocumentMargin(0);
    }
    for (Part &p : m_parts)
        p.height = 16 * m_height;
}

TFormTextImage::~TFormTextImage() = default;

void TFormTextImage::installFontSubstitutions()
{
    static const struct {
        const char *face;
        const char *nanum;
    } map[] = {
        {"굴림", "NanumGothic"},         {"돋움", "NanumGothic"},
        {"Gulim", "NanumGothic"},        {"Dotum", "NanumGothic"},
        {"굴림체", "NanumGothicCoding"}, {"돋움체", "NanumGothicCoding"},
        {"바탕체", "NanumGothicCoding"}, {"궁서체", "NanumGothicCoding"},
        {"GulimChe", "NanumGothicCoding"}, {"DotumChe", "NanumGothicCoding"},
        {"BatangChe", "NanumGothicCoding"}, {"GungsuhChe", "NanumGothicCoding"},
        {"바탕", "NanumMyeongjo"},       {"궁서", "NanumMyeongjo"},
        {"Batang", "NanumMyeongjo"},     {"Gungsuh", "NanumMyeongjo"},
    };
    // Each face's earlier substitutions are removed first, so building many renderers leaves one
    // substitute per face instead of a growing list.
    for (const auto &m : map) {
        const QString face = QString::fromUtf8(m.face);
        QFont::removeSubstitutions(face);
        QFont::insertSubstitution(face, QString::fromUtf8(m.nanum));
    }
}

// Converts points to pixels at 96 dpi, rounded and at least 1: 12 pt gives 16 px, and 0.5 pt gives
// 1.
int TFormTextImage::pixelSize(double points)
{
    return qMax(1, qRound(points * 96.0 / 72.0));
}

// Indexes 0..3 map to the four documents. Any other index gives null, which loadPart reports as a
// failure.
QTextDocument *TFormTextImage::part(int index)
{
    switch (index) {
    case 0: return &RichEdit;
    case 1: return &RichEdit2;
    case 2: return &RichEdit3;
    case 3: return &RichEdit4;
    default: return nullptr;
    }
}

// On a read failure the part is cleared, so an earlier text is not drawn again; otherwise the
// result is readRichText's.
bool TFormTextImage::loadPart(int index, const QString &path)
{
    QTextDocument *doc = part(index);
    if (!doc)
        return false;
    ReadableFile file(path, ReadableFile::Kind::RichText);
    const QByteArray bytes = file.readAll();
    if (file.failed()) {
        doc->clear();
        return false;
    }
    return readRichText(bytes, doc);
}

// Only stores the record; nothing is laid out until SetTextLayout runs.
void TFormTextImage::setLayoutRecord(const _STTextForm &layout, bool dday)
{
    m_layout = layout;
    m_dday = dday;
    m_hasLayout = true;
}

namespace {

int partCountOf(const _STTextForm &l)
{
    // 0 in a record would divide the board by nothing.
    return qBound(1, int(l.PartCount), 3);
}

// Parts 1 and 3 of parts side by side, in modules: 0 in a record means the whole board.
int sideSizeOf(const _STTextForm &l, int boardWidth)
{
    // On a 12-module board, 0 gives 12, 20 gives 12 and 4 gives 4.
    return l.SideFormSize == 0 ? boardWidth : qMin(int(l.SideFormSize), boardWidth);
}

bool hasFixedSide(const _STTextForm &l, bool dday)
{
    // The D-Day form always has a fixed side, whatever FormKind says.
    return dday || l.FormKind == fkImgText || l.FormKind == fkTextText;
}

// Parts side by side on one board: more than one part and no fixed side.
bool partsSideBySide(const _STTextForm &l, bool dday)
{
    return !hasFixedSide(l, dday) && partCountOf(l) > 1;
}

} // namespace

// Example: fkTextText, SideFormSize 3, 10 modules and FormCount 4 give sideWidth 48, pageWidth
// 112, 4 pages and width 496, unless MaxSide caps the pages.
TFormTextImage::Sheet TFormTextImage::sheetOf(const _STTextForm &layout, int boardModules, bool dday)
{
    const int modules = qMax(1, boardModules);
    Sheet sheet;
    // The fixed part leaves at least one module to the pages, as the editor
    // allows; 0 means there is none, as in a D-Day form without its picture.
    if (hasFixedSide(layout, dday))
        sheet.sideWidth = 16 * qBound(0, int(layout.SideFormSize), modules - 1);
    // pageWidth is at least 16 because sideWidth is at most 16 * (modules - 1).
    sheet.pageWidth = 16 * modules - sheet.sideWidth;
    // The D-Day form and parts side by side fill one board.
    int pages = dday || partsSideBySide(layout, dday) ? 1 : qMax(1, int(layout.FormCount));
    // No wider than the widest picture the sign data build and the preview
    // read back (PictureFile::read).
    pages = qMin(pages, qMax(1, (JpegImage::MaxSide - sheet.sideWidth) / sheet.pageWidth));
    sheet.pages = pages;
    sheet.width = sheet.sideWidth + pages * sheet.pageWidth;
    return sheet;
}

bool TFormTextImage::isSideLayout() const
{
    return hasFixedSide(m_layout, m_dday);
}

// For parts side by side this is the width of part 1 (and of part 3), not of the whole sheet.
int TFormTextImage::textWidth() const
{
    if (partsSideBySide(m_layout, m_dday))
        return 16 * sideSizeOf(m_layout, m_width);
    return sheetOf(m_layout, m_width, m_dday).width;
}

void TFormTextImage::status(const QString &text) const
{
    // Without a reporter the message is dropped.
    if (m_reporter)
        m_reporter->showStatus(text, 1);
}

// Every failure leaves a black picture as wide as the board divided by the part count, so the side
// keeps its usual width. A damaged picture is still used, with a status message.
void TFormTextImage::loadSidePicture(const FoundFile &file, const QString &shownName)
{
    const QString &path = file.path;
    const int boardPx = 16 * m_width;
    const int heightPx = 16 * m_height;
    // Example: 10 modules and 3 parts give 16 * 3 = 48 pixels, because the division rounds down in
    // modules.
    const int defaultWidth = 16 * (m_width / partCountOf(m_layout));
    QImage pic;
    // The loader is not called for an empty path or an unreadable folder; both of these take black
    // branches below.
    const PictureFile::Picture read = path.isEmpty() || file.folderUnreadable()
                                          ? PictureFile::Picture()
                                          : PictureFile::load(path, QSize(boardPx, heightPx));
    if (file.folderUnreadable()) {
        status(file.folderText(true, m_exeDir));
        pic = blackImage(defaultWidth, heightPx);
    } else if (path.isEmpty() || read.refusal == ReadableFile::Refusal::Missing) {
        // A missing picture leaves a black side part of its usual width.
        status(shownName + QStringLiteral(" 파일이 없습니다."));
        pic = blackImage(defaultWidth, heightPx);
    } else if (read.refusal != ReadableFile::Refusal::None) {
        status(read.errorText(true));
        pic = blackImage(defaultWidth, heightPx);
    } else {
        pic = read.image;
        if (read.tooLarge) {
            status(PictureFile::tooLargeText(shownName, true));
            pic = blackImage(defaultWidth, heightPx);
        } else if (pic.isNull()) {
            status(shownName + QStringLiteral(" 파일을 읽을수 없습니다."));
            pic = blackImage(defaultWidth, heightPx);
        } else if (read.damaged) {
            status(PictureFile::damagedText(shownName, true));
        }
    }
    // pic is null only when the black image is, e.g. a 1-module board over 3 parts gives width 0.
    // In that case no side image is kept.
    if (pic.isNull()) {
        m_side = QImage();
        m_sideWidth = defaultWidth;
        return;
    }
    // Wider than all but one module: cut at the right. Lower than the board:
    // black below.
    const int w = qMin(pic.width(), qMax(boardPx - 16, 0));
    QImage placed = blackImage(w, heightPx);
    {
        QPainter p(&placed);
        // Converted to RGB32 so any alpha does not blend with the black. Only rows within the
        // board height are copied.
        p.drawImage(0, 0, pic.convertToFormat(QImage::Format_RGB32), 0, 0, w, qMin(pic.height(), heightPx));
    }
    m_side = placed;
    m_sideWidth = w;
}

// Sets the plain three-part split from width first. When a record is set, it then overrides those
// widths. Finally it chains the x positions left to right and clears Image1 to the output width.
void TFormTextImage::SetTextLayout(int width, int height, int pages)
{
    const int boardPx = 16 * m_width;
    m_pages = qMax(1, pages);
    m_textWidth = qMax(0, width);
    for (Part &p : m_parts) {
        p.y = 0;
        p.height = qMax(0, height);
        p.shown = true;
    }
    Part &one = m_parts[0];
    Part &two = m_parts[1];
    Part &three = m_parts[2];
    m_parts[3].shown = false;
    one.width = m_textWidth;
    three.width = m_textWidth;
    // This goes negative when 2 * width exceeds the board; the clamp further down makes it 0.
    two.width = boardPx - 2 * m_textWidth;
    m_sideWidth = m_textWidth;
    m_side = QImage();

    if (m_hasLayout) {
        const Sheet sheet = sheetOf(m_layout, m_width, m_dday);
        // The record's page count replaces the pages argument.
        m_pages = sheet.pages;
        if (m_dday || m_layout.FormKind == fkImgText) {
            FoundFile path;
            QString shown;
            if (m_dday) {
                shown = m_exeDir + QStringLiteral("Sys/DDay.bmp");
                path = ProgramFolder::locate(shown);
            } else {
                QString name = m_layout.ImageName;
                // Trailing spaces are removed before the name is joined to the folder.
                while (name.endsWith(u' '))
                    name.chop(1);
                shown = m_exeDir + QStringLiteral("Data/Image/") + name;
                // The name is joined to the picture folder: nothing with a folder part.
                if (isBareFileName(name))
                    path = ProgramFolder::locate(shown);
            }
            // An empty path (a name with a folder part is never located) makes loadSidePicture
            // report a missing file and use a black picture.
            loadSidePicture(path, shown);
            // The picture is drawn into the fixed part (cut at its right,
            // black where it is narrower).
            QImage side = blackImage(sheet.sideWidth, 16 * m_height);
            if (!m_side.isNull() && sheet.sideWidth > 0) {
                QPainter painter(&side);
                painter.drawImage(0, 0, m_side);
            }
            m_side = side;
            m_sideWidth = sheet.sideWidth;
            three.shown = false;
            one.width = sheet.sideWidth;
            two.width = sheet.width - sheet.sideWidth;
        } else if (m_layout.FormKind == fkTextText) {
            three.shown = false;
            one.width = sheet.sideWidth;
            two.width = sheet.width - sheet.sideWidth;
        } else if (partsSideBySide(m_layout, m_dday)) {
            const int side = 16 * sideSizeOf(m_layout, m_width);
            one.width = side;
            if (partCountOf(m_layout) >= 3) {
                three.width = side;
                // Example: 10 modules and SideFormSize 3 give parts of 48, 64 and 48 pixels. A
                // side of 6 would make part 2 negative, and the clamp sets it to 0.
                two.width = boardPx - 2 * side;
            } else {
                three.shown = false;
                two.width = boardPx - side;
            }
        } else {
            // One part over all pages.
            one.width = sheet.width;
            two.shown = false;
            three.shown = false;
        }
        // For parts side by side this is one board, since sheetOf gives them one page.
        m_outWidth = sheet.width;
    } else {
        // Without a record, one page fills the board and more pages use part 1's width.
        m_outWidth = m_pages == 1 ? boardPx : one.width;
    }
    for (Part &part : m_parts)
        part.width = qMax(0, part.width);
    // Hidden parts still take their place in the chain.
    two.x = one.width;
    three.x = two.x + two.width;
    m_parts[3].x = 0;
    Image1 = blackImage(m_outWidth, 16 * m_height);
}

// Works on a clone so the loaded document keeps its point sizes and colours for later renders.
QImage TFormTextImage::renderPart(int index) const
{
    const Part &p = m_parts[size_t(index)];
    // A zero width or height gives a null image, which is returned as it is.
    QImage img = blackImage(p.width, p.height);
    if (img.isNull())
        return img;
    img.fill(p.background);
    // Index 3, or any other index, uses RichEdit4.
    const QTextDocument *source = index == 0 ? &RichEdit : index == 1 ? &RichEdit2 : index == 2 ? &RichEdit3 : &RichEdit4;
    std::unique_ptr<QTextDocument> doc(source->clone());
    doc->documentLayout()->setPaintDevice(&img);
    doc->setDocumentMargin(0);
    QFont base = source->defaultFont();
    base.setStyleStrategy(QFont::NoAntialias);
    doc->setDefaultFont(base);

    // Every run at its 96 dpi pixel size and without anti-aliasing.
    struct Run {
        int position;
        int length;
        QTextCharFormat format;
    };
    // Fragments are collected first, because setCharFormat below can change the fragments being
    // walked.
    std::vector<Run> runs;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid())
                runs.push_back({f.position(), f.length(), f.charFormat()});
        }
    }
    QTextCursor cursor(doc.get());
    for (const Run &r : runs) {
        QTextCharFormat f = r.format;
        const double points = f.fontPointSize();
        // Point sizes become pixel sizes so the size does not depend on the image's resolution. A
        // run without a point size keeps its own size.
        if (points > 0) {
            f.clearProperty(QTextFormat::FontPointSize);
            f.setProperty(QTextFormat::FontPixelSize, pixelSize(points));
        }
        f.setFontStyleStrategy(QFont::NoAntialias);
        // Drawn in the colours the sign lights, as the editor shows them.
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            f.setForeground(QColor(ledColour(f.foreground().color().rgb())));
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            f.setBackground(QColor(ledColour(f.background().color().rgb())));
        cursor.setPosition(r.position);
        cursor.setPosition(r.position + r.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(f);
    }
    // Lines wrap at the part's width unless the part is a single line.
    doc->setTextWidth(p.width);
    if (p.oneLine) {
        QTextOption option = doc->defaultTextOption();
        option.setWrapMode(QTextOption::NoWrap);
        doc->setDefaultTextOption(option);
    }

    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own is in the parts' yellow, as in the editors.
    context.palette.setColor(QPalette::Text, QColor(0xFF, 0xFF, 0x00));
    // Text beyond the part is clipped.
    context.clip = QRectF(0, 0, p.width, p.height);
    doc->documentLayout()->draw(&painter, context);
    return img;
}

void TFormTextImage::drawPart(QImage &canvas, int index) const
{
    const Part &p = m_parts[size_t(index)];
    // Hidden or empty parts are skipped; a part is drawn at its own x and y.
    if (!p.shown || p.width <= 0 || p.height <= 0)
        return;
    QPainter painter(&canvas);
    painter.drawImage(p.x, p.y, renderPart(index));
}

// Returns writeFileAtomically's result, which SaveTextBitmap does not check.
bool TFormTextImage::writeNewRecord(const QString &rbcPath) const
{
    // Black backgrounds and no shift; the layout it was rendered with, so the
    // sign data build cuts the bitmap as it was made.
    _STTextForm record;
    // Without a layout, a default record is written.
    if (m_hasLayout) {
        record.FormKind = m_layout.FormKind;
        record.FormCount = m_layout.FormCount;
        record.PartCount = m_layout.PartCount;
        record.SideFormSize = m_layout.SideFormSize;
        record.ImageName = m_layout.ImageName;
    }
    return writeFileAtomically(rbcPath, record.serialize());
}

bool TFormTextImage::SaveTextBitmap(const QString &fileName, bool noShift)
{
    // The record and the bitmap of the text as its folder spells them: an old
    // TXT.RBC is the layout, and TXT.BZP is written over.
    // A folder that cannot be read may hold them in other letters: nothing is written beside them.
    QString unreadable;
    const std::optional<QString> rbcFound =
        ProgramFolder::lookUp(withExtension(fileName, QStringLiteral(".rbc")), &unreadable);
    // The bitmap is looked up only when the record lookup succeeded. Either failure reports the
    // unreadable text and nothing is written.
    const std::optional<QString> bzpFound = rbcFound ? ProgramFolder::lookUp(fileName, &unreadable) : std::nullopt;
    if (!bzpFound) {
        status(unreadable);
        return false;
    }
    const QString rbcPath = *rbcFound;
    _STTextForm record;
    QString why;
    const RecordState state = readRecord(rbcPath, record, &why);
    // A record that was read replaces any earlier layout and lays the text out again.
    if (state == RecordState::Read) {
        // The record beside the bitmap is the layout the text was saved with.
        setLayoutRecord(record, m_dday);
        SetTextLayout(textWidth(), 16 * m_height, qMax(1, int(record.FormCount)));
    } else if (!m_hasLayout) {
        return false;
    } else {
        status(why.isEmpty() ? RbcMissingText : RbcMissingText + QStringLiteral(" (") + why + QLatin1Char(')'));
        // Only a missing record is replaced; one we cannot read may be fine later.
        if (state == RecordState::Missing)
            writeNewRecord(rbcPath);
        record = _STTextForm{};
    }
    // Without a record that was read, drawBitmap uses black backgrounds and no shift.
    const QImage bitmap = drawBitmap(state == RecordState::Read ? &record : nullptr, noShift);
    Image1 = bitmap;
    // Image1 holds the bitmap even when the write fails.
    return writeFileAtomically(*bzpFound, encodeBmp24(bitmap));
}

// Does the same as SaveTextBitmap's read branch, but writes nothing.
QImage TFormTextImage::renderBitmap(const _STTextForm &record, bool noShift)
{
    setLayoutRecord(record, m_dday);
    SetTextLayout(textWidth(), 16 * m_height, qMax(1, int(record.FormCount)));
    Image1 = drawBitmap(&record, noShift);
    return Image1;
}

QImage TFormTextImage::drawBitmap(const _STTextForm *record, bool noShift)
{
    const bool read = record != nullptr;
    // The default record: black backgrounds and zero shift.
    const _STTextForm none;
    // Backgrounds are drawn as the sign lights them, as the editor shows them.
    _STTextForm rec = read ? *record : none;
    for (QColor *back : {&rec.BackColor1, &rec.BackColor2, &rec.BackColor3})
        *back = QColor(ledColour(back->rgb()));
    const int heightPx = 16 * m_height;
    // A record from elsewhere may hold any shift: kept to the editor's range,
    // the sums below cannot overflow.
    const int colPos = read && !noShift ? qBound(-_STTextForm::MaxShift, int(rec.ColPos), _STTextForm::MaxShift) : 0;
    const int rowPos = read && !noShift ? qBound(-_STTextForm::MaxShift, int(rec.RowPos), _STTextForm::MaxShift) : 0;
    QImage bitmap = blackImage(m_outWidth, heightPx);
    // Part backgrounds are reset to black on each call, so colours from an earlier record do not
    // remain.
    for (Part &p : m_parts)
        p.background = Qt::black;

    if (isSideLayout()) {
        QPainter painter(&bitmap);
        const bool textText = !m_dday && m_layout.FormKind == fkTextText;
        if (read) {
            if (textText) {
                m_parts[0].background = rec.BackColor1;
                painter.fillRect(0, 0, m_parts[0].width, m_parts[0].height, rec.BackColor1);
            }
            m_parts[1].background = rec.BackColor2;
            // Part 2's colour from the side part on, also where a shift uncovers it.
            const int sideEnd = textText ? m_parts[0].width : m_sideWidth;
            if (sideEnd < m_outWidth)
                painter.fillRect(sideEnd, 0, m_outWidth - sideEnd, heightPx, rec.BackColor2);
        }
        int left = 0;
        if (textText) {
            left = m_parts[0].width;
            painter.drawImage(0, 0, renderPart(0));
        } else {
            left = m_sideWidth;
            if (!m_side.isNull())
                painter.drawImage(0, 0, m_side, 0, 0, m_parts[0].width, m_parts[0].height);
        }
        const QImage two = renderPart(1);
        // Part 2 is shifted but the side is not; at most the width to the right of the side is
        // copied.
        painter.drawImage(left + colPos, rowPos, two, 0, 0, qMax(0, m_outWidth - left), heightPx);
    } else {
        if (read) {
            m_parts[0].background = rec.BackColor1;
            m_parts[1].background = rec.BackColor2;
            m_parts[2].background = rec.BackColor3;
            // The boundary moves with the horizontal shift so the colours line up with the shifted
            // parts. Example: a side of 3 modules and colPos 10 give part 1's colour over pixels
            // 0..57.
            const int side = 16 * sideSizeOf(rec, m_width) + colPos;
            QPainter painter(&bitmap);
            // The raw PartCount is used here, so 0 or more than 3 takes the single-colour branch.
            if (rec.PartCount == 2) {
                painter.fillRect(0, 0, side, heightPx, rec.BackColor1);
                painter.fillRect(side, 0, m_outWidth - side, heightPx, rec.BackColor2);
            } else if (rec.PartCount == 3) {
                // Example: 160 px output, a side of 3 and colPos 10 give right = 160 - 48 + 10 =
                // 122, so part 2's colour spans 58..121 and part 3's starts at 122.
                const int right = m_outWidth - 16 * sideSizeOf(rec, m_width) + colPos;
                painter.fillRect(0, 0, side, heightPx, rec.BackColor1);
                painter.fillRect(side, 0, right - side, heightPx, rec.BackColor2);
                painter.fillRect(right, 0, m_outWidth - right, heightPx, rec.BackColor3);
            } else {
                painter.fillRect(0, 0, m_outWidth, heightPx, rec.BackColor1);
            }
        }
        // Each part's image carries its own background set above; the parts are composed first and
        // then shifted together.
        QImage canvas = blackImage(m_outWidth, heightPx);
        for (int i = 0; i < 3; ++i)
            drawPart(canvas, i);
        QPainter painter(&bitmap);
        painter.drawImage(colPos, rowPos, canvas);
    }
    return bitmap;
}

// Stacks four one-line parts lineHeight apart, each width + 2 pixels wide, and resets Image1 to
// the board size.
void TFormTextImage::SetStackedLayout(int width, int lineHeight)
{
    for (int i = 0; i < 4; ++i) {
        Part &p = m_parts[size_t(i)];
        p.x = 0;
        p.y = i * lineHeight;
        p.width = qMax(0, width + 2);
        p.height = qMax(0, lineHeight);
        p.background = Qt::black;
        p.shown = true;
        p.oneLine = true;
    }
    Image1 = blackImage(16 * m_width, 16 * m_height);
}

// Draws all four parts, unlike drawBitmap, on a board-sized black bitmap. Only part 1's background
// is reset here.
QImage TFormTextImage::renderBlackBitmap()
{
    QImage bitmap = blackImage(16 * m_width, 16 * m_height);
    m_parts[0].background = Qt::black;
    for (int i = 0; i < 4; ++i)
        drawPart(bitmap, i);
    Image1 = bitmap;
    return bitmap;
}

// Falls back to one page over the board when the record is missing or unreadable, and returns
// whether the record was read.
bool TFormTextImage::prepareText(const QString &textPath, _STTextForm &layout)
{
    const bool read = readRecord(ProgramFolder::findWithExtension(textPath, QStringLiteral(".rbc")), layout)
                      == RecordState::Read;
    if (!read)
        layout = _STTextForm::onePageOver(m_width);
    setLayoutRecord(layout);
    const int parts = partCountOf(layout);
    // For fkImgText the first text file is not loaded, since part 1 is the picture.
    if (layout.FormKind != fkImgText)
        loadPart(0, ProgramFolder::findCaseInsensitive(textPath));
    // Parts 2 and 3 come from the text's name with 2 or 3 appended, found regardless of case.
    if (parts > 1)
        loadPart(1, ProgramFolder::findCaseInsensitive(textPath + QLatin1Char('2')));
    if (parts > 2)
        loadPart(2, ProgramFolder::findCaseInsensitive(textPath + QLatin1Char('3')));
    SetTextLayout(textWidth(), 16 * m_height, qMax(1, int(layout.FormCount)));
    return read;
}

bool TFormTextImage::renderTextFile(const QString &textPath, int width, int height, const QString &exeDir,
                                    Reporter *reporter)
{
    // Fonts exist only in a GUI application; without one there is nothing to draw with.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // The renderer lives only for this call.
    TFormTextImage renderer(width, height, exeDir, reporter);
    _STTextForm layout;
    renderer.prepareText(textPath, layout);
    // prepareText always sets a layout, so SaveTextBitmap draws even without a record and writes a
    // new one when it is missing.
    return renderer.SaveTextBitmap(withExtension(textPath, QStringLiteral(".bzp")), false);
}

QImage TFormTextImage::renderTextImage(const QString &textPath, int width, int height, const QString &exeDir)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QImage();
    TFormTextImage renderer(width, height, exeDir, nullptr);
    _STTextForm layout;
    // Unlike renderTextFile, a text without a readable record gives a null image.
    if (!renderer.prepareText(textPath, layout))
        return QImage();
    return renderer.renderBitmap(layout, false);
}
