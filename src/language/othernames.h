#pragma once

#include <QString>

// Some captions exist in one language only: the item-kind names a first start
// writes to the settings, the emergency text's effect names, and the captions
// windows keep in one language (mostly Korean). They stay on
// screen as they are; this gives the name in the other language, for a tool
// tip and a screen reader. Empty when the caption is already in the language
// in use, or is not one of those the program itself writes (a name the user
// typed is his own).
namespace OtherNames {

QString nameFor(const QString &caption, bool korean);

} // namespace OtherNames
