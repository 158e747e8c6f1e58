/*
 * Builds and sends the emergency text dialog's frames to the configured sign. The free functions
 * in EmergencyText turn the dialog's values into a text frame's command, eleven parameter bytes
 * and two equal-length planes: colour digits and CP949 text bytes, rounded up to whole lines of
 * the board. EmergencyTextSender wraps each send in the protocol runner's command hold, clears the
 * cancel flag, connects the configured sign and waits for the answer. sendText also stores the
 * dialog's values into the settings on every path except when the sign refuses the frame.
 * sendUserFonts streams the Sys folder's font glyphs in fixed-size blocks.
 */
#include "control/emergencytext.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "control/controltexts.h"
#include "control/signcontrol.h"
#include "language/flanguage.h"
#include "platform/codepage.h"
#include "platform/readablefile.h"
#include "signlink/frames.h"
#include "signlink/stsignboard.h"
#include "signlink/signprotocol.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace EmergencyText {

quint8 effectCode(int index)
{
    // Indexes past the table and -1 (no choice) both give 255.
    static constexpr quint8 codes[] = {0, 1, 2, 3, 4, 129, 130, 131, 132, 240};
    return index >= 0 && index < int(std::size(codes)) ? codes[index] : 255;
}

quint8 typedByte(const QString &text, int fallback)
{
    bool ok = false;
    // Base-10 parse of the trimmed text; the result is masked to 8 bits, so "300" gives 44 and
    // "-1" gives 255.
    const int value = trimRight(text).trimmed().toInt(&ok, 10);
    return quint8((ok ? value : fallback) & 0xFF);
}

int planeLength(int textBytes, int moduleWidth, bool blockAdd)
{
    if (moduleWidth <= 0)
        return -1;
    // One line of the board takes two bytes per module.
    const int line = 2 * moduleWidth;
    const int lines = (textBytes + line - 1) / line + (blockAdd ? 1 : 0);
    return lines * line;
}

int maxTextBytes(int moduleWidth, bool blockAdd)
{
    if (moduleWidth <= 0)
        return 0;
    const int line = 2 * moduleWidth;
    // Whole lines that fit MaxPlaneLength, less the added line; on width 8 that is 32761 / 16 =
    // 2047 lines, 2046 with blockAdd, so 32736 bytes.
    return std::max(0, MaxPlaneLength / line - (blockAdd ? 1 : 0)) * line;
}

QByteArray colorPlane(const QString &colors, int length)
{
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? char(c.unicode()) : '3'; };
    const QString trimmed = trimRight(colors);
    // Bytes past the typed colours repeat the last character's digit, and an empty colour box
    // gives all '3'; e.g. "12" with length 4 gives "1222".
    QByteArray plane(length, trimmed.isEmpty() ? '3' : digit(trimmed.back()));
    for (int k = 0; k < length && k < trimmed.size(); ++k)
        plane[k] = digit(trimmed.at(k));
    return plane;
}

QByteArray textPlane(QByteArrayView text, int length)
{
    QByteArray plane(length, ' ');
    for (int k = 0; k < length && k < text.size(); ++k)
        plane[k] = text[k] != '\0' ? text[k] : ' ';
    return plane;
}

std::array<quint8, 11> params(const EntSetInput &in)
{
    std::array<quint8, 11> p{};
    const quint8 screen = typedByte(in.screenText, 0);
    // Emergency text keeps the low four bits of the screen number; normal text sends the whole
    // byte.
    p[0] = in.emergency ? quint8(screen & 0x0F) : screen;
    // For emergency text, 255 when no display effect is chosen, otherwise 1.
    p[1] = in.emergency ? (in.dispEffect < 0 ? 255 : 1) : 0;
    p[2] = in.emergency ? typedByte(in.repeatText, 5) : 0;
    // Bit 0 is set for the first font size item, and the display kind goes into bits 4 and 5.
    p[3] = quint8((in.fontSize == 0 ? 1 : 0) | ((in.dispKind & 0x03) << 4));
    // Left count in the low nibble, right count in the high one, each cut to four bits.
    p[4] = quint8((in.lModuleCnt & 0x0F) | ((in.rModuleCnt & 0x0F) << 4));
    p[5] = quint8((in.lImageData & 0x0F) | ((in.rImageData & 0x0F) << 4));
    p[6] = in.emergency ? effectCode(in.lrEffect) : 240;
    p[7] = effectCode(in.mainEffect);
    // The defaults 20, 2 and 0 apply when the box holds no number.
    p[8] = typedByte(in.speedText, 20);
    p[9] = typedByte(in.delayText, 2);
    p[10] = typedByte(in.modulePosText, 0);
    return p;
}

bool fillHeader(_STMsgHeader &header, const EntSetInput &in, int moduleWidth, bool korean, QString *reason)
{
    // A character beyond the 16-bit range is one '?' on the sign, as the
    // question about such characters says, not one for each half of it.
    QString typed = trimRight(in.text);
    // Replacing a pair shortens the string by one, so the next index is the character after it.
    for (qsizetype i = 0; i + 1 < typed.size(); ++i) {
        if (typed.at(i).isHighSurrogate() && typed.at(i + 1).isLowSurrogate())
            typed.replace(i, 2, QLatin1Char('?'));
    }
    // Lengths are in CP949 bytes, not in characters.
    const QByteArray text = CodePage::toCp949(typed);
    const int length = planeLength(int(text.size()), moduleWidth, in.blockAdd);
    if (length < 0) {
        *reason = ControlTexts::noBoardWidth(korean);
        return false;
    }
    // The header is left untouched on both failures: fields are assigned only after the checks.
    if (length > MaxPlaneLength) {
        *reason = ControlTexts::textTooLong(korean, maxTextBytes(moduleWidth, in.blockAdd));
        return false;
    }
    header.Command = in.emergency ? Frames::CMD_EMERGENCY_MSG : Frames::CMD_NORMAL_MSG;
    header.Param = params(in);
    header.ColorPlane = colorPlane(in.colors, length);
    header.TextPlane = textPlane(text, length);
    return true;
}

bool userFontGlyphs(const QString &sysFolder, QByteArray &glyphs, QString *reason)
{
    // One rule for the names, and the files are only read.
    QDir dir(sysFolder);
    // Sorted by name, case-insensitively, so glyph k comes from the k-th name.
    const QStringList names = dir.entryList({QStringLiteral("UserFont*")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Zero-filled first, so a file shorter than 32 bytes leaves its slot padded with zeros; an
    // empty folder gives no glyphs and true.
    glyphs = QByteArray(int(names.size()) * 32, '\0');
    for (int k = 0; k < names.size(); ++k) {
        ReadableFile f(dir.filePath(names.at(k)), ReadableFile::Kind::Record);
        const QByteArray glyph = f.read(32);
        // Stops at the first unreadable file; the reason is its path and the reader's suffix.
        if (f.failed()) {
            *reason = f.path() + f.reasonSuffix();
            return false;
        }
        std::copy(glyph.begin(), glyph.end(), glyphs.begin() + 32 * k);
    }
    return true;
}

} // namespace EmergencyText

// The target sign helper shares the context's settings, sign list, links, reporter and captions.
EmergencyTextSender::EmergencyTextSender(const ControlContext &context)
    : m_context(context)
    , m_target(context.setup, context.signs, context.links, context.reporter, context.language)
{
}

void EmergencyTextSender::store(const EntSetInput &in, _STSetup &s)
{
    // Combo box indexes are stored, not the typed text that the parameters are read from.
    s.YScreen = in.screen;
    s.DisEffect = in.dispEffect;
    s.DisplayCnt = in.repeat;
    s.FontSize = in.fontSize;
    s.DispKind = in.dispKind;
    s.LModuleCnt = in.lModuleCnt;
    s.RModuleCnt = in.rModuleCnt;
    s.LImageData = in.lImageData;
    s.RImageData = in.rImageData;
    s.FrameLREffect = in.lrEffect;
    s.FrameMEffect = in.mainEffect;
    s.FrameSpeed = in.speed;
    s.FrameDelay = in.delay;
    s.YStartNum = in.modulePos;
    // Text and colours are stored right-trimmed, as fillHeader reads them.
    s.EntData = trimRight(in.text);
    s.EntColor = trimRight(in.colors);
}

bool EmergencyTextSender::confirmUnencodable(const QString &characters)
{
    const FLanguage &l = m_context.language;
    QStringList named;
    for (qsizetype i = 0; i < characters.size();) {
        // A surrogate pair stays together as one named character.
        const qsizetype len = characters.at(i).isHighSurrogate() && i + 1 < characters.size() ? 2 : 1;
        named << characters.mid(i, len);
        i += len;
    }
    const QString first = ControlTexts::unencodableCharacters(l.isKorean(), named.join(QLatin1Char(' ')));
    const QString second = ControlTexts::sendAnyway(l.isKorean());
    MessageBoxRequest r;
    const QString crlf = QStringLiteral("\r\n");
    r.text = crlf + first + crlf + second + crlf;
    r.button1 = l.messageButton(1);
    r.button2 = l.messageButton(2);
    // Width of the box in characters: the longer line, less 2; four lines (the text framed by
    // CRLFs) and two buttons.
    r.chars = int(std::max(first.size(), second.size())) - 2;
    r.lines = 4;
    r.buttons = 2;
    // Only the first button sends.
    return m_context.reporter.showMessageBox(r) == MbFirst;
}

void EmergencyTextSender::refuse(const QString &text)
{
    // One-button box, three lines tall, as wide as the text.
    m_context.reporter.showMessageBox(oneButtonBox(QStringLiteral("\r\n") + text + QStringLiteral("\r\n"),
                                                   m_context.language.messageButton(4), int(text.size()), 3));
}

bool EmergencyTextSender::sendText(const EntSetInput &in)
{
    SignProtocol &protocol = m_context.protocol;
    return protocol.runner().run(SignProtocol::HoldKind::Command, false, [&] {
        protocol.setCancelFlag(false);
        // The emergency and normal templates are separate members of the protocol, so each keeps
        // its last filled frame.
        _STMsgHeader &header = in.emergency ? protocol.EmgMsgHeader : protocol.NormMsgHeader;
        const bool korean = m_context.language.isKorean();
        QString reason;
        // A frame that cannot be built is refused with a message, but the dialog's values are
        // still stored.
        if (!EmergencyText::fillHeader(header, in, m_context.setup.ModuleWidth, korean, &reason)) {
            store(in, m_context.setup);
            refuse(reason);
            return false;
        }
        // What the sign's code page lacks would show as '?': the user decides.
        const QString missing = CodePage::unencodable(trimRight(in.text));
        // Declining sends nothing and shows no further message; the values are still stored.
        if (!missing.isEmpty() && !confirmUnencodable(missing)) {
            store(in, m_context.setup);
            return false;
        }
        // Always the configured sign, whatever sign the last command went to.
        SignTarget t;
        if (!m_target.connectConfigured(t)) {
            store(in, m_context.setup);
            return false;
        }
        // The sign's reply shows in the status bar, a missing one in the failure box
        // (single-sign mode) or the log (multi-sign mode, where the send shows none).
        const SignOutcome answered =
            protocol.SendTextMessageWait(t, in.emergency ? 1 : 0, int(header.TextPlane.size()), true);
        if (answered.isRefused()) {
            // The dialog's values stay what the sign last took.
            m_target.logFailure(t, ControlTexts::emergencyTextFailed(korean), answered);
            return false;
        }
        store(in, m_context.setup);
        // A cancelled send is not logged as a failure, though it still returns false.
        if (!answered.isSent() && answered.kind() != SignOutcome::Kind::Cancelled)
            m_target.logFailure(t, ControlTexts::emergencyTextFailed(korean), answered);
        return answered.isSent();
    });
}

bool EmergencyTextSender::sendCheckTime(const QString &text)
{
    bool ok = false;
    const int seconds = trimRight(text).toInt(&ok, 10);
    // Range check before taking the link; e.g. "300" or "abc" are refused with a message and
    // nothing is sent.
    if (!ok || seconds < 0 || seconds > 255) {
        refuse(ControlTexts::badNumber(m_context.language.isKorean(), text));
        return false;
    }
    return m_context.protocol.runner().run(SignProtocol::HoldKind::Command, false, [&] {
        m_context.protocol.setCancelFlag(false);
        SignTarget t;
        if (!m_target.connectConfigured(t))
            return false;
        // True when the sign answered, whatever the answer.
        return m_context.protocol.SendCommandWait(t, quint8(seconds), Frames::CMD_CHECK_TIME).answered();
    });
}

bool EmergencyTextSender::sendDisplayDigits(const QString &text)
{
    // Characters outside Latin-1 become '?' in Qt's conversion; e.g. "12" gives the bytes '1',
    // '2', 0, 0.
    const QByteArray chars = trimRight(text).left(4).toLatin1();
    QByteArray data(4, '\0');
    std::copy(chars.begin(), chars.end(), data.begin());
    return m_context.protocol.runner().run(SignProtocol::HoldKind::Command, false, [&] {
        m_context.protocol.setCancelFlag(false);
        SignTarget t;
        if (!m_target.connectConfigured(t))
            return false;
        return m_context.protocol.SendDataWait(t, data, 4, Frames::CMD_NORMAL_MSG_DATA, true).answered();
    });
}

bool EmergencyTextSender::sendUserFonts(const QString &sysFolder)
{
    SignProtocol &protocol = m_context.protocol;
    return protocol.runner().run(SignProtocol::HoldKind::Command, false, [&] {
        protocol.setCancelFlag(false);
        QByteArray glyphs;
        QString failed;
        if (!EmergencyText::userFontGlyphs(sysFolder, glyphs, &failed)) {
            refuse(ControlTexts::unreadableFile(m_context.language.isKorean(), failed));
            return false;
        }
        SignTarget t;
        if (!m_target.connectConfigured(t))
            return false;
        // Whole blocks of what one frame carries, so no glyph is cut off.
        const int size = Frames::blockSize(m_context.setup.PacketKind);
        bool allAnswered = true;
        // Block numbers count from 0; e.g. 5 glyphs (160 bytes) with a 128-byte block go as block
        // 0 and block 1, the latter 32 bytes plus 96 zeros. No glyphs means no blocks and true.
        for (int offset = 0, number = 0; offset < glyphs.size(); offset += size, ++number) {
            QByteArray block = glyphs.mid(offset, size);
            block.resize(size, '\0');
            // Every block is sent even after one goes unanswered; the result is true only when all
            // were answered.
            allAnswered &= protocol.SendBlockWait(t, Frames::CMD_EMERGENCY_MSG_DATA, block, 0, quint16(number), 0, 0)
                               .answered();
        }
        return allAnswered;
    });
}
