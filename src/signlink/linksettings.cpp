#include "signlink/linksettings.h"

#include <QRegularExpression>

#include <array>

namespace LinkSettings {

namespace {
constexpr std::array<qint32, 7> Rates{2400, 4800, 9600, 19200, 38400, 57600, 115200};

bool inTable(int index)
{
    return index >= 0 && index < int(Rates.size());
}
} // namespace

qint32 signBaudRate(int baudIndex)
{
    return inTable(baudIndex) ? Rates[std::size_t(baudIndex)] : 115200;
}

QString baudRateText(int baudIndex)
{
    if (!inTable(baudIndex))
        return QStringLiteral(" / br115200");
    return QStringLiteral(" / %1bps").arg(Rates[std::size_t(baudIndex)]);
}

qint32 modemBaudRate(int baudIndex)
{
    return inTable(baudIndex) ? Rates[std::size_t(baudIndex)] : 9600;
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
    static const std::array<const char *, 6> Texts{"2400", "4800", "9600", "19200", "38400", "57600"};
    for (std::size_t i = 0; i < Texts.size(); ++i) {
        if (text == QLatin1String(Texts[i]))
            return int(i);
    }
    return 6;
}

QString serialDevicePath(const QString &portName)
{
    static const QRegularExpression Com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = Com.match(portName);
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    return QStringLiteral("/dev/") + portName;
}

} // namespace LinkSettings
