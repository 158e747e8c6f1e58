#pragma once

#include "platform/systemerror.h"
#include "signlink/signlinktarget.h"

#include <QString>

class FLanguage;

// Texts of the refusals the control commands show where the language files
// have no text of their own: Korean when the captions are Korean, else English.
namespace ControlTexts {

// No sign is chosen in the sign box (an empty sign list).
QString noSignSelected(bool korean);
// A band start hour that is not 0 to 23; band is 1 to 4.
QString badBandHour(bool korean, int band, const QString &text);
// An on or off hour that is not 0 to 12 beside AM/PM, or a minute not 0 to 59.
QString badOnOffTime(bool korean, bool offRow, bool minute, const QString &text);
// A board larger than the program can hold.
QString boardTooLarge(bool korean, int width, int height, int maxModules);
// A PLC field that is not hexadecimal; field 0..4 addresses, 5..9 lengths.
QString badPlcField(bool korean, int field, const QString &text);

// The board has no width in modules, so no line of text fits on it.
QString noBoardWidth(bool korean);
// A text longer than one frame can carry (maxBytes per plane).
QString textTooLong(bool korean, int maxBytes);
// A typed value that is no number from 0 to 255.
QString badNumber(bool korean, const QString &text);
// A file that could not be read.
QString unreadableFile(bool korean, const QString &path);
// A file that could not be written, with the reason, all in the language in use.
QString unwritableFile(const FLanguage &language, const QString &path, const FileProblem &problem);

// A failure line with the reason behind it: "text (reason)".
QString withReason(const QString &text, const QString &reason);
// The configured sign could not be reached: where (a port name, or host:port).
QString configuredSignUnreachable(bool korean, const QString &where);
// The second line of such a notice: nothing went out, and why.
QString nothingSent(bool korean, const QString &reason);
// Characters (listed with blanks between them) that the sign's code page
// cannot show, and the question that follows.
QString unencodableCharacters(bool korean, const QString &list);
QString sendAnyway(bool korean);
// Failure texts of commands that have no log text of their own.
QString resetFailed(bool korean);
QString addressChangeFailed(bool korean);
QString normalDisplayFailed(bool korean);
QString emergencyTextFailed(bool korean);
// The colour button's send of the colour table: taken, or not.
QString colourTableSent(bool korean);
QString colourTableNotSent(bool korean);

// The screen test's signs could not be put back to normal display (their
// names, empty for the configured sign alone).
QString testColourLeft(bool korean, const QString &signs);

} // namespace ControlTexts
