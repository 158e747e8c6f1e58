#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

// The index schemes shared by the settings, the sign records and the link
// settings dialog: baud index 0 to 6, DTR mode 0 to 2, RTS mode 0 to 3. Every
// index is one byte; anything outside a table takes the table's fallback.
namespace LinkSettings {

// The rates of the baud indexes 0 to 6.
inline constexpr std::array<qint32, 7> BaudRates{2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The rate texts a user picks from, in index order ("2400" .. "115200").
QStringList baudRateTexts();

enum class DtrControl { Disable, Enable, Handshake };
enum class RtsControl { Disable, Enable, Handshake, Toggle };

// Rate of the sign's serial port (index 7 and up: 115200).
qint32 signBaudRate(int baudIndex);
// Rate text for reports: " / 2400bps" ... " / 115200bps", " / br115200" outside the table.
QString baudRateText(int baudIndex);
// Rate of the modem port: the same table, but 9600 outside it.
qint32 modemBaudRate(int baudIndex);

DtrControl dtrControl(int dtrMode);
RtsControl rtsControl(int rtsMode);

// Baud index of a rate text: the whole text must equal "2400" .. "57600";
// every other text (115200, empty, blanks around a number) gives 6.
int BaudRateIndex(const QString &text);

// Device path of a configured port name: "COMn" is /dev/ttyS(n-1), a full path
// stays as it is, any other name is a device under /dev.
QString serialDevicePath(const QString &portName);

} // namespace LinkSettings
