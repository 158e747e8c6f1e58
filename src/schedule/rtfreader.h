#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Reads the rich text of the text files (.lag, .lag2, .lag3 and the CDMA texts)
// into a document: fonts with their character sets, colours, point sizes,
// bold, italic, underline, strike-out, paragraph alignment, line breaks and
// tabs. Text bytes are decoded per run in the code page of the current font's
// character set, so a double-byte character whose trail byte is written as a
// plain letter (`\'8cc`) stays whole. Groups marked `\*`, pictures, objects and
// field instructions are skipped; a field keeps its result text. Anything else
// the editor did not write is ignored. Never crashes or loops on any input.
//
// The document is cleared first. Returns false (with *error set) for input that
// is no rich text or that ends inside a group; in the second case the document
// holds what was read before the end.
bool readRichText(const QByteArray &rtf, QTextDocument *document, QString *error = nullptr);
