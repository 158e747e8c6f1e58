#pragma once

#include "platform/filenames.h"
#include "platform/filesetcommit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextFormat>

class QTextDocument;

// The files of one sign text share a path and differ in their extension:
// NAME.lag, NAME.lag2 and NAME.lag3 (the rich-text parts), NAME.rbc (the
// layout record) and NAME.bzp (the rendered bitmap).
namespace TextFileSet {

// Part 0, 1 or 2 of the text whose part-1 file is lagPath.
QString partPath(const QString &lagPath, int part);
// The part files a text of partCount parts has no use for (NAME.lag3 for
// two parts): a save of fewer parts takes them away with the old set.
QStringList unusedParts(const QString &lagPath, int partCount);


// The editor shows a part at pixel sizes (one pixel an LED); the file keeps
// point sizes. A run's size as the file gave it is kept in this property so
// that saving writes it back unchanged.
inline constexpr int FilePointsProperty = QTextFormat::UserProperty + 0x5450;

// The font of a part nobody has formatted: 굴림체 of 12 pixels (9 points),
// yellow, in the Korean character set.
QTextCharFormat partFont();
// What a run's format lacks of the part's font (colour, face, size); an empty
// format when it lacks nothing. A run without a colour would be drawn in the
// renderer's default colour and written as the automatic colour: neither is
// what the editor shows.
QTextCharFormat missingPartFont(const QTextCharFormat &format);
// Gives the runs between from and to what they lack of the part's font and
// turns their colours into the ones the sign lights (red, green, yellow or
// black). True when a colour had to change: the user should hear of it.
bool fitToSign(QTextDocument *document, int from = 0, int to = -1);

// Point sizes of a document just read become pixel sizes (96 dpi).
void showAtPixelSizes(QTextDocument *document);
// The rich text of a part shown at pixel sizes, with the file's point sizes.
QByteArray richTextOf(const QTextDocument &shown);
// Reads a part file into a document shown at pixel sizes; false (with
// *error) when it cannot be read or is no rich text.
bool loadPart(const QString &path, QTextDocument *document, QString *error = nullptr);
// The bytes of a part file that is rich text; false (with *error) otherwise.
// Lets a load check every file of a text before it changes anything.
bool readPart(const QString &path, QByteArray *bytes, QString *error = nullptr);
// Shows the rich text of a part file read by readPart at pixel sizes.
void showPart(const QByteArray &bytes, QTextDocument *document);

} // namespace TextFileSet
