#pragma once

#include <QtGlobal>

// Which zone an effect code is for: the main part and the left part use
// different codes for some effects and directions.
enum class EffectZone { Main, Left };

// The sign's code for an effect (`EffectType` 0..10) and a direction
// (`DirType` 0..22) of the main or the left part; 240 for an effect the sign
// does not know (255: the part is not used).
quint8 EffectCode(int effect, int direction, EffectZone zone);
