#include "content/framelist.h"
#include "support/bytemutator.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdint>

TEST(FrameListFile, TwoFramesAreWrittenAsNameTabsAndCrLf)
{
    // The name line has no indent and each frame line follows one tab; every line, the last one
    // included, ends in CR LF.
    const QByteArray expected("clip.ffd\r\n"
                              "\t/srv/frames/one.bmp\r\n"
                              "\tData/Image/two.bmp\r\n");
    EXPECT_EQ(FrameListFile::serialize({QStringLiteral("clip.ffd"), QStringLiteral("/srv/frames/one.bmp"),
                                        QStringLiteral("Data/Image/two.bmp")}),
              expected);
    // A list holding only the name still gives one line ending in CR LF.
    EXPECT_EQ(FrameListFile::serialize({QStringLiteral("empty.frm")}), QByteArray("empty.frm\r\n"));
    // Korean names are written in UTF-8, the system's code page.
    EXPECT_EQ(FrameListFile::serialize({QStringLiteral("가.ffd")}), QByteArray("\xea\xb0\x80.ffd\r\n"));
}

TEST(FrameListFile, ReadingTakesEveryLineAfterTheNameAsAFrame)
{
    // Each case pairs raw bytes with the lines parse must return, or nullopt where it must refuse
    // the file.
    struct Case {
        const char *what;
        QByteArray bytes;
        std::optional<QStringList> lines;
    };
    const QStringList abc{QStringLiteral("n.ffd"), QStringLiteral("a.bmp"), QStringLiteral("b c.bmp")};
    // Indentation of tabs or blanks is stripped, the name line may sit at any depth, and a line
    // may go at most one level deeper than the line before it but back to any shallower level.
    // Empty input gives an empty list rather than nullopt. The legacy-encoding case expects the
    // same names that the UTF-8 writer produces, and bytes with a NUL are refused.
    const Case cases[] = {
        {"as written", "n.ffd\r\n\ta.bmp\r\n\tb c.bmp\r\n", abc},
        {"LF only, no end on the last line", "n.ffd\n\ta.bmp\n\tb c.bmp", abc},
        {"blanks indent too", "n.ffd\r\n a.bmp\r\n  b c.bmp\r\n",
         QStringList{QStringLiteral("n.ffd"), QStringLiteral("a.bmp"), QStringLiteral("b c.bmp")}},
        {"indented name line", "\t\tn.ffd\r\n\ta.bmp\r\n\tb c.bmp\r\n", abc},
        {"one level deeper at a time", "n.ffd\r\n\ta.bmp\r\n\t\tb c.bmp\r\n", abc},
        {"back to a shallower level", "n.ffd\r\n\ta\r\n\t\tb\r\nc\r\n",
         QStringList{QStringLiteral("n.ffd"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"two levels too deep after the name", "n.ffd\r\n\t\ta.bmp\r\n", std::nullopt},
        {"two levels too deep after a frame", "n.ffd\r\n\ta.bmp\r\n\t\t\tb.bmp\r\n", std::nullopt},
        {"name line only", "n.ffd\r\n", QStringList{QStringLiteral("n.ffd")}},
        {"no line at all", "", QStringList{}},
        {"CP949 from an older installation", "\xb0\xa1.ffd\r\n\t\xb0\xa1.bmp\r\n",
         QStringList{QStringLiteral("가.ffd"), QStringLiteral("가.bmp")}},
        {"binary, no text", QByteArray("LMX\0\x01\x02", 6), std::nullopt},
    };
    // The description labels any failure, since all the cases share one test.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FrameListFile::parse(c.bytes), c.lines);
    }
}

TEST(FrameListFile, PathsInsideTheProgramFolderAreStoredRelativeToIt)
{
    // A sibling folder sharing the prefix ("LumorOld") stays absolute, so the match is on whole
    // folder names. A path with ".." is cleaned before matching, so
    // "/home/site/Lumor/../Lumor/x.bmp" is stored as "x.bmp".
    const QString exe = QStringLiteral("/home/site/Lumor/");
    struct Case {
        QString path;
        QString stored;
    };
    const Case cases[] = {
        {QStringLiteral("/home/site/Lumor/Data/Image/a.bmp"), QStringLiteral("Data/Image/a.bmp")},
        {QStringLiteral("/home/site/Lumor/../Lumor/x.bmp"), QStringLiteral("x.bmp")},
        {QStringLiteral("/home/site/LumorOld/a.bmp"), QStringLiteral("/home/site/LumorOld/a.bmp")},
        {QStringLiteral("/tmp/a.bmp"), QStringLiteral("/tmp/a.bmp")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FrameListFile::toStored(c.path, exe), c.stored);
        // The path is rebuilt in cleaned form, so the ".." case comes back as
        // "/home/site/Lumor/x.bmp" and not as given.
        EXPECT_EQ(FrameListFile::fromStored(c.stored, exe), QDir::cleanPath(c.path));
    }
    // Backslash separators in a stored path are read as folder separators under exe.
    EXPECT_EQ(FrameListFile::fromStored(QStringLiteral("Data\\Image\\b.bmp"), exe),
              QStringLiteral("/home/site/Lumor/Data/Image/b.bmp"));
}

TEST(FrameList, EditingKeepsTheNameLineAndMovesTheSelection)
{
    // A new list holds only the name line "NewFrame.frm", so every edit below fails.
    FrameList list;
    EXPECT_EQ(list.lines, QStringList{QStringLiteral("NewFrame.frm")});
    // Nothing to delete or move on a new list.
    EXPECT_FALSE(list.removeSelected());
    EXPECT_FALSE(list.moveSelectedUp());
    EXPECT_FALSE(list.moveSelectedDown());

    list.lines = QStringList{QStringLiteral("n"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // The name line is index 0, so 2 selects the second frame.
    list.selected = 2;
    // A free line after line 2: line 3 moves to 4.
    ASSERT_TRUE(list.insertAfterSelected());
    EXPECT_EQ(list.lines, (QStringList{"n", "1", "2", "", "3"}));
    EXPECT_EQ(list.selected, 3);

    list.lines[3] = QStringLiteral("x");
    // Moving up swaps "x" at 3 with "2" at 2, and the selection follows to 2.
    EXPECT_TRUE(list.moveSelectedUp());
    EXPECT_EQ(list.lines, (QStringList{"n", "1", "x", "2", "3"}));
    EXPECT_EQ(list.selected, 2);
    list.selected = 1;
    EXPECT_FALSE(list.moveSelectedUp()); // the first frame stays below the name
    // Index 4 is the last line, so it cannot move down.
    list.selected = 4;
    EXPECT_FALSE(list.moveSelectedDown());

    // Deleting the last frame selects the one before it; the name line is never deleted.
    EXPECT_TRUE(list.removeSelected());
    // Five lines lose index 4, leaving four, so selection 3 is the new last frame.
    EXPECT_EQ(list.selected, 3);
    list.selected = 1;
    // Removing index 1 from {"n","1","x","2"} keeps selection 1, which now holds "x".
    EXPECT_TRUE(list.removeSelected());
    EXPECT_EQ(list.lines, (QStringList{"n", "x", "2"}));
    EXPECT_EQ(list.selected, 1);
    list.selected = 0;
    // Index 0 is the name line, so the removal is refused.
    EXPECT_FALSE(list.removeSelected());
    list.lines = QStringList{QStringLiteral("n"), QStringLiteral("1")};
    list.selected = 1;
    // Removing the only frame leaves the name alone, and the selection falls back to 0.
    EXPECT_TRUE(list.removeSelected());
    EXPECT_EQ(list.selected, 0);
}

// Mutated frame lists: the reader returns on every one, and what it reads is
// written and read back to the same lines.
TEST(FrameListFile, MutatedFilesReadSafelyAndRoundTrip)
{
    // The seed holds a line two levels deep and non-UTF-8 bytes, so mutations reach the
    // indentation and encoding paths.
    const QByteArray seed("clip.ffd\r\n\t/srv/frames/one.bmp\r\n\tData/Image/\xb0\xa1.bmp\r\n\t\tdeep.bmp\r\n");
    // These are the separators and indentation the format relies on, plus NUL, backslash and two
    // non-ASCII bytes.
    const char specials[] = {'\t', ' ', '\r', '\n', '\0', '\\', char(0xb0), char(0xef)};
    ByteMutator mutator(0x2545F491u, specials, 6, 4);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        const QByteArray bytes = mutator.mutate(seed);
        const std::optional<QStringList> lines = FrameListFile::parse(bytes);
        if (!lines)
            continue;
        ++read;
        for (const QString &line : *lines) {
            // No line may keep a CR or LF, so parse must split on both.
            ASSERT_FALSE(line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')));
        }
        // An empty list, or a name that starts with U+FEFF, is left out of the round-trip check.
        if (lines->isEmpty() || lines->first().startsWith(QChar(0xfeff)))
            continue;
        // On failure the mutated bytes are printed in hex so the input can be rebuilt.
        ASSERT_EQ(FrameListFile::parse(FrameListFile::serialize(*lines)), lines) << bytes.toHex().toStdString();
    }
    // At least 500 of the 3000 mutations must still parse, so the test cannot pass just because
    // parse refuses everything.
    EXPECT_GT(read, 500);
}
