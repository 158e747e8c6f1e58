#pragma once

#include <QtGlobal>

// Scanner of the CDMA modem's answers: OK, the sent report $006 and ERROR.
class ModemScanner
{
public:
    enum Result { None, SendOk, SmsSent, Error };

    Result feed(quint8 byte);

    quint8 ModemRecvState = 0;
};
