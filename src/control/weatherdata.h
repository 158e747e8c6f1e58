#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

// One region of the weather table (101 bytes a record in WeatherData.dat).
struct _STWeatherRec {
    static constexpr int Size = 101;
    QString RegionName;    // 0, 31 bytes
    QString FieldA;        // 31, 20
    QString WindDirection; // 51, 10: a compass name
    QString FieldB;        // 61, 10
    QString FieldC;        // 71, 30
    static _STWeatherRec parse(const char *bytes);
    QByteArray serialize() const;
};

// One region of the environment table (80 bytes a record in EnvData.dat).
struct _STEnvRec {
    static constexpr int Size = 80;
    QString RegionName;                 // 0, 20 bytes
    std::array<QString, 6> Value;       // Value1 .. Value6 at 20, 30, .. 70, 10 bytes each
    static _STEnvRec parse(const char *bytes);
    QByteArray serialize() const;
};

// One entry of the weather frame: the kind and two packed values (7 bytes).
struct _STWeatherItem {
    quint8 Id = 0;
    std::array<quint8, 3> Value1{0xBB, 0xBB, 0xBB};
    std::array<quint8, 3> Value2{0xBB, 0xBB, 0xBB};
    QByteArray serialize() const;
};

namespace WeatherData {

inline constexpr int RecordCount = 100;
inline constexpr int WeatherFileSize = RecordCount * _STWeatherRec::Size; // 10,100
inline constexpr int EnvFileSize = RecordCount * _STEnvRec::Size;         // 8,000
inline constexpr int ItemCount = 8;
inline constexpr int FrameSize = 7 * ItemCount + 9;                        // 65

// The sixteen compass names, north first, clockwise in steps of 22.5 degrees.
const std::array<QString, 16> &compassNames();
// Degrees of a compass name (letter case ignored), -1 for any other text.
double CompassToDegrees(const QString &name);
// The degrees as the shortest decimal text: "0", "22.5", "337.5", "-1".
QString degreesText(double degrees);
// A value text in six nibbles, right-aligned: trailing blanks cut, at most its
// first six characters; a digit is its value, '.' 0xA, anything else and the
// free nibbles on the left 0xB.
std::array<quint8, 3> packValue(const QString &text);

// Why a downloaded table must not replace the local one ("" when it may): it
// is empty, holds not one whole record or no region name, a field holds
// control bytes, a text field (region, wind direction) is no text of the code
// page or a field the frame packs as a number is none (an error page, binary
// data or text, not a table).
QString checkWeatherTable(const QByteArray &bytes);
QString checkEnvTable(const QByteArray &bytes);

// The weather frame of the entries (DLE framing, command 'T', check byte last).
QByteArray weatherFrame(quint8 address, const std::vector<_STWeatherItem> &items);

} // namespace WeatherData

// The two tables as last read from Sys, and the entries built from them.
class WeatherTables
{
public:
    WeatherTables();

    enum class Load { Ok, WeatherMissing, EnvMissing };
    // Reads both files of the folder (a shorter file leaves the rest zero). A
    // missing weather file changes neither table; a missing environment file
    // keeps only that table.
    Load LoadWeatherData(const QString &sysDir);
    // Tables from bytes (at most the table's size is read).
    void setWeatherBytes(const QByteArray &bytes);
    void setEnvBytes(const QByteArray &bytes);

    // Index of the first record whose name equals name exactly; kind 0 the
    // weather table, else the environment table; -1 when none does.
    int FindRegionIndex(const QString &name, int kind) const;

    const std::vector<_STWeatherRec> &WeatherRecs() const { return m_weather; }
    const std::vector<_STEnvRec> &EnvRecs() const { return m_env; }

    // The eight entries of the regions. False when a region is found in no
    // record (which one in *missing: 0 weather, 1 environment); nothing is built then.
    bool buildItems(const QString &weatherRegion, const QString &envRegion, std::vector<_STWeatherItem> &items,
                    int *missing = nullptr) const;

private:
    std::vector<_STWeatherRec> m_weather;
    std::vector<_STEnvRec> m_env;
};

// Packs text1 and text2 into entry index of items (its Id is the caller's).
void PackWeatherItem(std::vector<_STWeatherItem> &items, int index, const QString &text1, const QString &text2);
