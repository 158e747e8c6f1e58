#pragma once

#include "platform/recordfield.h"

#include <QByteArray>
#include <QByteArrayView>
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
// Kinds 0..24 have names (settings FileType1..FileType25).
inline constexpr int FileTypeKindCount = ftInfoEnd + 1;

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

    // Where each field sits in the record; the two reserved runs stay zero.
    struct Layout {
        static constexpr Field::U8 No{0};
        static constexpr Field::I32LE StartPage{1};
        static constexpr Field::Bytes Reserved5{5, 4};
        static constexpr Field::U8 Send{9};
        static constexpr Field::U8 FileType{10};
        static constexpr Field::U8 SideFileType{11};
        static constexpr Field::Text FileName{12, 100};
        static constexpr Field::Text SideFileName{112, 100};
        static constexpr Field::I32LE PartCount{212};
        static constexpr Field::I32LE SideFormSize{216};
        static constexpr Field::U8 MainEffect{220};
        static constexpr Field::U8 MainDirect{221};
        static constexpr Field::I32LE PageCount{222};
        static constexpr Field::I32LE Speed{226};
        static constexpr Field::I32LE Time{230};
        static constexpr Field::U8 LeftEffect{234};
        static constexpr Field::U8 LeftDirect{235};
        static constexpr Field::I32LE LineCount{236};
        static constexpr Field::I32LE SideSpeed{240};
        static constexpr Field::I32LE SideTime{244};
        static constexpr Field::U8 RightEffect{248};
        static constexpr Field::U8 RightDirect{249};
        static constexpr Field::Bytes Reserved250{250, 12};
        static constexpr Field::I32LE Extra{262};
        static constexpr Field::U8 WeekMask{266};
        static constexpr Field::U8 OnMonth{267};
        static constexpr Field::U8 OnDay{268};
        static constexpr Field::U8 OnHour{269};
        static constexpr Field::U8 OffMonth{270};
        static constexpr Field::U8 OffDay{271};
        static constexpr Field::U8 OffHour{272};
        static_assert(Field::tiles(Size, No, StartPage, Reserved5, Send, FileType, SideFileType, FileName,
                                   SideFileName, PartCount, SideFormSize, MainEffect, MainDirect, PageCount, Speed,
                                   Time, LeftEffect, LeftDirect, LineCount, SideSpeed, SideTime, RightEffect,
                                   RightDirect, Reserved250, Extra, WeekMask, OnMonth, OnDay, OnHour, OffMonth,
                                   OffDay, OffHour));
    };
    static constexpr int FileNameWidth = Layout::FileName.width;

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
    // Reads one record from the first Size bytes; a shorter input reads as zero-filled.
    static _STSchItem parse(QByteArrayView bytes);

    bool operator==(const _STSchItem &other) const = default;
};

// True for a name without any folder part: no '/' or '\', not "." or "..",
// not empty. Record names are joined to a data folder, so nothing else may pass.
bool isBareFileName(const QString &name);
