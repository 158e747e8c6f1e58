#pragma once

#include "support/bytemutator.h"

#include <QByteArray>
#include <gtest/gtest.h>

// Mutation run for a fixed-width record (parse/serialize/Size): whatever bytes
// it is given, it writes back exactly Size bytes, and what it wrote reads back
// to the same bytes. keepsEveryByte: a record of raw bytes only, which must
// also write back the bytes it read (cut or zero-padded to Size).
template <typename Record>
void expectStableRecordRoundTrips(const QByteArray &seed, quint32 randomSeed, bool keepsEveryByte)
{
    const char specials[] = {'\0', ' ', '\xFF', '\x80', '\xB0', '\xA1', '\xC7', 'a'};
    ByteMutator mutator(randomSeed, specials, 12, Record::Size);
    for (int round = 0; round < 2000; ++round) {
        const QByteArray bytes = mutator.mutate(seed);
        const QByteArray once = Record::parse(bytes).serialize();
        ASSERT_EQ(once.size(), Record::Size) << bytes.toHex().constData();
        ASSERT_EQ(Record::parse(once).serialize().toHex(), once.toHex()) << bytes.toHex().constData();
        if (keepsEveryByte) {
            QByteArray expected = bytes.left(Record::Size);
            expected.resize(Record::Size, '\0');
            ASSERT_EQ(once.toHex(), expected.toHex());
        }
    }
}
