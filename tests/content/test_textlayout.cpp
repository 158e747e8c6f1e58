/*
 * Tests the pure layout rules for sign texts and the saving of a text's file set. The
 * TextEditLayout tests feed board widths, kinds, colours and control values into the TextLayout
 * functions and check the counts, pixel geometry, record bytes and pictures they return. The
 * TextFiles tests write real files in a temporary folder through commitFileSet. They check that a
 * set lands whole or not at all, including when a rename is refused or the process is killed, and
 * that recovery at the next start runs completeInterruptedCommits before removeStaleSaveFiles. The
 * last test checks that rich text shown at pixel sizes still writes the point sizes it was read
 * with.
 */
#include "content/textfileset.h"
#include "content/textlayout.h"
#include "platform/atomicfile.h"
#include "platform/filesetcommit.h"
#include "support/failingrename.h"
#include "support/killatrename.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace TextLayout;

// Each row gives a kind and board width with the expected part count, largest and proposed side
// size, and which controls are enabled; only Img|Text gets the image bar.
TEST(TextEditLayout, KindRulesByBoardWidth)
{
    // A width of 0 and an unknown kind (42) both fall back to the single whole-board part, with a
    // side of at least 1.
    struct Row {
        int kind;
        int mw;
        int parts;
        int maximum;
        int proposed;
        bool pages;
        bool side;
    } rows[] = {
        {fkNormal, 6, 1, 6, 6, true, false},
        {fkImgText, 6, 2, 5, 3, true, false},
        {fkTextText, 6, 2, 5, 3, true, true},
        {fkTextTextText, 6, 3, 2, 2, false, true},
        {fkTextTextText, 7, 3, 3, 2, false, true},
        {fkTextTextText, 2, 3, 1, 1, false, true}, // a board too narrow still keeps side 1
        {fkNormal, 0, 1, 1, 1, true, false},
        {42, 6, 1, 6, 6, true, false}, // unknown kind: the whole board
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " width " << r.mw);
        const KindRule k = kindRule(r.kind, r.mw);
        EXPECT_EQ(k.partCount, r.parts);
        EXPECT_EQ(k.sideMaximum, r.maximum);
        EXPECT_EQ(k.sideProposed, r.proposed);
        EXPECT_EQ(k.pagesEnabled, r.pages);
        EXPECT_EQ(k.sideEnabled, r.side);
        EXPECT_EQ(k.imageBar, r.kind == fkImgText);
    }
}

// 9 × 285 × 16 = 41,040 is too wide while 8 × 285 × 16 = 36,480 fits, so 285 modules is the first
// width that loses a page.
TEST(TextEditLayout, PagesAreFewerOnlyWhereTheBitmapCouldNotHoldThem)
{
    // Nine pages of 285 modules would be 41,040 pixels wide, beyond the
    // widest picture the sign data build reads back (40,960).
    for (const auto &[mw, pages] : {std::pair{1, 9}, {6, 9}, {284, 9}, {285, 8}, {320, 8}})
        EXPECT_EQ(maxPages(mw), pages) << "width " << mw;
    // Nine pages asked on 320 modules are cut to maxPages(320) = 8, so the one part is 8 × 320 ×
    // 16 = 40,960 pixels, exactly the widest readable picture.
    EditInput widest;
    widest.moduleWidth = 320;
    widest.moduleHeight = 1;
    widest.pages = 9;
    EXPECT_EQ(editGeometry(widest).partWidth[0], 8 * 320 * 16);
}

// Every module is 16 pixels. For "Text|Text 2 pages" on 6: part 1 is side 2 × 16 = 32, part 2 is
// (6 − 2) × 16 × 2 pages = 128, and the panel is 2 + 32 + 2 + 128 + 2 = 166, while the preview is
// 32 + 128 = 160.
TEST(TextEditLayout, PartsPanelAndWindowInPixels)
{
    struct Row {
        const char *what;
        EditInput in;
        std::array<int, 3> widths;
        std::array<bool, 3> shown;
        bool side;
        int panel;
        int minClient;
        int preview;
    } rows[] = {
        {"new text on 6 x 2", {6, 2, fkNormal, 1, 6, false}, {96, 0, 0}, {true, false, false}, false, 100, 441, 96},
        {"three pages", {6, 2, fkNormal, 3, 6, false}, {288, 0, 0}, {true, false, false}, false, 292, 441, 288},
        {"Text|Text 2 pages", {6, 2, fkTextText, 2, 2, false}, {32, 128, 0}, {true, true, false}, false, 166, 441, 160},
        {"Img|Text", {6, 2, fkImgText, 1, 2, false}, {32, 64, 0}, {false, true, false}, true, 102, 441, 96},
        {"three parts on 7", {7, 2, fkTextTextText, 1, 2, false}, {32, 48, 32}, {true, true, true}, false, 120, 441, 112},
        {"three parts on 6", {6, 2, fkTextTextText, 1, 2, false}, {32, 32, 32}, {true, true, true}, false, 104, 441, 96},
        // The picture fills the side size, whatever its own width.
        {"D-Day 40 px picture", {6, 2, fkNormal, 1, 2, true}, {32, 64, 0}, {false, true, false}, true, 102, 441, 96},
        {"wide board", {40, 4, fkNormal, 2, 40, false}, {1280, 0, 0}, {true, false, false}, false, 1284, 1295, 1280},
    };
    // For Img|Text and the D-Day form the first part is hidden and the side picture is shown in
    // its place, yet its width still counts in the panel (2 + 32 + 2 + 64 + 2 = 102).
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const EditGeometry g = editGeometry(r.in);
        EXPECT_EQ(g.partWidth, r.widths);
        EXPECT_EQ(g.partShown, r.shown);
        EXPECT_EQ(g.sideShown, r.side);
        EXPECT_EQ(g.panelWidth, r.panel);
        EXPECT_EQ(g.minClientWidth, r.minClient);
        EXPECT_EQ(g.previewWidth, r.preview);
        // Height depends only on the board's rows: 16 pixels each, and the panel adds 5 around
        // them.
        EXPECT_EQ(g.partHeight, 16 * r.in.moduleHeight);
        EXPECT_EQ(g.panelHeight, 16 * r.in.moduleHeight + 5);
        // Side by side, two pixels of the panel between them.
        EXPECT_EQ(g.partX[0], 2);
        EXPECT_EQ(g.partX[1], 2 + g.partWidth[0] + 2);
        EXPECT_EQ(g.partX[2], g.partX[1] + g.partWidth[1] + 2);
    }
}

// Leading digits are read and the rest ignored ("14pt" gives 14, " 9" gives 9). Results are
// clamped to 1 … 1638, so "-3" gives 1 and an overflowing number gives 1638. Zero, empty and
// non-numeric fields give no size.
TEST(TextEditLayout, SizeFieldIsClamped)
{
    struct Row {
        const char *field;
        std::optional<int> size;
    } rows[] = {
        {"12", 12},   {"2000", 1638}, {"1638", 1638},        {"-3", 1},  {"1", 1},
        {"0", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"14pt", 14}, {" 9", 9},
        {"99999999999999", 1638},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.field);
        EXPECT_EQ(fontSizeFromField(QString::fromUtf8(r.field)), r.size);
    }
}

// Stored colours mark the button of the colour the sign lights for them.
TEST(TextEditLayout, StoredBackgroundsMarkTheColourTheSignLights)
{
    // signColourOf always picks one of the four colours the sign can light, while isSignColour is
    // true only for the four exact values.
    struct Row {
        QColor colour;
        SignColour sign;
        bool exact;
    };
    // Near misses still pick a button: 0xFF0001 and 200,0,0 mark Red, mid-grey marks Yellow and a
    // bluish 0x4F4FFF marks Black.
    const Row rows[] = {
        {QColor(0xFF, 0, 0), SignColour::Red, true},          {QColor(0, 0xFF, 0), SignColour::Lime, true},
        {QColor(0xFF, 0xFF, 0), SignColour::Yellow, true},    {QColor(0, 0, 0), SignColour::Black, true},
        {QColor(0x12, 0x34, 0x56), SignColour::Black, false}, {QColor(0xFF, 0, 1), SignColour::Red, false},
        {QColor(0x80, 0x80, 0x80), SignColour::Yellow, false}, {QColor(200, 0, 0), SignColour::Red, false},
        {QColor(0x4F, 0x4F, 0xFF), SignColour::Black, false},  {QColor(0x50, 0, 0), SignColour::Red, false},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(signColourOf(r.colour), r.sign) << r.colour.name().toStdString();
        EXPECT_EQ(isSignColour(r.colour), r.exact) << r.colour.name().toStdString();
    }
}

// The third background is written as black although lime is set, because Text|Text has only two
// parts. ColPos −5 and RowPos 999 are stored as four little-endian bytes each. The 100 zero bytes
// are the empty picture-name field.
TEST(TextEditLayout, RecordFromTheControls)
{
    const QColor red(0xFF, 0, 0), yellow(0xFF, 0xFF, 0), lime(0, 0xFF, 0);

    // Text|Text with a yellow part 2, shifted: bytes written out by hand.
    RecordInput tt;
    tt.kind = fkTextText;
    tt.pages = 2;
    tt.side = 2;
    tt.colPos = -5;
    tt.rowPos = 999;
    tt.back = {red, yellow, lime};
    tt.imageName = QStringLiteral("ignored.bmp"); // only Img|Text keeps a picture name
    QByteArray expected = QByteArray::fromHex("ff0000" "ffff00" "000000" "02" "02" "02" "02" "000000"
                                              "fbffffff" "e7030000");
    expected.append(QByteArray(100, '\0'));
    EXPECT_EQ(layoutRecord(tt).serialize().toHex(), expected.toHex());

    // Img|Text: no background for the picture, whatever part 1 shows.
    RecordInput img;
    img.kind = fkImgText;
    img.side = 3;
    img.back = {red, lime, yellow};
    img.imageName = QString(100, u'p');
    const QByteArray imgBytes = layoutRecord(img).serialize();
    EXPECT_EQ(imgBytes.left(13).toHex(), QByteArray("000000" "00ff00" "000000" "01" "01" "02" "03"));
    // The name field starts at byte 24; a 100-byte name fills it completely and the record stays
    // 124 bytes.
    EXPECT_EQ(imgBytes.mid(24), QByteArray(100, 'p')); // no terminator
    EXPECT_FALSE(imageNameTooLong(QString(100, u'p')));
    EXPECT_TRUE(imageNameTooLong(QString(101, u'p')));
    EXPECT_TRUE(imageNameTooLong(QString(51, u'가'))); // 102 bytes in the record's code page

    // Three parts: every background; the D-Day form: part 2 only, two parts.
    RecordInput three;
    three.kind = fkTextTextText;
    three.side = 2;
    three.back = {red, yellow, lime};
    const _STTextForm t = layoutRecord(three);
    EXPECT_EQ(t.PartCount, 3);
    EXPECT_EQ(t.BackColor3, lime);
    RecordInput dday;
    dday.kind = fkTextText;
    dday.side = 2;
    dday.dday = true;
    dday.back = {red, yellow, lime};
    const _STTextForm d = layoutRecord(dday);
    EXPECT_EQ(d.PartCount, 2);
    EXPECT_EQ(d.BackColor1, QColor(Qt::black));
    EXPECT_EQ(d.BackColor2, yellow);
    EXPECT_EQ(d.SideFormSize, 2);
}

// setingRule takes the dialog index, board width and page maximum. Index 0 fixes the side to the
// whole board and allows pages, while indexes 1 and 2 narrow the side and disable pages.
TEST(TextEditLayout, LayoutDialogRules)
{
    struct Row {
        int index;
        int mw;
        int side;
        int maximum;
        bool pages;
    } rows[] = {
        {0, 6, 6, 6, true}, {1, 6, 3, 5, false}, {2, 6, 2, 2, false}, {2, 7, 2, 3, false},
        {-1, 6, 6, 9, true}, // no kind picked: nothing divided, the maximum stays
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.index << " on " << r.mw);
        const SetingRule s = setingRule(r.index, r.mw, 9);
        EXPECT_EQ(s.side, r.side);
        EXPECT_EQ(s.sideMaximum, r.maximum);
        EXPECT_EQ(s.pagesEnabled, r.pages);
    }
    // OK on the whole-board index replaces the typed side 3 with the board width 6; other indexes
    // keep what was typed.
    EXPECT_EQ(setingOkSide(0, 3, 6), 6);
    EXPECT_EQ(setingOkSide(1, 3, 6), 3);
    EXPECT_EQ(kindOfSetingIndex(0), fkNormal);
    EXPECT_EQ(kindOfSetingIndex(1), fkTextText);
    EXPECT_EQ(kindOfSetingIndex(2), fkTextTextText);
}

// A shift of (5, −3) moves the picture 5 right and 3 up at the same size, so columns x < 5 and
// rows y ≥ 7 are the uncovered black strips.
TEST(TextEditLayout, ShiftedPictureOnBlack)
{
    QImage source(20, 10, QImage::Format_RGB32);
    source.fill(QColor(0xFF, 0xFF, 0));
    const QImage moved = shiftedImage(source, 5, -3);
    ASSERT_EQ(moved.size(), source.size());
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool black = x < 5 || y >= 7;
            EXPECT_EQ(moved.pixel(x, y) & 0xFFFFFF, black ? 0x000000u : 0xFFFF00u) << x << "," << y;
        }
    }
}

namespace {

// Any file, hidden ones included, whose name carries the save marker is a leftover of an
// unfinished save.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*") + QLatin1String(SaveFileMarker) + QStringLiteral("*")},
                                  QDir::Files | QDir::Hidden);
}

} // namespace

// Part files take the lag extension with the part number 2 or 3 appended.
TEST(TextFiles, WrittenTogetherOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lag = dir.filePath(QStringLiteral("a.lag"));
    const QString rbc = withExtension(lag, QStringLiteral(".rbc"));
    const QString bzp = withExtension(lag, QStringLiteral(".bzp"));
    EXPECT_EQ(TextFileSet::partPath(lag, 1), dir.filePath(QStringLiteral("a.lag2")));
    EXPECT_EQ(TextFileSet::partPath(lag, 2), dir.filePath(QStringLiteral("a.lag3")));

    ASSERT_TRUE(commitFileSet({{lag, "one"}, {rbc, "rec"}, {bzp, "bmp"}}));
    EXPECT_EQ(readAll(lag), "one");
    EXPECT_EQ(readAll(bzp), "bmp");
    EXPECT_EQ(QFile::permissions(lag), newFilePermissions()); // not the temporary file's private mode

    // The last file cannot be put in place (the disk refuses its rename): the
    // files renamed before it are put back as they were.
    const FailingRename refused(bzp);
    const CommitResult failed = commitFileSet({{lag, "two"}, {rbc, "REC"}, {bzp, "BMP"}});
    EXPECT_FALSE(failed);
    // The failure message starts with the path of the file that could not be put in place.
    EXPECT_TRUE(failed.message().startsWith(bzp)) << failed.message().toStdString();
    EXPECT_EQ(readAll(lag), "one");
    EXPECT_EQ(readAll(rbc), "rec");
    EXPECT_TRUE(leftovers(dir.path()).isEmpty()) << leftovers(dir.path()).join(u' ').toStdString();

    // A file that cannot even be started (no such folder) changes nothing;
    // a new file of a failed set is taken away again.
    const QString lag2 = TextFileSet::partPath(lag, 1);
    // The folder "none" does not exist, so the third file cannot be started and neither lag nor
    // the new part file is touched.
    EXPECT_FALSE(commitFileSet({{lag, "three"}, {lag2, "new"}, {dir.filePath("none/a.rbc"), "x"}}));
    EXPECT_EQ(readAll(lag), "one");
    EXPECT_FALSE(QFile::exists(lag2));
    EXPECT_FALSE(commitFileSet({{lag, "three"}, {lag2, "new"}, {bzp, "x"}}));
    EXPECT_EQ(readAll(lag), "one");
    EXPECT_FALSE(QFile::exists(lag2));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

// kill -9 at each rename of a text's save or a D-Day save: the next start
// finds the whole old set or the whole new one, never a new text with an old
// bitmap, and nothing of the save left over.
TEST(TextFiles, SetKilledAtEachRenameIsAllOldOrAllNewAfterTheNextStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lag = dir.filePath(QStringLiteral("a.lag"));
    const QString rbc = withExtension(lag, QStringLiteral(".rbc"));
    const QString bzp = withExtension(lag, QStringLiteral(".bzp"));
    const struct {
        const char *name;
        QStringList paths; // in the order the editor writes them
    } sets[] = {
        {"text", {lag, TextFileSet::partPath(lag, 1), TextFileSet::partPath(lag, 2), rbc, bzp}},
        {"D-Day", {dir.filePath("DDay.rbc"), dir.filePath("DDay.lag2"), dir.filePath("DDay.bzp")}},
    };
    for (const auto &set : sets) {
        SCOPED_TRACE(set.name);
        QList<FileContent> newFiles;
        // Old and new contents differ by their prefix and carry the file's own name, so a mixed
        // set shows up at once.
        for (const QString &p : set.paths)
            newFiles << FileContent{p, "new " + QFileInfo(p).fileName().toUtf8()};
        const int renames = expectOldOrNewSetAtEveryKill(
            set.paths, dir.path(),
            [&] {
                for (const QString &p : set.paths)
                    writeAll(p, "old " + QFileInfo(p).fileName().toUtf8());
            },
            [&] { ASSERT_TRUE(commitFileSet(newFiles)); },
            [&] {
                // Interrupted commits are completed from their journal before stale save files are
                // cleared, the order a next start uses.
                completeInterruptedCommits(dir.path());
                removeStaleSaveFiles(dir.path());
            });
        EXPECT_EQ(renames, set.paths.size() + 1) << "the journal, then each file";
    }
}

TEST(TextFiles, PartsShownInPixelsKeepTheirPointSizes)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat ten;
    ten.setFontFamilies({QStringLiteral("굴림체")});
    ten.setFontPointSize(10);
    c.insertText(QStringLiteral("가나"), ten);
    QTextCharFormat nine = ten;
    nine.setFontPointSize(9);
    c.insertText(QStringLiteral("AB"), nine);

    // Point sizes become pixel sizes: 10 pt shows as 13 px and 9 pt as 12 px, and the point
    // property is removed.
    TextFileSet::showAtPixelSizes(&doc);
    QTextCursor first(&doc);
    // charFormat at a position is the format of the character before it: position 1 is inside "가나"
    // and position 4 is inside "AB".
    first.setPosition(1);
    EXPECT_EQ(first.charFormat().intProperty(QTextFormat::FontPixelSize), 13);
    EXPECT_FALSE(first.charFormat().hasProperty(QTextFormat::FontPointSize));
    QTextCursor last(&doc);
    last.setPosition(4);
    EXPECT_EQ(last.charFormat().intProperty(QTextFormat::FontPixelSize), 12);

    // 13 px would be 9.75 pt; the file's own 10 pt goes back.
    const QByteArray rtf = TextFileSet::richTextOf(doc);
    // RTF sizes are in half points: 10 pt is \fs20 and 9 pt is \fs18.
    EXPECT_TRUE(rtf.contains("\\fs20")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\fs18")) << rtf.toStdString();

    // A run given a new pixel size in the editor writes that size.
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QTextCharFormat big;
    // 32 px converts to 24 pt, written as \fs48, since no earlier point size remains for an edited
    // run.
    big.setProperty(QTextFormat::FontPixelSize, 32);
    all.mergeCharFormat(big);
    EXPECT_TRUE(TextFileSet::richTextOf(doc).contains("\\fs48"));
}
