#pragma once

#include <QString>

// A name (a file's, a folder's, a sign's) as a log line or the status bar
// shows it. A control character in it (a carriage return, a line feed, a tab,
// any other C0 or C1 control, a Unicode line or paragraph separator) and a
// mark or embedding that changes the direction of text (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069) is written as an escape: \r,
// \n, \t, else \xHH, or \uHHHH above 0xFF; a backslash is doubled. So no
// name can break a line of the log or forge one, nor turn round the words
// around it, and every shown name reads back as exactly one name.
QString shownName(const QString &name);

// A whole line for the log or the status bar: control characters that reached
// it raw are escaped as shownName escapes them, and nothing else changes (a
// backslash stays one: the names in the line were shown already). No line of
// the program means to hold one, so this changes only what would break it.
QString withoutControls(const QString &line);
