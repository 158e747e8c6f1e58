#pragma once

#include "language/captiontable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// Frame encoders of the sign protocol: bytes in, bytes out. Two framings exist:
// the DLE framing (ProtocolKind 0) and the STX framing (any other value). The
// length field counts the command byte and the data bytes; data bytes are never
// escaped, numbers are big-endian.
namespace Frames {

inline constexpr quint8 DLE = 0x10;
inline constexpr quint8 STX = 0x02;
inline constexpr quint8 ETX = 0x03;
inline constexpr quint8 ACK = 0x06;
inline constexpr quint8 NAK = 0x15;

// Largest value of the 16-bit length field; longer frames cannot be expressed.
inline constexpr int MaxLength = 0xFFFF;

enum Command : quint8 {
    CMD_PLC_SETUP = '1',
    CMD_POWER = 'A',
    CMD_CLEAR = 'B',
    CMD_ADDRESS = 'C',
    CMD_BRIGHT = 'D',
    CMD_DISPLAY = 'E',
    CMD_ONOFF_TIME = 'F',
    CMD_TIME_SYNC = 'G',
    CMD_SAVE_FLASH = 'H',
    CMD_DDAY = 'I',
    CMD_BOARD_SIZE = 'J',
    CMD_RESET = 'K',
    CMD_CHECK_TIME = 'L',
    CMD_SOUND = 'N',
    CMD_WARNING = 'O',
    CMD_SCHEDULE = 'Q',
    CMD_DATA = 'R',
    CMD_NORMAL_MSG = 'S',
    CMD_EMERGENCY_MSG = 'T',
    CMD_INFO_DATA = 'U',
    CMD_INFO_SETUP = 'V',
    CMD_NORMAL_MSG_DATA = 'W',
    CMD_EMERGENCY_MSG_DATA = 'X',
    CMD_INFO_IMAGE = 'Z',
    CMD_UPLOAD = 'a',
    CMD_CDS_UPLOAD = 'i',
};

inline bool isStxFraming(int protocolKind) { return protocolKind != 0; }
// Block size of the block frames: 1024 bytes unless PacketKind is 0.
inline int blockSize(int packetKind) { return packetKind != 0 ? 1024 : 512; }

// True for the command codes a sign may answer with.
bool isAcceptedCommand(quint8 code);
// Caption key shown for a reply to the command ("Message07" for 'A'), or
// nullptr when the command shows no reply text ('1') or is unknown.
std::optional<Caption> replyCaption(quint8 code);

// A frame of the command with the data bytes in the framing of protocolKind.
// Empty when the data is too long for the length field.
QByteArray frame(int protocolKind, quint8 address, quint8 command, QByteArrayView data);

// Exclusive OR of the length bytes, the command and the data.
quint8 checkByte(quint8 lenHi, quint8 lenLo, quint8 command, QByteArrayView data);

// The variant with a check byte: before ETX in the STX framing, after the
// closing DLE ETX in the DLE framing. Empty when the data is too long.
QByteArray frameWithCheckByte(int protocolKind, quint8 address, quint8 command, QByteArrayView data);

// The address byte of a frame this program built, in either framing (DLE STX
// address ..., or STX address ...); nullopt for bytes that start neither.
std::optional<quint8> frameAddress(QByteArrayView frame);

// A single command: data is the parameter and one zero byte.
QByteArray commandFrame(int protocolKind, quint8 address, quint8 parameter, quint8 command);

// Exactly blockSize(packetKind) bytes of the block are sent; a shorter buffer
// is padded with zero bytes (never read beyond its end).
QByteArray blockFrame(int protocolKind, int packetKind, quint8 address, quint8 command,
                      quint16 blockNumber, QByteArrayView block);

// Movie block: head of total blocks, blocks of the file, block index (16 bits
// each) and file index (8 bits), then the block.
QByteArray movieBlockFrame(int protocolKind, int packetKind, quint8 address, quint8 command,
                           quint16 totalBlocks, quint16 fileBlocks, quint16 blockIndex,
                           quint8 fileIndex, QByteArrayView block);

// Schedule block: block index byte, count bytes of the stream (zero-padded when
// the buffer is shorter), and three zero bytes behind the frame.
QByteArray scheduleBlockFrame(int protocolKind, quint8 address, quint8 command,
                              QByteArrayView data, int count, quint8 blockIndex);

// SMS text for the modem: "AT$SMSMO=" destination "," modem ",4098,,,," body CR.
struct SmsCommand {
    QByteArray bytes; // empty when refused
    QString error;    // why it was refused
};
inline constexpr int SmsBodyLength = 80;
// Both numbers together may have at most this many characters.
inline constexpr int SmsNumbersMax = 100;
// A phone number for the modem command: digits with at most one leading '+'.
bool isValidPhoneNumber(const QString &number);
// The modem's SMS command, or why it cannot be made (in Korean when korean).
SmsCommand smsCommand(const QString &destination, const QString &modemNumber, QByteArrayView body,
                      bool korean = false);
// The 80-character body of a power command: '0' everywhere except index 4.
QByteArray powerSmsBody(bool on);

} // namespace Frames

// Template of an emergency ('T') or normal ('S') text frame. The caller sets the
// command, the parameter bytes and both planes; the builder sets the rest.
struct _STMsgHeader {
    quint8 Address = 0;
    quint8 LenHi = 0;
    quint8 LenLo = 0;
    quint8 Command = 0;
    std::array<quint8, 11> Param{};
    QByteArray ColorPlane; // one ASCII LedColor digit per character cell
    QByteArray TextPlane;  // the text, blank-filled
};

namespace Frames {
// Text frame of plane length a: writes Address and the length into the template,
// then lays out command, parameters and both planes (each a bytes, zero-padded
// when the buffer is shorter). Empty when the length does not fit.
QByteArray textFrame(int protocolKind, quint8 address, _STMsgHeader &header, int planeLength);

// The 106-byte colour-table frame, always DLE framed: fills address, length,
// command and value in place; bytes 8 to 103 are the caller's colour table.
inline constexpr int ColorFrameSize = 106;
void completeColorFrame(std::array<quint8, ColorFrameSize> &frame, quint8 address, quint8 command,
                        quint16 value);
} // namespace Frames
