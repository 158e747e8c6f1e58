/*
 * Pins the exact bytes that SignProtocol and Frames write for each kind of sign frame, and the
 * send rules around them. Table rows pair a builder call with protocol and packet kinds and the
 * single write a CaptureLink must record. For most frames kind 0 gives the DLE layout 10 02,
 * address, length, command, data, 10 03, while kinds 1 and 2 give 02, address, 00, command,
 * length, data, 03. Further tests cover the length limit, a down serial link, when the TCP link is
 * closed or left open, and the text of SMS modem commands.
 */
#include "protocoltesthelpers.h"

#include "common/virtualtimesource.h"
#include "signlink/frames.h"
#include "signlink/signprotocol.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A block whose bytes run 0x00..0xFF over and over, so 0x02, 0x03 and 0x10
// appear inside the data and must go out unchanged.
QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i & 0xFF);
    return b;
}

// One table row: protocolKind and packetKind go into ProtocolOptions, call drives one builder, and
// expected is the only write it may produce. packetKind 1 gives 1024-byte blocks and 0 gives
// 512-byte blocks.
struct BuilderRow {
    const char *name;
    int protocolKind;
    int packetKind;
    std::function<void(SignProtocol &)> call;
    QByteArray expected;
};

// Param becomes 01..0b and each plane has three characters, so a count of 3 sends both planes
// whole and a count of 4 pads each with one 00, as the normal-text row expects. Command is the
// command byte that goes out, 'T' as 54 and 'S' as 53.
void fillMessageHeader(_STMsgHeader &h, quint8 command)
{
    h.Command = command;
    for (int i = 0; i < 11; ++i)
        h.Param[size_t(i)] = quint8(i + 1);
    h.ColorPlane = "123";
    h.TextPlane = "AB ";
}

// The length field counts the command byte and everything after it up to the end marker: 0x0403 =
// 1 + 2 block-number bytes + 1024 for a block, 0x0408 = 1 + 7 header bytes + 1024 for a movie
// block. Framing bytes inside data are never escaped, a 1024-byte buffer sent as a 512 block keeps
// only its first 512 bytes, and shorter buffers or counts are padded with zeros.
std::vector<BuilderRow> builderRows()
{
    const QByteArray k1024 = pattern(1024);
    const QByteArray k512 = pattern(512);
    // Holds 02, 03 and 10 so the schedule rows show they pass through unescaped; those rows expect
    // the last argument 2 right after the command, the five bytes, and three 00 bytes after the
    // end marker.
    const QByteArray sched = hex("02 03 10 ff 00");
    std::vector<BuilderRow> rows = {
        {"command DLE", 0, 1, [](SignProtocol &p) { p.SendCommand(SignTarget::serial(3), 1, Frames::CMD_POWER); },
         hex("10 02 03 00 03 41 01 00 10 03")},
        {"command STX", 1, 1, [](SignProtocol &p) { p.SendCommand(SignTarget::serial(3), 1, Frames::CMD_POWER); },
         hex("02 03 00 41 00 03 01 00 03")},
        {"data empty DLE", 0, 1, [](SignProtocol &p) { p.SendData(SignTarget::serial(5), {}, 0, Frames::CMD_BRIGHT); },
         hex("10 02 05 00 01 44 10 03")},
        {"data empty STX", 1, 1, [](SignProtocol &p) { p.SendData(SignTarget::serial(5), {}, 0, Frames::CMD_BRIGHT); },
         hex("02 05 00 44 00 01 03")},
        {"data framing bytes inside DLE", 0, 1,
         [](SignProtocol &p) { p.SendData(SignTarget::serial(1), hex("02 03 10"), 3, Frames::CMD_WARNING); },
         hex("10 02 01 00 04 4f 02 03 10 10 03")},
        {"data framing bytes inside STX", 2, 1,
         [](SignProtocol &p) { p.SendData(SignTarget::serial(1), hex("02 03 10"), 3, Frames::CMD_WARNING); },
         hex("02 01 00 4f 00 04 02 03 10 03")},
        {"data count beyond buffer is zero-padded", 0, 1,
         [](SignProtocol &p) { p.SendData(SignTarget::serial(1), hex("0a"), 3, Frames::CMD_BOARD_SIZE); },
         hex("10 02 01 00 04 4a 0a 00 00 10 03")},
        {"time sync DLE", 0, 1,
         [](SignProtocol &p) { p.SendTimeSync(SignTarget::serial(2), {0x24, 0x05, 0x17, 0x05, 0x13, 0x45, 0x30}); },
         hex("10 02 02 00 08 47 24 05 17 05 13 45 30 10 03")},
        {"time sync STX", 1, 1,
         [](SignProtocol &p) { p.SendTimeSync(SignTarget::serial(2), {0x24, 0x05, 0x17, 0x05, 0x13, 0x45, 0x30}); },
         hex("02 02 00 47 00 08 24 05 17 05 13 45 30 03")},
        {"on/off time DLE", 0, 1,
         [](SignProtocol &p) { p.SendOnOffTime(SignTarget::serial(0), {0x41, 0x06, 0x30, 0x22, 0x00}); },
         hex("10 02 00 00 06 46 41 06 30 22 00 10 03")},
        {"on/off time STX", 1, 1,
         [](SignProtocol &p) { p.SendOnOffTime(SignTarget::serial(0), {0x41, 0x06, 0x30, 0x22, 0x00}); },
         hex("02 00 00 46 00 06 41 06 30 22 00 03")},
        {"info data DLE", 0, 1, [](SignProtocol &p) { p.SendInfoData(SignTarget::serial(4), "AB", 2); },
         hex("10 02 04 00 03 55 41 42 10 03")},
        {"info data STX", 1, 1, [](SignProtocol &p) { p.SendInfoData(SignTarget::serial(4), "AB", 2); },
         hex("02 04 00 55 00 03 41 42 03")},
        {"block 1024 DLE", 0, 1, [k1024](SignProtocol &p) { p.SendBlock(SignTarget::serial(9), Frames::CMD_DATA, k1024, 7, 0x0102, 8, 9); },
         hex("10 02 09 04 03 52 01 02") + k1024 + hex("10 03")},
        {"block 1024 STX", 1, 1, [k1024](SignProtocol &p) { p.SendBlock(SignTarget::serial(9), Frames::CMD_DATA, k1024, 7, 0x0102, 8, 9); },
         hex("02 09 00 52 04 03 01 02") + k1024 + hex("03")},
        {"block 512 DLE", 0, 0, [k1024](SignProtocol &p) { p.SendBlock(SignTarget::serial(9), Frames::CMD_EMERGENCY_MSG_DATA, k1024, 0, 0x0300, 0, 0); },
         hex("10 02 09 02 03 58 03 00") + k512 + hex("10 03")},
        {"block 512 STX", 1, 0, [k1024](SignProtocol &p) { p.SendBlock(SignTarget::serial(9), Frames::CMD_EMERGENCY_MSG_DATA, k1024, 0, 0x0300, 0, 0); },
         hex("02 09 00 58 02 03 03 00") + k512 + hex("03")},
        {"short block buffer is zero-padded", 0, 0,
         [](SignProtocol &p) { p.SendBlock(SignTarget::serial(0), Frames::CMD_DATA, hex("aa bb"), 0, 1, 0, 0); },
         hex("10 02 00 02 03 52 00 01 aa bb") + QByteArray(510, '\0') + hex("10 03")},
        {"movie block 1024 DLE", 0, 1,
         [k1024](SignProtocol &p) { p.SendMovieBlock(SignTarget::serial(1), Frames::CMD_NORMAL_MSG_DATA, k1024, 0x0010, 0x0003, 0x0002, 0x01); },
         hex("10 02 01 04 08 57 00 10 00 03 00 02 01") + k1024 + hex("10 03")},
        {"movie block 1024 STX", 1, 1,
         [k1024](SignProtocol &p) { p.SendMovieBlock(SignTarget::serial(1), Frames::CMD_NORMAL_MSG_DATA, k1024, 0x0010, 0x0003, 0x0002, 0x01); },
         hex("02 01 00 57 04 08 00 10 00 03 00 02 01") + k1024 + hex("03")},
        {"movie block 512 DLE", 0, 0,
         [k1024](SignProtocol &p) { p.SendMovieBlock(SignTarget::serial(1), Frames::CMD_NORMAL_MSG_DATA, k1024, 0x1234, 0x0005, 0x0004, 0x02); },
         hex("10 02 01 02 08 57 12 34 00 05 00 04 02") + k512 + hex("10 03")},
        {"movie block 512 STX", 1, 0,
         [k1024](SignProtocol &p) { p.SendMovieBlock(SignTarget::serial(1), Frames::CMD_NORMAL_MSG_DATA, k1024, 0x1234, 0x0005, 0x0004, 0x02); },
         hex("02 01 00 57 02 08 12 34 00 05 00 04 02") + k512 + hex("03")},
        {"schedule block DLE", 0, 1,
         [sched](SignProtocol &p) { p.SendScheduleBlock(SignTarget::serial(6), Frames::CMD_SCHEDULE, sched, 5, 2); },
         hex("10 02 06 00 07 51 02 02 03 10 ff 00 10 03 00 00 00")},
        {"schedule block STX", 1, 0,
         [sched](SignProtocol &p) { p.SendScheduleBlock(SignTarget::serial(6), Frames::CMD_SCHEDULE, sched, 5, 2); },
         hex("02 06 00 51 00 07 02 02 03 10 ff 00 03 00 00 00")},
        {"emergency text DLE", 0, 1,
         [](SignProtocol &p) {
             // SendEmergencyMessage reads EmgMsgHeader, so it must be filled before the call;
             // length 0x12 = 18 = command + 11 params + 3 + 3 plane bytes.
             fillMessageHeader(p.EmgMsgHeader, 'T');
             p.SendEmergencyMessage(SignTarget::serial(8), 3);
         },
         hex("10 02 08 00 12 54 01 02 03 04 05 06 07 08 09 0a 0b 31 32 33 41 42 20 10 03")},
        {"emergency text STX", 1, 1,
         [](SignProtocol &p) {
             fillMessageHeader(p.EmgMsgHeader, 'T');
             p.SendEmergencyMessage(SignTarget::serial(8), 3);
         },
         hex("02 08 00 54 00 12 01 02 03 04 05 06 07 08 09 0a 0b 31 32 33 41 42 20 03")},
        {"normal text STX, planes shorter than a", 1, 1,
         [](SignProtocol &p) {
             // NormMsgHeader feeds SendNormalMessage; with count 4 the length is 1 + 11 + 4 + 4 =
             // 20 = 0x14.
             fillMessageHeader(p.NormMsgHeader, 'S');
             p.SendNormalMessage(SignTarget::serial(0), 4);
         },
         hex("02 00 00 53 00 14 01 02 03 04 05 06 07 08 09 0a 0b 31 32 33 00 41 42 20 00 03")},
    };
    // The colour table frame is DLE-framed for both protocol kinds, so both rows expect the same
    // bytes.
    for (int kind : {0, 1}) {
        QByteArray colorTable = pattern(96);
        rows.push_back({kind ? "colour table stays DLE under STX" : "colour table DLE", kind, 1,
                        [colorTable](SignProtocol &p) {
                            // The table goes at offset 8 of ColorFrame, right after the eight
                            // header bytes 10 02 07 00 63 56 01 02 that SendRecord fills in;
                            // length 0x63 = 99 = command + 2 record bytes + 96.
                            std::copy(colorTable.begin(), colorTable.end(), p.ColorFrame.begin() + 8);
                            p.SendRecord(SignTarget::serial(7), Frames::CMD_INFO_SETUP, 0x0102);
                        },
                        hex("10 02 07 00 63 56 01 02") + colorTable + hex("10 03")});
    }
    return rows;
}

} // namespace

TEST(Frames, EveryBuilderWritesTheExactBytes)
{
    // Each row gets a fresh SignProtocol and link so no state carries across rows; comparing toHex
    // strings makes a failure print the differing bytes.
    for (const BuilderRow &row : builderRows()) {
        SCOPED_TRACE(row.name);
        SignProtocol p;
        CaptureLink serial;
        p.setSerialLink(&serial);
        ProtocolOptions o;
        o.ProtocolKind = row.protocolKind;
        o.PacketKind = row.packetKind;
        p.setOptions(o);
        row.call(p);
        // ASSERT ends the row before first() is read when nothing or more than one frame was
        // written.
        ASSERT_EQ(serial.writes.size(), 1);
        EXPECT_EQ(serial.writes.first().toHex(' '), row.expected.toHex(' '));
    }
}

TEST(Frames, TextFrameWritesAddressAndLengthIntoTheTemplate)
{
    _STMsgHeader h;
    fillMessageHeader(h, 'T');
    // textFrame writes the address and length back into h; the length 2 * count + 12 is the
    // command byte, 11 params and both planes, and the frame adds the 7 DLE framing bytes for 2 *
    // count + 19.
    const QByteArray f = Frames::textFrame(0, 0x21, h, 300);
    EXPECT_EQ(h.Address, 0x21);
    EXPECT_EQ(h.LenHi, 0x02); // 2 * 300 + 12 = 612 = 0x0264
    EXPECT_EQ(h.LenLo, 0x64);
    EXPECT_EQ(f.size(), 2 * 300 + 19);
}

TEST(Frames, CheckByteVariant)
{
    // xor of 00 03 54 31 32 = 54
    EXPECT_EQ(Frames::frameWithCheckByte(1, 1, 'T', "12").toHex(' '), hex("02 01 00 54 00 03 31 32 54 03").toHex(' '));
    // In the DLE layout the check byte follows the 10 03 end marker; in the STX layout it sits
    // before 03.
    EXPECT_EQ(Frames::frameWithCheckByte(0, 1, 'T', "12").toHex(' '),
              hex("10 02 01 00 03 54 31 32 10 03 54").toHex(' '));
}

TEST(Frames, TooLongForTheLengthFieldIsNotSent)
{
    SignProtocol p;
    CaptureLink serial;
    p.setSerialLink(&serial);
    // Default options give the DLE layout, whose eight extra bytes (10 02, address, two length
    // bytes, command, 10 03) explain the expected size. A count of 65535 makes the length 65536
    // and the emergency message 2 * 40000 + 12 = 80012, so both are dropped and only this first
    // call writes.
    p.SendData(SignTarget::serial(0), QByteArray(65534, 'x'), 65534, Frames::CMD_WARNING); // length 65535 still fits
    p.SendData(SignTarget::serial(0), QByteArray(65535, 'x'), 65535, Frames::CMD_WARNING);
    fillMessageHeader(p.EmgMsgHeader, 'T');
    p.SendEmergencyMessage(SignTarget::serial(0), 40000);
    ASSERT_EQ(serial.writes.size(), 1);
    EXPECT_EQ(serial.writes.first().size(), 65534 + 8);
}

TEST(Frames, SerialLinkDownDropsTheFrame)
{
    SignProtocol p;
    CaptureLink serial;
    // With up false the protocol must not write to the serial link at all.
    serial.up = false;
    p.setSerialLink(&serial);
    p.SendCommand(SignTarget::serial(0), 1, Frames::CMD_POWER);
    EXPECT_TRUE(serial.writes.isEmpty());
}

TEST(Frames, SingleCommandsCloseTheTcpLinkFirstBlocksDoNot)
{
    struct Row {
        const char *name;
        std::function<void(SignProtocol &)> call;
        // Least number of TCP closes a serial send must cause: one for single frames, none for
        // block-style frames.
        int closes;
    };
    const std::vector<Row> rows = {
        {"command", [](SignProtocol &p) { p.SendCommand(SignTarget::serial(0), 1, Frames::CMD_POWER); }, 1},
        {"data", [](SignProtocol &p) { p.SendData(SignTarget::serial(0), "x", 1, Frames::CMD_SOUND); }, 1},
        {"info", [](SignProtocol &p) { p.SendInfoData(SignTarget::serial(0), "x", 1); }, 1},
        {"time", [](SignProtocol &p) { p.SendTimeSync(SignTarget::serial(0), {}); }, 1},
        {"onoff", [](SignProtocol &p) { p.SendOnOffTime(SignTarget::serial(0), {}); }, 1},
        {"emergency", [](SignProtocol &p) { p.SendEmergencyMessage(SignTarget::serial(0), 1); }, 1},
        {"normal", [](SignProtocol &p) { p.SendNormalMessage(SignTarget::serial(0), 1); }, 1},
        {"block", [](SignProtocol &p) { p.SendBlock(SignTarget::serial(0), Frames::CMD_DATA, {}, 0, 0, 0, 0); }, 0},
        {"movie", [](SignProtocol &p) { p.SendMovieBlock(SignTarget::serial(0), Frames::CMD_NORMAL_MSG_DATA, {}, 0, 0, 0, 0); }, 0},
        {"schedule", [](SignProtocol &p) { p.SendScheduleBlock(SignTarget::serial(0), Frames::CMD_SCHEDULE, {}, 0, 0); }, 0},
        {"record", [](SignProtocol &p) { p.SendRecord(SignTarget::serial(0), Frames::CMD_INFO_SETUP, 0); }, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SignProtocol p;
        CaptureLink serial, tcp;
        p.setSerialLink(&serial);
        p.setTcpLink(&tcp);
        // ComCloseCnt starts nonzero so the check below shows that a serial send leaves it
        // unchanged.
        p.ComCloseCnt = 5;
        row.call(p);
        // Single frames may close more than once, so only a lower bound is checked for them; block
        // rows must not close at all.
        EXPECT_GE(tcp.closes, row.closes);
        if (row.closes == 0) {
            EXPECT_EQ(tcp.closes, 0);
        }
        EXPECT_EQ(serial.writes.size(), 1);
        EXPECT_EQ(p.ComCloseCnt, 5); // only TCP frames reset it
    }
}

TEST(Frames, TcpFrameOnConnectedLinkGoesOutAtOnceAndResetsTheIdleCount)
{
    const std::vector<std::pair<const char *, std::function<void(SignProtocol &)>>> rows = {
        {"block", [](SignProtocol &p) { p.SendBlock(SignTarget::tcp(0), Frames::CMD_DATA, {}, 0, 0, 0, 0); }},
        {"movie", [](SignProtocol &p) { p.SendMovieBlock(SignTarget::tcp(0), Frames::CMD_NORMAL_MSG_DATA, {}, 0, 0, 0, 0); }},
        {"schedule", [](SignProtocol &p) { p.SendScheduleBlock(SignTarget::tcp(0), Frames::CMD_SCHEDULE, "x", 1, 0); }},
        {"colour table", [](SignProtocol &p) { p.SendRecord(SignTarget::tcp(0), Frames::CMD_INFO_SETUP, 0); }},
    };
    for (const auto &[name, call] : rows) {
        SCOPED_TRACE(name);
        SignProtocol p;
        CaptureLink tcp;
        // No serial link is set, so the single write has to reach the TCP link.
        p.setTcpLink(&tcp);
        VirtualTimeSource time; // a wait, should one run, costs no real time
        p.setTimeSource(&time);
        // Reply and cancel flags start set; the checks below show that a frame on an already
        // connected socket leaves them and SocketConnected as they were while no open or close
        // happens.
        p.setReplyReceived(true);
        p.setCancelFlag(true);
        p.SocketConnected = true;
        p.ComCloseCnt = 7;
        call(p);
        EXPECT_EQ(tcp.writes.size(), 1);
        EXPECT_EQ(tcp.opens, 0);
        EXPECT_EQ(tcp.closes, 0);
        EXPECT_EQ(p.ComCloseCnt, 0);
        EXPECT_TRUE(p.ReplyReceived());
        EXPECT_TRUE(p.CancelFlag());
        EXPECT_TRUE(p.SocketConnected);
    }
}

TEST(Frames, SmsCommand)
{
    // The body is 80 '0' characters with '1' at index 4 when power is on, and all '0' when off.
    const QByteArray body = Frames::powerSmsBody(true);
    ASSERT_EQ(body.size(), 80);
    EXPECT_EQ(body, QByteArray("0000") + '1' + QByteArray(75, '0'));
    EXPECT_EQ(Frames::powerSmsBody(false), QByteArray(80, '0'));

    // The command joins the destination, the modem number and the fixed field 4098, then four
    // empty fields, the body and a carriage return.
    const Frames::SmsCommand ok = Frames::smsCommand("01012345678", "+8201099", body);
    EXPECT_TRUE(ok.error.isEmpty());
    EXPECT_EQ(ok.bytes, QByteArray("AT$SMSMO=01012345678,+8201099,4098,,,,") + body + "\r");

    struct Row {
        const char *dest;
        const char *modem;
        QByteArray body;
    };
    const QByteArray longNumber(51, '1');
    // Each row breaks one rule: a comma or CR in a number, an empty number or bare '+', a second
    // or inner '+', a letter or space, numbers totalling 102 characters, or a body short of 80
    // characters or carrying a CR.
    const std::vector<Row> refused = {
        {"010,123", "0101", body},   {"010\r", "0101", body},        {"", "0101", body},
        {"+", "0101", body},         {"++1", "0101", body},          {"12a", "0101", body},
        {"0101", "01 01", body},     {"0101", "", body},             {"0101", "1+1", body},
        {longNumber.constData(), longNumber.constData(), body},       {"0101", "0101", body.left(79)},
        {"0101", "0101", body.left(79) + "\r"},
    };
    for (const Row &row : refused) {
        SCOPED_TRACE(row.dest);
        // A refused command must come back with no bytes and a nonempty error.
        const Frames::SmsCommand r = Frames::smsCommand(QString::fromLatin1(row.dest), QString::fromLatin1(row.modem), row.body);
        EXPECT_TRUE(r.bytes.isEmpty());
        EXPECT_FALSE(r.error.isEmpty());
        // The reason reaches the status bar: in Korean when the captions are.
        const Frames::SmsCommand k =
            Frames::smsCommand(QString::fromLatin1(row.dest), QString::fromLatin1(row.modem), row.body, true);
        EXPECT_TRUE(k.bytes.isEmpty());
        EXPECT_TRUE(k.error.startsWith(QStringLiteral("SMS를 보내지 않았습니다: "))) << k.error.toStdString();
    }
    // exactly 100 characters of numbers still fit
    EXPECT_FALSE(Frames::smsCommand(QString(50, u'1'), QString(50, u'2'), body).bytes.isEmpty());
}
