/*
 * Builds, encodes and sends the information blocks. _STInfoBlock turns a settings block into its
 * 49 bytes and back through the Layout offsets, and InfoBlocks wraps those bytes in the 'V' frame
 * or the file. InfoPageSender::apply ties these together: it sends the ticked blocks to the chosen
 * sign under a command hold of the link, then refreshes the in-memory blocks, INFOR000.LMX and the
 * settings. The six in-memory blocks are held by reference, so apply changes the caller's array.
 */
#include "control/infoblock.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "control/controltexts.h"
#include "control/signcontrol.h"
#include "control/targetsign.h"
#include "language/flanguage.h"
#include "platform/atomicfile.h"
#include "platform/recordreader.h"
#include "platform/recordwriter.h"
#include "signlink/frames.h"
#include "signlink/signprotocol.h"
#include "signlink/stsignboard.h"

// Checked at compile time over Size and every Layout field. By their offsets the fields run back
// to back from byte 0: ColorData2 starts at 29, and its 20 bytes end at byte 48, the last of the
// 49.
static_assert(Field::tiles(_STInfoBlock::Size, _STInfoBlock::Layout::Tag, _STInfoBlock::Layout::Font1,
                           _STInfoBlock::Layout::YPos1, _STInfoBlock::Layout::XPos1, _STInfoBlock::Layout::Count1,
                           _STInfoBlock::Layout::ColorData1, _STInfoBlock::Layout::Font2,
                           _STInfoBlock::Layout::YPos2, _STInfoBlock::Layout::XPos2, _STInfoBlock::Layout::Count2,
                           _STInfoBlock::Layout::ColorData2));

QByteArray _STInfoBlock::serialize() const
{
    using L = Layout;
    RecordWriter w(Size);
    w.put(L::Tag, Tag).put(L::Font1, Font1).put(L::YPos1, YPos1).put(L::XPos1, XPos1).put(L::Count1, Count1);
    w.put(L::ColorData1, ColorData1);
    w.put(L::Font2, Font2).put(L::YPos2, YPos2).put(L::XPos2, XPos2).put(L::Count2, Count2);
    w.put(L::ColorData2, ColorData2);
    return w.bytes();
}

_STInfoBlock _STInfoBlock::parse(QByteArrayView bytes)
{
    using L = Layout;
    // Each field is read at its Layout offset from the start of bytes; apply hands in the rest of
    // a run of blocks and takes the block at its front.
    const RecordReader r(bytes);
    _STInfoBlock b;
    b.Tag = r.get(L::Tag);
    b.Font1 = r.get(L::Font1);
    b.YPos1 = r.get(L::YPos1);
    b.XPos1 = r.get(L::XPos1);
    b.Count1 = r.get(L::Count1);
    b.ColorData1 = r.get(L::ColorData1);
    b.Font2 = r.get(L::Font2);
    b.YPos2 = r.get(L::YPos2);
    b.XPos2 = r.get(L::XPos2);
    b.Count2 = r.get(L::Count2);
    b.ColorData2 = r.get(L::ColorData2);
    return b;
}

_STInfoBlock _STInfoBlock::fromSetup(const _STMsgInfoSetup &s)
{
    // The font box has the two items "32x32" and "16x16"; any other index leaves it unselected.
    const auto font = [](int index) { return index == 0 || index == 1 ? quint8(index) : quint8(255); };
    // Tag is not taken from the settings and keeps its default of 2. A YPos1 of 300, for instance,
    // goes in as 44.
    _STInfoBlock b;
    b.Font1 = font(s.Font1);
    b.YPos1 = quint8(s.YPos1);
    b.XPos1 = quint8(s.XPos1);
    b.Count1 = quint8(s.Count1);
    b.ColorData1 = InfoBlocks::colorData(s.ColorData1);
    b.Font2 = font(s.Font2);
    b.YPos2 = quint8(s.YPos2);
    b.XPos2 = quint8(s.XPos2);
    b.Count2 = quint8(s.Count2);
    b.ColorData2 = InfoBlocks::colorData(s.ColorData2);
    return b;
}

namespace InfoBlocks {

std::array<quint8, _STInfoBlock::ColorCount> colorData(const QString &text)
{
    std::array<quint8, _STInfoBlock::ColorCount> out;
    // Every place starts at 3, so the text "12a" gives 1, 2, 3 and then 3 for the remaining 17
    // places; characters past the twentieth are not looked at.
    out.fill(3);
    const QString trimmed = trimRight(text);
    for (int k = 0; k < _STInfoBlock::ColorCount && k < trimmed.size(); ++k) {
        const QChar c = trimmed.at(k);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out[std::size_t(k)] = quint8(c.unicode() - '0');
    }
    return out;
}

QByteArray setupFrame(int protocolKind, quint8 address, QByteArrayView blocks)
{
    return Frames::frameWithCheckByte(protocolKind, address, Frames::CMD_INFO_SETUP, blocks);
}

bool writeFile(const QString &path, QByteArrayView blocks, FileProblem &problem)
{
    return writeFileAtomically(path, blocks.toByteArray(), problem);
}

} // namespace InfoBlocks

InfoPageSender::InfoPageSender(const ControlContext &context, std::array<_STInfoBlock, 6> &infoBlocks,
                               QString infoFilePath)
    : m_context(context)
    , m_infoBlocks(infoBlocks)
    , m_infoFilePath(std::move(infoFilePath))
{
}

SignOutcome InfoPageSender::SendInfoSetupWait(const SignTarget &to, const QByteArray &blocks)
{
    SignProtocol &p = m_context.protocol;
    return p.SendFrameWait(to, InfoBlocks::setupFrame(p.options().ProtocolKind, to.address, blocks), true);
}

InfoPageSender::Outcome InfoPageSender::apply(const std::array<_STMsgInfoSetup, 6> &blocks, int signIndex)
{
    ControlContext &c = m_context;
    QByteArray data;
    // Only ticked blocks are encoded, back to back, so data holds 0 to 6 times 49 bytes.
    for (const _STMsgInfoSetup &b : blocks) {
        if (b.MICheck)
            data += _STInfoBlock::fromSetup(b).serialize();
    }
    // Copies the dialog's six blocks into the settings. It runs when nothing is ticked too, and at
    // the end of every path that keeps the blocks.
    const auto store = [&] { std::copy(blocks.begin(), blocks.end(), std::begin(c.setup.MsgInfo)); };
    if (data.isEmpty()) {
        store();
        return Outcome::NothingTicked;
    }

    return c.protocol.runner().run(SignProtocol::HoldKind::Command, Outcome::Refused, [&] {
        // A cancel left over from earlier is cleared, so only one made during this apply ends it
        // at the check after reaching the sign.
        c.protocol.setCancelFlag(false);
        TargetSign target(c.setup, c.signs, c.links, c.reporter, c.language);
        SignTarget sign;
        if (!target.choose(signIndex, sign))
            return Outcome::Refused;

        Outcome outcome = Outcome::Sent;
        // In multi-sign mode the sign is first reached over its link. A sign that is not reached
        // still gets its blocks kept, written and stored, with NotConnected. A CDMA sign gets no
        // 'V' frame on this path, and the outcome stays Sent.
        if (sign.multi) {
            const QString failed = QStringLiteral("서버 데이터 전송 실패");
            if (!target.reach(sign, false, failed)) {
                outcome = Outcome::NotConnected;
            } else if (c.protocol.CancelFlag()) {
                c.reporter.addLogLine(QString(), c.language.logMessage(5));
                return Outcome::Cancelled;
            } else if (!sign.cdma) {
                const SignOutcome answered = SendInfoSetupWait(sign, data);
                if (answered.isRefused()) {
                    target.logFailure(sign, failed, answered);
                    return Outcome::SignRefused;
                }
                if (answered.isSent())
                    target.logText(sign, QStringLiteral("서버 데이터 전송 성공"));
                else
                    target.logFailure(sign, failed, answered);
                // A sign that gave no answer is not treated as a refusal: the blocks are still
                // kept, written and stored, with NotAnswered.
                outcome = answered.isSent() ? Outcome::Sent : Outcome::NotAnswered;
            }
        } else {
            const SignOutcome answered = SendInfoSetupWait(sign, data);
            // A sign that refused the blocks does not have them: nothing is kept.
            if (answered.isRefused()) {
                target.logFailure(sign, c.language.logMessage(3), answered);
                return Outcome::SignRefused;
            }
            if (answered.isSent())
                c.reporter.addLogLine(QString(), c.language.logMessage(4));
            else
                target.logFailure(sign, c.language.logMessage(3), answered);
            outcome = answered.isSent() ? Outcome::Sent : Outcome::NotAnswered;
        }

        // The ticked blocks go to the front, the other places are emptied.
        m_infoBlocks.fill(_STInfoBlock{0});
        // One pass per 49-byte block of data: 98 bytes fill places 0 and 1 and leave 2 to 5 empty.
        for (int k = 0; k * _STInfoBlock::Size < data.size(); ++k)
            m_infoBlocks[std::size_t(k)] = _STInfoBlock::parse(QByteArrayView(data).sliced(k * _STInfoBlock::Size));
        FileProblem failed;
        // A failed write is logged and shown but does not stop store(), so the settings and memory
        // keep the new blocks while the file keeps its old contents.
        if (!InfoBlocks::writeFile(m_infoFilePath, data, failed)) {
            const QString text = ControlTexts::unwritableFile(c.language, m_infoFilePath, failed);
            c.reporter.addLogLine(QString(), text);
            c.reporter.showStatus(text, 1);
            outcome = Outcome::FileFailed;
        }
        store();
        return outcome;
    });
}
