#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <array>

struct CommitResult;

class QTextDocument;

// The files of a four-line CDMA text NAME: NAME.cdm to NAME.cdm4 (the lines
// as rich text), NAME.rbc (the colour map) and NAME.bzp (the lines rendered
// at board size).
namespace CdmaText {

inline constexpr int LineCount = 4;
inline constexpr int MaxLineChars = 40;
// The lines' own text colour; a run without a colour of its own shows it.
inline const QColor LineColor = QColor(255, 255, 0);

using Lines = std::array<const QTextDocument *, LineCount>;

// Line 0..3 of the text whose first line is cdmPath: ".cdm", ".cdm2", ".cdm3", ".cdm4".
QString linePath(const QString &cdmPath, int line);

// Cells per line of the colour map: two a module.
inline int cellsPerLine(int moduleWidth) { return 2 * qMax(0, moduleWidth); }

// A colour-map cell: '1' pure red, '2' pure green, '3' yellow, '0' anything else.
char colorCode(const QColor &colour);

// The cells of one line: cell p belongs to byte p of the line's text in the
// Korean code page, so a double-byte character colours both of its cells.
// Cells past the text, and a paragraph break's two bytes, are '0'; bytes past
// the last cell are not in the map.
QByteArray FillLineColors(const QTextDocument &line, int cells);

// The whole map: the four lines' cells one after another, no header.
QByteArray colorMap(const Lines &lines, int moduleWidth);

// Runs that carry no colour of their own take the lines' yellow, which is
// what the editor shows for them.
void giveLineColor(QTextDocument *line);

// Reads one line file; false (with *error) when it cannot be read or is no
// rich text (the document then holds what could be read).
bool loadLine(const QString &path, QTextDocument *line, QString *error = nullptr);
// The same from bytes.
bool readLine(const QByteArray &bytes, QTextDocument *line, QString *error = nullptr);

// The lines stacked 16 pixels apart from the top on a black board, each
// running on past the right edge rather than wrapping. Needs a GUI
// application (fonts); elsewhere a black board.
QImage renderBoard(const Lines &lines, int moduleWidth, int moduleHeight, const QString &exeDir);

// Writes the six files of the text whose first line is cdmPath all at once:
// when any of them cannot be written none is changed. False with *error
// naming the file; true with *error when the new files are in but an old one
// could not be removed.
bool save(const Lines &lines, const QString &cdmPath, int moduleWidth, int moduleHeight, const QString &exeDir,
          QString *error = nullptr);
// The same, with the commit's whole outcome (for words in the language in use).
bool save(const Lines &lines, const QString &cdmPath, int moduleWidth, int moduleHeight, const QString &exeDir,
          CommitResult &outcome);

} // namespace CdmaText
