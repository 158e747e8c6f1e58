/*
 * Maps an effect and a direction of the main or left zone to the sign's one-byte code. Each effect
 * has small direction-to-code tables, searched by pick, plus a code for any direction not listed;
 * Shift, Wipe, Blind, Cover and Test keep separate main and left tables, the other effects share
 * one table or ignore the direction.
 */
#include "schedule/effectcode.h"

#include "schedule/effects.h"

namespace {

// One row of a lookup table: a direction value and the code it maps to.
struct DirCode {
    int direction;
    quint8 code;
};

// The code of the first matching direction, else the code for any other.
template <std::size_t N>
quint8 pick(int direction, const DirCode (&table)[N], quint8 other)
{
    // A linear scan; the directions within each table are distinct, so the order of rows does not
    // change the result.
    for (const DirCode &d : table)
        if (d.direction == direction)
            return d.code;
    return other;
}

} // namespace

quint8 EffectCode(int effect, int direction, EffectZone zone)
{
    // Any zone other than Main is handled as the left zone.
    const bool main = zone == EffectZone::Main;
    switch (effect) {
    case EffectNone:
        return main ? 128 : 0;
    case EffectShift: {
        static const DirCode m[] = {{DirUp, 131}, {DirDown, 132}, {DirLeft, 129}, {DirRight, 130},
                                    {DirClearUp, 3}, {DirClearDown, 4}, {DirClearRight, 2}};
        static const DirCode l[] = {{DirClearUp, 3}, {DirClearDown, 4}, {DirClearRight, 2}};
        // Example: Shift with DirUp gives 131 in the main zone, but 1 in the left zone, whose
        // table lists only the clearing directions.
        return main ? pick(direction, m, 1) : pick(direction, l, 1);
    }
    case EffectWipe: {
        static const DirCode m[] = {{DirUp, 135}, {DirDown, 136}, {DirLeft, 133}, {DirRight, 134},
                                    {DirClearDown, 8}, {DirClearLeft, 5}, {DirClearRight, 6}};
        static const DirCode l[] = {{DirClearDown, 8}, {DirClearLeft, 5}, {DirClearRight, 6}};
        return main ? pick(direction, m, 7) : pick(direction, l, 7);
    }
    case EffectBlind: {
        static const DirCode m[] = {{DirUp, 143}, {DirDown, 144}, {DirLeft, 141}, {DirRight, 142},
                                    {DirClearDown, 16}, {DirClearLeft, 13}, {DirClearRight, 14}};
        static const DirCode l[] = {{DirClearDown, 16}, {DirClearLeft, 13}, {DirClearRight, 14}};
        return main ? pick(direction, m, 15) : pick(direction, l, 15);
    }
    case EffectCurtain: {
        static const DirCode t[] = {{DirDownUp, 18}, {DirUpDown, 17}, {DirRightLeft, 20}};
        // Curtain, Blink and Scroll use one table for both zones, so the zone makes no difference
        // to them.
        return pick(direction, t, 19);
    }
    case EffectBlink: {
        static const DirCode t[] = {{DirReverse, 24}, {DirRed, 21}, {DirGreen, 22}};
        return pick(direction, t, 23);
    }
    case EffectEqualizer:
        // Equalizer and Zoom give one code whatever the direction or zone.
        return 30;
    case EffectScroll: {
        static const DirCode t[] = {{DirLine1, 31}, {DirLine2, 32}, {DirLine3, 33}, {DirLine4, 34}};
        return pick(direction, t, 35);
    }
    case EffectTest: {
        static const DirCode m[] = {{DirUp, 53}, {DirDown, 54}, {DirRight, 52}};
        static const DirCode l[] = {{DirUp, 53}, {DirDown, 54}, {DirLeft, 51}, {DirRight, 52}};
        // The fallbacks differ by zone: main falls back to 51 (so DirLeft in the main zone also
        // gives 51), left falls back to 53.
        return main ? pick(direction, m, 51) : pick(direction, l, 53);
    }
    case EffectCover: { // not in the effect list: only stored schedule files carry it
        static const DirCode m[] = {{DirUp, 139}, {DirDown, 140}, {DirLeft, 137}, {DirRight, 138},
                                    {DirClearDown, 12}, {DirClearLeft, 9}, {DirClearRight, 10}};
        static const DirCode l[] = {{DirClearDown, 12}, {DirClearLeft, 9}, {DirClearRight, 10}};
        return main ? pick(direction, m, 11) : pick(direction, l, 11);
    }
    case EffectZoom:
        return 25;
    default:
        // Every value outside the effects handled above, Cover and Zoom included as handled, ends
        // here; so does any effect above 10.
        return 240;
    }
}
