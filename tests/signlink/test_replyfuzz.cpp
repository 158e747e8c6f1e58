/*
 * Fuzzes the reply side of the sign protocol. Random and mutated byte streams go through a
 * CaptureLink into SignProtocol in random-sized pieces, and after every chunk the receive state
 * must stay within its ranges. Every eighth round, and at the end, a run of good frames must
 * complete a reply again. A second test drives ReplyParser directly with a header announcing the
 * largest length followed by endless filler. A third feeds ModemScanner bytes mostly drawn from
 * its answer alphabet and checks that a clean sent report still registers afterwards.
 */
#include "protocoltesthelpers.h"

#include "signlink/modemscanner.h"
#include "signlink/replyparser.h"
#include "signlink/signprotocol.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The same reply in both framings, DLE then STX, each answering command 0x41 with 06; they serve
// as mutation seeds and as recovery frames.
const QByteArray validDle = hex("10 02 05 00 02 41 06 10 03");
const QByteArray validStx = hex("02 05 00 41 00 02 06 00 03");

// Feeds good frames until one completes; a parser that is alive takes at most
// one full length field's worth of bytes (65534) before it sees a frame again.
bool recovers(SignProtocol &p, CaptureLink &link, int protocolKind)
{
    const QByteArray &frame = protocolKind ? validStx : validDle;
    // Cleared first so that only a reply completed inside this loop counts.
    p.setReplyReceived(false);
    // For the 9-byte frames this is 65536/9 + 3 = 7284 frames, or 65556 bytes, which is more than
    // the 65534 bytes a stuck length field can absorb.
    for (int i = 0; i < 65536 / int(frame.size()) + 3; ++i) {
        link.receive(frame);
        if (p.ReplyReceived())
            return true;
    }
    return false;
}

} // namespace

TEST(ReplyFuzz, RandomAndMutatedInputStaysBoundedAndAlive)
{
    // A fixed seed makes every run feed the same bytes, so a failure can be reproduced.
    std::mt19937 rng(20240601);
    const std::vector<QByteArray> seeds = {
        validDle,
        validStx,
        hex("10 02 00 00 0a 61 01 02 03 04 05 06 07 08 09 10 03"),
        hex("02 00 00 69 00 04 01 80 ff 00 03"),
        hex("10 02 00 00 15 52") + QByteArray(20, '\x06') + hex("10 03"),
        hex("10 02 ff ff ff 41 06 10 03"),
    };
    for (int kind : {0, 1}) {
        SignProtocol p;
        RecordingReporter reporter;
        CaptureLink link;
        p.setReporter(&reporter);
        p.setSerialLink(&link);
        // Lets the 0x61 seed below take the board-view path as well.
        p.BoardViewDown = true;
        ProtocolOptions o;
        o.ProtocolKind = kind;
        p.setOptions(o);
        qint64 fed = 0;
        for (int round = 0; round < 40; ++round) {
            for (int piece = 0; piece < 400; ++piece) {
                QByteArray chunk;
                // Half the chunks are pure noise, and one byte in four is forced to 0x10 or 0x02
                // so that false frame starts are frequent.
                if (rng() % 2) {
                    chunk.resize(1 + rng() % 64);
                    for (auto &c : chunk)
                        c = char(rng() % 4 ? rng() & 0xFF : (rng() % 2 ? 0x10 : 0x02));
                } else {
                    chunk = seeds[rng() % seeds.size()];
                    const int edits = 1 + int(rng() % 3);
                    for (int e = 0; e < edits; ++e) {
                        const int at = int(rng() % chunk.size());
                        switch (rng() % 3) {
                        case 0: chunk[at] = char(rng() & 0xFF); break;
                        case 1: chunk.remove(at, 1); break;
                        default: chunk.insert(at, char(rng() & 0xFF)); break;
                        }
                        // A removal can empty the chunk, and the next edit's `rng() %
                        // chunk.size()` would then divide by zero.
                        if (chunk.isEmpty())
                            chunk = seeds[0];
                    }
                }
                // split at random points, as reads do
                for (qsizetype i = 0; i < chunk.size();) {
                    // `mid` returns fewer bytes near the end, and `i` may step past the size,
                    // which simply ends the loop.
                    const qsizetype n = 1 + qsizetype(rng() % 8);
                    link.receive(chunk.mid(i, n));
                    i += n;
                }
                fed += chunk.size();
                const _STRecvState &s = p.RecvState();
                ASSERT_LE(s.State, 10);
                ASSERT_GE(s.Count, 0);
                ASSERT_LE(s.Count, 65535);
            }
            // This runs in rounds 7, 15, 23, 31 and 39.
            if (round % 8 == 7) {
                ASSERT_TRUE(recovers(p, link, kind)) << "round " << round;
            }
            reporter.clear();
        }
        // 40 rounds × 400 chunks must have pushed more than four full length fields' worth of
        // bytes through the parser, or the bounds above prove little.
        EXPECT_GT(fed, 4 * 65536) << "several times what a length field can announce";
        ASSERT_TRUE(recovers(p, link, kind));
    }
}

TEST(ReplyFuzz, EndlessDataNeverHoldsMoreThanTheLengthField)
{
    // A header that announces the largest length, then an endless stream.
    ReplyParser parser;
    // DLE header with length 0xFFFF for command 0x52; no end bytes ever follow.
    for (char c : hex("10 02 00 ff ff 52"))
        parser.feed(quint8(c), 0);
    const QByteArray junk(4096, '\x55');
    for (int i = 0; i < 20; ++i) {
        for (char c : junk)
            EXPECT_FALSE(parser.feed(quint8(c), 0));
        // After 20 × 4096 = 81920 filler bytes, the count never exceeds what the length field
        // allows.
        EXPECT_LE(parser.RecvState.Count, 65534);
    }
    EXPECT_EQ(parser.RecvState.State, 0); // dropped at its (wrong) end bytes
}

TEST(ReplyFuzz, ModemScannerTakesAnything)
{
    std::mt19937 rng(7);
    ModemScanner scanner;
    int sent = 0;
    for (int i = 0; i < 300000; ++i) {
        // Two bytes in three come from the nine characters of the modem's answers, so partial
        // matches are common; the rest are random.
        const quint8 b = rng() % 3 ? quint8("OK$06ER\r\n"[rng() % 9]) : quint8(rng() & 0xFF);
        sent += scanner.feed(b) == ModemScanner::SmsSent ? 1 : 0;
        ASSERT_LE(scanner.ModemRecvState, 4);
    }
    // The weight of 100000000 exceeds any count from the 300000 random bytes, so `sent` reaching
    // it proves that this final clean report was recognised.
    for (char c : QByteArray("\r\n$006\r\n"))
        sent += scanner.feed(quint8(c)) == ModemScanner::SmsSent ? 100000000 : 0;
    EXPECT_GE(sent, 100000000);
}
