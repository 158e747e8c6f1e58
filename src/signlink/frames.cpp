/*
 * Builds the byte frames the program sends to a sign, plus the modem's SMS command. frame and
 * frameWithCheckByte both go through buildFrame, which lays out either framing. The command,
 * block, movie, schedule and text builders only assemble the data bytes and hand them to frame:
 * words come from putWord in big-endian order, and buffers are cut or zero-padded to a fixed size
 * by padded. When the 16-bit length field cannot hold the frame, the frame builders return an
 * empty array, and scheduleBlockFrame passes that emptiness on instead of adding its trailer.
 * Nothing is kept between calls.
 */
#include "signlink/frames.h"

namespace Frames {

namespace {

// Appends the word high byte first, so 0x1234 gives the bytes 12 34.
void putWord(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

// count bytes of the buffer, padded with zeros when it is shorter.
QByteArray padded(QByteArrayView data, int count)
{
    // A zero or negative count gives an empty array. Otherwise the result has exactly count bytes:
    // longer data is cut to its first count bytes, and shorter data is followed by zeros.
    if (count <= 0)
        return {};
    QByteArray out(count, '\0');
    const qsizetype take = std::min<qsizetype>(data.size(), count);
    if (take > 0)
        std::copy_n(data.data(), take, out.data());
    return out;
}

} // namespace

// A code is accepted when it has a reply caption, and so is the setup code '1', which has none.
bool isAcceptedCommand(quint8 code)
{
    return replyCaption(code).has_value() || code == CMD_PLC_SETUP;
}

std::optional<Caption> replyCaption(quint8 code)
{
    switch (code) {
    case CMD_POWER: return Caption::Message07;
    case CMD_CLEAR: return Caption::Message10;
    case CMD_ADDRESS: return Caption::Message08;
    case CMD_BRIGHT: return Caption::Message11;
    case CMD_DISPLAY: return Caption::Message15;
    case CMD_ONOFF_TIME: return Caption::Message09;
    case CMD_TIME_SYNC: return Caption::Message22;
    case CMD_SAVE_FLASH: return Caption::Message16;
    case CMD_DDAY: return Caption::Message17;
    case CMD_BOARD_SIZE: return Caption::Message18;
    case CMD_RESET: return Caption::Message19;
    case CMD_CHECK_TIME: return Caption::Message12;
    case CMD_SOUND: return Caption::Message13;
    case CMD_WARNING: return Caption::Message14;
    case CMD_SCHEDULE: return Caption::Message20;
    case CMD_DATA: return Caption::Message21;
    case CMD_NORMAL_MSG: return Caption::Message23;
    case CMD_EMERGENCY_MSG: return Caption::Message24;
    case CMD_INFO_DATA: return Caption::Message25;
    case CMD_INFO_SETUP: return Caption::Message26;
    case CMD_NORMAL_MSG_DATA: return Caption::Message27;
    case CMD_EMERGENCY_MSG_DATA: return Caption::Message28;
    case CMD_INFO_IMAGE: return Caption::Message29;
    case CMD_UPLOAD: return Caption::Message30;
    case CMD_CDS_UPLOAD: return Caption::Message59;
    default: return std::nullopt;
    }
}

// Worked example: length 3 (lenHi 0, lenLo 3), command 'A' (0x41) and data 01 00 give 0 ^ 3 ^ 0x41
// ^ 1 ^ 0 = 0x43.
quint8 checkByte(quint8 lenHi, quint8 lenLo, quint8 command, QByteArrayView data)
{
    quint8 x = lenHi ^ lenLo ^ command;
    for (char c : data)
        x ^= quint8(c);
    return x;
}

// The length counts the command byte plus the data, so two data bytes give a length of 3.
static QByteArray buildFrame(int protocolKind, quint8 address, quint8 command, QByteArrayView data,
                             bool withCheck)
{
    const qsizetype length = data.size() + 1;
    // Data of 65535 bytes or more would not fit the 16-bit field, so no frame is built and the
    // caller gets an empty array.
    if (length > MaxLength)
        return {};
    const quint8 lenHi = quint8(length >> 8);
    const quint8 lenLo = quint8(length & 0xFF);
    QByteArray out;
    out.reserve(data.size() + 9);
    // In the STX framing the order is STX, address, a zero byte, command, length high, length low,
    // data, the optional check byte, then ETX. For example, address 5, command 'A' and data 01 00
    // give 02 05 00 41 00 03 01 00 03.
    if (isStxFraming(protocolKind)) {
        out.append(char(STX));
        out.append(char(address));
        out.append('\0');
        out.append(char(command));
        out.append(char(lenHi));
        out.append(char(lenLo));
        out.append(data.data(), data.size());
        if (withCheck)
            out.append(char(checkByte(lenHi, lenLo, command, data)));
        out.append(char(ETX));
    } else {
        // The DLE framing puts the length before the command and ends with DLE ETX, with the check
        // byte, when asked for, after them. The same call gives 10 02 05 00 03 41 01 00 10 03.
        out.append(char(DLE));
        out.append(char(STX));
        out.append(char(address));
        out.append(char(lenHi));
        out.append(char(lenLo));
        out.append(char(command));
        out.append(data.data(), data.size());
        out.append(char(DLE));
        out.append(char(ETX));
        if (withCheck)
            out.append(char(checkByte(lenHi, lenLo, command, data)));
    }
    return out;
}

QByteArray frame(int protocolKind, quint8 address, quint8 command, QByteArrayView data)
{
    return buildFrame(protocolKind, address, command, data, false);
}

QByteArray frameWithCheckByte(int protocolKind, quint8 address, quint8 command, QByteArrayView data)
{
    return buildFrame(protocolKind, address, command, data, true);
}

std::optional<quint8> frameAddress(QByteArrayView frame)
{
    // The colour-table frame is DLE framed whatever the setting, so the start
    // bytes decide, not ProtocolKind.
    if (frame.size() >= 3 && quint8(frame[0]) == DLE && quint8(frame[1]) == STX)
        return quint8(frame[2]);
    // Fewer than two bytes, or a bare DLE STX with no address byte yet, gives nullopt.
    if (frame.size() >= 2 && quint8(frame[0]) == STX)
        return quint8(frame[1]);
    return std::nullopt;
}

// Parameter 1 gives the data 01 00, so the length field is 3.
QByteArray commandFrame(int protocolKind, quint8 address, quint8 parameter, quint8 command)
{
    const char data[2] = {char(parameter), '\0'};
    return frame(protocolKind, address, command, QByteArrayView(data, 2));
}

// The data is the two-byte block number followed by exactly blockSize bytes. With PacketKind
// non-zero the length field is 2 + 1024 + 1 = 1027.
QByteArray blockFrame(int protocolKind, int packetKind, quint8 address, quint8 command,
                      quint16 blockNumber, QByteArrayView block)
{
    QByteArray data;
    putWord(data, blockNumber);
    data.append(padded(block, blockSize(packetKind)));
    return frame(protocolKind, address, command, data);
}

// Seven head bytes come before the padded block. With PacketKind 0 the length field is 7 + 512 + 1
// = 520.
QByteArray movieBlockFrame(int protocolKind, int packetKind, quint8 address, quint8 command,
                           quint16 totalBlocks, quint16 fileBlocks, quint16 blockIndex,
                           quint8 fileIndex, QByteArrayView block)
{
    QByteArray data;
    putWord(data, totalBlocks);
    putWord(data, fileBlocks);
    putWord(data, blockIndex);
    data.append(char(fileIndex));
    data.append(padded(block, blockSize(packetKind)));
    return frame(protocolKind, address, command, data);
}

QByteArray scheduleBlockFrame(int protocolKind, quint8 address, quint8 command,
                              QByteArrayView data, int count, quint8 blockIndex)
{
    QByteArray payload;
    payload.append(char(blockIndex));
    payload.append(padded(data, count));
    QByteArray out = frame(protocolKind, address, command, payload);
    // The trailer is added only to a built frame, so a block that is too long still gives an empty
    // array. The three bytes lie outside the length field.
    if (!out.isEmpty())
        out.append(3, '\0'); // the sign expects three zero bytes behind a schedule block
    return out;
}

QByteArray textFrame(int protocolKind, quint8 address, _STMsgHeader &header, int planeLength)
{
    // A negative plane length counts as 0.
    const int a = std::max(planeLength, 0);
    // The length counts the command byte, the 11 parameter bytes and both planes. For example, a =
    // 20 gives 2*20 + 12 = 52, so LenHi is 0x00 and LenLo is 0x34. The sum is taken in 64 bits, so
    // a huge a is refused instead of wrapping; the largest a that fits is 32761.
    const qint64 length = 2 * qint64(a) + 12;
    if (length > MaxLength)
        return {};
    // The template is changed only once the length is known to fit.
    header.Address = address;
    header.LenHi = quint8(length >> 8);
    header.LenLo = quint8(length & 0xFF);
    QByteArray data;
    data.reserve(11 + 2 * a);
    data.append(reinterpret_cast<const char *>(header.Param.data()), int(header.Param.size()));
    // Each plane is cut or zero-padded to exactly a bytes, so a plane longer than a loses its
    // tail.
    data.append(padded(header.ColorPlane, a));
    data.append(padded(header.TextPlane, a));
    return frame(protocolKind, address, header.Command, data);
}

// Only bytes 0 to 7 and the closing DLE ETX at 104 and 105 are written. The 96 table bytes at 8 to
// 103 stay as the caller put them, and no check byte is added.
void completeColorFrame(std::array<quint8, ColorFrameSize> &f, quint8 address, quint8 command,
                        quint16 value)
{
    f[0] = DLE;
    f[1] = STX;
    f[2] = address;
    f[3] = 0x00;
    f[4] = 0x63; // command, two value bytes and 96 table bytes
    f[5] = command;
    // The value is big-endian, so 300 gives the bytes 01 2C.
    f[6] = quint8(value >> 8);
    f[7] = quint8(value & 0xFF);
    f[104] = DLE;
    f[105] = ETX;
}

bool isValidPhoneNumber(const QString &number)
{
    // An empty number or a lone '+' fails the size test. Only ASCII digits may follow the optional
    // '+', so "++1" and "12 34" fail.
    int start = number.startsWith(u'+') ? 1 : 0;
    if (number.size() <= start)
        return false;
    for (int i = start; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

SmsCommand smsCommand(const QString &destination, const QString &modemNumber, QByteArrayView body, bool korean)
{
    // A refusal has empty bytes and the message in the chosen language.
    const auto refuse = [korean](const char *english, const char *inKorean) {
        return SmsCommand{{}, korean ? QString::fromUtf8(inKorean) : QString::fromUtf8(english)};
    };
    // The numbers go into an AT command unchanged, so nothing but a phone number
    // may pass: a comma or CR would change the command the modem runs.
    if (!isValidPhoneNumber(destination)) {
        SmsCommand r = refuse("SMS not sent: the destination number \"%1\" is not a phone number "
                              "(digits with an optional leading +).",
                              "SMS를 보내지 않았습니다: 받는 번호 \"%1\"은(는) 전화번호가 아닙니다 "
                              "(숫자, 맨 앞에 + 하나는 됩니다).");
        r.error = r.error.arg(destination);
        return r;
    }
    if (!isValidPhoneNumber(modemNumber)) {
        SmsCommand r = refuse("SMS not sent: the modem number \"%1\" is not a phone number "
                              "(digits with an optional leading +).",
                              "SMS를 보내지 않았습니다: 모뎀 번호 \"%1\"은(는) 전화번호가 아닙니다 "
                              "(숫자, 맨 앞에 + 하나는 됩니다).");
        r.error = r.error.arg(modemNumber);
        return r;
    }
    // The checks run in order and only the first failure is reported, so a bad destination hides
    // any later problem.
    if (destination.size() + modemNumber.size() > SmsNumbersMax) {
        SmsCommand r = refuse("SMS not sent: the destination and modem numbers together are longer "
                              "than %1 characters.",
                              "SMS를 보내지 않았습니다: 받는 번호와 모뎀 번호를 합치면 %1자보다 깁니다.");
        r.error = r.error.arg(SmsNumbersMax);
        return r;
    }
    // The body must be exactly 80 bytes, each printable ASCII from 0x20 to 0x7E. A CR or LF would
    // end or split the AT command.
    if (body.size() != SmsBodyLength) {
        SmsCommand r = refuse("SMS not sent: the message body must have %1 characters.",
                              "SMS를 보내지 않았습니다: 메시지 본문은 %1자여야 합니다.");
        r.error = r.error.arg(SmsBodyLength);
        return r;
    }
    for (char c : body) {
        if (quint8(c) < 0x20 || quint8(c) > 0x7E)
            return refuse("SMS not sent: the message body holds a control character.",
                          "SMS를 보내지 않았습니다: 메시지 본문에 제어 문자가 있습니다.");
    }
    // Both numbers passed the digit check, so toLatin1 loses nothing. For example, 0101234 and
    // 0105678 give AT$SMSMO=0101234,0105678,4098,,,, followed by the 80 body bytes and CR.
    QByteArray out("AT$SMSMO=");
    out.append(destination.toLatin1());
    out.append(',');
    out.append(modemNumber.toLatin1());
    out.append(",4098,,,,");
    out.append(body.data(), body.size());
    out.append('\r');
    return {out, {}};
}

QByteArray powerSmsBody(bool on)
{
    // With on set, the body is 80 '0' bytes with '1' at index 4, the fifth byte. With on clear,
    // every byte is '0'.
    QByteArray body(SmsBodyLength, '0');
    body[4] = on ? '1' : '0';
    return body;
}

} // namespace Frames
