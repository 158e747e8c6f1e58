/*
 * Maps the one-byte setting indexes to baud rates, DTR and RTS modes and rate texts, and maps port
 * names to device paths. An index outside its table takes a fixed fallback: 115200 for the sign,
 * 9600 for the modem, and Disable for DTR and RTS.
 */
#include "signlink/linksettings.h"

#include <QRegularExpression>

#include <array>

namespace LinkSettings {

namespace {
bool inTable(int index)
{
    return index >= 0 && index < int(BaudRates.size());
}
} // namespace

QStringList baudRateTexts()
{
    QStringList texts;
    for (qint32 rate : BaudRates)
        texts << QString::number(rate);
    return texts;
}

qint32 signBaudRate(int baudIndex)
{
    return inTable(baudIndex) ? BaudRates[std::size_t(baudIndex)] : 115200;
}

QString baudRateText(int baudIndex)
{
    if (!inTable(baudIndex))
        return QStringLiteral(" / br115200");
    return QStringLiteral(" / %1bps").arg(BaudRates[std::size_t(baudIndex)]);
}

qint32 modemBaudRate(int baudIndex)
{
    return inTable(baudIndex) ? BaudRates[std::size_t(baudIndex)] : 9600;
}

DtrControl dtrControl(int dtrMode)
{
    switch (dtrMode) {
    case 1:
        return DtrControl::Enable;
    case 2:
        return DtrControl::Handshake;
    default:
        return DtrControl::Disable;
    }
}

RtsControl rtsControl(int rtsMode)
{
    switch (rtsMode) {
    case 1:
        return RtsControl::Enable;
    case 2:
        return RtsControl::Handshake;
    case 3:
        return RtsControl::Toggle;
    default:
        return RtsControl::Disable;
    }
}

int BaudRateIndex(const QString &text)
{
    // 115200 is not looked for: it is where every other text ends up anyway.
    for (std::size_t i = 0; i + 1 < BaudRates.size(); ++i) {
        // The match is exact, so "9600" gives 2, while " 9600" and "115200" both give 6.
        if (text == QString::number(BaudRates[i]))
            return int(i);
    }
    return 6;
}

QString serialDevicePath(const QString &portName)
{
    static const QRegularExpression Com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = Com.match(portName);
    // COM is matched without regard to case, from 1 to 999, so COM3 and com3 both give /dev/ttyS2.
    // COM0 does not match and becomes /dev/COM0.
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    // A bare name such as ttyUSB0 becomes /dev/ttyUSB0.
    return QStringLiteral("/dev/") + portName;
}

} // namespace LinkSettings
