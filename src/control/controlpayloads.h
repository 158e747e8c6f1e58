#pragma once

#include "platform/recordfield.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

struct _STSetup;

// Payloads of the sign control commands and the small readings they need.
// Everything here is pure: values in, bytes or a verdict out.

// Weekday of a date as the sign counts it: Monday 1 to Sunday 7.
int WeekDayNumber(const QDate &date);

// The 7 data bytes of the clock command 'G', all BCD.
struct _STTimeSync {
    static constexpr int Size = 7;
    quint8 Year = 0;    // last two digits
    quint8 Month = 0;
    quint8 Day = 0;
    quint8 WeekDay = 0; // WeekDayNumber
    quint8 Hour = 0;
    quint8 Minute = 0;
    quint8 Second = 0;

    // Built from one reading of the clock.
    static _STTimeSync fromDateTime(const QDateTime &now);
    std::array<quint8, Size> serialize() const;
};

// The two data bytes of the bell 'N': the sound code of the chosen entry of the
// sound list (no choice rings nothing, code 8) and the seconds entry (0 to 9).
QByteArray bellData(int soundIndex, int secondsIndex);

// Colour sent with 'B' by the screen test for the entry of its colour group
// ("Clear", "Yellow", "Green", "Red"); nullopt when no entry is chosen.
std::optional<quint8> screenTestColour(int item);

// The 13 data bytes of the brightness command 'D'.
struct _STBright {
    static constexpr int Size = 13;
    struct Layout {
        static constexpr Field::U8Array<4> Bright{0};
        static constexpr Field::U8Array<4> BrightTime{4};
        static constexpr Field::U8 BrightnessAuto{8};
        static constexpr Field::U8 CDSMin{9};
        static constexpr Field::U8 CDSMax{10};
        static constexpr Field::U8 BrightLow{11};
        static constexpr Field::U8 BrightHigh{12};
        static_assert(Field::tiles(Size, Bright, BrightTime, BrightnessAuto, CDSMin, CDSMax, BrightLow, BrightHigh));
    };
    std::array<quint8, 4> Bright{};     // one per band; never below 10 on the wire
    std::array<quint8, 4> BrightTime{}; // start hours, BCD
    quint8 BrightnessAuto = 0;
    quint8 CDSMin = 0;
    quint8 CDSMax = 0;
    quint8 BrightLow = 0;
    quint8 BrightHigh = 0;

    // From the brightness settings (BrightR1.., btTime1.., BrightnessAuto, the
    // sensor and brightness ranges); a level below 10 goes out as 10.
    static _STBright fromSetup(const _STSetup &setup);
    QByteArray serialize() const;
};

// An hour of the day typed as a decimal number 0 to 23 (trailing blanks cut).
std::optional<int> readDayHour(const QString &text);
// A minute typed as a decimal number 0 to 59.
std::optional<int> readMinute(const QString &text);

// An hour typed on the 12-hour clock with the AM/PM choice (0 AM, 1 PM; no
// choice counts as PM), as the 24-hour value. 12 AM and 0 AM are midnight, 12 PM
// and 0 PM noon; a text that is not 0 to 12 gives nullopt.
std::optional<int> hourFromTwelve(const QString &text, int amPm);

// How a stored 24-hour value is shown: the 12-hour number and PM (0 is
// "00" AM, 12 is "12" PM, 13 is "01" PM).
struct TwelveHour {
    int hour = 0;
    bool pm = false;
};
TwelveHour toTwelveHour(int hour24);

// The 5 data bytes of the on/off time command 'F'.
struct _STOnOffTime {
    static constexpr int Size = 5;
    quint8 WeekMask = 0;  // a set bit for every day that is NOT chosen; bit 0 Monday
    quint8 OnHour = 0;    // BCD, 24-hour
    quint8 OnMinute = 0;
    quint8 OffHour = 0;
    quint8 OffMinute = 0;

    static _STOnOffTime fromSetup(quint8 weekMask, const _STSetup &setup);
    std::array<quint8, Size> serialize() const;
};

// Week mask of the ticked days (index 0 Monday .. 6 Sunday): a bit for every
// day not ticked.
quint8 weekMaskFromTicks(const std::array<bool, 7> &ticked);
// Whether a day (0 Monday .. 6 Sunday) is ticked under a week mask.
inline bool dayTicked(quint8 weekMask, int day) { return (weekMask & (1u << day)) == 0; }

// The 2 data bytes of the board size 'J': height, then width, in modules.
QByteArray boardSizeData(int width, int height);
// A board the program can hold: 1 to 99 modules each way and no more than the
// colour planes' 320 modules in all.
bool boardSizeAllowed(int width, int height);

// Parameter of 'C' for the display type entry ("16D", "8D", "4D"): 16, 9, 4;
// anything else 9.
quint8 displayTypeParameter(int entry);

// Language code set for the language entry ("KOR", "ENG", then two the list
// does not show): "kor", "eng", "jap", "cha"; no entry "eng".
QString languageCodeForEntry(int entry);
// Entry shown for a language code: "kor" 0, "eng" 1, "jap" 2, "cha" 3 (not in
// the list, so none is shown), anything else 0.
int languageEntryForCode(const QString &code);

// A hexadecimal text of the PLC dialog (trailing blanks cut, 1 to 8 digits,
// no prefix, no leading blank); nullopt when it is not one.
std::optional<quint32> readHexText(const QString &text);

// One 6-byte entry of the PLC setup '1': start address (big-endian 32 bits)
// and data length (its low 16 bits, big-endian).
struct _STPlcAddr {
    static constexpr int Size = 6;
    struct Layout {
        static constexpr Field::U32BE Addr{0};
        static constexpr Field::U16BE Len{4};
        static_assert(Field::tiles(Size, Addr, Len));
    };
    quint32 Addr = 0;
    quint16 Len = 0;
    QByteArray serialize() const;
};

inline constexpr int PlcEntries = 5;
// The 30-byte payload of '1' from the five address and length texts. When a
// text is not hexadecimal, bytes is empty and badField names it (0..4 address
// N+1, 5..9 length N-4).
struct PlcPayload {
    QByteArray bytes;
    int badField = -1;
};
PlcPayload plcPayload(const std::array<QString, PlcEntries> &addr, const std::array<QString, PlcEntries> &len);
