/*
 * Builds the description of one link, either for the single configured sign from the settings or
 * for a record of the sign list. A sign-list record carries no DTR and RTS modes, so the caller
 * supplies those.
 */
#include "signlink/signlinktarget.h"

#include "common/setup.h"
#include "platform/trim.h"
#include "signlink/linksettings.h"

SignLinkTarget SignLinkTarget::configuredSign(const _STSetup &setup)
{
    SignLinkTarget t;
    t.linkKind = setup.ComKind ? lkLan : lkSerial;
    t.portName = setup.PortUse1;
    t.baudIndex = quint8(setup.BaudRate1);
    t.dtrMode = quint8(setup.DTR1);
    t.rtsMode = quint8(setup.RTS1);
    t.host = setup.IPAddress;
    t.tcpPort = setup.IPPort;
    t.ddns = setup.DDNS;
    return t;
}

SignLinkTarget SignLinkTarget::fromSignBoard(const _STSignBoard &board, int dtrMode, int rtsMode)
{
    SignLinkTarget t;
    t.linkKind = board.LinkKind;
    t.portName = board.ComIP;
    t.host = board.ComIP;
    // One text field of the record serves as the baud rate of a serial sign and as the TCP port of
    // a network sign, so both readings are kept. isSerial then decides which one opening uses; for
    // example "115200" gives a baud index, while as a port it fails hasTcpPort.
    t.baudIndex = quint8(LinkSettings::BaudRateIndex(board.BaudPort));
    bool ok = false;
    const int port = board.BaudPort.trimmed().toInt(&ok, 10);
    t.tcpPort = ok ? port : 0;
    t.dtrMode = quint8(dtrMode);
    t.rtsMode = quint8(rtsMode);
    t.ddns = board.DDNS != 0;
    t.logPrefix = trimRight(board.BoardName) + QStringLiteral(" : ");
    return t;
}
