/*
 * Drops trailing characters up to code 0x20, keeping leading ones.
 */
#include "platform/trim.h"

QString trimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.left(end);
}
