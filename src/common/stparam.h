#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QtGlobal>

struct _STSetup;

// The 31-byte parameter block the sign reads from its memory card
// ("PARAM000.LMX" in the SD_Memory folder). Hours, minutes and dates are BCD.
// The unnamed bytes are kept so a block read from a file is written back as it was.
struct _STParam
{
    static constexpr int Size = 31;

    quint8 Address = 0;       // 0
    quint8 Reserved1 = 0;     // 1
    quint8 WeekMask = 0;      // 2
    quint8 StartHour = 0;     // 3
    quint8 StartMinute = 0;   // 4
    quint8 EndHour = 0;       // 5
    quint8 EndMinute = 0;     // 6
    quint8 DDayYear = 0;      // 7
    quint8 DDayMonth = 0;     // 8
    quint8 DDayDay = 0;       // 9
    quint8 ModuleWidth = 0;   // 10
    quint8 ModuleHeight = 0;  // 11
    quint8 Reserved12 = 0;    // 12
    quint8 Bright[4] = {};    // 13..16
    quint8 BrightTime[4] = {}; // 17..20
    quint8 BrightnessAuto = 0; // 21
    quint8 CDSMin = 0;        // 22
    quint8 CDSMax = 0;        // 23
    quint8 BrightLow = 0;     // 24
    quint8 BrightHigh = 0;    // 25
    quint8 Reserved26[2] = {}; // 26, 27
    quint8 ModuleHeight2 = 0; // 28: the height again
    quint8 Reserved29[2] = {}; // 29, 30

    // Exactly Size bytes.
    QByteArray serialize() const;
    // Takes the first Size bytes; a shorter input leaves the remaining fields zero.
    static _STParam parse(const QByteArray &bytes);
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
// read or written.
bool RefreshParamFile(const QString &path, const _STSetup &setup, const QDate &today,
                      _STParam *param = nullptr);
