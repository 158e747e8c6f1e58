#pragma once

#include "language/captiontable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class FLanguage;

// Effect and direction names of the schedule grid, and its column headings.
//
// A schedule item stores its effects and directions as numbers. The grid should
// keep that number with the cell (as item data) and use the name for display
// only: the names come from the language file, can be changed by the user,
// can repeat (the no-effect text may equal an effect name) and differ between
// languages, so turning a shown name back into a number can store the wrong
// value. effectNumber()/dirNumber() are there only for a text typed or picked
// by name where no number is at hand.
namespace EffectNaming {

inline constexpr int EffectCount = 9;    // effects 0 to 8
inline constexpr int DirectionCount = 23; // directions 0 to 22
inline constexpr int FileTypeCount = 25;
inline constexpr quint8 NoValue = 255;   // a zone without an effect
inline const QString UnknownName = QStringLiteral("XXXX");

// Display text of a stored effect or direction number: the list entry for
// 0..size-1, the no-effect text for 128..255, "XXXX" for anything else.
QString effectName(int number, const QStringList &effectNames, const QString &noEffect);
QString dirName(int number, const QStringList &dirNames, const QString &noEffect);

// Number of a name: index of the first exactly equal entry, else 255.
quint8 effectNumber(const QString &name, const QStringList &effectNames);
quint8 dirNumber(const QString &name, const QStringList &dirNames);

// The 25 item-kind names: settings FileType1 to FileType25 in order; a missing
// setting gives an empty name, extra ones are ignored.
QStringList fileTypeNames(const QStringList &fileTypeSettings);

// Captions of the schedule grid's heading row, column 0 first. formWidth is
// the number of zones (1 or less: main only; 2: main and left; 3 or more: all
// three); scheduleTime adds the date and time window column at the end.
QList<Caption> gridHeaderCaptions(int formWidth, bool scheduleTime);
QStringList gridHeaders(const FLanguage &language, int formWidth, bool scheduleTime);

} // namespace EffectNaming
