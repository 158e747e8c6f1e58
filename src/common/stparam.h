#pragma once

#include "common/notice.h"
#include "platform/recordfield.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QtGlobal>

#include <array>

struct _STSetup;

// The 31-byte parameter block the sign reads from its memory card
// ("PARAM000.LMX" in the SD_Memory folder). Hours, minutes and dates are BCD.
// The unnamed bytes are kept so a block read from a file is written back as it was.
struct _STParam
{
    static constexpr int Size = 31;

    // Where each field sits in the block.
    struct Layout {
        static constexpr Field::U8 Address{0};
        static constexpr Field::U8 Reserved1{1};
        static constexpr Field::U8 WeekMask{2};
        static constexpr Field::U8 StartHour{3};
        static constexpr Field::U8 StartMinute{4};
        static constexpr Field::U8 EndHour{5};
        static constexpr Field::U8 EndMinute{6};
        static constexpr Field::U8 DDayYear{7};
        static constexpr Field::U8 DDayMonth{8};
        static constexpr Field::U8 DDayDay{9};
        static constexpr Field::U8 ModuleWidth{10};
        static constexpr Field::U8 ModuleHeight{11};
        static constexpr Field::U8 Reserved12{12};
        static constexpr Field::U8Array<4> Bright{13};
        static constexpr Field::U8Array<4> BrightTime{17};
        static constexpr Field::U8 BrightnessAuto{21};
        static constexpr Field::U8 CDSMin{22};
        static constexpr Field::U8 CDSMax{23};
        static constexpr Field::U8 BrightLow{24};
        static constexpr Field::U8 BrightHigh{25};
        static constexpr Field::U8Array<2> Reserved26{26};
        static constexpr Field::U8 ModuleHeight2{28};
        static constexpr Field::U8Array<2> Reserved29{29};
        static_assert(Field::tiles(Size, Address, Reserved1, WeekMask, StartHour, StartMinute, EndHour, EndMinute,
                                   DDayYear, DDayMonth, DDayDay, ModuleWidth, ModuleHeight, Reserved12, Bright,
                                   BrightTime, BrightnessAuto, CDSMin, CDSMax, BrightLow, BrightHigh, Reserved26,
                                   ModuleHeight2, Reserved29));
    };

    quint8 Address = 0;
    quint8 Reserved1 = 0;
    quint8 WeekMask = 0;
    quint8 StartHour = 0;
    quint8 StartMinute = 0;
    quint8 EndHour = 0;
    quint8 EndMinute = 0;
    quint8 DDayYear = 0;
    quint8 DDayMonth = 0;
    quint8 DDayDay = 0;
    quint8 ModuleWidth = 0;
    quint8 ModuleHeight = 0;
    quint8 Reserved12 = 0;
    std::array<quint8, 4> Bright{};
    std::array<quint8, 4> BrightTime{};
    quint8 BrightnessAuto = 0;
    quint8 CDSMin = 0;
    quint8 CDSMax = 0;
    quint8 BrightLow = 0;
    quint8 BrightHigh = 0;
    std::array<quint8, 2> Reserved26{};
    quint8 ModuleHeight2 = 0; // the height again
    std::array<quint8, 2> Reserved29{};

    // Exactly Size bytes.
    QByteArray serialize() const;
    // Takes the first Size bytes; a shorter input reads as zero-filled.
    static _STParam parse(QByteArrayView bytes);
};

// The decimal digits of value read as hexadecimal (23 gives 0x23). Only the last
// two digits fit the byte (2024 gives 0x24, as the low byte of 0x2024 would);
// a negative value has no BCD form and gives 0.
quint8 toBcd(int value);

// The block written when the file is missing, from the settings and today's date.
_STParam defaultParam(const _STSetup &setup, const QDate &today);

// At every start: an existing file is read (up to Size bytes) and written back
// as exactly Size bytes; a missing one is created from the defaults. *param
// (when given) receives the block. A file that exists but cannot be read is
// left alone and *param unchanged. Returns false when the file could not be
// read or written; *problem (when given) then says why, and names the file.
bool RefreshParamFile(const QString &path, const _STSetup &setup, const QDate &today,
                      _STParam *param = nullptr, NoticeItem *problem = nullptr, bool korean = false);
