/*
 * Tests reply parsing through SignProtocol and through ReplyParser directly. Each ParserRow gives
 * a framing, the input, and the expected reply count, status lines and final ReplyText. Harness
 * wires a SignProtocol to a RecordingReporter and a CaptureLink and feeds bytes in pieces of a
 * chosen size. Further tests cover board-view and light-sensor replies, captions by language,
 * counting data bytes, recovery after damaged frames, forgetting a half-read reply when a link
 * connects, and the modem scanner's answers.
 */
#include "protocoltesthelpers.h"

#include "signlink/modemscanner.h"
#include "signlink/replyparser.h"
#include "signlink/signprotocol.h"

#include <gtest/gtest.h>

namespace {

// One expected outcome for a whole input stream, checked for several piece sizes.
struct ParserRow {
    const char *name;
    int protocolKind;
    QByteArray input;
    int replies;            // how many times ReplyReceived was set
    QStringList statuses;   // status texts, in order
    const char *replyText;  // ReplyText afterwards
};

std::vector<ParserRow> parserRows()
{
    // ReplyText is read even when no reply completed, so rows with zero replies still fix what a
    // rejected frame leaves behind: "ACK?" for a bad length and "" for an unknown command. In the
    // wrong-end-bytes row only the second frame (0x45) counts.
    return {
        {"DLE ACK", 0, hex("10 02 05 00 02 41 06 10 03"), 1, {"1:[ACK][65] Power : Action"}, "ACK"},
        {"DLE NAK still answers", 0, hex("10 02 05 00 02 41 15 10 03"), 1, {"1:[NAK][65] Power : Action"}, "NAK"},
        {"other code", 0, hex("10 02 05 00 02 4b 07 10 03"), 1, {"1:[ACK?][75] Reset Board"}, "ACK?"},
        {"STX with any trailer", 1, hex("02 05 00 41 00 02 06 7e 03"), 1, {"1:[ACK][65] Power : Action"}, "ACK"},
        {"STX without trailer waits for a second 03", 1, hex("02 05 00 41 00 02 06 03"), 0, {}, "ACK"},
        {"STX second 03 completes it", 1, hex("02 05 00 41 00 02 06 03 03"), 1, {"1:[ACK][65] Power : Action"},
         "ACK"},
        {"length 1 is never accepted", 0, hex("10 02 05 00 01 41 10 03"), 0, {}, "ACK?"},
        {"length 0 is never accepted", 0, hex("10 02 05 00 00 41 10 03"), 0, {}, "ACK?"},
        {"unknown command M", 0, hex("10 02 05 00 02 4d 06 10 03"), 0, {}, ""},
        {"10 10 02 starts at the second 10", 0, hex("10 10 02 05 00 02 41 06 10 03"), 1,
         {"1:[ACK][65] Power : Action"}, "ACK"},
        {"20 data bytes are counted", 0,
         hex("10 02 01 00 15 52 06") + QByteArray(19, '\x10') + hex("10 03"), 1, {"1:[ACK][82] Send Data"}, "ACK"},
        {"wrong end bytes drop the frame but keep its code", 0,
         hex("10 02 05 00 02 41 15 10 04") + hex("10 02 05 00 02 45 15 10 03"), 1, {"1:[NAK][69] Play Display"},
         "NAK"},
        {"PLC setup answers without text", 0, hex("10 02 00 00 02 31 06 10 03"), 1, {}, "ACK"},
        {"light sensor", 0, hex("10 02 00 00 04 69 0a 14 ff 10 03"), 1, {"1:[10 20 255][105] Upload CDS Value"},
         ""},
        {"board view while the button is up", 0, hex("10 02 00 00 0a 61 01 02 03 04 05 06 07 08 09 10 03"), 1, {},
         ""},
        {"DLE frame while STX is set", 1, hex("10 02 05 00 02 41 06 10 03"), 0, {}, ""},
        {"STX frame while DLE is set", 0, hex("02 05 00 41 00 02 06 00 03"), 0, {}, ""},
        {"garbage then a frame", 0, hex("ff 00 10 ee 03 10 02 05 00 02 41 06 10 03"), 1,
         {"1:[ACK][65] Power : Action"}, "ACK"},
        {"two frames in one read", 1, hex("02 01 00 52 00 02 06 00 03 02 01 00 51 00 02 06 00 03"), 2,
         {"1:[ACK][82] Send Data", "1:[ACK][81] Send Schedule"}, "ACK"},
    };
}

// SignProtocol with only a serial CaptureLink attached; bytes arrive through `link.receive`.
struct Harness {
    Harness(int protocolKind)
    {
        ProtocolOptions o;
        o.ProtocolKind = protocolKind;
        p.setOptions(o);
        p.setReporter(&reporter);
        p.setSerialLink(&link);
    }
    // Feeds the bytes in pieces of the given size and counts the replies.
    int feed(const QByteArray &bytes, int piece)
    {
        int replies = 0;
        for (qsizetype i = 0; i < bytes.size(); i += piece) {
            // Reset before every piece, so each piece that completes at least one reply adds
            // exactly one, even if it holds two frames.
            p.setReplyReceived(false);
            link.receive(bytes.mid(i, piece));
            if (p.ReplyReceived())
                ++replies;
        }
        return replies;
    }
    SignProtocol p;
    RecordingReporter reporter;
    CaptureLink link;
};

} // namespace

TEST(ReplyParser, TableFedByteByByteAndWhole)
{
    for (const ParserRow &row : parserRows()) {
        // Piece sizes 1, 3 and 1000, the last covering each input whole.
        for (int piece : {1, 3, 1000}) {
            SCOPED_TRACE(std::string(row.name) + " piece " + std::to_string(piece));
            Harness h(row.protocolKind);
            const int replies = h.feed(row.input, piece);
            // Only byte-by-byte feeding can count every reply; larger pieces may hold two frames
            // and count once, so only whether any reply came is compared.
            if (piece == 1)
                EXPECT_EQ(replies, row.replies);
            else
                EXPECT_EQ(replies > 0, row.replies > 0);
            EXPECT_EQ(h.reporter.statuses, row.statuses);
            EXPECT_EQ(h.p.ReplyText(), QString::fromLatin1(row.replyText));
        }
    }
}

TEST(ReplyParser, BoardViewReplyFillsBoardStatusAndMovesThePreview)
{
    Harness h(0);
    h.p.BoardViewDown = true;
    QList<int> moves;
    QObject::connect(&h.p, &SignProtocol::boardViewReply, [&](int index) { moves.append(index); });
    h.feed(hex("10 02 05 00 02 41 15 10 03"), 1); // leaves NAK as the last code
    h.reporter.clear();
    h.feed(hex("10 02 00 00 0a 61 11 22 33 44 05 66 77 88 99 10 03"), 1);
    // The nine data bytes land in order except in slot 6, which stays 0. The fifth byte, 0x05, is
    // also the index sent by boardViewReply.
    const BoardStatusBytes expected = {0x11, 0x22, 0x33, 0x44, 0x05, 0x66, 0x00, 0x77, 0x88, 0x99};
    EXPECT_EQ(h.p.BoardStatus(), expected);
    EXPECT_EQ(moves, QList<int>{5});
    // The status carries the NAK from the earlier frame together with the caption for 0x61 (97).
    EXPECT_EQ(h.reporter.statuses, QStringList{"1:[NAK][97] Upload Data"});

    // a short reply copies zeros for what it did not carry
    h.feed(hex("10 02 00 00 04 61 01 02 03 10 03"), 1);
    // Length 4 carries three data bytes; every other slot, 6 included, is zero.
    const BoardStatusBytes shortExpected = {0x01, 0x02, 0x03, 0, 0, 0, 0x00, 0, 0, 0};
    EXPECT_EQ(h.p.BoardStatus(), shortExpected);
}

TEST(ReplyParser, LightSensorValuesGoOutEvenWhenNobodyListens)
{
    Harness h(1);
    QList<QPair<int, int>> values;
    QObject::connect(&h.p, &SignProtocol::lightSensorValues, [&](int a, int b) { values.append({a, b}); });
    // The data are 01 80 ff: the signal gets the second and third bytes, while the status lists
    // all three in decimal.
    h.feed(hex("02 00 00 69 00 04 01 80 ff 00 03"), 1);
    EXPECT_EQ(values, (QList<QPair<int, int>>{{0x80, 0xff}}));
    EXPECT_EQ(h.reporter.statuses, QStringList{"1:[1 128 255][105] Upload CDS Value"});
}

TEST(ReplyParser, CaptionsComeFromTheLanguageInUse)
{
    Harness h(0);
    FLanguage korean;
    // `true` picks the Korean built-in texts, as the expected caption shows.
    korean.loadBuiltIn(true, QString());
    h.p.setLanguage(&korean);
    h.feed(hex("10 02 05 00 02 41 06 10 03"), 1);
    EXPECT_EQ(h.reporter.statuses, QStringList{QStringLiteral("1:[ACK][65] 전원 : 동작")});

    // Without a language the built-in English texts speak.
    h.p.setLanguage(nullptr);
    h.reporter.statuses.clear();
    h.feed(hex("10 02 05 00 02 41 06 10 03"), 1);
    ASSERT_EQ(h.reporter.statuses.size(), 1);
    // Only the prefix is pinned, so the English wording itself may change.
    EXPECT_FALSE(h.reporter.statuses[0].contains(QStringLiteral("전원")));
    EXPECT_TRUE(h.reporter.statuses[0].startsWith(QStringLiteral("1:[ACK][65] ")));
}

TEST(ReplyParser, KeepsOnlyTenDataBytes)
{
    ReplyParser parser;
    // Length 0x15 = 21: the command byte plus 20 data bytes.
    const QByteArray frame = hex("10 02 00 00 15 52") + QByteArray(20, '\x07') + hex("10 03");
    int complete = 0;
    for (char c : frame) {
        complete += parser.feed(quint8(c), 0) ? 1 : 0;
        // The count never exceeds 20 at any byte, and the finished frame reports exactly 20.
        EXPECT_LE(parser.RecvState.Count, 20);
    }
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(parser.lastFrame().Count, 20);
}

// A damaged reply must not swallow the good replies behind it: each of these
// is followed by four good replies, and every one of them has to complete.
TEST(ReplyParser, DamagedReplyCostsNoGoodReplyBehindIt)
{
    const QByteArray goodDle = hex("10 02 05 00 02 41 06 10 03");
    const QByteArray goodStx = hex("02 05 00 41 00 02 06 7e 03");
    const struct {
        const char *name;
        int protocolKind;
        QByteArray damaged;
    } rows[] = {
        {"DLE length 0x0FFF", 0, hex("10 02 05 0f ff 41 06 10 03")},
        {"DLE length 0xFFFF", 0, hex("10 02 05 ff ff 41 06 10 03")},
        {"DLE length 0x0021", 0, hex("10 02 05 00 21 41 06 10 03")},
        {"DLE without its final 03", 0, hex("10 02 05 00 02 41 06 10")},
        {"DLE without both end bytes", 0, hex("10 02 05 00 02 41 06")},
        {"DLE cut after its address", 0, hex("10 02 05")},
        {"DLE cut after its length", 0, hex("10 02 05 00 02")},
        {"DLE wrong command", 0, hex("10 02 05 00 02 4d")},
        {"DLE lone start byte", 0, hex("10")},
        {"STX length 0x0FFF", 1, hex("02 05 00 41 0f ff 06 7e 03")},
        {"STX length 0xFFFF", 1, hex("02 05 00 41 ff ff 06 7e 03")},
        {"STX without its final 03", 1, hex("02 05 00 41 00 02 06 7e")},
        {"STX without trailer and 03", 1, hex("02 05 00 41 00 02 06")},
        {"STX wrong command", 1, hex("02 05 00 4d")},
        {"STX lone start byte", 1, hex("02")},
    };
    // A new parser for each row, so one damaged input cannot affect another row.
    for (const auto &row : rows) {
        const QByteArray &good = row.protocolKind ? goodStx : goodDle;
        ReplyParser parser;
        for (char c : row.damaged)
            EXPECT_FALSE(parser.feed(quint8(c), row.protocolKind)) << row.name;
        // Each of the four good replies must complete exactly once with command 0x41. The 0xFFFF
        // rows show the parser does not sit out the announced length, and the cut-off rows show
        // that leftover bytes do not merge with the next frame.
        for (int reply = 0; reply < 4; ++reply) {
            int complete = 0;
            for (char c : good)
                complete += parser.feed(quint8(c), row.protocolKind) ? 1 : 0;
            EXPECT_EQ(complete, 1) << row.name << ", good reply " << reply;
            EXPECT_EQ(parser.lastFrame().Command, 0x41) << row.name;
        }
    }
}

// A reply cut off when a link closed must not be completed by the first bytes
// of the next connection, on either link.
TEST(ReplyParser, HalfReadReplyIsForgottenWhenALinkOpens)
{
    for (bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "TCP" : "serial");
        SignProtocol p;
        RecordingReporter reporter;
        CaptureLink link;
        p.setReporter(&reporter);
        if (tcp)
            p.setTcpLink(&link);
        else
            p.setSerialLink(&link);
        // The header announces length 0x0a, but only two data bytes follow.
        link.receive(hex("10 02 05 00 0a 41 01 02"));
        // Without a reset on connect, the next frame's bytes would be counted as this frame's
        // missing data, and no reply would complete.
        emit link.connected();
        p.setReplyReceived(false);
        link.receive(hex("10 02 05 00 02 41 06 10 03"));
        EXPECT_TRUE(p.ReplyReceived());
        EXPECT_EQ(p.ReplyText(), QStringLiteral("ACK"));
        EXPECT_EQ(reporter.statuses, QStringList{"1:[ACK][65] Power : Action"});
    }
}

TEST(ModemScanner, Answers)
{
    struct Row {
        const char *name;
        QByteArray input;
        QStringList statuses;
        bool replyReceived;
    };
    // "OK" only reports a status; only the $006 report sets ReplyReceived. Near misses such as
    // "OOK", the command echo and $007 leave both untouched.
    const std::vector<Row> rows = {
        {"OK", "\r\nOK\r\n", {"1:CMDA Send Success"}, false},
        {"sent report", "\r\n$006\r\n", {"1:CMDA SMS Send Success"}, true},
        {"OK then sent report", "\r\nOK\r\n\r\n$006\r\n", {"1:CMDA Send Success", "1:CMDA SMS Send Success"}, true},
        {"ERROR", "\r\nERROR\r\n", {"1:ERROR"}, false},
        {"OOK matches nothing", "OOK", {}, false},
        {"echo of the command matches nothing", "AT$SMSMO=0101,0102,4098,,,,0000100000\r", {}, false},
        {"$007 is not the sent report", "$007", {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SignProtocol p;
        RecordingReporter reporter;
        CaptureLink modem;
        p.setReporter(&reporter);
        p.setModemLink(&modem);
        // One byte per receive, so matching must carry its state across reads.
        for (char c : row.input)
            modem.receive(QByteArray(1, c));
        EXPECT_EQ(reporter.statuses, row.statuses);
        EXPECT_EQ(p.ReplyReceived(), row.replyReceived);
    }
}
