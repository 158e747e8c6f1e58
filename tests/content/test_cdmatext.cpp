/*
 * Tests the CDMA text format: the colour map that gives each cell of a line a digit from its
 * characters' colours, the save that writes four line files, a colour map and a board bitmap
 * together, reading a line back, and recovery after a save killed at a rename. lineOf builds
 * one-line QTextDocuments from coloured runs and read loads a file whole. Save takes the four line
 * documents, the .cdm path, the board's width and height in modules, a folder and an optional
 * error text. Each test then reads the files back and checks their bytes or pixels.
 */
#include "common/workingfolders.h"
#include "content/cdmatext.h"
#include "schedule/rtfwriter.h"
#include "support/failingrename.h"
#include "support/bytemutator.h"
#include "support/killatrename.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One run of text in one colour. An invalid colour leaves the run on the document's default
// foreground, and the map tests expect that to give '3', the same as yellow.
struct TextRun {
    QString text;
    QColor colour; // invalid: no colour of its own
};

std::unique_ptr<QTextDocument> lineOf(const QList<TextRun> &runs)
{
    // Each run is inserted at the cursor in turn, so all runs follow each other in the one block.
    // Every run gets the same font family and 11-point size; only the foreground differs, and only
    // when the run's colour is valid.
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    for (const TextRun &r : runs) {
        QTextCharFormat f;
        f.setFontFamilies({QStringLiteral("굴림체")});
        f.setFontPointSize(11);
        if (r.colour.isValid())
            f.setForeground(r.colour);
        cursor.insertText(r.text, f);
    }
    return doc;
}

QByteArray read(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes, so it fails an equality check instead of
    // stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The only colours the map gives a digit to, as the expected strings show: red '1', green '2',
// yellow '3'. Any other colour gives '0'.
const QColor Red(255, 0, 0), Green(0, 255, 0), Yellow(255, 255, 0);

} // namespace

TEST(CdmaColourMap, EachByteOfACharacterTakesItsColour)
{
    auto one = lineOf({{QStringLiteral("가"), Red}, {QStringLiteral("a"), Green}});
    auto two = lineOf({{QStringLiteral("ab"), {}}});
    QTextDocument empty;
    auto four = lineOf({{QStringLiteral("x"), QColor(0, 0, 255)}, {QStringLiteral("y"), Qt::black}});
    // 6 modules: 12 cells a line; "가" is two bytes in the Korean code page.
    const QByteArray expected = "112000000000"
                                "330000000000"
                                "000000000000"
                                "000000000000";
    // Traced: line one is red '가' in two cells, '11', then green 'a', '2'. Line two's uncoloured
    // 'ab' gives '33'. The empty document gives twelve '0', and line four's blue and black give
    // '0' as well. The map joins the four lines' 12 cells, 48 in all.
    EXPECT_EQ(CdmaText::colorMap({one.get(), two.get(), &empty, four.get()}, 6), expected);
}

TEST(CdmaColourMap, OnlyTheLinesFirstCellsAreMapped)
{
    struct Case {
        const char *what;
        QList<TextRun> runs;
        QByteArray cells;
    };
    // Each row is 12 cells, as on a 6-module board. Seven Korean characters make 14 bytes and are
    // cut at 12. Eleven green letters leave one cell for the two-byte red '가', so only its first
    // byte shows, as '1'. (254,0,0) is not exact red and white is no sign colour, so both give
    // '0'.
    const Case cases[] = {
        {"longer than the board", {{QStringLiteral("가나다라마바사"), Yellow}}, "333333333333"},
        {"a Korean character across the last cell",
         {{QStringLiteral("abcdefghijk"), Green}, {QStringLiteral("가"), Red}}, "222222222221"},
        {"one character", {{QStringLiteral("A"), Red}}, "100000000000"},
        {"colours that are not the sign's", {{QStringLiteral("ab"), QColor(254, 0, 0)}, {QStringLiteral("c"), Qt::white}},
         "000000000000"},
        {"runs of one colour", {{QStringLiteral("ab"), Red}, {QStringLiteral("cd"), Red}, {QStringLiteral("한"), Yellow}},
         "111133000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = lineOf(c.runs);
        EXPECT_EQ(CdmaText::FillLineColors(*doc, 12), c.cells);
    }
}

TEST(CdmaText, SaveWritesTheSixFilesTogether)
{
    QTemporaryDir dir;
    const QString exe = dir.path() + QLatin1Char('/');
    auto one = lineOf({{QStringLiteral("가"), Red}, {QStringLiteral("a"), Green}});
    auto two = lineOf({{QStringLiteral("MM MM MM MM MM MM MM MM MM"), Yellow}});
    QTextDocument three, four;
    const QString cdm = exe + QStringLiteral("Sale.cdm");
    QString error;
    // Six modules wide and two high: 12 cells a line and a board of 96 by 32 pixels, 16 to a
    // module.
    ASSERT_TRUE(CdmaText::save({one.get(), two.get(), &three, &four}, cdm, 6, 2, exe, &error))
        << error.toStdString();

    // Line two's 26 yellow characters overrun the 12 cells, so its row is twelve '3'. The empty
    // lines three and four are all '0'.
    EXPECT_EQ(read(exe + QStringLiteral("Sale.rbc")), QByteArray("112000000000"
                                                                 "333333333333"
                                                                 "000000000000"
                                                                 "000000000000"));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Every line file, empty ones included, is RTF and begins with the RTF header.
        EXPECT_TRUE(read(CdmaText::linePath(cdm, i)).startsWith("{\\rtf1"));
    }
    // Line index 3 is the fourth file and takes the extension cdm4.
    EXPECT_EQ(CdmaText::linePath(cdm, 3), exe + QStringLiteral("Sale.cdm4"));
    QTextDocument back;
    // The first line read back keeps its text and colours, so its map row matches the one written
    // before the save.
    ASSERT_TRUE(CdmaText::loadLine(cdm, &back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("가a"));
    EXPECT_EQ(CdmaText::FillLineColors(back, 12), QByteArray("112000000000"));

    // The board: 96 x 32 at 24 bits, line 1 in the top 16 rows, line 2 below it
    // running on to the right edge instead of wrapping.
    const QByteArray bzp = read(exe + QStringLiteral("Sale.bzp"));
    ASSERT_GE(bzp.size(), 54);
    // BMP info header fields: width at offset 18, height at 22, bits a pixel at 28. Each value
    // fits in the low byte checked here.
    EXPECT_EQ(bzp.at(18), char(96));
    EXPECT_EQ(bzp.at(22), char(32));
    EXPECT_EQ(bzp.at(28), char(24));
    QImage board;
    ASSERT_TRUE(board.loadFromData(bzp, "BMP"));
    // Counts the pixels in the half-open rectangle x0..x1, y0..y1 whose RGB, with alpha masked
    // off, is not black.
    auto lit = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += (board.pixel(x, y) & 0xffffff) != 0;
        return n;
    };
    EXPECT_GT(lit(0, 16, 0, 16), 0);       // "가" on line 1
    EXPECT_EQ(lit(40, 96, 0, 16), 0);      // nothing after "가a"
    EXPECT_GT(lit(84, 96, 16, 32), 0);     // line 2 reaches the right edge
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x) {
            const QRgb p = board.pixel(x, y) & 0xffffff;
            // Every pixel must be black or exactly one of the three sign colours, so any blended
            // shade fails at its coordinates.
            ASSERT_TRUE(p == 0 || p == 0xff0000 || p == 0x00ff00 || p == 0xffff00) << x << "," << y;
        }
}

TEST(CdmaText, AFailedSaveChangesNoFile)
{
    QTemporaryDir dir;
    const QString exe = dir.path() + QLatin1Char('/');
    const QString cdm = exe + QStringLiteral("Keep.cdm");
    QFile old(cdm);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old line");
    old.close();
    // The disk refuses the bitmap: that file cannot be put in.
    const FailingRename refused(exe + QStringLiteral("Keep.bzp"));
    auto one = lineOf({{QStringLiteral("new"), Red}});
    QTextDocument empty;
    QString error;
    // Save must fail and fill in the error text. The old .cdm keeps its bytes, and neither the
    // colour map nor a second line file appears.
    EXPECT_FALSE(CdmaText::save({one.get(), &empty, &empty, &empty}, cdm, 6, 2, exe, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read(cdm), QByteArray("old line"));
    EXPECT_FALSE(QFile::exists(exe + QStringLiteral("Keep.rbc")));
    EXPECT_FALSE(QFile::exists(exe + QStringLiteral("Keep.cdm2")));
}

// A CDMA text an older installation saved in capitals is read and saved as
// its own files: written over under their names, nothing beside them.
TEST(CdmaText, FilesInCapitalsAreTheTextsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.path() + QLatin1Char('/');
    auto old = lineOf({{QStringLiteral("old"), Green}});
    QTextDocument empty;
    // Saves under a capitalised name, then renames every file to capitals so the set looks like an
    // older installation's. Six files are expected.
    ASSERT_TRUE(CdmaText::save({old.get(), &empty, &empty, &empty}, exe + "SALE.CDM", 6, 2, exe));
    QStringList capitals;
    for (const QString &name : QDir(exe).entryList(QDir::Files)) {
        // A name already in capitals is left alone, because renaming a file onto its own existing
        // name fails.
        if (name != name.toUpper()) {
            ASSERT_TRUE(QFile::rename(exe + name, exe + name.toUpper()));
        }
        capitals << name.toUpper();
    }
    capitals.sort();
    ASSERT_EQ(capitals.size(), 6);

    QTextDocument read;
    // Reading through a lower-case path must still find the capitalised files.
    ASSERT_TRUE(CdmaText::loadLine(exe + "sale.cdm", &read));
    EXPECT_EQ(read.toPlainText(), QStringLiteral("old"));
    auto fresh = lineOf({{QStringLiteral("new"), Red}});
    ASSERT_TRUE(CdmaText::save({fresh.get(), &empty, &empty, &empty}, exe + "Sale.cdm", 6, 2, exe));
    // Hidden files are listed too, so any extra file the save left beside the six capital names
    // would break the equality.
    QStringList after = QDir(exe).entryList(QDir::Files | QDir::Hidden);
    after.sort();
    EXPECT_EQ(after, capitals);
    ASSERT_TRUE(CdmaText::loadLine(exe + "SALE.CDM", &read));
    EXPECT_EQ(read.toPlainText(), QStringLiteral("new"));
}

// kill -9 at each rename of a CDMA text's save: the next start finds its
// lines, colour map and bitmap all old or all new.
TEST(CdmaText, SaveKilledAtEachRenameIsAllOldOrAllNewAfterTheNextStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.path() + QLatin1Char('/');
    const QString cdm = exe + QStringLiteral("Sale.cdm");
    QStringList paths;
    // The paths the save touches: the LineCount line files, then the colour map and the bitmap.
    for (int i = 0; i < CdmaText::LineCount; ++i)
        paths << CdmaText::linePath(cdm, i);
    paths << exe + QStringLiteral("Sale.rbc") << exe + QStringLiteral("Sale.bzp");
    auto one = lineOf({{QStringLiteral("new"), Red}});
    QTextDocument empty;
    // Seeds every path with "old", runs the save killed at each rename in turn, runs the recovery,
    // then checks the set. The call returns the number of renames seen.
    const int renames = expectOldOrNewSetAtEveryKill(
        paths, dir.path(),
        [&] {
            for (const QString &p : paths)
                writeAll(p, "old");
        },
        [&] { ASSERT_TRUE(CdmaText::save({one.get(), &empty, &empty, &empty}, cdm, 6, 2, exe)); },
        [&] { WorkingFolders(exe).completeInterruptedSaves(); });
    // The save must make one rename per file and one rename more.
    EXPECT_EQ(renames, paths.size() + 1);
}

// Mutated line files: reading returns on every one, and the map of what was
// read is always its twelve cells of '0' to '3'.
TEST(CdmaText, MutatedLineFilesGiveAWellFormedMap)
{
    auto seedDoc = lineOf({{QStringLiteral("가"), Red}, {QStringLiteral("ab"), Green}, {QStringLiteral("나다"), {}}});
    // The seed is the RTF of a line that mixes a two-byte character, two colours and an uncoloured
    // run.
    const QByteArray seed = writeRichText(*seedDoc);
    // Bytes that RTF treats as syntax (braces, backslash, apostrophe, semicolon, space, a digit)
    // and one high byte, passed to the mutator.
    const char specials[] = {'{', '}', '\\', '\'', ';', ' ', '0', char(0xb0)};
    ByteMutator mutator(0x9E3779B9u, specials, 5, 8);
    for (int round = 0; round < 1500; ++round) {
        const QByteArray bytes = mutator.mutate(seed);
        QTextDocument doc;
        // readLine's result is ignored. Whatever it makes of the bytes, the map of the document
        // must still be 12 cells of '0' to '3'.
        CdmaText::readLine(bytes, &doc);
        const QByteArray cells = CdmaText::FillLineColors(doc, 12);
        ASSERT_EQ(cells.size(), 12);
        // On failure the mutated bytes are printed in hex, so that input can be tried again.
        for (char c : cells)
            ASSERT_TRUE(c >= '0' && c <= '3') << bytes.toHex().toStdString();
    }
}
