#pragma once

#include "platform/recordfield.h"
#include "platform/trim.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// How a sign is reached.
enum LinkKind : quint8 {
    lkSerial = 0,
    lkLan = 1,
    lkCdma = 2,
};

// One sign of the sign list, as held in memory and as one record of a sign-list
// file (.Ssf). Text fields are CP949 on disk, zero-padded, with no terminator
// when the text fills the field; in memory they are QString and never hold more
// than their field takes (a longer text is cut at a character boundary).
struct _STSignBoard {
    static constexpr int Size = 168;

    // Where each field sits in the record.
    struct Layout {
        static constexpr Field::U8 Send{0};
        static constexpr Field::Text BoardName{1, 20};
        static constexpr Field::U8 LinkKind{21};
        static constexpr Field::U8 Connected{22};
        static constexpr Field::Text ComIP{23, 30};
        static constexpr Field::Text BaudPort{53, 10};
        static constexpr Field::U8 DDNS{63};
        static constexpr Field::Text BoardSize{64, 4};
        static constexpr Field::Text Notice{68, 50};
        static constexpr Field::Text SchFileName{118, 30};
        static constexpr Field::Text BoardNo{148, 20};
        static_assert(Field::tiles(Size, Send, BoardName, LinkKind, Connected, ComIP, BaudPort, DDNS, BoardSize,
                                   Notice, SchFileName, BoardNo));
    };

    // Byte width of each text field in the record.
    static constexpr int BoardNameWidth = Layout::BoardName.width;
    static constexpr int ComIPWidth = Layout::ComIP.width;
    static constexpr int BaudPortWidth = Layout::BaudPort.width;
    static constexpr int BoardSizeWidth = Layout::BoardSize.width;
    static constexpr int NoticeWidth = Layout::Notice.width;
    static constexpr int SchFileNameWidth = Layout::SchFileName.width;
    static constexpr int BoardNoWidth = Layout::BoardNo.width;

    quint8 Send = 0;        // 1 = ticked: takes part when only ticked signs are served
    QString BoardName;      // shown in the grid and the sign selector
    quint8 LinkKind = lkSerial;
    quint8 Connected = 0;   // outcome of the last connection test
    QString ComIP;          // serial/CDMA: port name; LAN: address or host
    QString BaudPort;       // serial/CDMA: baud rate text; LAN: TCP port text
    quint8 DDNS = 0;
    QString BoardSize;      // "HHWW": height then width in modules, two digits each
    QString Notice;
    QString SchFileName;    // schedule last sent to this sign, without folder
    QString BoardNo;        // serial: "SignBoardNN"; CDMA: SMS number

    // The 168 bytes of the record.
    QByteArray serialize() const;
    // Reads one record from the first Size bytes; a shorter input reads as zero-filled.
    static _STSignBoard parse(QByteArrayView bytes);

    // Cuts every text to its field (at a character boundary), as the record
    // would hold it after a write and a read.
    void fitFields();
    // Text cut to a field's byte width at a character boundary.
    static QString fitText(const QString &text, int width);
    // True when the text takes no more than width bytes in the record.
    static bool fits(const QString &text, int width);

    // Protocol address of a serial sign: the last two characters of BoardNo as a
    // decimal number, minus 1. False when they are not a number.
    bool serialAddress(int &address) const;
    // The address a command sends to this sign: a serial sign's BoardNo (trailing
    // blanks cut) ends in two digits from 01, the number minus 1; every other
    // kind is 0. False for a serial sign whose BoardNo gives no such number.
    bool commandAddress(quint8 &address) const;

    bool operator==(const _STSignBoard &other) const = default;
};

// "HH X WW" shown in the grid from the record's "HHWW", and back.
QString sizeCellFromBoardSize(const QString &boardSize);
QString boardSizeFromSizeCell(const QString &cell);
