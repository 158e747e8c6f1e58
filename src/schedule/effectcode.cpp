#include "schedule/effectcode.h"

namespace {

// Direction values of the direction list.
enum Dir {
    NoDir = 0,
    Up = 1,
    Down = 2,
    Left = 3,
    Right = 4,
    ClearUp = 5,
    ClearDown = 6,
    ClearLeft = 7,
    ClearRight = 8,
    DownUp = 9,
    UpDown = 10,
    RightLeft = 11,
    LeftRight = 12,
    Reverse = 15,
    RedDir = 16,
    GreenDir = 17,
    Line1 = 18,
    Line2 = 19,
    Line3 = 20,
    Line4 = 21,
};

struct DirCode {
    int direction;
    quint8 code;
};

// The code of the first matching direction, else the code for any other.
template <std::size_t N>
quint8 pick(int direction, const DirCode (&table)[N], quint8 other)
{
    for (const DirCode &d : table)
        if (d.direction == direction)
            return d.code;
    return other;
}

} // namespace

quint8 EffectCode(int effect, int direction, EffectZone zone)
{
    const bool main = zone == EffectZone::Main;
    switch (effect) {
    case 0: // NoEffect
        return main ? 128 : 0;
    case 1: { // Shift
        static const DirCode m[] = {{Up, 131}, {Down, 132}, {Left, 129}, {Right, 130},
                                    {ClearUp, 3}, {ClearDown, 4}, {ClearRight, 2}};
        static const DirCode l[] = {{ClearUp, 3}, {ClearDown, 4}, {ClearRight, 2}};
        return main ? pick(direction, m, 1) : pick(direction, l, 1);
    }
    case 2: { // Wipe
        static const DirCode m[] = {{Up, 135}, {Down, 136}, {Left, 133}, {Right, 134},
                                    {ClearDown, 8}, {ClearLeft, 5}, {ClearRight, 6}};
        static const DirCode l[] = {{ClearDown, 8}, {ClearLeft, 5}, {ClearRight, 6}};
        return main ? pick(direction, m, 7) : pick(direction, l, 7);
    }
    case 3: { // Blind
        static const DirCode m[] = {{Up, 143}, {Down, 144}, {Left, 141}, {Right, 142},
                                    {ClearDown, 16}, {ClearLeft, 13}, {ClearRight, 14}};
        static const DirCode l[] = {{ClearDown, 16}, {ClearLeft, 13}, {ClearRight, 14}};
        return main ? pick(direction, m, 15) : pick(direction, l, 15);
    }
    case 4: { // Curtain
        static const DirCode t[] = {{DownUp, 18}, {UpDown, 17}, {RightLeft, 20}};
        return pick(direction, t, 19);
    }
    case 5: { // Blink
        static const DirCode t[] = {{Reverse, 24}, {RedDir, 21}, {GreenDir, 22}};
        return pick(direction, t, 23);
    }
    case 6: // Equalizer
        return 30;
    case 7: { // Scroll
        static const DirCode t[] = {{Line1, 31}, {Line2, 32}, {Line3, 33}, {Line4, 34}};
        return pick(direction, t, 35);
    }
    case 8: { // Test
        static const DirCode m[] = {{Up, 53}, {Down, 54}, {Right, 52}};
        static const DirCode l[] = {{Up, 53}, {Down, 54}, {Left, 51}, {Right, 52}};
        return main ? pick(direction, m, 51) : pick(direction, l, 53);
    }
    case 9: { // no name: only stored schedule files carry it
        static const DirCode m[] = {{Up, 139}, {Down, 140}, {Left, 137}, {Right, 138},
                                    {ClearDown, 12}, {ClearLeft, 9}, {ClearRight, 10}};
        static const DirCode l[] = {{ClearDown, 12}, {ClearLeft, 9}, {ClearRight, 10}};
        return main ? pick(direction, m, 11) : pick(direction, l, 11);
    }
    case 10:
        return 25;
    default:
        return 240;
    }
}
