#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct ScheduleNames;

// The effects and directions of a schedule item: the numbers a schedule file
// stores and the sign data build turns into the sign's codes, and the texts
// the schedule grid shows for them. Everything that reads or offers an effect
// or a direction uses these names instead of bare numbers.

// Effect values (EffectType). 0..8 have names in the effect list; 9 and 10
// have none and only come from stored files: Cover brings the new picture in
// from an edge over the old one, which stays where it is (Shift moves it
// away), and Zoom stretches the picture in or out.
enum EffectType : quint8 {
    EffectNone = 0,
    EffectShift = 1,
    EffectWipe = 2,
    EffectBlind = 3,
    EffectCurtain = 4,
    EffectBlink = 5,
    EffectEqualizer = 6,
    EffectScroll = 7,
    EffectTest = 8,
    EffectCover = 9,
    EffectZoom = 10,
};

// Direction values (DirType), all named.
enum DirType : quint8 {
    DirNone = 0,
    DirUp = 1,
    DirDown = 2,
    DirLeft = 3,
    DirRight = 4,
    DirClearUp = 5,
    DirClearDown = 6,
    DirClearLeft = 7,
    DirClearRight = 8,
    DirDownUp = 9,
    DirUpDown = 10,
    DirRightLeft = 11,
    DirLeftRight = 12,
    DirIn = 13,
    DirOut = 14,
    DirReverse = 15,
    DirRed = 16,
    DirGreen = 17,
    DirLine1 = 18,
    DirLine2 = 19,
    DirLine3 = 20,
    DirLine4 = 21,
    DirLine5 = 22,
};

namespace Effects {

inline constexpr int EffectCount = EffectTest + 1;     // effects with a name
inline constexpr int DirectionCount = DirLine5 + 1;    // directions with a name

// Text of an effect or direction cell: the name of a known value, the
// no-effect text for 128..255 (255: the zone is not used), "XXXX" otherwise.
QString effectText(int value, const ScheduleNames &names);
QString dirText(int value, const ScheduleNames &names);
// The number such a cell keeps with its text: the value, 255 for the
// no-effect text, none for "XXXX".
std::optional<int> effectNumber(int value);
std::optional<int> dirNumber(int value);

} // namespace Effects
