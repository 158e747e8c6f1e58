#pragma once

#include "platform/recordfield.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QString>
#include <QtGlobal>

// How a text is laid out on the board.
enum FormKind : quint8 {
    fkNormal = 0,       // one part over the whole board
    fkImgText = 1,      // a side picture, then the text
    fkTextText = 2,     // a fixed side text, then the text
    fkTextTextText = 3, // three parts side by side
};

// The layout record stored beside a text (.rbc), 124 bytes, little-endian.
struct _STTextForm {
    static constexpr int Size = 124;
    // ColPos and RowPos lie within this many pixels either way.
    static constexpr int MaxShift = 999;

    struct Layout {
        static constexpr Field::U8Array<3> BackColor1{0};
        static constexpr Field::U8Array<3> BackColor2{3};
        static constexpr Field::U8Array<3> BackColor3{6};
        static constexpr Field::U8 FormKind{9};
        static constexpr Field::U8 FormCount{10};
        static constexpr Field::U8 PartCount{11};
        static constexpr Field::U8 SideFormSize{12};
        static constexpr Field::U8Array<3> Reserved{13};
        static constexpr Field::I32LE ColPos{16};
        static constexpr Field::I32LE RowPos{20};
        static constexpr Field::Text ImageName{24, 100};
        static_assert(Field::tiles(Size, BackColor1, BackColor2, BackColor3, FormKind, FormCount, PartCount,
                                   SideFormSize, Reserved, ColPos, RowPos, ImageName));
    };

    QColor BackColor1 = Qt::black; // background of part 1
    QColor BackColor2 = Qt::black; // part 2
    QColor BackColor3 = Qt::black; // part 3
    quint8 FormKind = fkNormal;
    quint8 FormCount = 0;    // pages
    quint8 PartCount = 0;    // text parts, 1 to 3
    quint8 SideFormSize = 0; // width of the side part in modules
    qint32 ColPos = 0;       // shift of the text in pixels, positive to the right
    qint32 RowPos = 0;       // positive downwards
    QString ImageName;       // side picture's file name, no folder

    // Exactly Size bytes; the reserved bytes are zero.
    QByteArray serialize() const;
    // The first Size bytes; a shorter input reads as zero-filled.
    static _STTextForm parse(QByteArrayView bytes);
    // What a text without a record is read as: one normal page over a board
    // of that many modules.
    static _STTextForm onePageOver(int moduleWidth);
};
