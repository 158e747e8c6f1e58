/*
 * Tests the rich text reader and writer. The reader turns RTF bytes into a QTextDocument, and the
 * tests check the result either through describeDocument or through the raw text. The writer is
 * checked for its exact bytes and for a round trip: read, write, read again and write again must
 * give matching documents and identical bytes. Fixtures come from readRichTextFixture, and both
 * groups of tests share them.
 */
#include "richtexttesthelpers.h"

#include "schedule/rtfreader.h"
#include "schedule/rtfwriter.h"

#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// Reads into a fresh document and returns its description even when the read fails, so a partly
// read document is still described; ok, when given, receives the reader's result.
QString readDescribed(const QByteArray &rtf, bool *ok = nullptr)
{
    QTextDocument doc;
    const bool read = readRichText(rtf, &doc);
    if (ok)
        *ok = read;
    return describeDocument(doc);
}

} // namespace

TEST(RichTextReader, SharedFixturesReadAsTheEditorShowedThem)
{
    struct Case {
        const char *file;
        QString expected;
    };
    const Case cases[] = {
        {"one-line-korean.lag", QStringLiteral("[left]\n"
                                               "  \"오늘의 날씨 맑음\" 굴림체/129 12pt #00ff00\n")},
        {"styles-and-colours.lag", QStringLiteral("[centre]\n"
                                                  "  \"입장\" 굴림/129 12pt bold #ff0000\n"
                                                  "  \" \" 굴림/129 12pt #ff0000\n"
                                                  "  \"똠\" 굴림/129 12pt italic #ffff00\n"
                                                  "  \" \" Arial/0 12pt #ffff00\n"
                                                  "  \"OPEN\" Arial/0 12pt underline #ffff00\n"
                                                  "  \"<line>\" Arial/0 12pt #ffff00\n"
                                                  "  \"10시 개장\" 굴림/129 18pt #00ff00\n"
                                                  "[left]\n"
                                                  "  \"휴관\" 굴림/129 18pt strike #00ff00\n")},
        {"unicode-and-escapes.lag", QStringLiteral("[left]\n"
                                                   "  \"가격 € 5 {A} \\ ǅ\" 돋움/129 10pt #ffff00\n")},
    };
    // Each fixture must read without error and describe to the expected runs: alignment per
    // paragraph, then each run's text, font family and charset, size, styles and colour.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray rtf = readRichTextFixture(QString::fromLatin1(c.file));
        ASSERT_FALSE(rtf.isEmpty());
        bool ok = false;
        EXPECT_EQ(readDescribed(rtf, &ok), c.expected);
        EXPECT_TRUE(ok);
    }
}

TEST(RichTextReader, CodePagesEscapesAndSkippedGroups)
{
    struct Case {
        const char *name;
        QByteArray rtf;
        QString text; // paragraphs joined by '|'
    };
    // Shared prefix: an outer rtf1 group with code page 949 and font 0 of charset 129. Its font
    // table closes, but the outer group stays open, so each case ends with its own closing brace.
    const QByteArray korean = "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}";
    const Case cases[] = {
        {"johab font: trail byte as a letter", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset130 J;}}\\f0 \\'88a\\'88\\'61}", "가가"},
        {"ansi font takes ansicpg", "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 caf\\'e9}", "café"},
        {"default charset takes ansicpg 949", korean + "{\\fonttbl}\\f5 \\'b0\\'a1}", "가"},
        {"unicode without fallback", korean + "\\uc0\\u44032\\u-21503 x}", "가각x"},
        {"two fallback bytes", korean + "\\uc2\\u44032\\'b0\\'a1X}", "가X"},
        {"fallback ends at a group", korean + "\\uc3\\u44032{A}B}", "가AB"},
        {"surrogate pair", korean + "\\u-10179?\\u-8704?}", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"lone surrogate", korean + "\\u-10179?x}", QString(QChar(QChar::ReplacementCharacter)) + "x"},
        {"field keeps its result", korean + "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt shown}} after}", "shown after"},
        {"field instruction without star", korean + "{\\field{\\fldinst PAGE}{\\fldrslt 7}}}", "7"},
        {"picture, object and starred groups", korean + "a{\\pict\\wmetafile8 0102ff}b{\\object{\\objdata 00}}c{\\*\\x y}d}", "abcd"},
        {"binary data", korean + "a\\bin3 {}}b}", "ab"},
        {"flat font table", "{\\rtf1\\ansi{\\fonttbl\\f0\\fnil\\fcharset129 \\'b5\\'b8;\\f1\\fnil\\fcharset0 Arial;}\\f1 A\\f0 \\'b0\\'a1}", "A가"},
        {"paragraphs, lines and tabs", korean + "a\\par b\\line c\\tab d\\par\\par}", "a|b\u2028c\td|"},
        {"escaped line end is a paragraph", korean + "a\\\r\nb}", "a|b"},
        {"special characters", korean + "\\~\\emdash\\lquote\\rquote}", QStringLiteral("\u00A0\u2014\u2018\u2019")},
        {"unknown words are ignored", korean + "\\zzz12 a\\expndtw-3 b}", "ab"},
        {"text after the last brace", korean + "a}\r\n" + QByteArray(1, '\0') + "tr{ail", "a"},
        {"lone lead byte", korean + "\\'b0}", QString(QChar(QChar::ReplacementCharacter))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QString error;
        EXPECT_TRUE(readRichText(c.rtf, &doc, &error)) << error.toStdString();
        // toRawText keeps the U+2029 paragraph separators, which toPlainText would turn into
        // newlines; mapping them to '|' leaves a \line break visible as U+2028.
        QString text = doc.toRawText();
        text.replace(QChar::ParagraphSeparator, u'|');
        EXPECT_EQ(text, c.text);
    }
}

TEST(RichTextReader, RefusesWhatIsNoRichTextAndKeepsTheStartOfACutFile)
{
    QTextDocument doc;
    QString error;
    EXPECT_FALSE(readRichText("plain text", &doc, &error));
    EXPECT_FALSE(error.isEmpty());
    // Empty input and an rtf1 header whose group never closes are both refused.
    EXPECT_FALSE(readRichText("", &doc));
    EXPECT_FALSE(readRichText("{\\rtf1 ", &doc));

    const QByteArray whole = readRichTextFixture(QStringLiteral("one-line-korean.lag"));
    // The file is cut just before an escaped byte pair. The read reports failure, but the text
    // decoded before the cut stays in the document.
    const QByteArray cut = whole.left(whole.indexOf("\\'b8\\'bc"));
    EXPECT_FALSE(readRichText(cut, &doc, &error));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("오늘의 날씨 "));

    // A run of 10000 nested opening braces is refused.
    EXPECT_FALSE(readRichText("{\\rtf1 " + QByteArray(10000, '{'), &doc));
}

TEST(RichTextWriter, WritesTheEditorsFormByteForByte)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("굴림")});
    // The charset travels as a custom format property; the writer emits it as \fcharset129 in the
    // font table.
    f.setProperty(RtfCharset::Property, 129);
    f.setFontPointSize(12);
    f.setFontWeight(QFont::Bold);
    f.setForeground(QColor(255, 0, 0));
    cur.insertText(QStringLiteral("가A{"), f);
    QTextCharFormat g = f;
    g.setFontWeight(QFont::Normal);
    g.setFontItalic(true);
    g.setFontPointSize(9);
    g.setForeground(QColor(0, 255, 0));
    cur.insertText(QStringLiteral("€ǅ"), g);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cur.insertBlock(centred);
    cur.insertText(QStringLiteral("\\"), g);

    const QByteArray expected = QByteArray("{\\rtf1\\ansi\\ansicpg949\\deff0\\deflang1033\\deflangfe1042"
                                           "{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}\r\n"
                                           "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}\r\n"
                                           "\\viewkind4\\uc1\\pard \\f0\\fs24\\cf1\\b \\'b0\\'a1A\\{"
                                           "\\fs18\\cf2\\b0\\i \\'a2\\'e6\\u453?\\par\r\n"
                                           "\\pard\\qc \\\\\\par\r\n"
                                           "}\r\n")
                               + QByteArray(1, '\0');
    EXPECT_EQ(writeRichText(doc), expected);
}

TEST(RichTextWriter, WhatItWritesReadsBackUnchanged)
{
    // The fixtures, and a document with every attribute in every combination.
    std::vector<QByteArray> sources;
    for (const char *name : {"one-line-korean.lag", "styles-and-colours.lag", "unicode-and-escapes.lag"})
        sources.push_back(readRichTextFixture(QString::fromLatin1(name)));

    QTextDocument built;
    QTextCursor cur(&built);
    const QStringList families = {QStringLiteral("굴림"), QStringLiteral("돋움체"), QStringLiteral("Arial"),
                                  QStringLiteral("바탕")};
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 0), QColor(0, 0, 0)};
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    // The bits of i choose bold, italic, underline and strike. i % 4 chooses the family, with
    // Arial (index 2) given charset 0. When i % 5 is 0 the run keeps the default colour. Every
    // sixth run adds a line separator, and every eighth closes a block whose alignment cycles
    // left, right, centre.
    for (int i = 0; i < 48; ++i) {
        QTextCharFormat f;
        f.setFontFamilies({families[i % 4]});
        f.setProperty(RtfCharset::Property, i % 4 == 2 ? 0 : 129);
        f.setFontPointSize(8 + (i % 7) * 1.5);
        f.setFontWeight(i & 1 ? QFont::Bold : QFont::Normal);
        f.setFontItalic(i & 2);
        f.setFontUnderline(i & 4);
        f.setFontStrikeOut(i & 8);
        if (i % 5)
            f.setForeground(colours[i % 4]);
        cur.insertText(QStringLiteral("똠%1 A{}\\\t~€ǅ😀").arg(i), f);
        if (i % 6 == 5)
            cur.insertText(QString(QChar::LineSeparator), f);
        if (i % 8 == 7) {
            QTextBlockFormat b;
            b.setAlignment(aligns[(i / 8) % 3]);
            cur.setBlockFormat(b);
            cur.insertBlock();
        }
    }
    sources.push_back(writeRichText(built));

    // After one read and write, writing must be a fixed point: the second document describes like
    // the first and writes back the same bytes.
    for (const QByteArray &source : sources) {
        QTextDocument first;
        ASSERT_TRUE(readRichText(source, &first));
        const QByteArray written = writeRichText(first);
        QTextDocument second;
        ASSERT_TRUE(readRichText(written, &second));
        EXPECT_EQ(describeDocument(second), describeDocument(first));
        EXPECT_EQ(writeRichText(second), written);
    }
    // Besides format stability, the built document's plain text must survive the first write and
    // read unchanged.
    QTextDocument back;
    ASSERT_TRUE(readRichText(sources.back(), &back));
    EXPECT_EQ(back.toPlainText(), built.toPlainText());
}
