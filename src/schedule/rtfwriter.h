#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a document as the rich text of the text files, in the form other
// tools read and write them: Korean ANSI code page, a font table whose names
// are escaped in their character set's code page, a colour table, and the text
// as `\'hh` bytes in the code page of each run's font (`\uN?` for a character
// that code page lacks). Keeps what the reader reads: fonts with their
// character sets, point sizes in half points, bold, italic, underline,
// strike-out, colours, alignment, line breaks and tabs. readRichText() of the
// result gives the same document back.
QByteArray writeRichText(const QTextDocument &document);
