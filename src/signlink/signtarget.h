#pragma once

#include "signlink/linkidentity.h"
#include "signlink/stsignboard.h"

#include <QString>
#include <QtGlobal>

class FLanguage;
struct _STSetup;

// A sign to talk to: the kind of link its frames travel, the line that link
// is, the address byte it answers to, and what messages call it. Every send,
// wait and log line names its sign by one of these.
struct SignTarget {
    // lkSerial: frames go to the serial port. lkLan and lkCdma: frames go
    // over TCP to its host (a CDMA sign's modem carries only its power SMS).
    quint8 linkKind = lkSerial;
    LinkIdentity link;
    quint8 address = 0;
    QString name;           // the sign's name; empty for the configured sign
    QString logPrefix;      // "" or the sign's name followed by " : "
    bool multi = false;     // a sign of the sign list (else the configured sign)
    int index = -1;         // its record in the sign list
    bool cdma = false;      // its power is switched by SMS through the modem
    QString smsNumber;      // that SMS's destination

    bool overTcp() const { return linkKind != lkSerial; }

    // A sign at address on the serial port or over TCP, with no name or line
    // (tests and frames built for a known link).
    static SignTarget serial(quint8 address);
    static SignTarget tcp(quint8 address);
    // The configured sign of the settings (ComKind, PortUse1 or IPAddress and
    // IPPort, Controler1, CDMAMode and SendNum), with an empty prefix.
    static SignTarget configuredSign(const _STSetup &setup);
    // A sign of the sign list: its kind, line and command address (false when
    // its record yields none), its name and prefix.
    static bool fromSignBoard(const _STSignBoard &board, int index, SignTarget &target);

    // How messages name it: "Hall (address 2 on /dev/ttyUSB0)",
    // "Hall (127.0.0.1:5000)"; the configured sign is "the sign".
    QString describe(const FLanguage &language) const;
};
