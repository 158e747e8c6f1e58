/*
 * Builds the SignTarget values that name a sign for every send, wait and message: bare serial or
 * TCP targets with only an address, the configured sign from the settings record, and a listed
 * sign from its sign-list record. describe then renders a target for status lines and failure
 * boxes.
 */
#include "signlink/signtarget.h"

#include "common/setup.h"
#include "language/flanguage.h"
#include "platform/trim.h"

SignTarget SignTarget::serial(quint8 address)
{
    SignTarget t;
    t.linkKind = lkSerial;
    t.address = address;
    return t;
}

SignTarget SignTarget::tcp(quint8 address)
{
    SignTarget t;
    t.linkKind = lkLan;
    t.address = address;
    return t;
}

SignTarget SignTarget::configuredSign(const _STSetup &setup)
{
    SignTarget t;
    // ComKind picks both the link kind and the line: true gives lkLan with IPAddress and IPPort,
    // false gives lkSerial on PortUse1.
    t.linkKind = setup.ComKind ? lkLan : lkSerial;
    t.link = setup.ComKind ? LinkIdentity::tcp(setup.IPAddress, setup.IPPort) : LinkIdentity::serial(setup.PortUse1);
    t.address = setup.Controler1;
    t.cdma = setup.CDMAMode;
    t.smsNumber = setup.SendNum;
    return t;
}

bool SignTarget::fromSignBoard(const _STSignBoard &board, int index, SignTarget &t)
{
    // Resets the target first, so no field of a previously held target survives, even when false
    // is returned.
    t = SignTarget{};
    t.multi = true;
    t.index = index;
    t.linkKind = board.LinkKind;
    t.cdma = board.LinkKind == lkCdma;
    t.smsNumber = trimRight(board.BoardNo);
    t.name = trimRight(board.BoardName.left(_STSignBoard::BoardNameWidth));
    t.logPrefix = t.name + QStringLiteral(" : ");
    // Both lkLan and lkCdma take the else branch: their frames go over TCP to ComIP.
    if (board.LinkKind == lkSerial) {
        t.link = LinkIdentity::serial(board.ComIP);
    } else {
        bool ok = false;
        // A BaudPort that is not a decimal number gives port 0 instead of failing; "5000  " trims
        // to 5000.
        const int port = trimRight(board.BaudPort).toInt(&ok, 10);
        t.link = LinkIdentity::tcp(board.ComIP, ok ? port : 0);
    }
    // The target is fully filled even when this returns false.
    return board.commandAddress(t.address);
}

QString SignTarget::describe(const FLanguage &language) const
{
    const QString who = name.isEmpty() ? language.either("The sign", "전광판") : name;
    const QString line = link.text();
    QString where;
    if (line.isEmpty())
        where = language.isKorean() ? QStringLiteral("주소 %1").arg(address) : QStringLiteral("address %1").arg(address);
    else if (!overTcp())
        where = language.isKorean() ? QStringLiteral("%1의 주소 %2").arg(line).arg(address)
                                    : QStringLiteral("address %1 on %2").arg(address).arg(line);
    else if (address != 0)
        where = language.isKorean() ? QStringLiteral("%1의 주소 %2").arg(line).arg(address)
                                    : QStringLiteral("address %1 at %2").arg(address).arg(line);
    else
        where = line;
    return who + QStringLiteral(" (") + where + QLatin1Char(')');
}
