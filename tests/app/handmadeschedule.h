#pragma once

#include <QByteArray>

// Two items as a hand-made schedule file holds them: a picture and a message page.
inline QByteArray handMadeSchedule()
{
    QByteArray bytes(2 * 273, '\0');
    auto put = [&](int offset, const QByteArray &b) { bytes.replace(offset, b.size(), b); };
    // Record 1: No 1, page 0, picture "pic.bmp", Blink / Left, speed 30, time 5, no side zone.
    put(0, QByteArray::fromHex("01 00000000 00000000 01 03"));
    put(12, "pic.bmp");
    put(220, QByteArray::fromHex("0503 01000000 1e000000 05000000 ffff"));
    put(248, QByteArray::fromHex("ffff"));
    put(262, QByteArray::fromHex("01000000"));
    // Record 2: No 2, page 1, "Message2" (kind 6), no effect, speed 20, time 2.
    const int r = 273;
    put(r + 0, QByteArray::fromHex("02 01000000 00000000 01 06"));
    put(r + 12, "Message2");
    put(r + 220, QByteArray::fromHex("0000 01000000 14000000 02000000 ffff"));
    put(r + 248, QByteArray::fromHex("ffff"));
    put(r + 262, QByteArray::fromHex("01000000"));
    return bytes;
}
