/*
 * Turns a QTextDocument into rich-text bytes in two passes. Writer::run first walks every block
 * and fragment and turns each format into a RunState; stateOf registers each fragment's font and
 * colour as it goes, so fonts_ and colors_ are complete before anything is written. The second
 * pass writes the font and colour tables, then each paragraph. A run gets only the control words
 * whose value changed since the previous run, and its text is encoded through bytesOf in its
 * font's code page. bytesOf caches every encoding it tries, failures included, for the whole
 * document.
 */
#include "schedule/rtfwriter.h"

#include "platform/codepage.h"
#include "schedule/rtfcharset.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

namespace {

// Written as \ansicpg, and passed to codePageOfCharset as the second argument for every font name
// and every run.
constexpr int AnsiCodePage = 949;

// Identifies one font-table entry: two fragments share an entry only when both family and charset
// match, which is what fontIndex compares.
struct FontKey {
    QString family;
    int charset = RtfCharset::Hangul;
    bool operator==(const FontKey &) const = default;
};

// A default RunState is the state before the first run: font 0, 12 points (24 half points), colour
// 0 for the colour table's empty first entry, and every flag off.
struct RunState {
    int font = 0;
    int halfPoints = 24;
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
};

class Writer
{
public:
    explicit Writer(const QTextDocument &doc) : doc_(doc) {}
    QByteArray run();

private:
    FontKey fontOf(const QTextCharFormat &f) const;
    int fontIndex(const FontKey &key);
    int colorIndex(const QColor &c);
    RunState stateOf(const QTextCharFormat &f);
    QByteArray escapeName(const FontKey &key);
    QByteArray encodeText(const QString &text, const char *codePage);
    QByteArray bytesOf(const QString &character, const char *codePage);

    const QTextDocument &doc_;
    // Fonts in order of first use; a run's font field is its index here, and that index is written
    // as \fN.
    QList<FontKey> fonts_;
    // Colours in order of first use; the colour at index i is written as \cf(i+1), because the
    // table's first entry stays empty.
    QList<QRgb> colors_;
    QHash<QString, QByteArray> cache_; // code page + character -> its bytes (empty: none)
};

// Takes the first listed family, or the document's default family when the format names none. An
// explicit numeric charset property is clamped to 0..255 (a stored 300 becomes 255); without one,
// the charset is derived from the family name.
FontKey Writer::fontOf(const QTextCharFormat &f) const
{
    FontKey key;
    const QStringList families = f.fontFamilies().toStringList();
    key.family = families.isEmpty() ? doc_.defaultFont().family() : families.first();
    bool ok = false;
    const int charset = f.property(RtfCharset::Property).toInt(&ok);
    key.charset = ok && f.hasProperty(RtfCharset::Property) ? qBound(0, charset, 255)
                                                            : RtfCharset::charsetForFamily(key.family);
    return key;
}

int Writer::fontIndex(const FontKey &key)
{
    const qsizetype i = fonts_.indexOf(key);
    if (i >= 0)
        return int(i);
    fonts_.append(key);
    return int(fonts_.size() - 1);
}

// Alpha is masked off, so colours that differ only in transparency share an entry. The index is
// 1-based: the first new colour gets 1, a repeat of it gets 1 again, and the next new colour gets
// 2.
int Writer::colorIndex(const QColor &c)
{
    const QRgb rgb = c.rgb() & 0xFFFFFF;
    const qsizetype i = colors_.indexOf(rgb);
    if (i >= 0)
        return int(i) + 1;
    colors_.append(rgb);
    return int(colors_.size());
}

// Changes fonts_ and colors_, which is why run() calls it for every fragment before writing the
// tables. The size falls back from points to pixels, then to the default font, then to 12 points.
RunState Writer::stateOf(const QTextCharFormat &f)
{
    RunState s;
    s.font = fontIndex(fontOf(f));
    double points = f.fontPointSize();
    if (points <= 0 && f.hasProperty(QTextFormat::FontPixelSize))
        points = f.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
    if (points <= 0)
        points = doc_.defaultFont().pointSizeF() > 0 ? doc_.defaultFont().pointSizeF() : 12.0;
    // Rounded to half points and clamped to 1..3276: 10.5 pt gives 21, and 0.2 pt gives 1 rather
    // than 0.
    s.halfPoints = qBound(1, qRound(points * 2), 3276);
    // Without an explicit foreground brush the run keeps colour 0, so the default text colour
    // never enters the table.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        s.color = colorIndex(f.foreground().color());
    // DemiBold or heavier counts as bold; Medium and lighter weights are written as plain.
    s.bold = f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline();
    s.strike = f.fontStrikeOut();
    return s;
}

// Writes one byte as a \'hh escape with lowercase digits: 0xB0 becomes \'b0.
QByteArray hexByte(uchar b)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray out("\\'");
    out.append(digits[b >> 4]);
    out.append(digits[b & 15]);
    return out;
}

QByteArray Writer::escapeName(const FontKey &key)
{
    const char *codePage = RtfCharset::codePageOfCharset(key.charset, AnsiCodePage);
    QByteArray out;
    for (QChar c : key.family) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == ';')
            continue;
        if (u < 0x7F && u != '\\' && u != '{' && u != '}') {
            out += char(u);
            continue;
        }
        const QByteArray bytes = c.isSurrogate() ? QByteArray() : bytesOf(QString(c), codePage);
        if (bytes.isEmpty()) {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
            continue;
        }
        for (char b : bytes)
            out += hexByte(uchar(b));
    }
    return out;
}

// The bytes of one character in the code page, or empty when the code page
// lacks it (checked by decoding again: '?' is a real trail byte in Johab).
QByteArray Writer::bytesOf(const QString &character, const char *codePage)
{
    // The \x01 separator keeps the code page name apart from the character inside the key.
    const QString key = QString::fromLatin1(codePage) + u'\x01' + character;
    const auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
        return *it;
    QByteArray bytes = CodePage::encode(character, codePage);
    // A failed round trip is cached as empty, so later lookups of the same character skip
    // encoding.
    if (CodePage::decode(bytes, codePage) != character)
        bytes.clear();
    cache_.insert(key, bytes);
    return bytes;
}

QByteArray Writer::encodeText(const QString &text, const char *codePage)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '\\' && bytesOf(QString(c), codePage) != "\\") {
            // Johab has the won sign at the backslash's byte.
            out += "\\u92?";
        } else if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (c == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else if (u == 0xA0) {
            out += "\\~";
        } else if (u < 0x20 || u == 0x7F || c == QChar::ObjectReplacementCharacter) {
            continue;
        } else {
            QString character(c);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                character += text.at(++i);
            const QByteArray bytes = bytesOf(character, codePage);
            if (!bytes.isEmpty()) {
                for (char b : bytes)
                    out += hexByte(uchar(b));
            } else {
                for (QChar unit : character)
                    out += "\\u" + QByteArray::number(qint16(unit.unicode())) + '?';
            }
        }
    }
    return out;
}

QByteArray Writer::run()
{
    // Fonts and colours first: the tables stand before the text.
    struct Run {
        QString text;
        RunState state;
    };
    struct Paragraph {
        Qt::Alignment align;
        QList<Run> runs;
    };
    QList<Paragraph> paragraphs;
    // Every block becomes a paragraph, an empty one included, so empty lines come out as a bare
    // \par.
    for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
        Paragraph p;
        p.align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Empty fragments are skipped, so they register no font or colour.
            if (fragment.isValid() && !fragment.text().isEmpty())
                p.runs.append(Run{fragment.text(), stateOf(fragment.charFormat())});
        }
        paragraphs.append(p);
    }
    // A document without text has registered no font, yet \deff0 needs an entry 0, so the default
    // format's font is added.
    if (fonts_.isEmpty())
        fontIndex(fontOf(QTextCharFormat()));

    QByteArray out = "{\\rtf1\\ansi\\ansicpg" + QByteArray::number(AnsiCodePage)
                     + "\\deff0\\deflang1033\\deflangfe1042{\\fonttbl";
    for (qsizetype i = 0; i < fonts_.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + QByteArray::number(fonts_[i].charset) + ' '
               + escapeName(fonts_[i]) + ";}";
    out += "}\r\n";
    // With no explicit colour in any run the colour table is left out, and every \cf written is 0.
    if (!colors_.isEmpty()) {
        out += "{\\colortbl ;";
        for (QRgb c : colors_)
            out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue"
                   + QByteArray::number(qBlue(c)) + ';';
        out += "}\r\n";
    }
    out += "\\viewkind4\\uc1";

    // first forces font, size and colour onto the first run. Flags need writing there only when
    // on, because off is the reader's starting state. cur carries across paragraphs, since \pard
    // resets paragraph properties only.
    bool first = true;
    RunState cur;
    for (const Paragraph &p : paragraphs) {
        out += "\\pard";
        // Centre is tested before right and justify; left alignment writes no word.
        if (p.align & Qt::AlignHCenter)
            out += "\\qc";
        else if (p.align & Qt::AlignRight)
            out += "\\qr";
        else if (p.align & Qt::AlignJustify)
            out += "\\qj";
        // The space ends the preceding control word, so text that starts with a letter is not read
        // as part of it.
        out += ' ';
        for (const Run &r : p.runs) {
            QByteArray words;
            const RunState &s = r.state;
            if (first || s.font != cur.font)
                words += "\\f" + QByteArray::number(s.font);
            if (first || s.halfPoints != cur.halfPoints)
                words += "\\fs" + QByteArray::number(s.halfPoints);
            if (first || s.color != cur.color)
                words += "\\cf" + QByteArray::number(s.color);
            if (first ? s.bold : s.bold != cur.bold)
                words += s.bold ? "\\b" : "\\b0";
            if (first ? s.italic : s.italic != cur.italic)
                words += s.italic ? "\\i" : "\\i0";
            if (first ? s.underline : s.underline != cur.underline)
                words += s.underline ? "\\ul" : "\\ulnone";
            if (first ? s.strike : s.strike != cur.strike)
                words += s.strike ? "\\strike" : "\\strike0";
            first = false;
            cur = s;
            // A run whose state equals the previous run's adds no words, and its text follows the
            // previous text directly.
            if (!words.isEmpty())
                out += words + ' ';
            const FontKey &font = fonts_[s.font];
            // Each run is encoded in its own font's code page, so one paragraph can mix code
            // pages.
            out += encodeText(r.text, RtfCharset::codePageOfCharset(font.charset, AnsiCodePage));
        }
        out += "\\par\r\n";
    }
    out += "}\r\n";
    // The editor's files end with a zero byte after the last brace.
    out += '\0';
    return out;
}

} // namespace

// A new Writer for each call, so the font, colour and encoding caches never carry over from one
// document to the next.
QByteArray writeRichText(const QTextDocument &document)
{
    Writer writer(document);
    return writer.run();
}
