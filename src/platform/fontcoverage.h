#pragma once

#include <QStringList>

namespace FontCoverage {

// Records in the font system that the installed faces of these families
// cover English. The Korean faces hold the Latin letters, but their language
// set leaves English out, and Qt then keeps two copies of every face and size
// for text that mixes Hangul with Latin letters, digits or punctuation (one
// per script), each set up and filled with glyphs on its own: most of the
// extra start-up time of a window in Korean. Runs before the first font is
// used. Faces that already say so, or families not installed, are left as
// they are. Returns how many faces it changed.
int declareEnglish(const QStringList &families);

} // namespace FontCoverage
