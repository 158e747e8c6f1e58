/*
 * Checks that RecordWriter and RecordReader put each field kind at its fixed byte offset and read
 * it back. A layout gives every field an offset (and a width where it has one), and Field::tiles
 * proves at compile time that the fields cover the record exactly. The writer fills a zeroed
 * buffer of the given size through chained put calls. The reader reads any byte past the end of
 * its input as zero.
 */
#include "platform/recordreader.h"
#include "platform/recordwriter.h"

#include <gtest/gtest.h>

namespace {

// Each int is cut to a char, so values such as 0xFE fit into the byte array.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// A small record with one field of every kind.
constexpr int Size = 24;
// The widths add up to Size: Flag takes byte 0, Little 1–2, Big 3–4, Signed 5–8, Levels 9–11, Name
// 12–18 and Spare 19–23.
struct Layout {
    static constexpr Field::U8 Flag{0};
    static constexpr Field::U16LE Little{1};
    static constexpr Field::U16BE Big{3};
    static constexpr Field::I32LE Signed{5};
    static constexpr Field::U8Array<3> Levels{9};
    static constexpr Field::Text Name{12, 7};
    static constexpr Field::Bytes Spare{19, 5};
};
static_assert(Field::tiles(Size, Layout::Flag, Layout::Little, Layout::Big, Layout::Signed, Layout::Levels,
                           Layout::Name, Layout::Spare));
// A gap, an overlap or a wrong total is refused.
static_assert(!Field::tiles(4, Field::U8{0}, Field::U16LE{2}));
// A U16LE at 0 takes bytes 0–1, so a U8 at 1 overlaps it.
static_assert(!Field::tiles(2, Field::U16LE{0}, Field::U8{1}));
// One two-byte field cannot fill three bytes.
static_assert(!Field::tiles(3, Field::U16LE{0}));

} // namespace

TEST(Record, EveryFieldKindAtItsOffsetAndBack)
{
    RecordWriter w(Size);
    w.put(Layout::Flag, 0x81)
        .put(Layout::Little, 0x1234)
        .put(Layout::Big, 0x1234)
        .put(Layout::Signed, -2)
        .put(Layout::Levels, {7, 8, 9})
        .put(Layout::Name, QString::fromUtf8("a한글"))
        .put(Layout::Spare, QByteArrayView("xy"));
    // "a" + two Hangul characters in CP949 is 5 bytes; the field pads to 7.
    const QByteArray expected = bytes({0x81, 0x34, 0x12, 0x12, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 7, 8, 9,
                                       'a', 0xC7, 0xD1, 0xB1, 0xDB, 0, 0, 'x', 'y', 0, 0, 0});
    // -2 as I32LE is FE FF FF FF, and 0x1234 is 34 12 little-endian but 12 34 big-endian.
    EXPECT_EQ(w.bytes().toHex(' '), expected.toHex(' '));

    const RecordReader r(expected);
    EXPECT_TRUE(r.holds(Size));
    EXPECT_EQ(r.get(Layout::Flag), 0x81);
    EXPECT_EQ(r.get(Layout::Little), 0x1234);
    EXPECT_EQ(r.get(Layout::Big), 0x1234);
    EXPECT_EQ(r.get(Layout::Signed), -2);
    EXPECT_EQ(r.get(Layout::Levels), (std::array<quint8, 3>{7, 8, 9}));
    EXPECT_EQ(r.get(Layout::Name), QString::fromUtf8("a한글"));
    EXPECT_EQ(r.get(Layout::Spare), bytes({'x', 'y', 0, 0, 0}));
}

TEST(Record, TextIsCutWholeAndFullFieldsHaveNoTerminator)
{
    struct Row {
        QString text;
        QByteArray field; // the 4 bytes written
        QString readBack;
    };
    const Row rows[] = {
        {QStringLiteral("abcd"), QByteArray("abcd"), QStringLiteral("abcd")},
        {QStringLiteral("abcdef"), QByteArray("abcd"), QStringLiteral("abcd")},
        // the second Hangul character would need bytes 5 and 6: dropped whole
        {QString::fromUtf8("a한글"), bytes({'a', 0xC7, 0xD1, 0}), QString::fromUtf8("a한")},
        {QString(), QByteArray(4, '\0'), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        RecordWriter w(6);
        w.put(Field::Text{1, 4}, row.text);
        // The field sits at offset 1 in a 6-byte record, so bytes 0 and 5 staying zero shows the
        // writer never goes past the field's width.
        EXPECT_EQ(w.bytes(), QByteArray(1, '\0') + row.field + QByteArray(1, '\0'));
        EXPECT_EQ(RecordReader(w.bytes()).get(Field::Text{1, 4}), row.readBack);
    }
    // Text stops at the first zero byte; what follows it is not text.
    EXPECT_EQ(RecordReader(QByteArrayView("ab\0cd", 5)).get(Field::Text{0, 5}), QStringLiteral("ab"));
}

TEST(Record, ShortInputReadsAsZeroFilled)
{
    const QByteArray head = bytes({0x81, 0x34, 0x12, 0x12});
    const RecordReader r(head);
    EXPECT_FALSE(r.holds(Size));
    EXPECT_EQ(r.size(), 4);
    // Only bytes 0–3 exist, so Flag and Little are whole, Big is half there, and every later field
    // lies wholly past the end.
    EXPECT_EQ(r.get(Layout::Flag), 0x81);
    EXPECT_EQ(r.get(Layout::Little), 0x1234);
    EXPECT_EQ(r.get(Layout::Big), 0x1200); // second byte beyond the end
    EXPECT_EQ(r.get(Layout::Signed), 0);
    EXPECT_EQ(r.get(Layout::Levels), (std::array<quint8, 3>{}));
    EXPECT_EQ(r.get(Layout::Name), QString());
    EXPECT_EQ(r.get(Layout::Spare), QByteArray(5, '\0'));

    // a text field cut by the end of the input ends there
    EXPECT_EQ(RecordReader(QByteArrayView("abc")).get(Field::Text{1, 10}), QStringLiteral("bc"));
    // An empty input still reads, as zero.
    EXPECT_EQ(RecordReader(QByteArrayView()).get(Field::U32LE{0}), 0u);
}

TEST(Record, BytesAreCutOrPaddedToTheirWidth)
{
    RecordWriter w(4);
    w.put(Field::Bytes{0, 2}, QByteArrayView("wxyz"));
    w.put(Field::Bytes{2, 2}, QByteArrayView("q"));
    // "wxyz" is cut to its two-byte width, and "q" is padded with a zero.
    EXPECT_EQ(w.bytes(), bytes({'w', 'x', 'q', 0}));
}
