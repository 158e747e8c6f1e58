#pragma once

#include "control/signcontrol.h"

#include <QByteArray>
#include <QString>


// The yellow-dust and ozone warnings: a kind digit and the dated line in Johab.
namespace EnvWarning {

// The items of the kind box, in order ("주의보해제" is 0).
QStringList kindNames();

// "2008년 12월 31일 12시 현재"
QString dateLine(int year, int month, int day, int hour);

// Payload of 'O': the kind's digit ('-' for no kind), then the date line in
// Johab cut to 2 × width bytes at a character boundary and padded with blanks.
QByteArray payload(int kind, const QString &line, int widthModules);

} // namespace EnvWarning

// Sends the warning to the configured sign or the sign picked in the dialog's sign box.
class EnvWarningSender
{
public:
    explicit EnvWarningSender(const ControlContext &context);

    enum class Outcome { Answered, NotAnswered, Refused, NotConnected };
    Outcome send(int signIndex, int kind, int year, int month, int day, int hour);

private:
    ControlContext m_context;
};
