/*
 * Reads and writes the program's settings file through one table of Field records. Each record
 * binds a section and key to a member of an _STSetup by pointer, with a kind and a default.
 * settingsFields builds that table for a given _STSetup. LoadSetup walks it to parse each stored
 * text into its member, falling back to the default. SaveSetup walks it over a copy to write the
 * written keys into the file as loaded. Helpers also bound the board size and map a locale to a
 * language id, and that id to a code or a character set.
 */
#include "common/setup.h"

#include "language/filetexts.h"
#include "language/flanguage.h"
#include "platform/clock.h"
#include "platform/hextext.h"
#include "platform/inifile.h"

#include <QFile>
#include <QList>

#include <cmath>
#include <limits>

namespace {

// Kind selects how a stored text is parsed, and to which member width a parsed number is cut.
enum class Kind { Text, Int8, UInt8, UInt16, Int32, Flag, Real };

// One settings key bound to its member. intDef is also the default of a flag
// (non-zero is true).
struct Field {
    QString section;
    QString key;
    Kind kind;
    // Points into the _STSetup the list was built for, so the list must not outlive it. kind says
    // which type lies behind the pointer.
    void *member;
    // A key with written false is read but never saved, and it does not count against the file
    // being up to date.
    bool written;
    QString textDef;
    qint64 intDef = 0;
    float realDef = 0;
};

// Entries are made only through these helpers, so each fills the default slot its kind reads:
// textDef for text, intDef for the integer kinds and flags, realDef for reals.
class FieldList
{
public:
    QList<Field> fields;

    void text(const char *sec, const QString &key, QString &m, const QString &def, bool written = true)
    {
        fields.append({QString::fromLatin1(sec), key, Kind::Text, &m, written, def});
    }
    void int8(const char *sec, const QString &key, qint8 &m, qint64 def)
    {
        add(sec, key, Kind::Int8, &m, def, true);
    }
    void uint8(const char *sec, const QString &key, quint8 &m, qint64 def)
    {
        add(sec, key, Kind::UInt8, &m, def, true);
    }
    void uint16(const char *sec, const QString &key, quint16 &m, qint64 def)
    {
        add(sec, key, Kind::UInt16, &m, def, true);
    }
    void int32(const char *sec, const QString &key, qint32 &m, qint64 def, bool written = true)
    {
        add(sec, key, Kind::Int32, &m, def, written);
    }
    void flag(const char *sec, const QString &key, bool &m, bool def)
    {
        add(sec, key, Kind::Flag, &m, def ? 1 : 0, true);
    }
    // Real keys are built with written false, so SaveSetup never writes them and LoadSetup never
    // compares them.
    void real(const char *sec, const QString &key, float &m, float def)
    {
        Field f{QString::fromLatin1(sec), key, Kind::Real, &m, false, {}};
        f.realDef = def;
        fields.append(f);
    }

private:
    // Integer kinds and flags share intDef; a flag's default is stored there as 1 or 0.
    void add(const char *sec, const QString &key, Kind kind, void *m, qint64 def, bool written)
    {
        Field f{QString::fromLatin1(sec), key, kind, m, written, {}};
        f.intDef = def;
        fields.append(f);
    }
};

// num("PLCAddr", 3) gives "PLCAddr3"; num("MI", 2) followed by "Font1" gives "MI2Font1".
QString num(const char *prefix, int n, const char *suffix = "")
{
    return QString::fromLatin1(prefix) + QString::number(n) + QString::fromLatin1(suffix);
}

// Every key in the order both operations handle it, which is also the order of
// a file the program creates. Defaults that depend on the moment (the program
// folder, the clock, the member's value before the read) are taken now.
QList<Field> settingsFields(_STSetup &s, const QString &exeDir)
{
    FieldList l;
    const char *M = "Main";
    l.text(M, "PortUse1", s.PortUse1, "COM1");
    l.int8(M, "BaudRate1", s.BaudRate1, 6);
    l.int8(M, "DTR1", s.DTR1, 0);
    l.int8(M, "RTS1", s.RTS1, 0);
    l.uint8(M, "Controler1", s.Controler1, 0);
    l.flag(M, "Direct", s.Direct, true);
    l.text(M, "LastSchName", s.LastSchName, exeDir + "Data/Sch/Lumor.Sch");
    l.flag(M, "ReceiveAuto", s.ReceiveAuto, false);
    l.int32(M, "ModuleWidth", s.ModuleWidth, 6);
    l.int32(M, "ModuleHeight", s.ModuleHeight, 2);
    l.text(M, "IPAddress", s.IPAddress, "127.0.0.1");
    l.int32(M, "IPPort", s.IPPort, 1470);
    l.int32(M, "ServerPort", s.ServerPort, 1470);
    l.text(M, "ServerListenAddress", s.ServerListenAddress, "");
    l.text(M, "ServerAllowedPeers", s.ServerAllowedPeers, "");
    l.flag(M, "DDNS", s.DDNS, false);
    l.flag(M, "ComKind", s.ComKind, false);
    l.flag(M, "Multi", s.Multi, false);
    l.flag(M, "Reverse", s.Reverse, false);
    l.text(M, "LastMultiFile", s.LastMultiFile, exeDir + "Sys/Lumor.Ssf");
    l.text(M, "LastSignBoardName", s.LastSignBoardName, "SignBoard1");
    l.text(M, "DataFile", s.DataFile, "text.dat");
    l.text(M, "OldDataFile", s.OldDataFile, "text.dat");
    // The default is the clock at the moment the list is built, as 14 digits, so a missing key
    // takes the time of that load.
    l.text(M, "DataTime", s.DataTime, Clock::now().toString(QStringLiteral("yyyyMMddhhmmss")));
    l.int32(M, "LogLife", s.LogLife, 7);
    l.flag(M, "LogAutoSave", s.LogAutoSave, true);
    l.flag(M, "Block", s.Block, false);
    l.flag(M, "Ent", s.Ent, true);
    l.int32(M, "ComCloseTotal", s.ComCloseTotal, 10);
    l.int32(M, "ProtocolKind", s.ProtocolKind, 0);
    l.int32(M, "ReceiveData", s.ReceiveData, 0);
    l.int32(M, "LimitSchCnt", s.LimitSchCnt, 60);
    l.flag(M, "ShowInfomation", s.ShowInfomation, true);
    l.flag(M, "DelayRun", s.DelayRun, false);
    l.int32(M, "DelayTime", s.DelayTime, 50);
    l.int32(M, "PacketKind", s.PacketKind, 1);
    l.flag(M, "AniFile", s.AniFile, false);
    l.flag(M, "Converter", s.Converter, false);
    // Empty until the user names one: the paint program is then looked for at
    // each start of it, so one installed later is found.
    l.text(M, "PaintProgram", s.PaintProgram, QString());
    l.text(M, "ConverterProgram", s.ConverterProgram, QString());
    l.flag(M, "BoardView", s.BoardView, false);
    l.flag(M, "ServerDataSetup", s.ServerDataSetup, true);
    l.flag(M, "AutoBright", s.AutoBright, false);
    l.int32(M, "FormWidth", s.FormWidth, 2);
    l.flag(M, "ScheduleTime", s.ScheduleTime, false);
    l.flag(M, "ShowImageText", s.ShowImageText, true);
    // SendInforImage, HomePage and Email are read only. A save leaves whatever the file has for
    // them, or leaves them absent.
    l.int32(M, "SendInforImage", s.SendInforImage, 0, false);
    l.text(M, "HomePage", s.HomePage, "http://www.example.com/", false);
    l.text(M, "Email", s.Email, "mailto:", false);

    const char *D = "D-Day";
    l.int32(D, "DayX1", s.DayX1, 3);
    l.int32(D, "DayY1", s.DayY1, 0);
    l.int32(D, "DayX2", s.DayX2, 2);
    l.int32(D, "DayY2", s.DayY2, 1);
    l.int8(D, "DayColor1", s.DayColor1, 2);
    l.int8(D, "DayColor2", s.DayColor2, 2);
    l.int32(D, "TimeX1", s.TimeX1, 3);
    l.int32(D, "TimeY1", s.TimeY1, 0);
    l.int32(D, "TimeX2", s.TimeX2, 0);
    l.int32(D, "TimeY2", s.TimeY2, 0);
    l.int8(D, "TimeColor1", s.TimeColor1, 2);
    l.int8(D, "TimeColor2", s.TimeColor2, 2);
    l.int32(D, "DDayX1", s.DDayX1, 0);
    l.int32(D, "DDayY1", s.DDayY1, 1);
    l.int32(D, "DDayX2", s.DDayX2, 0);
    l.int32(D, "DDayY2", s.DDayY2, 0);
    l.int8(D, "DDayColor1", s.DDayColor1, 3);
    l.int8(D, "DDayColor2", s.DDayColor2, 3);
    l.int32(D, "DDayYear", s.DDayYear, 2007);
    l.int32(D, "DDayMonth", s.DDayMonth, 1);
    l.int32(D, "DDayDay", s.DDayDay, 1);

    const char *T = "Time";
    l.int32(T, "ReceiveGolfTime", s.ReceiveGolfTime, 60);
    l.flag(T, "PowerBoot", s.PowerBoot, true);
    // Option and every part of StartTime and EndTime default to the member's own value before the
    // read, so a missing or unparsable key leaves the member as it was.
    l.int8(T, "Option", s.Option, s.Option);
    // Each of the two times gives five keys in section Time, named like "StartTime.Month" and
    // "EndTime.Minute".
    for (auto [name, time] : {std::pair<const char *, _STDateTime *>{"StartTime", &s.StartTime},
                              {"EndTime", &s.EndTime}}) {
        const QString p = QString::fromLatin1(name);
        l.uint16(T, p + ".Month", time->Month, time->Month);
        l.uint16(T, p + ".Day", time->Day, time->Day);
        l.uint16(T, p + ".WeekDay", time->WeekDay, time->WeekDay);
        l.uint16(T, p + ".Hour", time->Hour, time->Hour);
        l.uint16(T, p + ".Minute", time->Minute, time->Minute);
    }

    const char *B = "Bright";
    l.int32(B, "BrightR1", s.BrightR1, 200);
    l.int32(B, "BrightG1", s.BrightG1, 200);
    l.int32(B, "BrightR2", s.BrightR2, 250);
    l.int32(B, "BrightG2", s.BrightG2, 250);
    l.int32(B, "BrightR3", s.BrightR3, 200);
    l.int32(B, "BrightG3", s.BrightG3, 200);
    l.int32(B, "BrightR4", s.BrightR4, 150);
    l.int32(B, "BrightG4", s.BrightG4, 150);
    l.text(B, "btTime1", s.btTime1, "6");
    l.text(B, "btTime2", s.btTime2, "10");
    l.text(B, "btTime3", s.btTime3, "18");
    l.text(B, "btTime4", s.btTime4, "22");
    l.flag(B, "BrightnessAuto", s.BrightnessAuto, false);
    l.int32(B, "CDSMin", s.CDSMin, 0);
    l.int32(B, "CDSMax", s.CDSMax, 255);
    l.int32(B, "BrightLow", s.BrightLow, 0);
    l.int32(B, "BrightHigh", s.BrightHigh, 255);
    l.int32(B, "EffectSpeed", s.EffectSpeed, 3);

    const char *E = "EntInfo";
    l.int32(E, "YScreen", s.YScreen, 0);
    l.int32(E, "DisEffect", s.DisEffect, 1);
    l.int32(E, "DisplayCnt", s.DisplayCnt, 5);
    l.int32(E, "FontSize", s.FontSize, 1);
    l.int32(E, "DispKind", s.DispKind, 0);
    l.int32(E, "LModuleCnt", s.LModuleCnt, 0);
    l.int32(E, "RModuleCnt", s.RModuleCnt, 0);
    l.int32(E, "LImageData", s.LImageData, 0);
    l.int32(E, "RImageData", s.RImageData, 0);
    l.int32(E, "FrameLREffect", s.FrameLREffect, 0);
    l.int32(E, "FrameMEffect", s.FrameMEffect, 5);
    l.int32(E, "FrameSpeed", s.FrameSpeed, 4);
    l.int32(E, "FrameDelay", s.FrameDelay, 2);
    l.int32(E, "YStartNum", s.YStartNum, 0);
    l.text(E, "EntData", s.EntData, "123456789012345678901234");
    l.text(E, "EntColor", s.EntColor, "333333333333333333333333");
    l.text(E, "EntUserFont", s.EntUserFont, "e000e001e002e003", false);
    l.int32(E, "emgLeftModule", s.emgLeftModule, 0);
    l.int32(E, "emgRightModule", s.emgRightModule, 0);

    const char *P = "PLC";
    for (int n = 1; n <= 5; ++n) {
        // Keys PLCAddr1..5 and PLCLen1..5 fill array slots 0..4, all with the default "00".
        l.text(P, num("PLCAddr", n), s.PLCAddr[n - 1], "00");
        l.text(P, num("PLCLen", n), s.PLCLen[n - 1], "00");
    }

    const char *F = "FileType";
    l.int32(F, "FileTypeCount", s.FileTypeCount, 5);
    l.int32(F, "MessageCount", s.MessageCount, 0);
    l.int32(F, "InfoFileCount", s.InfoFileCount, 0);
    static const char *const fileTypeDefaults[25] = {
        "Text File", "MiddleText", "SmallText", "Image File", "Frame File",
        "Message1", "Message2", "Message3", "Message4", "Message5",
        "Message6", "Message7", "Message8", "Message9", "MessageEnd",
        "이산화질소", "오  존", "일산화탄소", "아황산가스", "미세먼지",
        "총 먼지", "Info7 File", "Info8 File", "Info9 File", "InfoEnd File"};
    // FileType1 to FileType25 take their defaults by position from fileTypeDefaults, read as
    // UTF-8.
    for (int n = 1; n <= 25; ++n)
        l.text(F, num("FileType", n), s.FileType[n - 1], QString::fromUtf8(fileTypeDefaults[n - 1]));

    const char *I = "MsgInfo";
    const QString colours = QStringLiteral("33333333333333333333");
    for (int n = 1; n <= 6; ++n) {
        _STMsgInfoSetup &b = s.MsgInfo[n - 1];
        const QString p = num("MI", n);
        // The check key is named MICheck1..6, apart from the MI prefix that gives the other keys
        // names like MI1Font1.
        l.flag(I, num("MICheck", n), b.MICheck, true);
        l.int32(I, p + "Font1", b.Font1, 1);
        l.int32(I, p + "Count1", b.Count1, 4);
        l.int32(I, p + "XPos1", b.XPos1, 0);
        l.int32(I, p + "YPos1", b.YPos1, 1);
        l.text(I, p + "ColorData1", b.ColorData1, colours);
        // Only block 1 defaults Font2 to 2; blocks 2 to 6 default it to 0.
        l.int32(I, p + "Font2", b.Font2, n == 1 ? 2 : 0);
        l.int32(I, p + "Count2", b.Count2, 4);
        l.int32(I, p + "XPos2", b.XPos2, 0);
        l.int32(I, p + "YPos2", b.YPos2, 2);
        l.text(I, p + "ColorData2", b.ColorData2, colours);
    }
    l.real(I, "MaxValue1", s.MaxValue1, 0);
    l.real(I, "MinValue1", s.MinValue1, 0);
    l.real(I, "MaxValue2", s.MaxValue2, 0);
    l.real(I, "MinValue2", s.MinValue2, 0);
    l.real(I, "MaxValue3", s.MaxValue3, 0);
    l.real(I, "MinValue3", s.MinValue3, 0);
    l.real(I, "MaxValue4", s.MaxValue4, 0);
    l.real(I, "MinValue4", s.MinValue4, 0);
    // The MaxValue and MinValue keys 5 and 6 are 32-bit integers rather than reals, and they are
    // not written.
    l.int32(I, "MaxValue5", s.MaxValue5, 0, false);
    l.int32(I, "MinValue5", s.MinValue5, 0, false);
    l.int32(I, "MaxValue6", s.MaxValue6, 0, false);
    l.int32(I, "MinValue6", s.MinValue6, 0, false);
    return l.fields;
}

// Decimal, or hexadecimal after "0x"/"0X" when the text is longer than two
// characters. The number must fit 32 bits (hexadecimal up to FFFFFFFF, which
// is -1); anything else is not a number.
bool parseInteger(const QString &text, qint32 *out)
{
    // The hexadecimal branch needs at least one digit after the prefix. "0x" alone falls to the
    // decimal check, which refuses it at the x.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        const std::optional<quint32> v = hexDigitsValue(QStringView(text).mid(2));
        if (!v)
            return false;
        *out = static_cast<qint32>(*v);
        return true;
    }
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A sign counts only as the first character and only with more after it: "-" alone and
        // "1-" are refused, while "+7" reads as 7.
        const bool sign = i == 0 && (c == u'-' || c == u'+') && text.size() > 1;
        if (!sign && !(c >= u'0' && c <= u'9'))
            return false;
    }
    bool ok = false;
    // The digit check leaves only range to test here: "2147483648" parses as a long long but is
    // over qint32's maximum, so it is refused.
    const qlonglong v = text.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    *out = static_cast<qint32>(v);
    return true;
}

// A decimal number with '.' or the locale's decimal separator; no grouping.
bool parseReal(const QString &text, const QLocale &locale, float *out)
{
    // An empty value is refused, so the caller keeps the default.
    if (text.isEmpty())
        return false;
    QString t = text;
    // With a locale whose decimal point is ',', "1,5" becomes "1.5" before the C-locale parse;
    // "1.5" is taken as it is under any locale.
    const QString point = locale.decimalPoint();
    if (!point.isEmpty() && point != QLatin1String("."))
        t.replace(point, QLatin1String("."));
    // The C locale would take "1,500" as 1500; a settings value has no grouping.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = plain.toDouble(t, &ok);
    // Infinity, NaN and magnitudes beyond float's range are refused rather than cast, so the
    // caller keeps the default.
    if (!ok || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return false;
    *out = static_cast<float>(v);
    return true;
}

// Paths in settings files from older Windows installations use '\'.
IniFile::ValueKind valueKind(const Field &f)
{
    // Only these three keys use IniFile's Path kind, for decoding on load and encoding on save;
    // every other key uses Text.
    const bool path = f.key == QLatin1String("LastSchName") || f.key == QLatin1String("LastMultiFile")
                      || f.key == QLatin1String("DataFile");
    return path ? IniFile::ValueKind::Path : IniFile::ValueKind::Text;
}

// Puts a key's stored value (nothing: the key is missing) into its member.
void readField(const Field &f, const std::optional<QString> &stored, const QLocale &locale)
{
    const bool present = stored.has_value();
    const QString value = stored.value_or(QString());
    // A text key that is present takes its stored value even when that value is empty; only a
    // missing key gets textDef.
    if (f.kind == Kind::Text) {
        *static_cast<QString *>(f.member) = present ? value : f.textDef;
        return;
    }
    if (f.kind == Kind::Real) {
        // An unparsable real, like a missing one, ends up as realDef.
        float v = f.realDef;
        if (!present || !parseReal(value, locale, &v))
            v = f.realDef;
        *static_cast<float *>(f.member) = v;
        return;
    }
    // A missing or unparsable integer falls back to intDef, narrowed to 32 bits before the cut to
    // the member's own width below.
    qint32 v = static_cast<qint32>(f.intDef);
    if (!present || !parseInteger(value, &v))
        v = static_cast<qint32>(f.intDef);
    // Cut to the member's width (300 into an 8-bit member is 44).
    switch (f.kind) {
    case Kind::Int8: *static_cast<qint8 *>(f.member) = static_cast<qint8>(v); break;
    case Kind::UInt8: *static_cast<quint8 *>(f.member) = static_cast<quint8>(v); break;
    // A negative value such as -1 becomes 65535 in a 16-bit member.
    case Kind::UInt16: *static_cast<quint16 *>(f.member) = static_cast<quint16>(v); break;
    case Kind::Int32: *static_cast<qint32 *>(f.member) = v; break;
    // A flag is any non-zero integer: "2" reads as true. A save writes it back as "1", so such a
    // file counts as not up to date.
    case Kind::Flag: *static_cast<bool *>(f.member) = v != 0; break;
    default: break;
    }
}

QString writtenValue(const Field &f)
{
    // Each written kind is turned into text that the integer or flag parse above reads back to the
    // same member value.
    switch (f.kind) {
    case Kind::Text: return *static_cast<const QString *>(f.member);
    case Kind::Int8: return QString::number(static_cast<int>(*static_cast<const qint8 *>(f.member)));
    case Kind::UInt8: return QString::number(static_cast<uint>(*static_cast<const quint8 *>(f.member)));
    case Kind::UInt16: return QString::number(static_cast<uint>(*static_cast<const quint16 *>(f.member)));
    case Kind::Int32: return QString::number(*static_cast<const qint32 *>(f.member));
    case Kind::Flag: return *static_cast<const bool *>(f.member) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Real: return QString::number(*static_cast<const float *>(f.member));
    }
    return {};
}

} // namespace

// The board size decides how much of the two colour planes every later step
// (preview, conversion into sign data) touches, so a size the planes cannot
// hold would overflow them. The width is bounded first (1 to 320 modules),
// then the height to what is left (1 to 320 / width), so a wide one-row sign
// keeps its width and the product never exceeds 320 modules.
void BoundBoardSize(_STSetup &s)
{
    // The width is at least 1 before the division. With width 40 and height 12, the width stays 40
    // and the height is bounded to 320 / 40 = 8.
    s.ModuleWidth = qBound(1, s.ModuleWidth, kMaxBoardModules);
    s.ModuleHeight = qBound(1, s.ModuleHeight, kMaxBoardModules / s.ModuleWidth);
}

// upToDate and problem may be null. The settings are filled with defaults even when the file
// cannot be read.
bool LoadSetup(_STSetup &s, const QString &iniPath, const QString &exeDir, const QLocale &locale, bool *upToDate,
               QString *problem)
{
    // A missing file is created empty here. SaveSetup only writes into a file it can load.
    if (!QFile::exists(iniPath)) {
        QFile create(iniPath);
        // Made afresh: a link under the name (to nothing) is not followed.
        if (create.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            create.close();
    }

    IniFile ini(iniPath);
    // SaveSetup loads the file with the same CP949 encoding before it writes.
    const bool readable = ini.load("CP949");
    if (!readable) {
        ini.setText(QString()); // every key takes its default
        if (problem)
            *problem = ini.loadError();
    }

    // The list points into s, so readField writes straight into the caller's settings.
    const QList<Field> fields = settingsFields(s, exeDir);
    // Up to date: every written key is there with the text a save would write.
    bool holdsAll = readable;
    // holdsAll starts false for an unreadable file, so such a file is never up to date whatever
    // its keys give.
    for (const Field &f : fields) {
        const std::optional<QString> text = ini.storedText(f.section, f.key);
        const IniFile::ValueKind kind = valueKind(f);
        // The stored text is decoded for its kind before parsing. The comparison below uses the
        // raw stored text against the encoded text a save would write.
        readField(f, text ? std::optional<QString>(IniFile::decoded(*text, kind)) : std::nullopt, locale);
        // A missing written key is a nullopt, which compares unequal to any text, so it also makes
        // the file out of date.
        holdsAll = holdsAll && (!f.written || text == IniFile::encoded(writtenValue(f), kind));
    }

    // The size before bounding is kept so that a size the bounding changed, which a save would
    // write differently, also marks the file out of date.
    const int width = s.ModuleWidth;
    const int height = s.ModuleHeight;
    BoundBoardSize(s);
    // LangCode follows the locale passed in, not the file. A locale windowsLanguageId does not
    // list gives 0, which langCodeForLangId turns into "eng".
    s.LangCode = langCodeForLangId(windowsLanguageId(locale));
    if (upToDate)
        *upToDate = holdsAll && width == s.ModuleWidth && height == s.ModuleHeight;
    // The result tells only whether the file could be read, not whether it was up to date.
    return readable;
}

bool SaveSetup(const _STSetup &s, const QString &iniPath, QString *error, const FLanguage *language)
{
    // Start from the file as it is now, so lines others wrote are kept.
    IniFile ini(iniPath);
    // A save refuses a file it cannot read rather than writing one from nothing.
    if (!ini.load("CP949")) {
        if (error)
            *error = QStringLiteral("Unable to read ") + iniPath + QStringLiteral(": ") + ini.loadError();
        return false;
    }

    // settingsFields needs writable members, so the const settings are copied. exeDir is empty
    // because the defaults are never written, only the members.
    _STSetup copy = s;
    const QList<Field> fields = settingsFields(copy, QString());
    for (const Field &f : fields) {
        if (f.written)
            ini.writeString(f.section, f.key, writtenValue(f), valueKind(f));
    }

    // The whole file is composed first and replaces the old one in one step,
    // so a failure never leaves it half written.
    FileProblem problem;
    if (!ini.save(&problem)) {
        // The reason names the file itself, or the folder that failed.
        const FLanguage &words = language ? *language : builtInLanguage(false);
        // language may be null; builtInLanguage(false) then gives the words of the message.
        if (error)
            *error = words.either("Unable to write to %1: %2", "%1에 쓸 수 없습니다: %2")
                         .arg(iniPath, fileNotSavedText(problem, words, true));
        return false;
    }
    return true;
}

quint16 windowsLanguageId(const QLocale &locale)
{
    // Only Korean, Japanese, Chinese, Spanish and English get an id. Chinese, Spanish and English
    // are split further by territory, with a fallback id for an unlisted territory. Every other
    // language gives 0.
    const QLocale::Territory t = locale.territory();
    switch (locale.language()) {
    case QLocale::Korean:
        return 0x0412;
    case QLocale::Japanese:
        return 0x0411;
    case QLocale::Chinese:
        switch (t) {
        case QLocale::HongKong: return 0x0C04;
        case QLocale::Taiwan: return 0x0404;
        case QLocale::Singapore: return 0x1004;
        case QLocale::Macao: return 0x1404;
        default: return 0x0804;
        }
    case QLocale::Spanish:
        switch (t) {
        case QLocale::Spain: return 0x040A;
        case QLocale::Mexico: return 0x080A;
        default: return 0x000A;
        }
    case QLocale::English:
        switch (t) {
        case QLocale::UnitedStates: return 0x0409;
        case QLocale::UnitedKingdom: return 0x0809;
        case QLocale::Australia: return 0x0C09;
        case QLocale::Canada: return 0x1009;
        case QLocale::NewZealand: return 0x1409;
        case QLocale::Ireland: return 0x1809;
        case QLocale::SouthAfrica: return 0x1C09;
        case QLocale::Jamaica: return 0x2009;
        case QLocale::Belize: return 0x2809;
        default: return 0x0009;
        }
    default:
        return 0;
    }
}

QString langCodeForLangId(quint16 langId)
{
    // Of the ids windowsLanguageId gives, the Singapore and Macao Chinese ones, every Spanish one
    // but Spain's, and every English one fall to "eng" here.
    switch (langId) {
    case 0x0412: return QStringLiteral("kor");
    case 0x0411: return QStringLiteral("jap");
    case 0x0804: return QStringLiteral("cha");
    case 0x0C04: return QStringLiteral("hong");
    case 0x0404: return QStringLiteral("tai");
    case 0x040A: return QStringLiteral("spain");
    default: return QStringLiteral("eng");
    }
}

int gridCharsetForLangId(quint16 langId)
{
    // Only the Korean, Japanese and default Chinese ids get a character set of their own; every
    // other id, the Hong Kong and Taiwan ones included, gives 1.
    switch (langId) {
    case 0x0412: return 129; // Hangul
    case 0x0411: return 128; // Shift-JIS
    case 0x0804: return 134; // GB2312
    default: return 1;       // default character set
    }
}
