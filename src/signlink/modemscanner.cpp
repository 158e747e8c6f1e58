#include "signlink/modemscanner.h"

// The byte that breaks a match is not looked at again, so "OOK" matches nothing.
ModemScanner::Result ModemScanner::feed(quint8 b)
{
    quint8 &s = ModemRecvState;
    switch (s) {
    case 0:
        if (b == 'O' || b == '$' || b == 'E')
            s = 1;
        return None;
    case 1:
        if (b == 'K') {
            s = 0;
            return SendOk;
        }
        s = (b == '0' || b == 'R') ? 2 : 0;
        return None;
    case 2:
        s = (b == '0' || b == 'R') ? 3 : 0;
        return None;
    case 3:
        if (b == '6') {
            s = 0;
            return SmsSent;
        }
        s = b == 'O' ? 4 : 0;
        return None;
    case 4:
        s = 0;
        return b == 'R' ? Error : None;
    default:
        s = 0;
        return None;
    }
}
