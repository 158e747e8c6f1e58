#include "platform/codepage.h"

#include <cerrno>
#include <iconv.h>
#include <string>
#include <vector>

namespace CodePage {

namespace {

// Opening a converter loads and sets up its tables, which costs far more than
// converting a field of a record: each thread keeps the ones it opened (a
// handful of code pages) and starts each conversion from their initial state.
class Converters
{
public:
    ~Converters()
    {
        for (const Open &c : m_open)
            iconv_close(c.cd);
    }
    iconv_t get(const char *to, const char *from)
    {
        for (const Open &c : m_open) {
            if (c.to == to && c.from == from) {
                iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
                return c.cd;
            }
        }
        iconv_t cd = iconv_open(to, from);
        if (cd != reinterpret_cast<iconv_t>(-1))
            m_open.push_back({to, from, cd});
        return cd;
    }

private:
    struct Open {
        std::string to;
        std::string from;
        iconv_t cd;
    };
    std::vector<Open> m_open;
};

// An iconv conversion. Invalid or unconvertible input is replaced
// (replacement bytes are given by the caller) and the conversion goes on.
QByteArray convert(const QByteArray &in, const char *to, const char *from, const QByteArray &replacement,
                   int inputStep)
{
    thread_local Converters converters;
    iconv_t cd = converters.get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    std::vector<char> buf(qMax<qsizetype>(64, in.size() * 4 + 16));
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    while (inLeft > 0) {
        char *outPtr = buf.data();
        size_t outLeft = buf.size();
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buf.data(), static_cast<qsizetype>(buf.size() - outLeft));
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: skip the offending input unit and mark it.
        out.append(replacement);
        size_t skip = qMin<size_t>(static_cast<size_t>(inputStep), inLeft);
        inPtr += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char *outPtr = buf.data();
    size_t outLeft = buf.size();
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buf.data(), static_cast<qsizetype>(buf.size() - outLeft));
    return out;
}

} // namespace

QString decode(const QByteArray &bytes, const char *codePage)
{
    if (bytes.isEmpty())
        return {};
    // U+FFFD in UTF-16LE.
    const QByteArray replacement("\xFD\xFF", 2);
    QByteArray utf16 = convert(bytes, "UTF-16LE", codePage, replacement, 1);
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
}

QByteArray encode(const QString &text, const char *codePage)
{
    if (text.isEmpty())
        return {};
    QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // A UTF-16 unit that the target lacks is replaced by '?'; surrogate pairs
    // are skipped one unit at a time, which yields "??" for them.
    return convert(utf16, codePage, "UTF-16LE", QByteArray("?"), 2);
}

bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int extra;
        unsigned int cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n) // truncated sequence
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const unsigned int minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString decodeText(const QByteArray &bytes, const char *legacyCodePage)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decode(bytes.mid(2), "UTF-16LE");
    if (bytes.startsWith("\xFE\xFF"))
        return decode(bytes.mid(2), "UTF-16BE");
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decode(bytes, legacyCodePage);
}

QString unencodable(const QString &text, const char *codePage)
{
    QString missing;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString character = text.mid(i, len);
        i += len;
        if (missing.contains(character))
            continue;
        if (decode(encode(character, codePage), codePage) != character)
            missing += character;
    }
    return missing;
}

QByteArray encodeCut(const QString &text, int maxBytes, const char *codePage)
{
    if (maxBytes <= 0)
        return {};
    // Most texts fit their field whole.
    QByteArray whole = encode(text, codePage);
    if (whole.size() <= maxBytes)
        return whole;
    QByteArray result;
    // Encode character by character so a cut can only fall between characters.
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QByteArray piece = encode(text.mid(i, len), codePage);
        if (result.size() + piece.size() > maxBytes)
            break;
        result.append(piece);
        i += len;
    }
    return result;
}

QByteArray fixedField(const QString &text, int width, const char *codePage)
{
    QByteArray bytes = encodeCut(text, width, codePage);
    bytes.append(QByteArray(width - bytes.size(), '\0'));
    return bytes;
}

QString readField(const char *data, int width, const char *codePage)
{
    int len = 0;
    while (len < width && data[len] != '\0')
        ++len;
    return decode(QByteArray(data, len), codePage);
}

} // namespace CodePage
