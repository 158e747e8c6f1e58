#pragma once

#include "platform/recordfield.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// One schedule entry the sign is sent (16 bytes; bytes 0..12 go into the
// schedule stream). StartPage is big-endian.
struct _STSchData {
    static constexpr int Size = 16;

    struct Fields {
        static constexpr Field::U16BE StartPage{0};
        static constexpr Field::U8 PageCount{2};
        static constexpr Field::U8 Flags{3};
        static constexpr Field::U8 SubIndex{4};
        static constexpr Field::U8 Layout{5};
        static constexpr Field::U8 LeftEffectCode{6};
        static constexpr Field::U8 MainEffectCode{7};
        static constexpr Field::U8 Speed{8};
        static constexpr Field::U8 Time{9};
        static constexpr Field::U8 Reserved10{10};
        static constexpr Field::U8 ModuleHeight{11};
        static constexpr Field::U8 ItemMark{12};
        static constexpr Field::U8Array<3> Reserved13{13};
        static_assert(Field::tiles(Size, StartPage, PageCount, Flags, SubIndex, Layout, LeftEffectCode,
                                   MainEffectCode, Speed, Time, Reserved10, ModuleHeight, ItemMark, Reserved13));
    };

    // Flags
    static constexpr quint8 FlagAnimation = 0x80;
    static constexpr quint8 FlagMessage = 0x40;
    static constexpr quint8 FlagInfo = 0x20;
    // ItemMark
    static constexpr quint8 MarkAnimation = 240;
    static constexpr quint8 MarkItem = 255;

    quint16 StartPage = 0; // first frame in FRAME000.LMX, or the page of an information item
    quint8 PageCount = 0;
    quint8 Flags = 0;      // animation, message or information page; low 4 bits of the movie number
    quint8 SubIndex = 0;   // page index, or bits 8..15 of the movie number
    quint8 Layout = 0;     // 0x40 / 0xC0 + side size * 2 for two- and three-part texts
    quint8 LeftEffectCode = 0;
    quint8 MainEffectCode = 0;
    quint8 Speed = 0;
    quint8 Time = 0;
    quint8 ModuleHeight = 0;
    quint8 ItemMark = 0;

    QByteArray serialize() const;
    static _STSchData parse(QByteArrayView bytes);
    bool operator==(const _STSchData &) const = default;
};
