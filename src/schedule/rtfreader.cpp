#include "schedule/rtfreader.h"

#include "platform/codepage.h"
#include "schedule/rtfcharset.h"

#include <QColor>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace {

// Nesting beyond this is no text our editors wrote; refusing it keeps the
// group stack bounded.
constexpr int MaxDepth = 512;
// Font size in half-points before any \fs: 24 is 12 points, and \plain returns to it.
constexpr int DefaultHalfPoints = 24;

enum class Dest {
    Text,        // document text
    FieldResult, // a field's shown text: read like Text
    FontTable,
    ColorTable,
    Skip,        // read for braces only
};

// The character formatting a group carries. Equality decides when buffered bytes or text must be
// flushed as a run of their own.
struct CharState {
    int font = -1; // font number; -1 is the default font
    int halfPoints = DefaultHalfPoints;
    int color = 0; // colour table index; 0 is the automatic colour
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;

    bool operator==(const CharState &) const = default;
};

// One level of the group stack. openGroup copies the enclosing level, so a group inherits its
// parent's state and closeGroup discards whatever changed inside it.
struct Group {
    Dest dest = Dest::Text;
    CharState ch;
    Qt::Alignment align = Qt::AlignLeft;
    int uc = 1; // fallback characters after \uN
};

// charset picks the code page for text in this font and is also stored on each run's format.
struct FontEntry {
    QString name;
    int charset = RtfCharset::Default;
};

// run clears the document and reads from the current position to the end, so each Reader serves
// one input.
class Reader
{
public:
    Reader(const QByteArray &in, QTextDocument *doc) : in_(in), doc_(doc), cursor_(doc) {}

    bool run(QString *error);

private:
    // Input
    int peek() const { return pos_ < in_.size() ? uchar(in_.at(pos_)) : -1; }
    static bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static int hexValue(int c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    Group &top() { return stack_.back(); }
    // Field results are read like document text, so \fldrslt shows a field's text while its
    // instruction group is skipped.
    bool inText() const { return stack_.back().dest == Dest::Text || stack_.back().dest == Dest::FieldResult; }

    void openGroup();
    bool closeGroup(); // false at the end of the outermost group
    void controlWord(const QByteArray &word, bool hasParam, int param);
    void controlSymbol(int c);
    void textByte(uchar b);
    void skipBinary(int count);
    bool consumeFallback();

    // Text
    const char *currentCodePage();
    void flushBytes();
    void appendText(const QString &text);
    void flushText();
    void paragraphBreak();
    void ensureBlock();
    QTextCharFormat formatOf(const CharState &s);

    // Font and colour tables
    void finishFontEntry();
    void finishColor();

    // A reference: the caller's byte array must outlive the Reader, as it does in readRichText.
    const QByteArray &in_;
    qsizetype pos_ = 0;
    QTextDocument *doc_;
    QTextCursor cursor_;
    std::vector<Group> stack_;

    // Code page for the ANSI and default character sets, kept until \ansicpgN names one that
    // codePageName knows.
    int ansiCodePage_ = 1252;
    int defaultFont_ = 0;
    QHash<int, FontEntry> fonts_;
    std::vector<QColor> colors_; // index 0 is the automatic colour (invalid)

    // Font table entry being read
    int entryFont_ = -1;
    int entryCharset_ = RtfCharset::Default;
    QByteArray entryName_;    // bytes not yet decoded
    QString entryNameText_;   // decoded so far (bytes before a \uN)
    bool entryOpen_ = false;

    // Colour being read
    int red_ = 0, green_ = 0, blue_ = 0;
    // Whether the colour being read had any \red, \green or \blue word; a colour without one is
    // the automatic colour.
    bool colorSet_ = false;

    // Text bytes not yet decoded, with the state they were read in
    QByteArray bytes_;
    CharState bytesState_;
    // Decoded text not yet in the document, with its state
    QString text_;
    CharState textState_;
    // A paragraph end not yet taken into the document: the last one of the text
    // is the final paragraph mark, not an empty paragraph.
    bool pendingPar_ = false;
    bool started_ = false;
    Qt::Alignment pendingAlign_ = Qt::AlignLeft;

    int skipFallback_ = 0;
};

// Bytes read before the brace are decoded in the outer group's state before the copy is pushed.
void Reader::openGroup()
{
    flushBytes();
    skipFallback_ = 0;
    stack_.push_back(stack_.back());
}

// Closing a group inside the font table finishes its entry, so an entry wrapped in braces needs no
// trailing ';'.
bool Reader::closeGroup()
{
    flushBytes();
    skipFallback_ = 0;
    if (top().dest == Dest::FontTable && entryOpen_)
        finishFontEntry();
    // The outermost group stays: its state describes the end of the text.
    if (stack_.size() == 1)
        return false;
    stack_.pop_back();
    return true;
}

const char *Reader::currentCodePage()
{
    // Font -1 stands for the \deff font. A font missing from the table reads as Default, that is,
    // the document's ANSI code page.
    const int font = top().ch.font < 0 ? defaultFont_ : top().ch.font;
    const auto it = fonts_.constFind(font);
    const int charset = it == fonts_.constEnd() ? RtfCharset::Default : it->charset;
    return RtfCharset::codePageOfCharset(charset, ansiCodePage_);
}

// Bytes are buffered while the character state stays the same, so a double-byte character written
// as two \'hh escapes is decoded as one. A change of state first decodes what went before.
void Reader::textByte(uchar b)
{
    switch (top().dest) {
    case Dest::Text:
    case Dest::FieldResult:
        if (!bytes_.isEmpty() && !(bytesState_ == top().ch))
            flushBytes();
        if (bytes_.isEmpty())
            bytesState_ = top().ch;
        bytes_.append(char(b));
        break;
    case Dest::FontTable:
        // In the font table ';' ends an entry, and other bytes build the name, kept to 256 bytes.
        if (b == ';') {
            finishFontEntry();
        } else {
            entryOpen_ = true;
            if (entryName_.size() < 256)
                entryName_.append(char(b));
        }
        break;
    // Colour components arrive as control words; here only ';' matters, closing one colour.
    case Dest::ColorTable:
        if (b == ';')
            finishColor();
        break;
    case Dest::Skip:
        break;
    }
}

// The state is swapped to the one the bytes were read in, so currentCodePage and appendText use
// that font, and then it is restored.
void Reader::flushBytes()
{
    if (bytes_.isEmpty())
        return;
    const CharState saved = top().ch;
    top().ch = bytesState_;
    const QString text = CodePage::decode(bytes_, currentCodePage());
    bytes_.clear();
    appendText(text);
    top().ch = saved;
}

// Text joins text_ while the state matches. The first text after a held-back paragraph mark makes
// ensureBlock open the new block before this run starts.
void Reader::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    if (!text_.isEmpty() && !(textState_ == top().ch))
        flushText();
    if (text_.isEmpty()) {
        ensureBlock();
        textState_ = top().ch;
    }
    text_ += text;
}

QTextCharFormat Reader::formatOf(const CharState &s)
{
    QTextCharFormat f;
    const int font = s.font < 0 ? defaultFont_ : s.font;
    const auto it = fonts_.constFind(font);
    // A run always names its font: one the table lacks is the control's own
    // default face, in the character set its bytes were read in.
    const bool known = it != fonts_.constEnd();
    f.setFontFamilies(QStringList{known && !it->name.isEmpty() ? it->name : QStringLiteral("굴림")});
    f.setProperty(RtfCharset::Property, known ? it->charset : RtfCharset::Default);
    // Half-points are halved: \fs21 gives 10.5 points.
    f.setFontPointSize(s.halfPoints / 2.0);
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    f.setFontStrikeOut(s.strike);
    // Colour index 0, an index past the table, or an automatic entry leaves the foreground unset.
    if (s.color > 0 && size_t(s.color) < colors_.size() && colors_[size_t(s.color)].isValid())
        f.setForeground(colors_[size_t(s.color)]);
    return f;
}

void Reader::flushText()
{
    if (text_.isEmpty())
        return;
    // A surrogate without its partner (from \uN) is no character; control
    // characters and the document's own marks (paragraph separators, frame and
    // object marks) would change the structure rather than add text.
    QString clean;
    clean.reserve(text_.size());
    for (qsizetype i = 0; i < text_.size(); ++i) {
        const QChar c = text_.at(i);
        if (c.isHighSurrogate() && i + 1 < text_.size() && text_.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text_.at(++i);
        } else if (c.isSurrogate()) {
            clean += QChar(QChar::ReplacementCharacter);
        } else if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::ParagraphSeparator
                   || c == QChar::ObjectReplacementCharacter || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1
                   || c.unicode() == 0x7F || c.unicode() >= 0xFFFE) {
            continue;
        } else {
            clean += c;
        }
    }
    text_.clear();
    // Cleaning can leave nothing, for example text that held only control characters; then no run
    // is inserted.
    if (!clean.isEmpty())
        cursor_.insertText(clean, formatOf(textState_));
}

// Completes a held-back paragraph mark. Pending text goes into the old block, which takes the
// alignment that was in force at its \par, and then a new block is inserted. Without a pending
// mark it does nothing.
void Reader::ensureBlock()
{
    if (pendingPar_) {
        flushText();
        QTextBlockFormat bf = cursor_.blockFormat();
        bf.setAlignment(pendingAlign_);
        cursor_.setBlockFormat(bf);
        cursor_.insertBlock();
        pendingPar_ = false;
    }
    started_ = true;
}

// Buffered text goes into the current block now, but the break itself waits in pendingPar_. It
// becomes a block only if more text follows, with the alignment the group had at the mark.
void Reader::paragraphBreak()
{
    flushBytes();
    ensureBlock();
    flushText();
    pendingPar_ = true;
    pendingAlign_ = top().align;
}

bool Reader::consumeFallback()
{
    if (skipFallback_ <= 0)
        return false;
    --skipFallback_;
    return true;
}

void Reader::finishFontEntry()
{
    if (entryFont_ >= 0 && !fonts_.contains(entryFont_)) {
        // Bytes the code page does not know and control characters are no
        // part of a face name.
        QString name = entryNameText_
                       + CodePage::decode(entryName_, RtfCharset::codePageOfCharset(entryCharset_, ansiCodePage_));
        name.removeIf([](QChar c) { return c == QChar::ReplacementCharacter || c.unicode() < 0x20 || c == u';'; });
        fonts_.insert(entryFont_, FontEntry{name.trimmed(), entryCharset_});
    }
    entryFont_ = -1;
    entryCharset_ = RtfCharset::Default;
    entryName_.clear();
    entryNameText_.clear();
    entryOpen_ = false;
}

void Reader::finishColor()
{
    // Each ';' appends one colour, up to 4096. Example: {\colortbl;\red255\green0\blue0;} gives
    // index 0 automatic and index 1 red.
    if (colors_.size() < 4096)
        colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
    red_ = green_ = blue_ = 0;
    colorSet_ = false;
}

// A negative count skips nothing, and a count past the end stops there, so pos_ never leaves the
// input.
void Reader::skipBinary(int count)
{
    const qsizetype left = in_.size() - pos_;
    pos_ += qMin<qsizetype>(qMax(count, 0), left);
}

void Reader::controlSymbol(int c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        if (consumeFallback())
            return;
        textByte(uchar(c));
        return;
    case '~':
        if (consumeFallback())
            return;
        if (inText()) {
            flushBytes();
            appendText(QString(QChar(0x00A0)));
        }
        return;
    case '_':
        if (consumeFallback())
            return;
        if (inText()) {
            flushBytes();
            appendText(QString(QChar(0x2011)));
        }
        return;
    case '*':
        // An optional destination: what we do not know of it we do not show.
        top().dest = Dest::Skip;
        return;
    case '\r':
    // A backslash before a raw line end acts as \par.
    case '\n':
        if (inText())
            paragraphBreak();
        return;
    default:
        // \- (optional hyphen), \| and \: (formula and index marks): nothing to show.
        consumeFallback();
        return;
    }
}

void Reader::controlWord(const QByteArray &w, bool hasParam, int param)
{
    Group &g = top();

    // Destinations first: they decide how the rest of the group is read.
    if (w == "fonttbl") {
        g.dest = Dest::FontTable;
        return;
    }
    if (w == "colortbl") {
        g.dest = Dest::ColorTable;
        // A second colour table replaces the first.
        colors_.clear();
        return;
    }
    if (w == "fldrslt") {
        // A field result inside a skipped group stays skipped.
        if (g.dest != Dest::Skip)
            g.dest = Dest::FieldResult;
        return;
    }
    static const QList<QByteArray> skipped = {
        "fldinst", "pict", "object", "stylesheet", "info", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "annotation", "xe", "tc", "txe", "rxe",
        "bkmkstart", "bkmkend", "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator",
        "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "pntext", "pn",
        "nonshppict", "shp", "shppict", "objdata", "result", "filetbl", "private", "userprops",
        "template", "atnid", "atnauthor", "comment", "doccomm", "author", "operator", "title",
    };
    if (skipped.contains(w)) {
        g.dest = Dest::Skip;
        return;
    }

    // Inside a skipped destination, every other word is ignored.
    if (g.dest == Dest::Skip)
        return;

    if (w == "u" && hasParam && g.dest == Dest::FontTable) {
        if (consumeFallback())
            return;
        const int unit = param < 0 ? param + 65536 : param;
        if (unit > 0 && unit <= 0xFFFF && entryNameText_.size() < 256) {
            entryNameText_ += CodePage::decode(entryName_, RtfCharset::codePageOfCharset(entryCharset_, ansiCodePage_));
            entryName_.clear();
            entryNameText_ += QChar(char16_t(unit));
            entryOpen_ = true;
        }
        skipFallback_ = g.uc;
        return;
    }
    if (g.dest == Dest::FontTable) {
        if (w == "f" && hasParam) {
            // A new \f closes the entry before it, even without a ';'.
            if (entryOpen_ || entryFont_ >= 0)
                finishFontEntry();
            entryFont_ = param;
        } else if (w == "fcharset" && hasParam) {
            // Values outside a byte fall back to Default.
            entryCharset_ = param >= 0 && param <= 255 ? param : RtfCharset::Default;
        }
        return;
    }
    if (g.dest == Dest::ColorTable) {
        // A word without a parameter gives 0, and values are clamped, so \red300 gives 255.
        const int v = qBound(0, param, 255);
        if (w == "red") {
            red_ = v;
            colorSet_ = true;
        } else if (w == "green") {
            green_ = v;
            colorSet_ = true;
        } else if (w == "blue") {
            blue_ = v;
            colorSet_ = true;
        }
        return;
    }

    // Header words may stand before the first group of the document.
    if (w == "ansicpg" && hasParam) {
        if (RtfCharset::codePageName(param))
            ansiCodePage_ = param;
        return;
    }
    if (w == "deff" && hasParam) {
        defaultFont_ = param;
        return;
    }
    // Pending bytes are decoded first, and the binary data is stepped over unread.
    if (w == "bin") {
        flushBytes();
        skipBinary(hasParam ? param : 0);
        return;
    }

    // Characters
    if (w == "u" && hasParam) {
        if (consumeFallback())
            return;
        flushBytes();
        const int unit = param < 0 ? param + 65536 : param;
        if (inText() && unit > 0 && unit <= 0xFFFF)
            appendText(QString(QChar(char16_t(unit))));
        skipFallback_ = g.uc;
        return;
    }
    if (consumeFallback())
        return;

    // Page, section and table row ends become paragraph breaks too.
    if (w == "par" || w == "page" || w == "sect" || w == "row") {
        if (inText())
            paragraphBreak();
        return;
    }
    const auto special = [this](char16_t c) {
        if (!inText())
            return;
        flushBytes();
        appendText(QString(QChar(c)));
    };
    if (w == "line") return special(QChar::LineSeparator);
    // Table cells are read as tabs, so a row's cells stay on one line.
    if (w == "tab" || w == "cell") return special(u'\t');
    if (w == "emdash") return special(0x2014);
    if (w == "endash") return special(0x2013);
    if (w == "lquote") return special(0x2018);
    if (w == "rquote") return special(0x2019);
    if (w == "ldblquote") return special(0x201C);
    if (w == "rdblquote") return special(0x201D);
    if (w == "bullet") return special(0x2022);

    // Formatting: pending bytes belong to the old format.
    flushBytes();
    CharState &c = g.ch;
    // A bare word or a nonzero parameter turns a flag on; \b0 turns it off.
    const bool on = !hasParam || param != 0;
    if (w == "plain") {
        const int keepUc = g.uc;
        c = CharState{};
        g.uc = keepUc;
    } else if (w == "f" && hasParam) {
        c.font = param;
    } else if (w == "fs" && hasParam) {
        // Sizes outside 1..3276 half-points are ignored.
        if (param >= 1 && param <= 3276)
            c.halfPoints = param;
    } else if (w == "cf" && hasParam) {
        c.color = qMax(0, param);
    } else if (w == "b") {
        c.bold = on;
    } else if (w == "i") {
        c.italic = on;
    } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth") {
        c.underline = on;
    } else if (w == "ulnone") {
        c.underline = false;
    } else if (w == "strike") {
        c.strike = on;
    } else if (w == "uc" && hasParam) {
        g.uc = qBound(0, param, 16);
    } else if (w == "pard") {
        g.align = Qt::AlignLeft;
    } else if (w == "ql") {
        g.align = Qt::AlignLeft;
    } else if (w == "qr") {
        g.align = Qt::AlignRight;
    } else if (w == "qc") {
        g.align = Qt::AlignHCenter;
    } else if (w == "qj") {
        g.align = Qt::AlignJustify;
    }
}

bool Reader::run(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    doc_->clear();
    cursor_ = QTextCursor(doc_);

    // Leading whitespace is allowed; after it the input must start with {\rtf, or nothing is read
    // beyond clearing the document.
    while (pos_ < in_.size() && (in_.at(pos_) == ' ' || in_.at(pos_) == '\r' || in_.at(pos_) == '\n'
                                 || in_.at(pos_) == '\t'))
        ++pos_;
    if (!in_.mid(pos_, 5).startsWith("{\\rtf"))
        return fail(QStringLiteral("not rich text"));
    // Only the brace is consumed, so \rtf1 is read next as an ordinary control word that changes
    // nothing. The Group pushed here is the outermost one, matched by the final '}'.
    ++pos_;
    stack_.push_back(Group{});

    bool closed = false;
    while (pos_ < in_.size()) {
        const int c = uchar(in_.at(pos_++));
        if (c == '{') {
            // The stack includes the outermost group, so at most 511 braces can be open inside it.
            if (stack_.size() >= MaxDepth)
                return fail(QStringLiteral("groups nested too deep"));
            openGroup();
            continue;
        }
        if (c == '}') {
            // The outermost closing brace ends reading, and anything after it is ignored.
            if (!closeGroup()) {
                closed = true;
                break;
            }
            continue;
        }
        if (c == '\\') {
            const int n = peek();
            // A backslash at the very end ends the input.
            if (n < 0)
                break;
            if (isLetter(n)) {
                QByteArray word;
                // Words longer than 32 letters are cut and so match no known word, but all their
                // letters are consumed.
                while (isLetter(peek())) {
                    if (word.size() < 32)
                        word.append(char(peek()));
                    ++pos_;
                }
                bool hasParam = false;
                bool negative = false;
                qint64 value = 0;
                if (peek() == '-') {
                    negative = true;
                    ++pos_;
                }
                while (peek() >= '0' && peek() <= '9') {
                    hasParam = true;
                    // Digits stop accumulating after nine, so the value stays within int:
                    // \fs12345678901 reads as 123456789.
                    if (value < 100000000)
                        value = value * 10 + (peek() - '0');
                    ++pos_;
                }
                // One space after a word is its delimiter, not text.
                if (peek() == ' ')
                    ++pos_;
                const int param = int(negative ? -value : value);
                controlWord(word, hasParam, param);
            } else if (n == '\'') {
                ++pos_;
                const int hi = hexValue(peek());
                // The second hex digit is looked at only when the first is valid. If either is
                // not, the \' is dropped and the characters after it are read as text.
                const int lo = hi < 0 ? -1 : (pos_ + 1 < in_.size() ? hexValue(uchar(in_.at(pos_ + 1))) : -1);
                if (hi >= 0 && lo >= 0) {
                    pos_ += 2;
                    if (!consumeFallback())
                        textByte(uchar(hi * 16 + lo));
                }
            } else {
                ++pos_;
                controlSymbol(n);
            }
            continue;
        }
        // Raw line ends and NUL are never text and do not count as fallback characters.
        if (c == '\r' || c == '\n' || c == 0)
            continue;
        if (consumeFallback())
            continue;
        if (c == '\t') {
            if (inText()) {
                flushBytes();
                appendText(QStringLiteral("\t"));
            }
            continue;
        }
        // Other raw control characters are dropped, except in the font table, where the name keeps
        // them until finishFontEntry strips them.
        if (c < 0x20 && top().dest != Dest::FontTable)
            continue;
        textByte(uchar(c));
    }

    flushBytes();
    // When the input ends without the closing brace, deeper groups are still open. Cutting the
    // stack to the outermost group gives top() a defined state for the last block's alignment.
    stack_.resize(1);
    // The last paragraph mark ends the text; it opens no new paragraph.
    flushText();
    QTextBlockFormat bf = cursor_.blockFormat();
    bf.setAlignment(pendingPar_ ? pendingAlign_ : top().align);
    cursor_.setBlockFormat(bf);
    // The document keeps what was read even when this reports the unclosed group.
    if (!closed)
        return fail(QStringLiteral("the rich text ends inside a group"));
    return true;
}

} // namespace

// A null document gives false without setting error.
bool readRichText(const QByteArray &rtf, QTextDocument *document, QString *error)
{
    if (!document)
        return false;
    Reader reader(rtf, document);
    return reader.run(error);
}
