#pragma once

#include "control/signcontrol.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>

struct _STMsgHeader;
struct _STSetup;

// What the emergency text dialog sends: its boxes as the user left them.
// Combo boxes give their item index (-1 when nothing is chosen); the editable
// ones also give their text, which is what the numeric parameters read.
struct EntSetInput {
    bool emergency = true;       // cbEnt: 'T' emergency text, else 'S' normal text
    bool blockAdd = false;       // cbBlockAdd: one more line
    int screen = 0;              // cbYScreenPos: screen (emergency) or message number
    QString screenText;
    int dispEffect = 0;          // cbDispEffect
    int repeat = 0;              // cbRepeatCnt
    QString repeatText;
    int fontSize = 0;            // cbFontSize: 0 "16x16", 1 "32x32"
    int dispKind = 0;            // cbDispKind: "Off", "On", "Overlap"
    int lModuleCnt = 0;
    int rModuleCnt = 0;
    int lImageData = 0;
    int rImageData = 0;
    int lrEffect = 0;            // cbLREffect
    int mainEffect = 0;          // cbMainEffect
    int speed = 0;               // cbSpeed
    QString speedText;
    int delay = 0;               // cbDelay
    QString delayText;
    int modulePos = 0;           // cbModulePos
    QString modulePosText;
    QString text;                // eData
    QString colors;              // eColor
};

namespace EmergencyText {

// The length field of the text frames is 16 bits: L = 2a + 12.
inline constexpr int MaxPlaneLength = (65535 - 12) / 2;

// Effect code of an item of the two effect boxes ("효과없음" .. "사용안함"); 255 for no choice.
quint8 effectCode(int index);

// A parameter typed into an editable box: its number, or the default when it is
// no number, cut to the low 8 bits.
quint8 typedByte(const QString &text, int fallback);

// Plane length: the text's bytes rounded up to whole lines of 2 × moduleWidth
// bytes, one more line with blockAdd. -1 when the board has no width.
int planeLength(int textBytes, int moduleWidth, bool blockAdd);
// The longest text, in bytes, whose plane still fits the frame on this board.
int maxTextBytes(int moduleWidth, bool blockAdd);

// ASCII colour digits, one per plane byte: all the last character's digit, then
// byte k the digit of character k + 1; a character that is no digit counts as 3.
QByteArray colorPlane(const QString &colors, int length);

// The text's bytes, blank-filled to the length; zero bytes become blanks.
QByteArray textPlane(QByteArrayView text, int length);

// The eleven display parameters of 'T' (emergency) or 'S' (normal).
std::array<quint8, 11> params(const EntSetInput &in);

// Fills a frame template: command, parameters and both planes. False, with a
// reason, when the board has no width or the text does not fit one frame.
bool fillHeader(_STMsgHeader &header, const EntSetInput &in, int moduleWidth, bool korean, QString *reason);

// The user-font glyphs of the Sys folder: every file whose name begins with
// "UserFont" (any letter case), in name order, 32 bytes each (a shorter file is
// zero-padded, a longer one cut). False, with a reason, when a file cannot be read.
bool userFontGlyphs(const QString &sysFolder, QByteArray &glyphs, QString *reason);

} // namespace EmergencyText

// The senders of the emergency text dialog, all to the configured sign (in
// multi-sign mode over its own link, connected first).
class EmergencyTextSender
{
public:
    explicit EmergencyTextSender(const ControlContext &context);

    // Stores the dialog's settings (all but Block and Ent) and sends the text as
    // 'T' or 'S'. False when nothing was sent (refused with a message, or unanswered).
    bool sendText(const EntSetInput &in);
    // 'L' with the link-check time; refused with a message when it is no number from 0 to 255.
    bool sendCheckTime(const QString &text);
    // 'W' with the first four characters as bytes (0 for a missing one).
    bool sendDisplayDigits(const QString &text);
    // 'X': the user-font glyphs in whole blocks of the sender's block size.
    bool sendUserFonts(const QString &sysFolder);

    // Stores the values the settings keep from the dialog.
    static void store(const EntSetInput &in, _STSetup &setup);

private:
    void refuse(const QString &text);
    // Names the characters the sign's code page lacks and asks whether to
    // send all the same (they would show as '?'). True to send.
    bool confirmUnencodable(const QString &characters);
    ControlContext m_context;
    TargetSign m_target;
};
