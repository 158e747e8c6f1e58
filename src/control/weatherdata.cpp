/*
 * Reads the weather table and the environment table, each 100 fixed-width records, from their
 * files or from downloaded bytes. It also checks downloaded bytes before they may replace a table,
 * and packs the records of one weather region and one environment region into the eight seven-byte
 * entries of the weather frame. LoadWeatherData or the set*Bytes methods fill WeatherTables,
 * FindRegionIndex picks a record by exact name, and buildItems runs record fields through
 * packValue into _STWeatherItem entries, which weatherFrame serializes and frames. Text fields
 * pass through the code page on parse and on serialize, each at its own fixed offset and width.
 */
#include "control/weatherdata.h"

#include "platform/codepage.h"
#include "platform/readablefile.h"
#include "platform/trim.h"
#include "signlink/frames.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QString field(const char *bytes, int offset, int width)
{
    return CodePage::readField(bytes + offset, width);
}

// *exists is false only for a missing file; any other refusal still counts as present, and the
// caller gets whatever f.read returns.
QByteArray readUpTo(const QString &path, int size, bool *exists)
{
    ReadableFile f(path, ReadableFile::Kind::Record);
    *exists = f.refusal() != ReadableFile::Refusal::Missing;
    return f.read(size);
}

} // namespace

// Fields lie back to back, 31+20+10+10+30 = 101 bytes, the record Size, so bytes must point at 101
// readable bytes.
_STWeatherRec _STWeatherRec::parse(const char *b)
{
    _STWeatherRec r;
    r.RegionName = field(b, 0, 31);
    r.FieldA = field(b, 31, 20);
    r.WindDirection = field(b, 51, 10);
    r.FieldB = field(b, 61, 10);
    r.FieldC = field(b, 71, 30);
    return r;
}

// Uses the same widths in the same order as parse, so the written record keeps the file's layout.
QByteArray _STWeatherRec::serialize() const
{
    QByteArray out;
    out += CodePage::fixedField(RegionName, 31);
    out += CodePage::fixedField(FieldA, 20);
    out += CodePage::fixedField(WindDirection, 10);
    out += CodePage::fixedField(FieldB, 10);
    out += CodePage::fixedField(FieldC, 30);
    return out;
}

// The region takes 20 bytes and six 10-byte values follow at 20, 30 … 70: 20 + 60 = 80 bytes, the
// record Size.
_STEnvRec _STEnvRec::parse(const char *b)
{
    _STEnvRec r;
    r.RegionName = field(b, 0, 20);
    for (int i = 0; i < 6; ++i)
        r.Value[i] = field(b, 20 + 10 * i, 10);
    return r;
}

QByteArray _STEnvRec::serialize() const
{
    QByteArray out = CodePage::fixedField(RegionName, 20);
    for (const QString &v : Value)
        out += CodePage::fixedField(v, 10);
    return out;
}

// The Id byte, then Value1's three bytes, then Value2's three: 7 bytes, the entry size that
// FrameSize counts eight times.
QByteArray _STWeatherItem::serialize() const
{
    QByteArray out;
    out.append(char(Id));
    for (quint8 b : Value1)
        out.append(char(b));
    for (quint8 b : Value2)
        out.append(char(b));
    return out;
}

namespace WeatherData {

const std::array<QString, 16> &compassNames()
{
    static const std::array<QString, 16> names = {
        QStringLiteral("북"),   QStringLiteral("북북동"), QStringLiteral("북동"), QStringLiteral("동북동"),
        QStringLiteral("동"),   QStringLiteral("동남동"), QStringLiteral("남동"), QStringLiteral("남남동"),
        QStringLiteral("남"),   QStringLiteral("남남서"), QStringLiteral("남서"), QStringLiteral("서남서"),
        QStringLiteral("서"),   QStringLiteral("서북서"), QStringLiteral("북서"), QStringLiteral("북북서")};
    return names;
}

// Name index i gives i * 22.5 degrees, e.g. the fifth name (index 4) gives 90.
double CompassToDegrees(const QString &name)
{
    const std::array<QString, 16> &names = compassNames();
    for (int i = 0; i < 16; ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i * 22.5;
    }
    return -1;
}

// With 15 significant digits, 'g' gives 22.5 as "22.5" and 90 as "90", with no trailing zeros.
QString degreesText(double degrees)
{
    return QString::number(degrees, 'g', 15);
}

// Worked example: "12.5 " is trimmed to "12.5", start is 2, and the nibbles B B 1 2 A 5 give the
// bytes 0xBB 0x12 0xA5. "-1" gives 0xBB 0xBB 0xB1, because '-' becomes 0xB. Empty text gives 0xBB
// 0xBB 0xBB, the same as an entry's default value.
std::array<quint8, 3> packValue(const QString &text)
{
    const QString t = trimRight(text).left(6);
    std::array<quint8, 6> nibbles;
    nibbles.fill(0xB);
    const int start = 6 - int(t.size());
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        quint8 n = 0xB;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            n = quint8(c.unicode() - '0');
        else if (c == QLatin1Char('.'))
            n = 0xA;
        nibbles[start + i] = n;
    }
    return {quint8(nibbles[0] << 4 | nibbles[1]), quint8(nibbles[2] << 4 | nibbles[3]),
            quint8(nibbles[4] << 4 | nibbles[5])};
}

// Entries are joined in vector order; the framing adds the address, the command and the check byte
// around them.
QByteArray weatherFrame(quint8 address, const std::vector<_STWeatherItem> &items)
{
    QByteArray data;
    for (const _STWeatherItem &item : items)
        data += item.serialize();
    // Always the DLE framing, whatever the configured protocol.
    return Frames::frameWithCheckByte(0, address, Frames::CMD_EMERGENCY_MSG, data);
}

namespace {

// A field of a table record: its width, and whether the frame takes it as a number.
struct TableField {
    int width;
    bool number;
};

// A number as the frame packs it: blank, a decimal number with an optional
// sign, or dashes for a missing value.
bool isNumberField(const QByteArray &text)
{
    // Accepts "12", "-3.", ".5", "+0.25" and "---", and rejects "1e5" and "1,2"; the caller lets a
    // blank field pass before the pattern is tried.
    static const QRegularExpression number(QStringLiteral("^([+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)|-+)$"));
    const QByteArray t = text.trimmed();
    return t.isEmpty() || number.match(QString::fromLatin1(t)).hasMatch();
}

// Records of recordSize bytes with these fields, the first the region name.
QString checkTable(const QByteArray &bytes, int recordSize, std::initializer_list<TableField> fields)
{
    if (bytes.isEmpty())
        return QStringLiteral("the file is empty");
    if (bytes.size() < recordSize)
        return QStringLiteral("the file is shorter than one record (%1 of %2 bytes)").arg(bytes.size()).arg(recordSize);
    bool anyRegion = false;
    // Only whole records are checked, so a tail shorter than recordSize is never examined.
    for (qsizetype record = 0; record + recordSize <= bytes.size(); record += recordSize) {
        qsizetype offset = record;
        for (const TableField &f : fields) {
            const QByteArrayView field = QByteArrayView(bytes).sliced(offset, f.width);
            // A field ends at its first NUL, so NUL padding after the text is not checked for
            // control bytes.
            const qsizetype end = field.indexOf('\0');
            const QByteArray text = (end < 0 ? field : field.first(end)).toByteArray();
            for (qsizetype i = 0; i < text.size(); ++i) {
                const uchar u = uchar(text[i]);
                // offset + i is the byte's position in the whole file, not in the record.
                if (u < 0x20 || u == 0x7F)
                    return QStringLiteral("control byte 0x%1 at byte %2: not a table")
                        .arg(u, 2, 16, QLatin1Char('0'))
                        .arg(offset + i);
            }
            if (f.number && !isNumberField(text))
                return QStringLiteral("no number at byte %1: not a table").arg(offset);
            // Text fields are decoded as CP949, and a replacement character marks bytes that the
            // code page cannot decode.
            if (!f.number && CodePage::fromCp949(text).contains(QChar::ReplacementCharacter))
                return QStringLiteral("no text of the code page at byte %1: not a table").arg(offset);
            // offset equals record only for the first field, the region name; one record with a
            // non-blank name is enough for the table to pass.
            if (offset == record && !text.trimmed().isEmpty())
                anyRegion = true;
            offset += f.width;
        }
    }
    return anyRegion ? QString() : QStringLiteral("no region name in the table");
}

} // namespace

// The widths and kinds follow the _STWeatherRec layout field by field.
QString checkWeatherTable(const QByteArray &bytes)
{
    // Region, value A, wind direction (a compass name), values B and C.
    return checkTable(bytes, _STWeatherRec::Size, {{31, false}, {20, true}, {10, false}, {10, true}, {30, true}});
}

QString checkEnvTable(const QByteArray &bytes)
{
    return checkTable(bytes, _STEnvRec::Size,
                      {{20, false}, {10, true}, {10, true}, {10, true}, {10, true}, {10, true}, {10, true}});
}

} // namespace WeatherData

// An index outside items is ignored silently, and the entry's Id is never touched.
void PackWeatherItem(std::vector<_STWeatherItem> &items, int index, const QString &text1, const QString &text2)
{
    if (index < 0 || index >= int(items.size()))
        return;
    items[index].Value1 = WeatherData::packValue(text1);
    items[index].Value2 = WeatherData::packValue(text2);
}

WeatherTables::WeatherTables()
    : m_weather(WeatherData::RecordCount)
    , m_env(WeatherData::RecordCount)
{
}

void WeatherTables::setWeatherBytes(const QByteArray &bytes)
{
    // The input is cut to 10,100 bytes and then padded with NUL bytes, so each of the 100 records
    // has its full 101 bytes to parse, even when the input is short or empty.
    QByteArray all = bytes.left(WeatherData::WeatherFileSize);
    all.append(WeatherData::WeatherFileSize - all.size(), '\0');
    for (int k = 0; k < WeatherData::RecordCount; ++k)
        m_weather[k] = _STWeatherRec::parse(all.constData() + k * _STWeatherRec::Size);
}

void WeatherTables::setEnvBytes(const QByteArray &bytes)
{
    QByteArray all = bytes.left(WeatherData::EnvFileSize);
    all.append(WeatherData::EnvFileSize - all.size(), '\0');
    for (int k = 0; k < WeatherData::RecordCount; ++k)
        m_env[k] = _STEnvRec::parse(all.constData() + k * _STEnvRec::Size);
}

// The weather file is read first, and returning on its absence leaves both tables as they were. A
// missing environment file is found only after the weather table has already been replaced.
WeatherTables::Load WeatherTables::LoadWeatherData(const QString &sysDir)
{
    bool exists = false;
    const QByteArray weather = readUpTo(sysDir + QStringLiteral("/WeatherData.dat"), WeatherData::WeatherFileSize,
                                        &exists);
    if (!exists)
        return Load::WeatherMissing;
    setWeatherBytes(weather);
    const QByteArray env = readUpTo(sysDir + QStringLiteral("/EnvData.dat"), WeatherData::EnvFileSize, &exists);
    if (!exists)
        return Load::EnvMissing;
    setEnvBytes(env);
    return Load::Ok;
}

int WeatherTables::FindRegionIndex(const QString &name, int kind) const
{
    for (int k = 0; k < WeatherData::RecordCount; ++k) {
        const QString &region = kind == 0 ? m_weather[k].RegionName : m_env[k].RegionName;
        // The comparison is exact and case-sensitive; the callers trim the name they look up, but
        // not the stored names.
        if (region == name)
            return k;
    }
    return -1;
}

bool WeatherTables::buildItems(const QString &weatherRegion, const QString &envRegion,
                               std::vector<_STWeatherItem> &items, int *missing) const
{
    const int w = FindRegionIndex(trimRight(weatherRegion), 0);
    const int e = FindRegionIndex(trimRight(envRegion), 1);
    // When both regions are missing, *missing reports 0 (weather) only.
    if (w < 0 || e < 0) {
        if (missing)
            *missing = w < 0 ? 0 : 1;
        return false;
    }
    items.assign(WeatherData::ItemCount, _STWeatherItem{});
    const _STWeatherRec &wr = m_weather[w];
    // Entry 0 (Id 2) packs the wind direction as degrees text and FieldB. For example, the fifth
    // compass name gives "90", which packs as 0xBB 0xBB 0x90. An unknown name gives "-1".
    items[0].Id = 2;
    PackWeatherItem(items, 0, WeatherData::degreesText(WeatherData::CompassToDegrees(wr.WindDirection)), wr.FieldB);
    items[1].Id = 3;
    PackWeatherItem(items, 1, wr.FieldA, wr.FieldC);
    // Entries 2 to 7 take Value4, Value2, Value3, Value1, Value5, Value6.
    const _STEnvRec &er = m_env[e];
    // Entry 2 + i takes Value[order[i]]; the Ids run 4 to 9, and the second value stays blank
    // (0xBB 0xBB 0xBB).
    static constexpr int order[6] = {3, 1, 2, 0, 4, 5};
    for (int i = 0; i < 6; ++i) {
        items[2 + i].Id = quint8(4 + i);
        PackWeatherItem(items, 2 + i, er.Value[order[i]], QString());
    }
    return true;
}
