#pragma once

#include <QString>
#include <QTextFormat>

// What the rich-text reader and writer share: how a font's character set picks
// the code page of its `\'hh` bytes, and where a character format keeps the
// character set of its font (the text files name it in their font table).
namespace RtfCharset {

// The character set of a run's font, an int property of its QTextCharFormat.
inline constexpr int Property = QTextFormat::UserProperty + 0x5243;

inline constexpr int Ansi = 0;
inline constexpr int Default = 1;
inline constexpr int Hangul = 129;
inline constexpr int Johab = 130;

// The iconv name of a Windows code page number that we know, else nullptr.
const char *codePageName(int codePage);

// The iconv name of the code page a font of this character set writes its
// bytes in; the ANSI and default sets take the document's `\ansicpgN`.
const char *codePageOfCharset(int charset, int ansiCodePage);

// The character set a font is given when a format carries none: the program
// writes Korean text, so every face is Korean unless it is a known Western one.
int charsetForFamily(const QString &family);

} // namespace RtfCharset
