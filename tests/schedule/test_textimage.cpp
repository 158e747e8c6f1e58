/*
 * Tests the renderer that turns a text's rich-text parts and its layout record into a sign bitmap,
 * inside a temporary install tree with Data/Text, Data/Image and Sys folders. Each case writes a
 * record (.rbc) and parts (.lag, .lag2, .lag3) under Data/Text. It then renders either through a
 * TFormTextImage, set up with setLayoutRecord, SetTextLayout and SaveTextBitmap, or through
 * renderTextFile, and reads the bitmap back to check its size, part offsets and band colours.
 * Boards are given in modules of 16 pixels, so 6 x 2 is 96 x 32. Later cases feed in damaged or
 * unusual records, and also test the 24-bit BMP encoder and the statuses for bad side pictures.
 */
#include "jpegwriter.h"
#include "richtexttesthelpers.h"
#include "scheduletesthelpers.h"

#include "schedule/bitmapfile.h"
#include "schedule/colourplanes.h"
#include "schedule/picturefile.h"
#include "schedule/rtfwriter.h"
#include "schedule/signdatabuilder.h"
#include "schedule/textimage.h"
#include "support/bytemutator.h"
#include "support/testfiles.h"

#include <QFontMetrics>
#include <QSet>
#include <QTextCursor>

#include <limits>

#include <gtest/gtest.h>

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Yellow = qRgb(255, 255, 0);
const QRgb Black = qRgb(0, 0, 0);

// Gives each test a fresh temporary folder as the install root and a reporter that collects the
// renderer's status messages.
class TextImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // exeDir ends in a slash because paths are built by appending to it, as the expected
        // status texts are.
        exeDir = home.path() + QLatin1Char('/');
        for (const char *d : {"Data/Text", "Data/Image", "Sys"})
            QDir().mkpath(exeDir + QLatin1String(d));
    }

    QString text(const QString &name) const { return exeDir + QStringLiteral("Data/Text/") + name; }

    // ASSERT_TRUE only leaves this helper when it fails; the test keeps running and is marked
    // failed.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A one-run rich text in 굴림 of the given size and colour.
    static QByteArray richText(const QString &content, double points, const QColor &colour)
    {
        QTextDocument doc;
        QTextCharFormat f;
        f.setFontFamilies({QStringLiteral("굴림")});
        f.setProperty(RtfCharset::Property, RtfCharset::Hangul);
        f.setFontPointSize(points);
        f.setForeground(colour);
        QTextCursor(&doc).insertText(content, f);
        return writeRichText(doc);
    }

    // Only the kind and the three counts are set; colours, shifts and the picture name keep their
    // defaults.
    static _STTextForm layout(quint8 kind, quint8 pages, quint8 parts, quint8 side)
    {
        _STTextForm t;
        t.FormKind = kind;
        t.FormCount = pages;
        t.PartCount = parts;
        t.SideFormSize = side;
        return t;
    }

    // Gathers the distinct colours in area, or in the whole image when no area is given. OR-ing in
    // 0xFF000000 makes every pixel opaque, so it compares equal to the qRgb constants above
    // whatever alpha the image holds.
    static QSet<QRgb> coloursIn(const QImage &img, QRect area = QRect())
    {
        if (area.isNull())
            area = img.rect();
        QSet<QRgb> set;
        // QRect's bottom and right are inclusive, so these loops cover exactly width x height
        // pixels.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                set.insert(img.pixel(x, y) | 0xFF000000u);
        return set;
    }

    QTemporaryDir home;
    QString exeDir;
    ScheduleReporter reporter;
};

} // namespace

TEST_F(TextImageTest, BitmapWidthFollowsTheLayout)
{
    // Board 6 x 2. A 120-pixel side picture is cut to 80 (all but one module).
    QImage side(120, 20, QImage::Format_RGB32);
    side.fill(Green);
    side.save(exeDir + QStringLiteral("Data/Image/side.bmp"));
    struct Case {
        const char *name;
        _STTextForm record;
        int width;
        int sideWidth;
        int partX[3];
    };
    // Side size 5 on the six-module board gives an 80-pixel side, and each of the two pages keeps
    // one 16-pixel module, so the width is 80 + 2 * 16 = 112.
    _STTextForm imgText = layout(fkImgText, 2, 2, 5);
    imgText.ImageName = QStringLiteral("side.bmp");
    // A picture not a whole number of modules wide fills its side size only.
    QImage narrow(40, 32, QImage::Format_RGB32);
    narrow.fill(Green);
    narrow.save(exeDir + QStringLiteral("Data/Image/p40.bmp"));
    _STTextForm forty = layout(fkImgText, 1, 2, 2);
    forty.ImageName = QStringLiteral("p40.bmp");
    // Widths are the side plus pages times the rest. Text|text with side 2 gives 32 + 2 * 64 = 160
    // for two pages and 32 + 64 = 96 for one, while a normal layout is pages times 96.
    const Case cases[] = {
        {"normal, 3 pages", layout(fkNormal, 3, 1, 6), 288, 288, {0, 288, 0}},
        {"text|text, 2 pages", layout(fkTextText, 2, 2, 2), 160, 160, {0, 32, 0}},
        {"text|text, 1 page", layout(fkTextText, 1, 2, 2), 96, 96, {0, 32, 0}},
        {"img|text, 2 pages", imgText, 80 + 2 * 16, 80, {0, 80, 0}},
        {"img|text, a 40-pixel picture", forty, 96, 32, {0, 32, 0}},
        {"text|text|text", layout(fkTextTextText, 1, 3, 2), 96, 32, {0, 32, 64}},
        {"pages and side size 0", layout(fkNormal, 0, 0, 0), 96, 96, {0, 96, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString bzp = text(QStringLiteral("w.bzp"));
        writeFile(text(QStringLiteral("w.rbc")), c.record.serialize());
        TFormTextImage r(6, 2, exeDir, &reporter);
        r.setLayoutRecord(c.record);
        // qMax keeps the page count at one for the record whose FormCount is 0.
        r.SetTextLayout(r.textWidth(), 32, qMax(1, int(c.record.FormCount)));
        ASSERT_TRUE(r.SaveTextBitmap(bzp, false));
        const QImage out(bzp);
        EXPECT_EQ(out.size(), QSize(c.width, 32));
        EXPECT_EQ(r.sideWidth(), c.sideWidth);
        for (int i = 0; i < 3; ++i) {
            // Hidden parts have no offset to compare, so the zero in a case's third slot is
            // ignored when part 3 is not shown.
            if (r.partShown(i)) {
                EXPECT_EQ(r.partX(i), c.partX[i]) << "part " << i + 1;
            }
        }
    }
}

TEST_F(TextImageTest, BackgroundsComeFromTheRecordAndUncoveredAreasAreBlack)
{
    struct Case {
        const char *name;
        _STTextForm record;
        // colour expected at x for each band [from, to)
        std::vector<std::tuple<int, int, QRgb>> bands;
    };
    auto coloured = [](_STTextForm t) {
        t.BackColor1 = QColor(Red);
        t.BackColor2 = QColor(Green);
        t.BackColor3 = QColor(Yellow);
        return t;
    };
    // Each band takes its part's background: BackColor1 for the first or only part, BackColor2 for
    // the moving part across every page, and BackColor3 for a third part.
    const Case cases[] = {
        {"normal", coloured(layout(fkNormal, 2, 1, 6)), {{0, 192, Red}}},
        {"text|text", coloured(layout(fkTextText, 2, 2, 2)), {{0, 32, Red}, {32, 160, Green}}},
        {"text|text|text", coloured(layout(fkTextTextText, 1, 3, 2)), {{0, 32, Red}, {32, 64, Green}, {64, 96, Yellow}}},
        // The picture is missing: a black side of 16 * (6 / 2) pixels.
        {"img|text without its picture", coloured(layout(fkImgText, 1, 2, 3)), {{0, 48, Black}, {48, 96, Green}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString bzp = text(QStringLiteral("b.bzp"));
        writeFile(text(QStringLiteral("b.rbc")), c.record.serialize());
        TFormTextImage r(6, 2, exeDir, &reporter);
        r.setLayoutRecord(c.record);
        r.SetTextLayout(r.textWidth(), 32, c.record.FormCount);
        ASSERT_TRUE(r.SaveTextBitmap(bzp, false));
        const QImage out(bzp);
        for (const auto &[from, to, colour] : c.bands)
            EXPECT_EQ(coloursIn(out, QRect(from, 0, to - from, 32)), QSet<QRgb>{colour}) << from << ".." << to;
    }
    // The record names no picture, so the path in the status is just the image folder, with the
    // message right after its slash.
    EXPECT_TRUE(reporter.statuses.contains(exeDir + QStringLiteral("Data/Image/ 파일이 없습니다.")));
}

TEST_F(TextImageTest, HangulIsDrawnInOnlyTheGivenColours)
{
    const QString lag = text(QStringLiteral("hangul.lag"));
    writeFile(lag, richText(QStringLiteral("가나다라"), 12, QColor(Yellow)));
    _STTextForm record = layout(fkNormal, 1, 1, 6);
    record.BackColor1 = QColor(Red);
    writeFile(text(QStringLiteral("hangul.rbc")), record.serialize());
    // renderTextFile reads hangul.rbc and writes hangul.bzp beside hangul.lag, both under the
    // .lag's base name.
    ASSERT_TRUE(TFormTextImage::renderTextFile(lag, 6, 2, exeDir, &reporter));

    const QImage out(text(QStringLiteral("hangul.bzp")));
    ASSERT_EQ(out.size(), QSize(96, 32));
    // Only the background and the text colour appear, so glyph edges are never blended into
    // in-between shades.
    EXPECT_EQ(coloursIn(out), (QSet<QRgb>{Red, Yellow}));
    // 12 points are 16 pixels on the sign: every glyph's box has lit pixels.
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    EXPECT_EQ(TFormTextImage::pixelSize(12), 16);
    // Walks the glyphs from the left edge by their advances, so each box starts where the previous
    // one ended, and x finishes at the sum of the four advances.
    int x = 0;
    for (const QChar c : QStringLiteral("가나다라")) {
        const int advance = metrics.horizontalAdvance(c);
        EXPECT_TRUE(coloursIn(out, QRect(x, 0, advance, metrics.height())).contains(Yellow)) << "glyph at " << x;
        x += advance;
    }
    // One column after the last advance is left out as slack; no text colour may appear anywhere
    // beyond it.
    EXPECT_FALSE(coloursIn(out, QRect(x + 1, 0, 96 - x - 1, 32)).contains(Yellow));
}

TEST_F(TextImageTest, ShiftMovesTheTextUnlessNoShiftIsSet)
{
    const QString lag = text(QStringLiteral("shift.lag"));
    writeFile(lag, richText(QStringLiteral("가"), 12, QColor(Green)));
    // Returns the first column that holds any non-black pixel, or -1 when the whole image is
    // black; it only finds text because the background here renders black.
    auto leftmostLit = [](const QImage &img) {
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if ((img.pixel(x, y) & 0xFFFFFF) != 0)
                    return x;
        return -1;
    };
    _STTextForm record = layout(fkNormal, 1, 1, 6);
    writeFile(text(QStringLiteral("shift.rbc")), record.serialize());
    ASSERT_TRUE(TFormTextImage::renderTextFile(lag, 6, 2, exeDir, &reporter));
    const int plain = leftmostLit(QImage(text(QStringLiteral("shift.bzp"))));
    ASSERT_GE(plain, 0);

    // A row shift of 3 moves the glyph down but leaves its leftmost column alone, so only ColPos
    // shows, as plain + 5.
    record.ColPos = 5;
    record.RowPos = 3;
    writeFile(text(QStringLiteral("shift.rbc")), record.serialize());
    ASSERT_TRUE(TFormTextImage::renderTextFile(lag, 6, 2, exeDir, &reporter));
    EXPECT_EQ(leftmostLit(QImage(text(QStringLiteral("shift.bzp")))), plain + 5);

    // A renderer built directly gets its part through loadPart. The true passed to SaveTextBitmap
    // drops the record's shift, so the text is back at the plain column.
    TFormTextImage r(6, 2, exeDir, &reporter);
    r.setLayoutRecord(record);
    r.loadPart(0, lag);
    r.SetTextLayout(r.textWidth(), 32, 1);
    ASSERT_TRUE(r.SaveTextBitmap(text(QStringLiteral("shift.bzp")), true));
    EXPECT_EQ(leftmostLit(QImage(text(QStringLiteral("shift.bzp")))), plain);

    // Shifts from a damaged record are kept within the editor's range: the
    // text leaves the board, and nothing overflows on the way.
    for (qint32 extreme : {std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min()}) {
        record.ColPos = extreme;
        record.RowPos = extreme;
        writeFile(text(QStringLiteral("shift.rbc")), record.serialize());
        ASSERT_TRUE(TFormTextImage::renderTextFile(lag, 6, 2, exeDir, &reporter));
        EXPECT_EQ(leftmostLit(QImage(text(QStringLiteral("shift.bzp")))), -1) << extreme;
    }
    // Side layouts take the same extreme column shift and still give a bitmap of the board's full
    // 32 pixels height.
    for (const _STTextForm &side : {layout(fkTextText, 2, 2, 2), layout(fkTextTextText, 1, 3, 2)}) {
        _STTextForm far = side;
        far.ColPos = std::numeric_limits<qint32>::min();
        TFormTextImage wide(6, 2, exeDir, &reporter);
        EXPECT_EQ(wide.renderBitmap(far, false).height(), 32);
    }
}

TEST_F(TextImageTest, MissingRecordRendersOnBlackAndWritesANewOne)
{
    const QString lag = text(QStringLiteral("norbc.lag"));
    writeFile(lag, richText(QStringLiteral("가"), 12, QColor(Green)));
    ASSERT_TRUE(TFormTextImage::renderTextFile(lag, 6, 2, exeDir, &reporter));

    EXPECT_EQ(reporter.lastStatus(), QStringLiteral("RBC 파일 검색 실패 - RTF 문안의 배경색을 흑색으로 처리합니다."));
    const QImage out(text(QStringLiteral("norbc.bzp")));
    EXPECT_EQ(coloursIn(out), (QSet<QRgb>{Black, Green}));
    const QByteArray record = readAll(text(QStringLiteral("norbc.rbc")));
    ASSERT_EQ(record.size(), 124);
    // Black backgrounds, no shift, and the one normal page it was drawn as.
    EXPECT_EQ(record.left(9), QByteArray(9, '\0'));
    // Kind 0, FormCount 1, PartCount 1 and SideFormSize 6, which is the board's width in modules.
    EXPECT_EQ(record.mid(9, 4), QByteArray::fromHex("00010106"));
    EXPECT_EQ(record.mid(13), QByteArray(111, '\0'));
}

// A text an older installation saved in capitals (TXT.LAG, TXT.RBC, TXT.LAG2,
// no bitmap), on a row that names txt.lag: its record gives the colours and
// the shift, its second part is drawn, the bitmap goes beside them, and no
// second record or part is written beside the ones there.
TEST_F(TextImageTest, FilesInCapitalsAreTheTextsFiles)
{
    _STTextForm record = layout(fkTextText, 1, 2, 2);
    record.BackColor1 = QColor(Red);
    record.BackColor2 = QColor(Green);
    record.ColPos = 40;
    writeFile(text(QStringLiteral("TXT.LAG")), richText(QStringLiteral("가"), 12, QColor(Yellow)));
    writeFile(text(QStringLiteral("TXT.LAG2")), richText(QStringLiteral("가"), 12, QColor(Yellow)));
    writeFile(text(QStringLiteral("TXT.RBC")), record.serialize());
    const QByteArray recordBytes = readAll(text(QStringLiteral("TXT.RBC")));

    ASSERT_TRUE(TFormTextImage::renderTextFile(text(QStringLiteral("txt.lag")), 6, 2, exeDir, &reporter));
    // Lists hidden files too, so any extra file written beside the text shows up in the
    // comparison.
    auto names = [&] {
        QStringList all = QDir(exeDir + QStringLiteral("Data/Text")).entryList(QDir::Files | QDir::Hidden);
        all.sort();
        return all;
    };
    // Only the bitmap is new, and it takes the lower-case name the row asked for.
    EXPECT_EQ(names(), (QStringList{"TXT.LAG", "TXT.LAG2", "TXT.RBC", "txt.bzp"}));
    EXPECT_EQ(readAll(text(QStringLiteral("TXT.RBC"))), recordBytes);
    const QImage out(text(QStringLiteral("txt.bzp")));
    ASSERT_EQ(out.size(), QSize(96, 32));
    // Side size 2 gives part 1 the first 32 pixels in BackColor1, and part 2 fills the other 64 in
    // BackColor2.
    EXPECT_TRUE(coloursIn(out, QRect(0, 0, 32, 32)).contains(Red));
    EXPECT_TRUE(coloursIn(out, QRect(32, 0, 64, 32)).contains(Green));
    // Part 2 shifted right by 40: lit from there on, dark before.
    EXPECT_FALSE(coloursIn(out, QRect(32, 0, 40, 32)).contains(Yellow));
    EXPECT_TRUE(coloursIn(out, QRect(72, 0, 24, 32)).contains(Yellow));

    // Rendered again (a new board size), the bitmap there is written over.
    ASSERT_TRUE(QFile::rename(text(QStringLiteral("txt.bzp")), text(QStringLiteral("TXT.BZP"))));
    ASSERT_TRUE(TFormTextImage::renderTextFile(text(QStringLiteral("Txt.Lag")), 6, 2, exeDir, &reporter));
    EXPECT_EQ(names(), (QStringList{"TXT.BZP", "TXT.LAG", "TXT.LAG2", "TXT.RBC"}));
}

TEST_F(TextImageTest, NothingIsWrittenWithoutALayout)
{
    // Without a setLayoutRecord call, SaveTextBitmap refuses and writes neither the bitmap nor a
    // record beside it.
    TFormTextImage r(6, 2, exeDir, &reporter);
    r.SetTextLayout(96, 32, 1);
    EXPECT_FALSE(r.SaveTextBitmap(text(QStringLiteral("none.bzp")), false));
    EXPECT_FALSE(QFileInfo::exists(text(QStringLiteral("none.bzp"))));
    EXPECT_FALSE(QFileInfo::exists(text(QStringLiteral("none.rbc"))));
}

TEST_F(TextImageTest, StackedBitmap)
{
    const QString lag = text(QStringLiteral("line.lag"));
    writeFile(lag, richText(QStringLiteral("가나"), 12, QColor(Yellow)));

    TFormTextImage cdma(6, 2, exeDir, &reporter);
    // Parts 0 and 3 are loaded and 1 and 2 are left empty. In 8-pixel rows, part 0 fills y 0 to 8
    // and part 3 fills y 24 to 32, and the rows between stay black.
    cdma.loadPart(0, lag);
    cdma.loadPart(3, lag);
    cdma.SetStackedLayout(94, 8);
    const QImage stacked = cdma.renderBlackBitmap();
    ASSERT_EQ(stacked.size(), QSize(96, 32));
    EXPECT_TRUE(coloursIn(stacked, QRect(0, 0, 96, 8)).contains(Yellow));
    EXPECT_EQ(coloursIn(stacked, QRect(0, 8, 96, 16)), QSet<QRgb>{Black});
    EXPECT_TRUE(coloursIn(stacked, QRect(0, 24, 96, 8)).contains(Yellow));
    // This render writes no layout record, not even one under Sys.
    EXPECT_FALSE(QFileInfo::exists(exeDir + QStringLiteral("Sys/cdma.rbc")));
}

// Damaged layout records and parts render without harm, and a bitmap the
// renderer saves always fits its record, so the sign data build can cut its pages.
TEST_F(TextImageTest, MutatedRecordsAndPartsRenderBitmapsThatFit)
{
    const QByteArray part = richText(QString::fromUtf8("가나 AB"), 12, Red);
    _STTextForm record = layout(fkTextText, 2, 2, 2);
    record.BackColor2 = Green;
    const QByteArray seedRecord = record.serialize();
    const char recordSpecials[] = {'\0', '\1', '\2', '\3', '\xFF', '\x80'};
    const char partSpecials[] = {'{', '}', '\\', ' ', '0', '9', '\'', '\0'};
    // The special bytes are small counts and high bytes for the record, and rich-text braces,
    // backslashes, spaces, digits, quotes and zero for the parts.
    ByteMutator recordMutator(124, recordSpecials, 4, 8);
    ByteMutator partMutator(1214, partSpecials, 6, 12);
    const QString lag = text(QStringLiteral("m.lag"));
    const QString bzp = text(QStringLiteral("m.bzp"));
    int rendered = 0;
    // Each round writes one mutated record and three mutated parts (.lag, .lag2, .lag3). The board
    // cycles through 1 to 6 modules wide and 1 to 2 high.
    for (int round = 0; round < 120; ++round) {
        const QByteArray bytes = recordMutator.mutate(seedRecord);
        writeFile(text(QStringLiteral("m.rbc")), bytes);
        writeFile(lag, partMutator.mutate(part));
        writeFile(lag + QLatin1Char('2'), partMutator.mutate(part));
        writeFile(lag + QLatin1Char('3'), partMutator.mutate(part));
        // The old bitmap is removed, so only this round's render can be read back.
        QFile::remove(bzp);
        const int w = 1 + round % 6, h = 1 + round % 2;
        // A record or part set the renderer turns down is skipped; only accepted ones must give a
        // bitmap that fits.
        if (!TFormTextImage::renderTextFile(lag, w, h, exeDir, &reporter))
            continue;
        ++rendered;
        const QImage bitmap(bzp);
        // The record is read from disk after rendering, in the form the sign data build would read
        // it.
        const _STTextForm read = _STTextForm::parse(readAll(text(QStringLiteral("m.rbc"))));
        ASSERT_TRUE(SignDataBuilder::bitmapFits(bitmap, read, w, h)) << bytes.toHex().constData();
        ColourPlanes planes;
        // Cuts up to three pages, and at least one even when FormCount is 0. Each page must
        // convert to colour planes for the w x h board.
        for (int page = 0; page < qMin(3, qMax(1, int(read.FormCount))); ++page)
            ASSERT_TRUE(ImageToBitPlanes(SignDataBuilder::textPage(bitmap, read, page, w, h), w, h, false, true,
                                         planes));
    }
    // More than half of the 120 rounds must render, so the checks above are not mostly skipped.
    EXPECT_GT(rendered, 60);
}

// Records the editor never writes (any page count, side size 0 or beyond the
// board, a missing side picture, a one-module board) still give a bitmap the
// sign data build reads back and takes, and every page it cuts shows the
// layout: the fixed part at the left, then the page's own moving part, never
// black from beyond the bitmap.
TEST_F(TextImageTest, EveryRecordGivesABitmapTheSignDataBuildCuts)
{
    using Bands = std::vector<std::tuple<int, int, QRgb>>; // [from, to) and the colour there, on every page
    struct Case {
        const char *name;
        int width; // board, modules
        int height;
        _STTextForm record;
        int bitmapWidth;
        int pages; // the bitmap holds
        Bands bands;
    };
    auto coloured = [](_STTextForm t) {
        t.BackColor1 = QColor(Red);
        t.BackColor2 = QColor(Green);
        t.BackColor3 = QColor(Yellow);
        t.ImageName = QStringLiteral("missing.bmp");
        return t;
    };
    // At 16 pixels per module, a 4 x 2 page is 64 x 32. A side of 255 is held to three modules (48
    // pixels), which leaves one 16-pixel module per page, hence 48 + 16 * 255. A three-part layout
    // holds one page whatever FormCount says, so its bitmap is one board wide. On the 320 x 1
    // board a page is 5120 pixels wide, and eight pages give 40960.
    const Case cases[] = {
        // What the fuzzer found: no fixed part, so 255 pages of the whole board.
        {"img|text, 255 pages, side 0, 4 x 2", 4, 2, coloured(layout(fkImgText, 255, 0, 0)), 64 * 255, 255,
         {{0, 64, Green}}},
        {"img|text, 255 pages, side 255", 4, 2, coloured(layout(fkImgText, 255, 2, 255)), 48 + 16 * 255, 255,
         {{0, 48, Black}, {48, 64, Green}}},
        {"text|text, 255 pages, side 0", 4, 2, coloured(layout(fkTextText, 255, 2, 0)), 64 * 255, 255,
         {{0, 64, Green}}},
        {"text|text, 255 pages, side 255", 4, 2, coloured(layout(fkTextText, 255, 2, 255)), 48 + 16 * 255, 255,
         {{0, 48, Red}, {48, 64, Green}}},
        {"normal, 255 pages, side 0", 4, 2, coloured(layout(fkNormal, 255, 1, 0)), 64 * 255, 255, {{0, 64, Red}}},
        // Saved for a narrower board: the pages are still the board's width.
        {"normal, 3 pages, side 2 on 4", 4, 2, coloured(layout(fkNormal, 3, 1, 2)), 192, 3, {{0, 64, Red}}},
        {"text|text|text, 255 pages", 4, 2, coloured(layout(fkTextTextText, 255, 3, 1)), 64, 1,
         {{0, 16, Red}, {16, 48, Green}, {48, 64, Yellow}}},
        {"img|text, 1 x 1", 1, 1, coloured(layout(fkImgText, 255, 2, 1)), 16 * 255, 255, {{0, 16, Green}}},
        {"text|text, 1 x 1", 1, 1, coloured(layout(fkTextText, 9, 2, 0)), 16 * 9, 9, {{0, 16, Green}}},
        {"normal, 1 x 1", 1, 1, coloured(layout(fkNormal, 255, 1, 1)), 16 * 255, 255, {{0, 16, Red}}},
        // The widest board: as many pages as a picture the build reads can hold.
        {"normal, 255 pages, 320 x 1", 320, 1, coloured(layout(fkNormal, 255, 1, 255)), 8 * 5120, 8,
         {{0, 5120, Red}}},
    };
    // cut.lag is never written, so the frames hold only backgrounds and the black side where no
    // picture file exists.
    const QString lag = text(QStringLiteral("cut.lag"));
    const QString bzp = text(QStringLiteral("cut.bzp"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(text(QStringLiteral("cut.rbc")), c.record.serialize());
        QFile::remove(bzp);
        ASSERT_TRUE(TFormTextImage::renderTextFile(lag, c.width, c.height, exeDir, &reporter));
        // Read with PictureFile::read, then checked at 16 pixels per module high.
        const QImage bitmap = PictureFile::read(bzp);
        ASSERT_EQ(bitmap.size(), QSize(c.bitmapWidth, 16 * c.height));
        ASSERT_TRUE(SignDataBuilder::bitmapFits(bitmap, c.record, c.width, c.height));
        // The first and last pages bound the range, so a bitmap too narrow for its page count
        // would fail on the last one.
        for (int page : {0, c.pages - 1}) {
            const QImage frame = SignDataBuilder::textPage(bitmap, c.record, page, c.width, c.height);
            for (const auto &[from, to, colour] : c.bands)
                EXPECT_EQ(coloursIn(frame, QRect(from, 0, to - from, 16 * c.height)), QSet<QRgb>{colour})
                    << "page " << page << ", x " << from << ".." << to;
        }
    }
}

TEST(BitmapFile, TwentyFourBitRowsBottomUpPaddedToFourBytes)
{
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(1, 2, 3));
    img.setPixel(1, 0, qRgb(4, 5, 6));
    img.setPixel(0, 1, qRgb(7, 8, 9));
    img.setPixel(1, 1, qRgb(10, 11, 12));
    // A 54-byte header (14 file bytes and 40 info bytes) precedes 16 pixel bytes, so the file size
    // is 0x46 = 70 and the data offset is 0x36 = 54. The height is a positive 2, so rows run
    // bottom-up, with 24 bits, no compression and 3780 pixels per metre both ways. Each row is two
    // BGR pixels, 6 bytes padded to 8, and the bottom row (7,8,9 then 10,11,12) comes first.
    const QByteArray expected = QByteArray::fromHex("424d" "46000000" "00000000" "36000000"
                                                    "28000000" "02000000" "02000000" "0100" "1800"
                                                    "00000000" "10000000" "c40e0000" "c40e0000"
                                                    "00000000" "00000000"
                                                    "090807" "0c0b0a" "0000"
                                                    "030201" "060504" "0000");
    EXPECT_EQ(encodeBmp24(img).toHex(), expected.toHex());
}

// A side picture too large to read is said to be so; a damaged one is drawn
// with its missing rows black and said to be damaged.
TEST_F(TextImageTest, SidePicturesTooLargeOrDamagedAreNamed)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(QColor(Green));
    // The JPEG holds a 16 x 16 picture, passed through claimJpegSize with 16000 x 16000.
    writeFile(exeDir + QStringLiteral("Data/Image/lying.jpg"),
              claimJpegSize(encodeJpeg(small, 90, false, true), 16000, 16000));
    QImage side(32, 32, QImage::Format_RGB32);
    side.fill(QColor(Green));
    // A 32-pixel 24-bit row is 96 bytes with no padding, so cutting after the 54-byte header plus
    // 16 rows keeps half the pixel data. Rows are stored bottom-up, so the top 16 rows are the
    // ones lost.
    writeFile(exeDir + QStringLiteral("Data/Image/cut.bmp"), encodeBmp24(side).left(54 + 16 * 96));
    struct Row {
        const char *image;
        QString status;
    };
    const Row rows[] = {{"lying.jpg", QStringLiteral("lying.jpg: 그림이 너무 큽니다.")},
                        {"cut.bmp", QStringLiteral("cut.bmp: 그림 파일이 손상되었습니다. 없는 부분은 검게 보입니다.")}};
    for (const Row &row : rows) {
        // Cleared for each row, so each check sees only the statuses from its own picture.
        reporter.statuses.clear();
        _STTextForm t = layout(fkImgText, 1, 2, 2);
        t.ImageName = QString::fromLatin1(row.image);
        TFormTextImage r(6, 2, exeDir, &reporter);
        r.setLayoutRecord(t);
        // No bitmap is saved, so the status must already be out by the time SetTextLayout returns.
        r.SetTextLayout(r.textWidth(), 32, 1);
        // Named with its path, as the renderer names a missing one.
        EXPECT_TRUE(reporter.statuses.contains(exeDir + QStringLiteral("Data/Image/") + row.status))
            << reporter.statuses.join('|').toStdString();
    }
}
