#pragma once

#include <QByteArray>
#include <QByteArrayView>

struct _STSetup;

// The measurement record at the end of the polled data file (its last 80
// bytes; numbers unsigned 16-bit, low byte first).
struct _STMeasureRec {
    static constexpr int Size = 80;
    qint8 Header1 = 0;      // 2
    qint8 Header2 = 0;      // 3
    qint8 Header3 = 0;      // 4
    quint16 NO2 = 0;        // 16, thousandths
    quint16 O3 = 0;         // 20, thousandths
    quint16 CO = 0;         // 22, tenths
    quint16 SO2 = 0;        // 30, thousandths
    quint16 TotalDust = 0;  // 32
    quint16 FineDust = 0;   // 46
    // The record of 80 bytes (the caller checks there are 80).
    static _STMeasureRec parse(QByteArrayView record);
};

// The six-line display text of the measurements (246 bytes).
namespace EnvDisplay {

inline constexpr int LineSize = 41;
inline constexpr int Size = 6 * LineSize;

// Thresholds of the alert digits, from the settings.
struct Limits {
    float max[4]{};
    float min[4]{};
    qint32 maxInt[2]{}; // fine dust, total dust
    qint32 minInt[2]{};
    static Limits from(const _STSetup &setup);
};

QByteArray BuildEnvDisplay(const _STMeasureRec &rec, const Limits &limits);

} // namespace EnvDisplay
