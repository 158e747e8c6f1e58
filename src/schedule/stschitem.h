#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Item kinds of a schedule row (the record's FileType byte).
enum FileType : quint8 {
    ftText = 0,        // rich text ".lag" for the main board
    ftMiddleText = 1,  // ".mid"
    ftSmallText = 2,   // ".sml": only the preview's copy of an item carries it
    ftImage = 3,       // ".bmp", ".jpg"
    ftFrame = 4,       // frame animation ".lmx"
    ftMessage1 = 5,    // message pages 5..14, named by their kind name
    ftMessageEnd = 14,
    ftInfo1 = 15,      // information pages 15..24, named by their kind name
    ftInfoEnd = 24,
    ftNone = 255,      // empty row or a file of no known kind
};

inline bool isMessageKind(int kind) { return kind >= ftMessage1 && kind <= ftMessageEnd; }
inline bool isInfoKind(int kind) { return kind >= ftInfo1 && kind <= ftInfoEnd; }
// Kinds whose FileName names a content file in one of the data folders.
inline bool isFileKind(int kind) { return kind == ftText || kind == ftMiddleText || kind == ftImage || kind == ftFrame; }

// A zone (left or right) that a row does not use.
inline constexpr quint8 NoZone = 255;

// One schedule item, as held in memory and as one record of a schedule file
// (.Sch): 273 bytes, no gaps, numbers little-endian, text fields CP949 and
// zero-padded (no terminator when the text fills the field).
struct _STSchItem {
    static constexpr int Size = 273;
    static constexpr int FileNameWidth = 100;

    // Offsets of the fields in the record.
    static constexpr int NoOffset = 0;
    static constexpr int StartPageOffset = 1;
    static constexpr int SendOffset = 9;
    static constexpr int FileTypeOffset = 10;
    static constexpr int SideFileTypeOffset = 11;
    static constexpr int FileNameOffset = 12;
    static constexpr int SideFileNameOffset = 112;
    static constexpr int PartCountOffset = 212;
    static constexpr int SideFormSizeOffset = 216;
    static constexpr int MainEffectOffset = 220;
    static constexpr int MainDirectOffset = 221;
    static constexpr int PageCountOffset = 222;
    static constexpr int SpeedOffset = 226;
    static constexpr int TimeOffset = 230;
    static constexpr int LeftEffectOffset = 234;
    static constexpr int LeftDirectOffset = 235;
    static constexpr int LineCountOffset = 236;
    static constexpr int SideSpeedOffset = 240;
    static constexpr int SideTimeOffset = 244;
    static constexpr int RightEffectOffset = 248;
    static constexpr int RightDirectOffset = 249;
    static constexpr int ExtraOffset = 262;
    static constexpr int WeekMaskOffset = 266;
    static constexpr int OnMonthOffset = 267;
    static constexpr int OnDayOffset = 268;
    static constexpr int OnHourOffset = 269;
    static constexpr int OffMonthOffset = 270;
    static constexpr int OffDayOffset = 271;
    static constexpr int OffHourOffset = 272;

    quint8 No = 0;             // row number
    qint32 StartPage = 0;      // first page in the frame file, or number in its own series
    quint8 Send = 0;           // 1 = valid, to be sent
    quint8 FileType = 0;       // item kind (enum FileType)
    quint8 SideFileType = 0;   // preview only
    QString FileName;          // bare content file name, or the kind name of a page
    QString SideFileName;      // preview only
    qint32 PartCount = 0;      // text parts of a text item (1..3)
    qint32 SideFormSize = 0;   // fixed side part in modules
    quint8 MainEffect = 0;
    quint8 MainDirect = 0;
    qint32 PageCount = 0;      // pages (frames) of the item
    qint32 Speed = 0;
    qint32 Time = 0;
    quint8 LeftEffect = 0;     // NoZone: not used
    quint8 LeftDirect = 0;
    qint32 LineCount = 0;      // preview only
    qint32 SideSpeed = 0;      // preview only
    qint32 SideTime = 0;       // preview only
    quint8 RightEffect = 0;    // NoZone: not used
    quint8 RightDirect = 0;
    qint32 Extra = 0;
    quint8 WeekMask = 0;       // a set bit: that weekday (bit 0 Monday) is NOT selected
    quint8 OnMonth = 0;        // 0: no date window
    quint8 OnDay = 0;
    quint8 OnHour = 0;
    quint8 OffMonth = 0;
    quint8 OffDay = 0;
    quint8 OffHour = 0;

    // The 273 bytes of the record (reserved bytes zero).
    QByteArray serialize() const;
    // Reads one record; false when fewer than Size bytes are given.
    static bool parse(const char *data, qsizetype size, _STSchItem &out);

    bool operator==(const _STSchItem &other) const = default;
};

// True for a name without any folder part: no '/' or '\', not "." or "..",
// not empty. Record names are joined to a data folder, so nothing else may pass.
bool isBareFileName(const QString &name);
