#pragma once

#include <QByteArray>
#include <QString>

// Conversion between the program's text (QString) and the byte encodings that
// the signs and files written by earlier versions or other tools use. Everything goes through
// glibc iconv; unconvertible characters become '?' rather than failing.
namespace CodePage {

// iconv names of the legacy code pages we meet.
inline constexpr const char *Korean = "CP949";   // KS X 1001 / Unified Hangul Code
inline constexpr const char *Johab = "JOHAB";    // code page 1361
inline constexpr const char *Western = "CP1252";
inline constexpr const char *Japanese = "CP932";
inline constexpr const char *ChineseSimplified = "GBK";
inline constexpr const char *ChineseTraditional = "BIG5";

// Bytes in the given code page to text. Invalid sequences become U+FFFD.
QString decode(const QByteArray &bytes, const char *codePage);

// Text to bytes in the given code page. Characters the code page lacks become '?'.
QByteArray encode(const QString &text, const char *codePage);

inline QString fromCp949(const QByteArray &bytes) { return decode(bytes, Korean); }
inline QByteArray toCp949(const QString &text) { return encode(text, Korean); }

// Reads a text file we did not write: a UTF-8 or UTF-16 byte-order mark decides;
// else valid UTF-8 is UTF-8; else the legacy code page.
QString decodeText(const QByteArray &bytes, const char *legacyCodePage = Korean);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const QByteArray &bytes);

// The characters of the text that the code page cannot hold (each once, in
// the order they first appear): encode() would turn them into '?'.
QString unencodable(const QString &text, const char *codePage = Korean);

// Encodes text and cuts it to at most maxBytes without splitting a character
// (a double-byte Hangul character is kept whole or dropped whole).
QByteArray encodeCut(const QString &text, int maxBytes, const char *codePage = Korean);

// Fixed-width text field: encoded, cut as above, then padded with zero bytes to width.
QByteArray fixedField(const QString &text, int width, const char *codePage = Korean);

// Reads a fixed-width text field: bytes up to the first zero byte, decoded.
QString readField(const char *data, int width, const char *codePage = Korean);

} // namespace CodePage
