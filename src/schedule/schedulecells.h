#pragma once

#include "platform/filenames.h"
#include "platform/trim.h"
#include "schedule/stschitem.h"

#include <QString>
#include <optional>

// How the fields of a schedule record are shown in the grid's cells, and how
// a cell is read back. Pure functions; the grid model and the files use them.
namespace ScheduleCells {

// Text of a value that a cell cannot show.
inline const QString UnknownText = QStringLiteral("XXXX");
// The date cell of a row without a date window.
inline const QString EmptyDate = QStringLiteral("00/00-00 ~ 00/00-00_000");

// An empty cell reads "" or a single blank.
bool isEmptyCell(const QString &text);
// Trailing blanks removed, leading ones kept.
using ::trimRight;

// Effect and direction cells: see schedule/effects.h.

// Speed and time cells: 0..255 in decimal (what the editor offers), else "XXXX".
QString countText(qint32 value);
std::optional<int> countNumber(qint32 value);

// A decimal number as the writer reads it (leading blanks allowed, an
// optional sign, digits only, fits 32 bits).
std::optional<qint32> parseDecimal(const QString &text);

// "MM/DD-HH ~ MM/DD-HH_NNN" from the record's date window.
QString dateText(const _STSchItem &item);
// Reads a date cell at its fixed character positions into the record's
// window; false (and the window untouched) when any of the seven numbers
// does not convert.
bool parseDate(const QString &text, _STSchItem &item);

} // namespace ScheduleCells
