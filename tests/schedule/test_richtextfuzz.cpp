/*
 * Runs 3000 rounds of random edits on RTF inputs, taken from three fixture files and two inline
 * strings, through readRichText and writeRichText. Each round applies one to six edits, reads the
 * result, writes the document and reads the output again. A failing round prints its input as hex.
 */
#include "richtexttesthelpers.h"

#include "schedule/rtfreader.h"
#include "schedule/rtfwriter.h"

#include <gtest/gtest.h>

#include <random>

// Mutated text files: the reader returns on every one, and whatever document
// it made is written and read back unchanged.
TEST(RichTextFuzz, MutatedFilesNeverBreakTheReaderAndRoundTrip)
{
    std::vector<QByteArray> seeds;
    for (const char *name : {"one-line-korean.lag", "styles-and-colours.lag", "unicode-and-escapes.lag"})
        seeds.push_back(readRichTextFixture(QString::fromLatin1(name)));
    seeds.push_back("{\\rtf1{\\fonttbl{\\f0\\fcharset130 J;}}{\\field{\\*\\fldinst X}{\\fldrslt \\'88a}}\\uc2\\u-10179\\'3f\\'3f}");
    seeds.push_back("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0 A;}{\\pict 00ff}\\bin4 {{{{\\b\\i\\ul\\strike x\\par}");
    const QByteArray tokens[] = {"{", "}", "\\", "\\'", "\\'8c", "\\u", "\\u-", "\\uc", "\\bin", "\\par", "\\*",
                                 "\\f", "\\fs", "\\cf", "\\fcharset", "\\fonttbl", "\\colortbl", ";", "\\fldrslt",
                                 "\\pict", "99999999999", "-", " ", "\r\n", QByteArray(1, '\0')};

    // A fixed seed makes every run apply the same edits, so an input printed as hex on failure can
    // be replayed.
    std::mt19937 rng(140514);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray input = seeds[rng() % seeds.size()];
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // An input emptied by removals still gets edits at position 0; overwriting a byte is
            // then skipped, since there is none.
            const int at = input.isEmpty() ? 0 : int(rng() % input.size());
            switch (rng() % 5) {
            case 0: if (!input.isEmpty()) input[at] = char(rng() & 0xFF); break;
            case 1: input.remove(at, 1 + int(rng() % 8)); break;
            case 2: input.insert(at, tokens[rng() % std::size(tokens)]); break;
            // Copies up to 39 bytes of the input into itself; the start may equal the size, which
            // gives an empty slice.
            case 3: input.insert(at, input.mid(int(rng() % (input.size() + 1)), int(rng() % 40))); break;
            default: input.insert(at, char(rng() & 0xFF)); break;
            }
        }
        QTextDocument doc;
        // A rejected input still leaves a document, and that document must round-trip as well.
        if (readRichText(input, &doc))
            ++accepted;
        const QByteArray written = writeRichText(doc);
        QTextDocument back;
        ASSERT_TRUE(readRichText(written, &back)) << input.toHex().toStdString();
        ASSERT_EQ(describeDocument(back).toStdString(), describeDocument(doc).toStdString()) << input.toHex().toStdString();
    }
    // Fails if edits break nearly every input, since the round trip would then check little real
    // content.
    EXPECT_GT(accepted, 100);
}
