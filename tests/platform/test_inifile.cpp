#include "platform/inifile.h"

#include <QTemporaryDir>
#include <QFile>

#include <random>
#include <gtest/gtest.h>

namespace {

IniFile fromText(const char *text)
{
    IniFile ini;
    ini.setText(QString::fromUtf8(text));
    return ini;
}

} // namespace

TEST(IniFile, ReadsWithoutCaseAndFirstKeyWins)
{
    IniFile ini = fromText("[Main]\r\nPortUse1 = COM3 \r\nportuse1=COM9\r\nQuoted=\"  a b \"\r\n[other]\nx=1\n");
    EXPECT_EQ(ini.readString("main", "PORTUSE1"), "COM3");
    EXPECT_EQ(ini.readString("Main", "Quoted"), "  a b ");
    EXPECT_EQ(ini.readString("OTHER", "X"), "1");
    EXPECT_EQ(ini.readString("Main", "Missing", "def"), "def");
    EXPECT_EQ(ini.readString("Nope", "x", "d"), "d");
    EXPECT_FALSE(ini.hasKey("other", "PortUse1"));

    // One look-up tells a key that is there but empty from one that is not.
    IniFile blanks = fromText("[Main]\nEmpty=\nSpaces=   \n");
    EXPECT_EQ(blanks.value("main", "empty"), std::optional<QString>(QString()));
    EXPECT_EQ(blanks.value("Main", "Spaces"), std::optional<QString>(QString()));
    EXPECT_EQ(blanks.value("Main", "Missing"), std::nullopt);
    EXPECT_EQ(blanks.value("Nope", "Empty"), std::nullopt);
    EXPECT_EQ(ini.value("main", "PORTUSE1"), std::optional<QString>(QStringLiteral("COM3")));
}

TEST(IniFile, WritesInPlaceAppendsAndKeepsOtherLines)
{
    IniFile ini = fromText("; comment\r\n[Main]\r\nA=1\r\nUnknown=keep me\r\n\r\n[Second]\r\nB=2\r\n");
    ini.writeString("Main", "a", "10");       // replaced where it stands
    ini.writeString("Main", "New", "x");      // end of its section, before the blank separator
    ini.writeString("Third", "C", "3");       // new section at the end
    ini.writeString("second", "B", "");       // empty value
    EXPECT_EQ(ini.text(), QString("; comment\r\n[Main]\r\na=10\r\nUnknown=keep me\r\nNew=x\r\n\r\n"
                                  "[Second]\r\nB=\r\n[Third]\r\nC=3\r\n"));
}

// A value with a line break in it (a file's name) stays on its key's line:
// what follows the break can never be read back as a key of its own, and the
// value reads back as it was.
TEST(IniFile, AValueWithALineBreakCannotAddKeys)
{
    IniFile ini = fromText("[Main]\r\nMulti=0\r\n");
    ini.writeString("Main", "LastSchName", "/x/a\r\nMulti=1\rPaint=evil\n.Sch");
    EXPECT_EQ(ini.text(), QString("[Main]\r\nMulti=0\r\nLastSchName=\"/x/a%0D%0AMulti=1%0DPaint=evil%0A.Sch\"\r\n"));
    IniFile back;
    back.setText(ini.text());
    EXPECT_EQ(back.readString("Main", "Multi"), QStringLiteral("0"));
    EXPECT_FALSE(back.value("Main", "Paint").has_value());
    EXPECT_EQ(back.readString("Main", "LastSchName"), QStringLiteral("/x/a\r\nMulti=1\rPaint=evil\n.Sch"));
    // Any other value is written as it is.
    ini.writeString("Main", "Note", "tab\there \\r not a break");
    back.setText(ini.text());
    EXPECT_EQ(back.readString("Main", "Note"), QStringLiteral("tab\there \\r not a break"));
}

// Every value reads back as itself, in the spelling given here by hand: one
// that reads back when written as it is is written as it is (as older versions
// wrote it, for them to read); any other goes between double quotes with %0D,
// %0A, %5C (a path's own '\') and %25.
TEST(IniFile, EveryValueReadsBackAsWritten)
{
    using Kind = IniFile::ValueKind;
    const struct {
        const char16_t *value;
        Kind kind;
        const char16_t *spelled;
    } rows[] = {
        {u"/d/Data/Sch/Week.Sch", Kind::Path, u"/d/Data/Sch/Week.Sch"},
        {u"/d/Data/Sch/a\nb.Sch", Kind::Path, u"\"/d/Data/Sch/a%0Ab.Sch\""},
        {u"/d/Data/Sch/a\rb.Sch", Kind::Path, u"\"/d/Data/Sch/a%0Db.Sch\""},
        {u"/d/Data/Sch/a\tb.Sch", Kind::Path, u"/d/Data/Sch/a\tb.Sch"},
        {u"/d/Data/Sch/a.Sch\t", Kind::Path, u"\"/d/Data/Sch/a.Sch\t\""},
        {u"/d/Data/Sch/a\\b.Sch", Kind::Path, u"\"/d/Data/Sch/a%5Cb.Sch\""},
        {u"/d/Data/Sch/b.Sch\\", Kind::Path, u"\"/d/Data/Sch/b.Sch%5C\""},
        {u"/d/Data/Sch/a=b;c.Sch", Kind::Path, u"/d/Data/Sch/a=b;c.Sch"},
        {u"/d/Data/Sch/ a.Sch", Kind::Path, u"/d/Data/Sch/ a.Sch"},
        {u"/d/Data/Sch/a.Sch  ", Kind::Path, u"\"/d/Data/Sch/a.Sch  \""},
        {u"/d/Data/Sch/50%0A.Sch", Kind::Path, u"/d/Data/Sch/50%0A.Sch"},
        {u"/d/Data/Sch/50%0A\n.Sch", Kind::Path, u"\"/d/Data/Sch/50%250A%0A.Sch\""},
        {u"/d/Data/Sch/주간 일정.Sch", Kind::Path, u"/d/Data/Sch/주간 일정.Sch"},
        {u"/d/Data/Sch/주간\n일정 .Sch ", Kind::Path, u"\"/d/Data/Sch/주간%0A일정 .Sch \""},
        {u"\u3000넓은 공백\u3000", Kind::Text, u"\"\u3000넓은 공백\u3000\""},
        {u"a\\b", Kind::Text, u"a\\b"},
        {u"a\\b\n", Kind::Text, u"\"a\\b%0A\""},
        {u" gimp", Kind::Text, u"\" gimp\""},
        {u"\"x\"", Kind::Text, u"\"\"x\"\""},
        {u"'x'", Kind::Text, u"\"'x'\""},
        {u"\"x", Kind::Text, u"\"x"},
        {u"\"", Kind::Text, u"\""},
        {u"", Kind::Text, u""},
        {u"%", Kind::Text, u"%"},
        {u" %25 ", Kind::Text, u"\" %2525 \""},
    };
    for (const auto &row : rows) {
        const QString value = QString::fromUtf16(row.value);
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(IniFile::encoded(value, row.kind), QString::fromUtf16(row.spelled));
        IniFile ini = fromText("[Main]\r\nBefore=1\r\nAfter=2\r\n");
        ini.writeString("Main", "Before", value, row.kind);
        IniFile back;
        back.setBytes(ini.text().toUtf8());
        ASSERT_EQ(back.lines().size(), 3);
        EXPECT_EQ(back.value("Main", "Before", row.kind), value);
        EXPECT_EQ(back.storedText("Main", "Before"), IniFile::encoded(value, row.kind));
        EXPECT_EQ(back.readString("Main", "After"), QStringLiteral("2"));
    }
}

// Files written by earlier versions (and by hand) read as they always did:
// a value without a '%' is only trimmed and unquoted, a path's '\' is a '/',
// and a '%' outside double quotes, or not one of the four escapes, is itself.
TEST(IniFile, OlderValuesReadAsBefore)
{
    using Kind = IniFile::ValueKind;
    const struct {
        const char *stored;
        Kind kind;
        const char16_t *read;
    } rows[] = {
        {"C:\\Lumor\\Data\\Sch\\Week.Sch", Kind::Path, u"C:/Lumor/Data/Sch/Week.Sch"},
        {"\"C:\\Lumor\\Data\\Sch\\Week.Sch\"", Kind::Path, u"C:/Lumor/Data/Sch/Week.Sch"},
        {"C:\\Lumor\\Data\\Sch\\Week.Sch", Kind::Text, u"C:\\Lumor\\Data\\Sch\\Week.Sch"},
        {"/d/Data/Sch/a b.Sch", Kind::Path, u"/d/Data/Sch/a b.Sch"},
        {"  '/d/a.Sch'  ", Kind::Path, u"/d/a.Sch"},
        {"'/d/a%0A.Sch'", Kind::Path, u"/d/a%0A.Sch"},
        {"/d/a%0A%5C%25.Sch", Kind::Path, u"/d/a%0A%5C%25.Sch"},
        {"\"50% off %1A %0\"", Kind::Text, u"50% off %1A %0"},
        {"\"%0a%0d%5c\"", Kind::Path, u"\n\r\\"},
        {"\"mixed\\%5C\"", Kind::Path, u"mixed/\\"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stored);
        IniFile ini = fromText((QByteArray("[Main]\r\nKey=") + row.stored + "\r\n").constData());
        EXPECT_EQ(ini.value("Main", "Key", row.kind), QString::fromUtf16(row.read));
    }
}

TEST(IniFile, SaveIsUtf8WithCrLfAndLoadReadsLegacyKorean)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    QFile legacy(path);
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write("[Main]\r\nName=\xC7\xD1\xB1\xDB\r\n"); // "한글" in CP949
    legacy.close();

    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("Main", "Name"), QString::fromUtf8("한글"));
    ini.writeString("Main", "Other", QString::fromUtf8("값"));
    ASSERT_TRUE(ini.save());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Main]\r\nName=\xED\x95\x9C\xEA\xB8\x80\r\nOther=\xEA\xB0\x92\r\n"));
}

TEST(IniFile, SaveToUnwritablePlaceFailsAndLeavesNothing)
{
    IniFile ini(QStringLiteral("/nonexistent-folder/x.ini"));
    ini.writeString("Main", "A", "1");
    EXPECT_FALSE(ini.save());
}

TEST(IniFile, LookupsStayRightAfterManyInsertsAndDuplicateSections)
{
    IniFile ini = fromText("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n[a]\r\nx=shadowed\r\nz=3\r\n");
    for (int i = 0; i < 50; ++i)
        ini.writeString("A", QStringLiteral("k%1").arg(i), QString::number(i));
    ini.writeString("C", "c", "new");
    ini.writeString("B", "y", "20");
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(ini.readString("a", QStringLiteral("K%1").arg(i)), QString::number(i));
    EXPECT_EQ(ini.readString("A", "x"), "1");
    EXPECT_EQ(ini.readString("A", "z", "none"), "none"); // only the first [A] section counts
    EXPECT_EQ(ini.readString("B", "y"), "20");
    EXPECT_EQ(ini.readString("C", "c"), "new");
    // The new keys sit at the end of the first [A], before its blank separator line.
    EXPECT_EQ(ini.lines().at(51), "k49=49");
    EXPECT_EQ(ini.lines().at(52), "");
    EXPECT_EQ(ini.lines().at(53), "[B]");
}

// A UTF-8 file with one line pasted in from an old installation: every line is
// read in its own encoding, and a save writes all of them back as UTF-8.
TEST(IniFile, EncodingIsDecidedLineByLine)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QByteArray head; // what comes before the lines
    } files[] = {{"no BOM", {}}, {"UTF-8 BOM", "\xEF\xBB\xBF"}, {"two UTF-8 BOMs", "\xEF\xBB\xBF\xEF\xBB\xBF"}};
    for (const auto &f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name) + ".ini");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.head + "[Main]\r\nA=\xED\x95\x9C\xEA\xB8\x80\r\n" // "한글" in UTF-8
                           "B=\xC7\xD1\xB1\xDB\r\n"                 // "한글" in CP949
                           "C=caf\xC3\xA9\rD=plain\n");
        out.close();

        IniFile ini(path);
        ASSERT_TRUE(ini.load()) << f.name;
        EXPECT_EQ(ini.readString("Main", "A"), QString::fromUtf8("한글")) << f.name;
        EXPECT_EQ(ini.readString("Main", "B"), QString::fromUtf8("한글")) << f.name;
        EXPECT_EQ(ini.readString("Main", "C"), QString::fromUtf8("café")) << f.name;
        EXPECT_EQ(ini.readString("Main", "D"), QStringLiteral("plain")) << f.name;
        ASSERT_TRUE(ini.save());

        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), QByteArray("[Main]\r\nA=\xED\x95\x9C\xEA\xB8\x80\r\nB=\xED\x95\x9C\xEA\xB8\x80\r\n"
                                            "C=caf\xC3\xA9\r\nD=plain\r\n"))
            << f.name;
        out.close();
    }
}

TEST(IniFile, Utf16FileIsDecidedByItsBom)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("u16.ini");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const QString text = QString::fromUtf8("[Main]\r\nName=한글\r\n");
    out.write(QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
    out.close();
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("Main", "Name"), QString::fromUtf8("한글"));

    // Two marks, big-endian: the section is still found, and a save and a load
    // give the same file again.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray bigEndian("\xFE\xFF\xFE\xFF");
    for (const QChar c : text) {
        bigEndian += char(c.unicode() >> 8);
        bigEndian += char(c.unicode() & 0xFF);
    }
    out.write(bigEndian);
    out.close();
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("Main", "Name"), QString::fromUtf8("한글"));
    ASSERT_TRUE(ini.save());
    const auto fileBytes = [&path] {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray saved = fileBytes();
    EXPECT_TRUE(saved.startsWith("[Main]")) << saved.toHex(' ').toStdString();
    ASSERT_TRUE(ini.load());
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(fileBytes(), saved);
}

// Mutated settings files (line ends, BOMs, high bytes, broken sections): the
// reader keeps lines free of line ends, and what it writes reads back the same.
TEST(IniFile, MutatedInputReadsAndWritesBackConsistently)
{
    std::mt19937 rng(20261214);
    const QByteArray seed("\xEF\xBB\xBF[Main]\r\nPortUse1=COM1\r\nName=\xC7\xD1\xB1\xDB\r\n[Other]\nA = \"x\"\r\n");
    const char pieces[] = {'\r', '\n', '[', ']', '=', ';', '"', '\xC7', '\xED', '\xFF', '\xFE', '\0', 'a'};
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = seed;
        for (int m = 0, n = 1 + int(rng() % 8); m < n; ++m) {
            const int at = int(rng() % (bytes.size() + 1));
            switch (rng() % 3) {
            case 0: bytes.insert(at, pieces[rng() % sizeof pieces]); break;
            case 1: if (at < bytes.size()) bytes.remove(at, 1 + int(rng() % 4)); break;
            default: if (at < bytes.size()) bytes[at] = char(rng() & 0xFF); break;
            }
        }
        IniFile ini;
        ini.setBytes(bytes);
        for (const QString &line : ini.lines())
            ASSERT_FALSE(line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')));
        ini.writeString("Main", "PortUse1", "COM2");
        ASSERT_EQ(ini.readString("main", "portuse1"), QStringLiteral("COM2"));
        // Any value, of either kind, reads back as itself.
        const char valuePieces[] = {'\r', '\n', '\t', ' ', '%', '0', 'A', 'D', '5', 'C', '2', '\\', '"', '\'', '=', ';', '['};
        QString value;
        for (int n = int(rng() % 10); n > 0; --n)
            value += QLatin1Char(valuePieces[rng() % sizeof valuePieces]);
        const IniFile::ValueKind kind = round % 2 ? IniFile::ValueKind::Path : IniFile::ValueKind::Text;
        ini.writeString("Main", "LastSchName", value, kind);
        ASSERT_EQ(ini.value("Main", "LastSchName", kind), value) << value.toStdString();
        IniFile back;
        back.setBytes(ini.text().toUtf8());
        // A byte-order mark at the very start is the file's, not the text's.
        auto text = [](const IniFile &f) {
            QString t = f.text();
            while (t.startsWith(QChar(0xFEFF)))
                t.remove(0, 1);
            return t;
        };
        ASSERT_EQ(text(back), text(ini)) << bytes.toHex().toStdString();
    }
}
