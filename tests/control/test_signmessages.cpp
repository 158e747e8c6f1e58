// Emergency and normal texts, information pages and the environment warning:
// their planes, records and frames, checked against bytes written out by hand.
#include "controltesthelpers.h"

#include "control/emergencytext.h"
#include "control/envwarning.h"
#include "control/infoblock.h"
#include "support/recordmutation.h"

#include <QDir>

namespace {

// Lowercase hex pairs joined by single blanks, the form every expected byte string here is written
// in, so the bytes 0x02 0x07 read "02 07".
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

TEST(EmergencyText, PlaneLengthIsWholeLinesOfTheBoardWidth)
{
    // Each row gives the text bytes, the board width in modules, the blockAdd flag and the plane
    // length expected back.
    struct Row { int bytes; int width; bool blockAdd; int length; };
    // A six-module line holds 12 bytes, so 5 or 12 bytes take one line and 13 take two (24).
    // blockAdd adds a whole extra line even to an empty text (0 becomes 12), and a width of 0
    // gives -1 instead of a length.
    const Row rows[] = {
        {5, 6, false, 12},  {5, 6, true, 24},  {12, 6, false, 12}, {12, 6, true, 24},
        {13, 6, false, 24}, {0, 6, false, 0},  {0, 6, true, 12},   {5, 0, false, -1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(EmergencyText::planeLength(r.bytes, r.width, r.blockAdd), r.length)
            << r.bytes << " bytes, width " << r.width << (r.blockAdd ? " +1" : "");
}

TEST(EmergencyText, ColourPlaneDigits)
{
    struct Row { const char *colors; int length; const char *plane; };
    // The last colour digit repeats to the end ("12" on 6 gives "122222") and an empty text is all
    // 3. A non-digit becomes 3 and that 3 repeats, and a longer text is cut. "21  " gives "2111",
    // so the trailing blanks do not turn into 3s.
    const Row rows[] = {
        {"12", 6, "122222"}, {"", 6, "333333"}, {"1x", 6, "133333"},
        {"1234567", 3, "123"}, {"21  ", 4, "2111"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(EmergencyText::colorPlane(QString::fromLatin1(r.colors), r.length), QByteArray(r.plane)) << r.colors;
}

TEST(EmergencyText, TextPlaneIsBlankFilled)
{
    // The NUL byte becomes a blank and the short text is padded with blanks to 6. The second call
    // shows a longer text simply cut to the length.
    EXPECT_EQ(EmergencyText::textPlane(QByteArray("AB\0C", 4), 6), QByteArray("AB C  "));
    EXPECT_EQ(EmergencyText::textPlane("ABCDEFG", 4), QByteArray("ABCD"));
}

TEST(EmergencyText, ParameterBytes)
{
    EntSetInput in;
    in.emergency = true;
    in.screenText = QStringLiteral("17"); // only the low four bits
    in.dispEffect = 1;
    in.repeatText = QStringLiteral("x"); // no number: the default 5
    in.fontSize = 0;                      // "16x16"
    in.dispKind = 2;                      // "Overlap"
    in.lModuleCnt = 3;
    in.rModuleCnt = 17;                   // masked to four bits
    in.lImageData = 4;
    in.rImageData = 5;
    in.lrEffect = 5;
    in.mainEffect = 9;
    in.speedText = QStringLiteral("300"); // cut to 8 bits: 44
    in.delayText = QString();             // the default 2
    in.modulePosText = QStringLiteral("1");
    using A = std::array<quint8, 11>;
    // Byte 0 is 17 & 0x0F = 1. Byte 4 is 0x13, with the masked right count (17 → 1) high and the
    // left count 3 low. Byte 5 packs images 4 and 5 the same way as 0x54. Byte 8 is 300 - 256 =
    // 44, and effects 5 and 9 come out as 129 and 240.
    EXPECT_EQ(EmergencyText::params(in), (A{1, 1, 5, 0x21, 0x13, 0x54, 129, 240, 44, 2, 1}));

    in.dispEffect = -1; // nothing chosen
    in.lrEffect = -1;
    // An unchosen effect (-1) becomes 255 in byte 1 and in byte 6 alike.
    EXPECT_EQ(EmergencyText::params(in)[1], 255);
    EXPECT_EQ(EmergencyText::params(in)[6], 255);

    // A normal text keeps its whole message number and fixes bytes 1, 2 and 6.
    in.emergency = false;
    // With mainEffect 5, byte 7 becomes 129, the same value effect 5 produced in byte 6 of the
    // emergency text above.
    in.mainEffect = 5;
    const A normal = EmergencyText::params(in);
    EXPECT_EQ(normal[0], 17);
    EXPECT_EQ(normal[1], 0);
    EXPECT_EQ(normal[2], 0);
    EXPECT_EQ(normal[6], 240);
    EXPECT_EQ(normal[7], 129);
}

TEST(EmergencyText, TooLongOrNoWidthIsRefused)
{
    _STMsgHeader header;
    EntSetInput in;
    QString reason;
    // The limit the refusal names is the longest text that fits once it is
    // rounded up to whole lines of the board (12 bytes on 6 modules).
    for (bool blockAdd : {false, true}) {
        SCOPED_TRACE(blockAdd);
        // 32760 is 2730 lines of 12 bytes; with blockAdd the extra line takes 12 of them, leaving
        // 32748. Each limit is accepted, and one byte more is refused with that limit named in the
        // reason.
        const int most = EmergencyText::maxTextBytes(6, blockAdd);
        EXPECT_EQ(most, blockAdd ? 32748 : 32760);
        in.blockAdd = blockAdd;
        in.text = QString(most, QLatin1Char('A'));
        EXPECT_TRUE(EmergencyText::fillHeader(header, in, 6, false, &reason));
        in.text = QString(most + 1, QLatin1Char('A'));
        EXPECT_FALSE(EmergencyText::fillHeader(header, in, 6, false, &reason));
        EXPECT_TRUE(reason.contains(QStringLiteral("at most %1 bytes").arg(most))) << reason.toStdString();
    }
    in.blockAdd = false;
    in.text = QStringLiteral("A");
    // A board width of 0 is refused even for one byte; on 6 modules the single byte rounds up to
    // one 12-byte line.
    EXPECT_FALSE(EmergencyText::fillHeader(header, in, 0, false, &reason));
    EXPECT_TRUE(EmergencyText::fillHeader(header, in, 6, false, &reason));
    EXPECT_EQ(header.TextPlane.size(), 12);
}

TEST(EmergencyText, UserFontGlyphsInNameOrderAnyCase)
{
    // Files named UserFont plus a number are taken whatever their case and in number order, each
    // as exactly 32 bytes; "Other" is left out.
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("UserFont02"), QByteArray(32, '\x02'));
    write(QStringLiteral("userfont01"), QByteArray(40, '\x01')); // a longer file is cut
    write(QStringLiteral("USERFONT03"), QByteArray(3, '\x03'));  // a shorter one padded
    write(QStringLiteral("Other"), QByteArray(32, '\x09'));
    QByteArray glyphs;
    QString reason;
    ASSERT_TRUE(EmergencyText::userFontGlyphs(dir.path(), glyphs, &reason));
    // The 01 glyph comes first though written second, with its 40 bytes cut to 32. Then comes 02,
    // then the 3-byte 03 file padded with 29 zeros to 32: 96 bytes in all.
    EXPECT_EQ(glyphs, QByteArray(32, '\x01') + QByteArray(32, '\x02') + QByteArray(3, '\x03') + QByteArray(29, '\0'));
}

// Every case here runs once per framing kind, 0 and 1, which the instantiation at the end names
// Dle and Stx.
class SignMessages : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { h.start(GetParam()); }
    // Built from the harness's current setup, signs and links, so the multi-sign cases call
    // useSigns before asking for it.
    ControlContext context()
    {
        return ControlContext{h.setup, h.signs, *h.links, h.protocol, h.reporter, h.language, h.param, h.paramPath};
    }
    ControlHarness h;
};

// The frame as the sign gets it: head, length, command and data in the order of the framing.
QString textFrameHex(int kind, const QString &len, const QString &cmd, const QString &data)
{
    // Kind 0 is 10 02, 05, the two length bytes, then the command. Kind 1 is 02, 05, 00, then the
    // command before the length. Each ends in its own closing bytes, and neither carries a check
    // byte.
    return kind == 0 ? QStringLiteral("10 02 05 %1 %2 %3 10 03").arg(len, cmd, data)
                     : QStringLiteral("02 05 00 %1 %2 %3 03").arg(cmd, len, data);
}

TEST_P(SignMessages, EmergencyAndNormalTextFrames)
{
    ControlContext c = context();
    EmergencyTextSender sender(c);

    EntSetInput in;
    in.emergency = true;
    in.screenText = QStringLiteral("1");
    in.dispEffect = 1;
    in.repeatText = QStringLiteral("5");
    in.fontSize = 0;
    in.dispKind = 2;
    in.lrEffect = 5;
    in.mainEffect = 9;
    in.speedText = QStringLiteral("20");
    in.delayText = QStringLiteral("2");
    in.modulePosText = QStringLiteral("0");
    in.text = QStringLiteral("123456789012   "); // trailing blanks do not count
    in.colors = QStringLiteral("12");
    ASSERT_TRUE(sender.sendText(in));

    // Twelve characters on a six-module board: one line, a = 12, L = 36.
    const QString params = QStringLiteral("01 01 05 21 00 00 81 f0 14 02 00");
    const QString colours = QStringLiteral("31 32 32 32 32 32 32 32 32 32 32 32");
    const QString text = QStringLiteral("31 32 33 34 35 36 37 38 39 30 31 32");
    ASSERT_EQ(h.framesHex().size(), 1);
    EXPECT_EQ(h.framesHex().at(0),
              textFrameHex(GetParam(), QStringLiteral("00 24"), QStringLiteral("54"), params + ' ' + colours + ' ' + text));
    // The stored text drops the three trailing blanks, matching the twelve characters sent.
    EXPECT_EQ(h.setup.EntData, QStringLiteral("123456789012"));
    EXPECT_EQ(h.setup.EntColor, QStringLiteral("12"));

    // Twenty-four bytes of Hangul as a normal text: a = 24, L = 60, colour 3 throughout.
    in.emergency = false;
    in.screenText = QStringLiteral("3");
    // Twelve syllables at two bytes each give the 24 bytes below. L = 1 + 11 + 24 + 24 = 60 =
    // 0x3c, and command 0x53 takes the place of the emergency 0x54.
    in.text = QStringLiteral("가나다라마바사아자차카타");
    in.colors.clear();
    ASSERT_TRUE(sender.sendText(in));
    ASSERT_EQ(h.framesHex().size(), 2);
    // mainEffect is still 9, so byte 7 is f0 beside the fixed f0 in byte 6, and screen number 3
    // goes out whole.
    const QString normalParams = QStringLiteral("03 00 00 21 00 00 f0 f0 14 02 00");
    const QString hangul = QStringLiteral(
        "b0 a1 b3 aa b4 d9 b6 f3 b8 b6 b9 d9 bb e7 be c6 c0 da c2 f7 c4 ab c5 b8");
    QStringList threes;
    for (int i = 0; i < 24; ++i)
        threes << QStringLiteral("33");
    EXPECT_EQ(h.framesHex().at(1), textFrameHex(GetParam(), QStringLiteral("00 3c"), QStringLiteral("53"),
                                                normalParams + ' ' + threes.join(' ') + ' ' + hangul));
}

TEST_P(SignMessages, TextThatCannotBeSentIsRefusedWithABox)
{
    ControlContext c = context();
    EmergencyTextSender sender(c);
    // With no board width, both the text and the check-time request stop with a message box and
    // put nothing on the line.
    h.setup.ModuleWidth = 0;
    EntSetInput in;
    in.text = QStringLiteral("A");
    EXPECT_FALSE(sender.sendText(in));
    EXPECT_TRUE(h.framesHex().isEmpty());
    ASSERT_EQ(h.reporter.boxes.size(), 1);
    EXPECT_FALSE(sender.sendCheckTime(QStringLiteral("ab")));
    EXPECT_TRUE(h.framesHex().isEmpty());
    EXPECT_EQ(h.reporter.boxes.size(), 2);
}

TEST_P(SignMessages, UserFontsGoInWholeBlocksOfTheFrameSize)
{
    ControlContext c = context();
    EmergencyTextSender sender(c);
    QDir sys(h.dir.path());
    for (int i = 0; i < 20; ++i) {
        QFile f(sys.filePath(QStringLiteral("UserFont%1").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file is filled with its index plus one, so a glyph's bytes show which file it came
        // from.
        f.write(QByteArray(32, char(i + 1)));
    }
    // 640 bytes of glyphs: two blocks of 512 with 512-byte frames, none cut.
    h.setup.PacketKind = 0;
    ASSERT_TRUE(sender.sendUserFonts(sys.path()));
    ASSERT_EQ(h.sign.frames().size(), 2);
    EXPECT_EQ(h.sign.frames()[0].command, quint8('X'));
    // Glyph 16 fills bytes 480 to 511, the end of the first block, and glyph 20 lands in the
    // second.
    EXPECT_TRUE(h.sign.frames()[0].data.contains(QByteArray(32, char(16))));
    EXPECT_TRUE(h.sign.frames()[1].data.contains(QByteArray(32, char(20))));
}

TEST(InfoBlock, RecordBytes)
{
    _STInfoBlock b;
    b.Font1 = 1;
    b.YPos1 = 2;
    b.XPos1 = 3;
    b.Count1 = 4;
    b.ColorData1.fill(1);
    b.Font2 = 255;
    b.YPos2 = 5;
    b.XPos2 = 6;
    b.Count2 = 7;
    b.ColorData2.fill(2);
    const QByteArray bytes = b.serialize();
    EXPECT_EQ(hex(bytes), QStringLiteral("02 01 02 03 04 ") + QStringLiteral("01 ").repeated(20)
                              + QStringLiteral("ff 05 06 07 ") + QStringLiteral("02 ").repeated(19) + QStringLiteral("02"));
    EXPECT_EQ(_STInfoBlock::parse(bytes).serialize(), bytes);
    // Parsing a 10-byte prefix keeps those bytes and zero-fills the other 39, so the result is
    // still 49 bytes long.
    EXPECT_EQ(_STInfoBlock::parse(bytes.left(10)).serialize(), bytes.left(10) + QByteArray(39, '\0'));
}

TEST(InfoBlock, ColourTexts)
{
    using C = std::array<quint8, 20>;
    C expected;
    expected.fill(3);
    expected[0] = 1;
    expected[2] = 2;
    // Unlike colorPlane, a missing or non-digit colour here is 3 without repeating the last digit:
    // "1a2" gives 1, 3, 2, then seventeen 3s.
    EXPECT_EQ(InfoBlocks::colorData(QStringLiteral("1a2")), expected);
    expected.fill(9);
    // Only the first 20 characters count, so the trailing 1 is dropped.
    EXPECT_EQ(InfoBlocks::colorData(QStringLiteral("999999999999999999991")), expected); // 21 characters
}

TEST(InfoBlock, CheckByteOfTheSetupFrame)
{
    // The default record's first byte (02) is followed by 48 zeros, so of the data only that 02
    // reaches the check byte.
    const QByteArray block = _STInfoBlock{}.serialize().left(1) + QByteArray(48, '\0');
    // STX: BCC = 0x56 ^ 0x00 ^ 0x32 ^ 0x02 = 0x66, before ETX.
    const QByteArray stx = InfoBlocks::setupFrame(1, 7, block);
    EXPECT_EQ(hex(stx.left(6)), QStringLiteral("02 07 00 56 00 32"));
    EXPECT_EQ(hex(stx.right(2)), QStringLiteral("66 03"));
    // 57 is STX, 07, 00, the command, two length bytes (0x32 = 50 = command plus 49 block bytes),
    // 49 data bytes, the check byte and ETX.
    EXPECT_EQ(stx.size(), 49 + 8);
    // DLE: the check byte follows DLE ETX.
    const QByteArray dle = InfoBlocks::setupFrame(0, 7, block);
    EXPECT_EQ(hex(dle.left(6)), QStringLiteral("10 02 07 00 32 56"));
    EXPECT_EQ(hex(dle.right(3)), QStringLiteral("10 03 66"));
    // 58 is DLE STX, 07, two length bytes, the command, 49 data bytes, DLE ETX and the check byte;
    // here the length comes before the command.
    EXPECT_EQ(dle.size(), 49 + 9);
}

TEST_P(SignMessages, InfoBlocksTwoAndFiveGoOutKeptAndFiled)
{
    ControlContext c = context();
    std::array<_STInfoBlock, 6> kept;
    const QString file = h.dir.filePath(QStringLiteral("INFOR000.LMX"));
    InfoPageSender sender(c, kept, file);
    // Information page frames carry a check byte, so the simulated sign is told to expect one.
    h.sign.setExpectCheckByte(true);
    std::array<_STMsgInfoSetup, 6> blocks{};
    for (int n = 0; n < 6; ++n) {
        blocks[n].Font1 = 0;
        blocks[n].YPos1 = n;
        blocks[n].Count1 = 4;
        blocks[n].ColorData1 = QStringLiteral("12");
        blocks[n].Font2 = 1;
        blocks[n].YPos2 = n + 1;
    }
    blocks[1].MICheck = true;
    blocks[4].MICheck = true;
    // Only blocks 2 and 5 are ticked; -1 picks no sign, which this single-sign setup accepts, and
    // both blocks go in one frame.
    EXPECT_EQ(sender.apply(blocks, -1), InfoPageSender::Outcome::Sent);

    const QByteArray two = _STInfoBlock::fromSetup(blocks[1]).serialize();
    const QByteArray five = _STInfoBlock::fromSetup(blocks[4]).serialize();
    // Font1 0, YPos1 1, XPos1 0 and count 4 follow the record's leading 02. Then comes the colour
    // text "12" as 1, 2, with 3 for the rest.
    EXPECT_EQ(hex(two.left(8)), QStringLiteral("02 00 01 00 04 01 02 03"));
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.sign.frames()[0].command, quint8('V'));
    EXPECT_TRUE(h.sign.frames()[0].hadCheckByte);
    // L = 1 command + 2 × 49 = 99. The length sits at offset 3 after 10 02 07, and at offset 4
    // after 02 07 00 and the command.
    EXPECT_EQ(h.sign.frames()[0].raw.mid(GetParam() == 0 ? 3 : 4, 2), QByteArray("\x00\x63", 2)); // L = 99
    EXPECT_EQ(h.fileBytes(file), two + five);
    // The ticked blocks are packed from the front of kept in order and the unused entries are
    // zeroed. The file holds only the ticked ones, back to back.
    EXPECT_EQ(kept[0].serialize(), two);
    EXPECT_EQ(kept[1].serialize(), five);
    EXPECT_EQ(kept[2].serialize(), QByteArray(49, '\0'));
    EXPECT_TRUE(h.setup.MsgInfo[4].MICheck);
    EXPECT_TRUE(h.reporter.ownLogs().last().endsWith(h.language.logMessage(4)));

    // Nothing ticked: nothing is sent or written, the settings are stored.
    blocks[1].MICheck = blocks[4].MICheck = false;
    EXPECT_EQ(sender.apply(blocks, -1), InfoPageSender::Outcome::NothingTicked);
    // The frame count stays at 1, and the file keeps the earlier two blocks.
    EXPECT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.fileBytes(file), two + five);
    EXPECT_FALSE(h.setup.MsgInfo[4].MICheck);
}

TEST_P(SignMessages, InfoFileThatCannotBeWrittenIsReported)
{
    ControlContext c = context();
    std::array<_STInfoBlock, 6> kept;
    // The directory in the path does not exist, so the file cannot be opened for writing.
    InfoPageSender sender(c, kept, h.dir.filePath(QStringLiteral("missing/INFOR000.LMX")));
    std::array<_STMsgInfoSetup, 6> blocks{};
    blocks[0].MICheck = true;
    EXPECT_EQ(sender.apply(blocks, -1), InfoPageSender::Outcome::FileFailed);
    EXPECT_TRUE(h.reporter.ownLogs().last().contains(QStringLiteral("INFOR000.LMX")));
    // The failure still leaves the tick stored in the setup.
    EXPECT_TRUE(h.setup.MsgInfo[0].MICheck);
}

TEST_P(SignMessages, MultiSignInfoPagesToThePickedSignAndNotToACdmaSign)
{
    _STSignBoard cdma = h.tcpSign(QStringLiteral("Phone"));
    // The second sign is marked as reached over CDMA; the index given to apply picks between the
    // two.
    cdma.LinkKind = lkCdma;
    h.useSigns({h.tcpSign(QStringLiteral("Hall")), cdma});
    ControlContext c = context();
    std::array<_STInfoBlock, 6> kept;
    const QString file = h.dir.filePath(QStringLiteral("INFOR000.LMX"));
    InfoPageSender sender(c, kept, file);
    h.sign.setExpectCheckByte(true);
    std::array<_STMsgInfoSetup, 6> blocks{};
    blocks[0].MICheck = true;

    EXPECT_EQ(sender.apply(blocks, 0), InfoPageSender::Outcome::Sent);
    EXPECT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.reporter.ownLogs().last(), QStringLiteral("Hall : 서버 데이터 전송 성공"));

    QFile::remove(file);
    // With the file removed first, the CDMA pick still writes INFOR000.LMX with the one ticked
    // 49-byte block, while no frame goes out.
    EXPECT_EQ(sender.apply(blocks, 1), InfoPageSender::Outcome::Sent);
    EXPECT_EQ(h.sign.frames().size(), 1); // nothing to a CDMA sign
    EXPECT_EQ(h.fileBytes(file).size(), 49);

    // An empty choice is refused before anything is read or sent.
    EXPECT_EQ(sender.apply(blocks, -1), InfoPageSender::Outcome::Refused);
    EXPECT_EQ(h.sign.frames().size(), 1);
}

// A sign that answers NAK has refused the text or the blocks: the log and the
// status bar say so, and nothing is kept: settings, InfoBlocks, INFOR000.LMX.
TEST_P(SignMessages, RefusedTextAndInfoPagesKeepNothing)
{
    ControlContext c = context();
    EmergencyTextSender text(c);
    h.setup.EntData = QStringLiteral("OLD");
    // 0x15 is the ASCII NAK code, given as the reply to the 'T' frame.
    h.sign.addFault({SimSign::Fault::ReplyCode, 1, 'T', 0x15, 0, {}});
    EntSetInput in;
    in.emergency = true;
    in.text = QStringLiteral("NEW");
    EXPECT_FALSE(text.sendText(in));
    // The frame did reach the sign, but with the reply a refusal, EntData keeps "OLD".
    EXPECT_EQ(h.framesHex().size(), 1);
    EXPECT_EQ(h.setup.EntData, QStringLiteral("OLD"));
    const QString refusedText = h.reporter.ownLogs().value(0);
    EXPECT_EQ(withoutOutcome(h.reporter.ownLogs()), QStringList{QStringLiteral("Failed send of the emergency text")});
    EXPECT_EQ(outcomeOf(refusedText), QStringLiteral("refused by the sign"));
    // The same line goes to the status bar with a "1:" prefix.
    EXPECT_TRUE(h.reporter.statuses.contains(QStringLiteral("1:") + refusedText));

    h.reporter.clear();
    std::array<_STInfoBlock, 6> kept;
    kept[0].Count1 = 77;
    const QString file = h.dir.filePath(QStringLiteral("INFOR000.LMX"));
    ASSERT_TRUE(writeAll(file, QByteArray("old")));
    InfoPageSender pages(c, kept, file);
    h.sign.setExpectCheckByte(true);
    // The injected reply now targets the 'V' frame of the information pages.
    h.sign.addFault({SimSign::Fault::ReplyCode, 1, 'V', 0x15, 0, {}});
    std::array<_STMsgInfoSetup, 6> blocks{};
    blocks[2].MICheck = true;
    EXPECT_EQ(pages.apply(blocks, -1), InfoPageSender::Outcome::SignRefused);
    // The sign's frames are not cleared with the reporter, so the count is the earlier text frame
    // plus the refused 'V' frame.
    EXPECT_EQ(h.sign.frames().size(), 2);
    EXPECT_EQ(kept[0].Count1, 77);
    EXPECT_EQ(h.fileBytes(file), QByteArray("old"));
    // Unlike a file failure, a refusal stores no tick in the setup.
    EXPECT_FALSE(h.setup.MsgInfo[2].MICheck);
    EXPECT_EQ(withoutOutcome(h.reporter.ownLogs()), QStringList{h.language.logMessage(3)});
    EXPECT_EQ(outcomeOf(h.reporter.ownLogs().value(0)), QStringLiteral("refused by the sign"));
}

// Characters the sign's code page lacks are named, and the text goes only
// when the user says so (they then show as '?').
TEST_P(SignMessages, UnencodableCharactersAreNamedBeforeSending)
{
    ControlContext c = context();
    EmergencyTextSender sender(c);
    EntSetInput in;
    in.emergency = true;
    in.text = QStringLiteral("Exit © 가 😀 ©");
    // The second button declines, so nothing is sent.
    h.reporter.boxResults = {MbSecond};
    EXPECT_FALSE(sender.sendText(in));
    EXPECT_TRUE(h.framesHex().isEmpty());
    ASSERT_EQ(h.reporter.boxes.size(), 1);
    // "©" appears twice in the text but is named once, "가" is not named, and only © and the emoji
    // are listed.
    EXPECT_EQ(h.reporter.boxes.first().text,
              QStringLiteral("\r\nThe sign cannot show these characters (they go as '?'): © 😀\r\nSend all the same?\r\n"));
    EXPECT_EQ(h.reporter.boxes.first().buttons, 2);

    h.reporter.boxResults = {MbFirst};
    // Choosing the first button sends the text with each character the sign lacks replaced.
    EXPECT_TRUE(sender.sendText(in));
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_TRUE(h.sign.frames().first().data.contains("Exit ? "));
    // The emoji is one character, one '?', as the question said.
    EXPECT_TRUE(h.sign.frames().first().data.contains(QByteArray(" ? ?")));
    EXPECT_FALSE(h.sign.frames().first().data.contains("??"));
}

TEST(EnvWarning, JohabLineCutToTheBoardWidth)
{
    // dateLine builds the date text from year, month, day and hour.
    const QString line = EnvWarning::dateLine(2008, 12, 31, 12);
    EXPECT_EQ(line, QStringLiteral("2008년 12월 31일 12시 현재"));
    // 26 bytes: digits and blanks as ASCII, each syllable as two bytes.
    const QString johab = QStringLiteral("32 30 30 38 91 65 20 31 32 b6 a9 20 33 31 b7 a9 20 31 32 af a1 20 d1 65 b8 81");
    struct Row { int width; QString bytes; };
    // The payload is the kind as a digit ('2' = 0x32), then two bytes per module of the line.
    // Width 13 takes all 26, width 16 adds six blanks to reach 32, and width 6 stops after 12.
    const Row rows[] = {
        {13, QStringLiteral("32 ") + johab},
        {16, QStringLiteral("32 ") + johab + QStringLiteral(" 20 20 20 20 20 20")},
        {6, QStringLiteral("32 32 30 30 38 91 65 20 31 32 b6 a9 20")},
        // Ten bytes would end inside 월: the syllable goes whole, a blank takes its place.
        {5, QStringLiteral("32 32 30 30 38 91 65 20 31 32 20")},
    };
    for (const Row &r : rows)
        EXPECT_EQ(hex(EnvWarning::payload(2, line, r.width)), r.bytes) << r.width;
    // A negative kind gives '-' as the first byte in place of a digit.
    EXPECT_EQ(EnvWarning::payload(-1, line, 1).at(0), '-');
}

TEST_P(SignMessages, EnvWarningFrameAndLogLine)
{
    ControlContext c = context();
    EnvWarningSender sender(c);
    h.setup.ModuleWidth = 6;
    // With no sign picked, the width comes from ModuleWidth 6: kind 1 as '1', then 12 bytes of the
    // line, under command 'O'.
    EXPECT_EQ(sender.send(-1, 1, 2008, 12, 31, 12), EnvWarningSender::Outcome::Answered);
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.sign.frames()[0].command, quint8('O'));
    EXPECT_EQ(hex(h.sign.frames()[0].data), QStringLiteral("31 32 30 30 38 91 65 20 31 32 b6 a9 20"));
    EXPECT_EQ(h.reporter.ownLogs().last(), h.language.logMessage(23));

    // A picked sign is sized by its own board size text (0213: 13 wide).
    _STSignBoard wide = h.tcpSign(QStringLiteral("Gate"));
    wide.BoardSize = QStringLiteral("0213");
    h.useSigns({wide});
    EXPECT_EQ(sender.send(0, 2, 2008, 12, 31, 12), EnvWarningSender::Outcome::Answered);
    ASSERT_EQ(h.sign.frames().size(), 2);
    // 13 modules give 26 bytes of the line plus the kind byte, 27 in all.
    EXPECT_EQ(h.sign.frames()[1].data.size(), 27);
    EXPECT_EQ(h.reporter.ownLogs().last(), QStringLiteral("Gate : 주의보 발령 성공"));
}

// Multi-sign mode: the environment warning and the information pages to a
// sign they cannot reach fail with the sign and why, in the log and on the
// status bar, in the language in use.
TEST_P(SignMessages, UnreachableSignFailsWithTheReason)
{
    _STSignBoard gone = h.serialSign(QStringLiteral("Gone"), QStringLiteral("SignBoard01"));
    // The serial port path names no device, so nothing reaches the sign.
    gone.ComIP = missingDevicePath();
    h.useSigns({gone});
    ControlContext c = context();
    EnvWarningSender warning(c);
    std::array<_STInfoBlock, 6> kept;
    InfoPageSender pages(c, kept, h.dir.filePath(QStringLiteral("INFOR000.LMX")));
    std::array<_STMsgInfoSetup, 6> blocks{};
    blocks[0].MICheck = true;
    for (const bool korean : {false, true}) {
        SCOPED_TRACE(korean ? "Korean" : "English");
        // The port reason checked below follows the language loaded here.
        h.language.loadBuiltIn(korean, QStringLiteral("1.0.0.0"));
        const QString why = korean ? QStringLiteral("포트를 열 수 없음 (장치가 없음)")
                                   : QStringLiteral("the port does not open (no such device)");
        const struct {
            const char *name;
            std::function<bool()> run;
            QString failed;
        } rows[] = {
            {"warning", [&] { return warning.send(0, 1, 2008, 12, 31, 12) == EnvWarningSender::Outcome::NotConnected; },
             QStringLiteral("주의보 발령 실패")},
            {"info pages", [&] { return pages.apply(blocks, 0) == InfoPageSender::Outcome::NotConnected; },
             QStringLiteral("서버 데이터 전송 실패")},
        };
        for (const auto &row : rows) {
            SCOPED_TRACE(row.name);
            h.reporter.clear();
            EXPECT_TRUE(row.run());
            EXPECT_TRUE(h.sign.frames().isEmpty());
            ASSERT_FALSE(h.reporter.ownLogs().isEmpty());
            const QString line = h.reporter.ownLogs().last();
            // The log line is the sign name and the failure text, then the sign name again with
            // the port details in parentheses and the reason at the end.
            EXPECT_TRUE(line.startsWith(QStringLiteral("Gone : ") + row.failed + QStringLiteral(" (Gone ("))) << line.toStdString();
            EXPECT_TRUE(line.endsWith(QStringLiteral("): ") + why + QLatin1Char(')'))) << line.toStdString();
            ASSERT_FALSE(h.reporter.statuses.isEmpty());
            // The status bar shows the same line with a "1:" prefix.
            EXPECT_EQ(h.reporter.statuses.last(), QStringLiteral("1:") + line);
        }
    }
    // English is loaded again after the loop.
    h.language.loadBuiltIn(false, QStringLiteral("1.0.0.0"));
}

// The name generator labels the two runs Dle and Stx.
INSTANTIATE_TEST_SUITE_P(Framings, SignMessages, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) { return info.param == 0 ? "Dle" : "Stx"; });

} // namespace

// Blocks read back from INFOR000.LMX, however damaged: every byte is kept.
TEST(InfoBlock, MutatedBlocksKeepEveryByte)
{
    _STInfoBlock b;
    b.Font1 = 1;
    b.Count1 = 4;
    b.ColorData2.fill(2);
    // The serialized record and its length, 49, go to the round-trip helper.
    expectStableRecordRoundTrips<_STInfoBlock>(b.serialize(), 49, true);
}
