#include "control/signcontrol.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "common/stparam.h"
#include "control/controlpayloads.h"
#include "control/controltexts.h"
#include "control/paramblock.h"
#include "language/flanguage.h"
#include "platform/clock.h"
#include "platform/trim.h"
#include "signlink/frames.h"
#include "signlink/signlinks.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

using namespace Frames;

namespace {

// Pauses between the commands of one operation, in slices of 10 ms.
constexpr int PauseAfterPowerOn = 50;
constexpr int PauseInPowerOff = 50;
constexpr int PauseAfterTestMode = 30;
constexpr int PauseBeforeReset = 30;
// Longest wait for the answer to a frame sent without waiting.
constexpr int ClockReplySlices = 300;
// The modem's report that an SMS went out.
constexpr int SmsSlices = 1000;

} // namespace

class SignControl::BusyScope
{
public:
    explicit BusyScope(const std::function<void(bool)> &hook)
        : m_hook(hook)
    {
        if (m_hook)
            m_hook(true);
    }
    ~BusyScope()
    {
        if (m_hook)
            m_hook(false);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    const std::function<void(bool)> &m_hook;
};

SignControl::SignControl(const ControlContext &context)
    : m_ctx(context)
    , m_target(context.setup, context.signs, context.links, context.reporter, context.language)
{
}

bool SignControl::korean() const
{
    return m_ctx.language.isKorean();
}

void SignControl::waitLikeSender()
{
    // With DelayRun the pause counts as the answer only when a reply did come.
    const ProtocolOptions &o = m_ctx.protocol.options();
    m_ctx.protocol.WaitReply(o.DelayRun ? o.DelayTime : ClockReplySlices);
}

bool SignControl::startPower(int index, bool on, SignTarget &t)
{
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    if (!m_target.choose(index, t) || !m_target.connect(t, true))
        return false;
    if (!t.cdma)
        return true;
    p.SmsBody = powerSmsBody(on);
    p.setReplyReceived(false);
    p.SendCDMASMS(0, t.smsNumber);
    p.WaitReply(SmsSlices);
    return false;
}

// ---------------------------------------------------------------- main window buttons

void SignControl::PowerLEDOn(int index)
{
    SignTarget t;
    if (!startPower(index, true, t))
        return;
    SignProtocol &p = m_ctx.protocol;
    if (p.SendCommandWait(t.isLan, t.address, 1, CMD_POWER)) {
        // ReplyReceived still holds the answer, so this pause ends at once.
        p.WaitReply(PauseAfterPowerOn);
        p.SendCommandWait(t.isLan, t.address, 1, CMD_DISPLAY);
        m_target.log(t, 7, QStringLiteral("전광판 전원을 켰습니다."));
    } else {
        m_target.log(t, 8, QStringLiteral("전광판 전원 켜기 실패"));
    }
}

void SignControl::PowerLEDOff(int index)
{
    SignTarget t;
    if (!startPower(index, false, t))
        return;
    SignProtocol &p = m_ctx.protocol;
    const QString failed = QStringLiteral("전광판 전원을 끄기 실패");
    if (!p.SendCommandWait(t.isLan, t.address, 0, CMD_DISPLAY)) {
        // Single-sign mode has shown the failure box; a sign of the list would
        // otherwise fail without a trace.
        if (t.multi)
            m_target.logText(t, failed);
        return;
    }
    p.setReplyReceived(false);
    p.WaitReply(PauseInPowerOff);
    p.SendCommandWait(t.isLan, t.address, 0, CMD_CLEAR);
    p.setReplyReceived(false);
    p.WaitReply(PauseInPowerOff);
    if (p.SendCommandWait(t.isLan, t.address, 0, CMD_POWER))
        m_target.log(t, 9, QStringLiteral("전광판 전원을 껐습니다."));
    else
        m_target.log(t, 10, failed);
}

void SignControl::SyncLED(int index)
{
    // One reading of the clock, at the click.
    const _STTimeSync time = _STTimeSync::fromDateTime(Clock::now());
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t) || !m_target.connect(t, true))
        return;
    p.setReplyReceived(false);
    p.SendTimeSync(t.isLan, t.address, time.serialize());
    waitLikeSender();
    if (p.ReplyReceived())
        m_target.log(t, 14, QStringLiteral("전광판 시간 셋팅 성공"));
    else
        m_target.log(t, 13, QStringLiteral("전광판 시간 셋팅 실패"));
}

void SignControl::Reset(int index, ResetPreviewHooks &hooks)
{
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t, 4))
        return;
    if (m_target.connect(t, true))
        p.SendCommandWait(t.isLan, t.address, 0, CMD_RESET);
    // Whatever the sign said, the preview starts over.
    hooks.endBoardView();
    hooks.stopPreview();
    hooks.enableEditPanels();
}

void SignControl::Sound(int soundIndex, int secondsIndex, const std::function<bool()> &pickSigns)
{
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    const QByteArray data = bellData(soundIndex, secondsIndex);
    BusyScope busy(m_busy);
    if (!m_ctx.setup.Multi) {
        if (p.SendDataWait(m_ctx.setup.ComKind, m_ctx.setup.Controler1, data, int(data.size()), CMD_SOUND, true))
            m_ctx.reporter.addLogLine(QString(), m_ctx.language.logMessage(15));
        else
            m_ctx.reporter.addLogLine(QString(), m_ctx.language.logMessage(16));
        return;
    }

    const int count = m_ctx.signs.SignCount();
    bool onlyTicked = false;
    if (count >= 2) {
        const FLanguage &l = m_ctx.language;
        MessageBoxRequest r;
        r.text = QStringLiteral("\r\n") + l.message(49) + QStringLiteral("\r\n\r\n") + l.message(50) +
                 QStringLiteral("\r\n");
        r.button1 = l.messageButton(6);
        r.button2 = l.messageButton(7);
        r.button3 = l.messageButton(3);
        r.chars = int(l.message(49).size()) - 2;
        r.lines = 5;
        r.buttons = 3;
        const int answer = m_ctx.reporter.showMessageBox(r);
        if (answer != MbFirst && answer != MbSecond)
            return;
        onlyTicked = answer == MbSecond;
        if (onlyTicked && !(pickSigns && pickSigns()))
            return;
    }
    for (int i = 0; i < count; ++i) {
        if (onlyTicked && m_ctx.signs.board(i).Send == 0)
            continue;
        SignTarget t;
        const TargetSign::Choice c = TargetSign::resolve(m_ctx.setup, m_ctx.signs, i, t);
        if (c == TargetSign::Choice::BadPort) {
            m_target.notice(m_ctx.language.message(33));
            return;
        }
        if (!m_target.connect(t, false))
            continue;
        if (c == TargetSign::Choice::BadBoardNo) {
            m_target.notice(m_ctx.language.message(33));
            return;
        }
        if (t.cdma)
            continue;
        if (p.SendDataWait(t.isLan, t.address, data, int(data.size()), CMD_SOUND, false))
            m_target.logText(t, QStringLiteral("전광판 벨을 켰습니다."));
        else
            m_target.logText(t, QStringLiteral("전광판 벨을 켜기 실패"));
    }
}

// ---------------------------------------------------------------- control dialog

void SignControl::ScreenTest(int index, int item)
{
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t))
        return;
    BusyScope busy(m_busy);
    if (!m_target.connect(t, false))
        return;
    const bool modeAnswered = p.SendCommandWait(t.isLan, t.address, 2, CMD_DISPLAY);
    // From here on the sign may show one colour until it is told otherwise.
    bool known = false;
    for (const SignTarget &tested : std::as_const(m_testedSigns))
        known = known || (tested.multi == t.multi && tested.index == t.index);
    if (!known)
        m_testedSigns.append(t);
    if (modeAnswered)
        p.WaitReply(PauseAfterTestMode);
    const std::optional<quint8> colour = screenTestColour(item);
    const bool answered = colour && p.SendCommandWait(t.isLan, t.address, *colour, CMD_CLEAR);
    m_target.logText(t, m_ctx.language.logMessage(answered ? 19 : 18));
}

void SignControl::RestoreTestedSigns()
{
    const QList<SignTarget> tested = std::exchange(m_testedSigns, {});
    for (const SignTarget &t : tested) {
        m_ctx.protocol.setCancelFlag(false);
        if (m_target.connect(t, false))
            m_ctx.protocol.SendCommandWait(t.isLan, t.address, 1, CMD_DISPLAY);
    }
}

void SignControl::ReadSensor(int index)
{
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t))
        return;
    BusyScope busy(m_busy);
    if (!m_target.connect(t, false))
        return;
    // The reply fills the sensor panels while this waits.
    const bool answered = p.SendCommandWait(t.isLan, t.address, 0, CMD_CDS_UPLOAD);
    m_target.logText(t, m_ctx.language.logMessage(answered ? 29 : 28));
}

bool SignControl::ChangeAddress(const QString &current, const QString &next)
{
    if (current.isEmpty() || next.isEmpty())
        return true;
    const std::optional<quint32> from = readHexText(current);
    const std::optional<quint32> to = readHexText(next);
    if (!from || !to || *from > 0xFF || *to > 0xFF) {
        m_target.notice(m_ctx.language.message(33));
        return false;
    }
    // Only a sign that took its new address is addressed by it from now on.
    if (m_ctx.protocol.SendCommandWait(m_ctx.setup.ComKind, quint8(*from), quint8(*to), CMD_ADDRESS))
        m_ctx.setup.Controler1 = quint8(*to);
    return true;
}

void SignControl::Confirm(bool reverse)
{
    m_ctx.setup.Reverse = reverse;
    m_ctx.protocol.SendCommandWait(m_ctx.setup.ComKind, m_ctx.setup.Controler1, 1, CMD_DISPLAY);
    // The configured sign has just been told; every other tested sign follows.
    m_testedSigns.removeIf([](const SignTarget &t) { return !t.multi; });
    RestoreTestedSigns();
}

bool SignControl::ApplyBright(int index, const BrightInput &in)
{
    for (int band = 0; band < 4; ++band) {
        if (!readDayHour(in.times[band])) {
            m_target.notice(ControlTexts::badBandHour(korean(), band + 1, in.times[band]));
            return false;
        }
    }
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    _STSetup &s = m_ctx.setup;
    s.BrightR1 = in.red[0];
    s.BrightR2 = in.red[1];
    s.BrightR3 = in.red[2];
    s.BrightR4 = in.red[3];
    s.BrightG1 = in.green[0];
    s.BrightG2 = in.green[1];
    s.BrightG3 = in.green[2];
    s.BrightG4 = in.green[3];
    bool speedOk = false;
    const int speed = trimRight(in.effectSpeed).toInt(&speedOk);
    if (speedOk)
        s.EffectSpeed = speed;
    s.btTime1 = trimRight(in.times[0]);
    s.btTime2 = trimRight(in.times[1]);
    s.btTime3 = trimRight(in.times[2]);
    s.btTime4 = trimRight(in.times[3]);
    s.BrightnessAuto = in.autoMode;
    s.CDSMin = in.cdsMin;
    s.CDSMax = in.cdsMax;
    s.BrightLow = in.brightLow;
    s.BrightHigh = in.brightHigh;
    const QByteArray data = _STBright::fromSetup(s).serialize();

    SignTarget t;
    if (!m_target.choose(index, t))
        return true;
    BusyScope busy(m_busy);
    if (m_target.connect(t, true)) {
        const bool answered = p.SendDataWait(t.isLan, t.address, data, int(data.size()), CMD_BRIGHT, true);
        m_target.logText(t, m_ctx.language.logMessage(answered ? 21 : 20));
    }
    // The sign's memory card gets the new bands whatever the sign said.
    QString error;
    if (!PatchParamFile(m_ctx.paramPath, s, Clock::now().date(), m_ctx.param,
                        [&s](_STParam &block) { patchBrightFields(block, s); }, &error))
        m_ctx.reporter.addLogLine(QString(), error);
    return true;
}

// ---------------------------------------------------------------- on/off times

bool SignControl::StoreOnOffTimes(bool powerBoot, const OnOffRow &on, const OnOffRow &off)
{
    const std::optional<int> onHour = hourFromTwelve(on.hour, on.amPm);
    const std::optional<int> onMinute = readMinute(on.minute);
    const std::optional<int> offHour = hourFromTwelve(off.hour, off.amPm);
    const std::optional<int> offMinute = readMinute(off.minute);
    const struct {
        bool ok;
        bool offRow;
        bool minute;
        const QString &text;
    } checks[] = {{bool(onHour), false, false, on.hour},
                  {bool(onMinute), false, true, on.minute},
                  {bool(offHour), true, false, off.hour},
                  {bool(offMinute), true, true, off.minute}};
    for (const auto &c : checks) {
        if (!c.ok) {
            m_target.notice(ControlTexts::badOnOffTime(korean(), c.offRow, c.minute, c.text));
            return false;
        }
    }
    _STSetup &s = m_ctx.setup;
    s.PowerBoot = powerBoot;
    s.StartTime.Hour = quint16(*onHour);
    s.StartTime.Minute = quint16(*onMinute);
    s.EndTime.Hour = quint16(*offHour);
    s.EndTime.Minute = quint16(*offMinute);
    return true;
}

bool SignControl::SendOnOffTime(int index, quint8 weekMask)
{
    const _STOnOffTime payload = _STOnOffTime::fromSetup(weekMask, m_ctx.setup);
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t))
        return false;
    BusyScope busy(m_busy);
    if (!m_target.connect(t, true))
        return false;
    p.setReplyReceived(false);
    p.SendOnOffTime(t.isLan, t.address, payload.serialize());
    waitLikeSender();
    if (!p.ReplyReceived()) {
        m_target.log(t, 24, QStringLiteral("전광판 OnOff 시간 셋팅 실패"));
        return false;
    }
    m_ctx.setup.OnOffWeekMask = payload.WeekMask;
    QString error;
    if (!PatchParamFile(m_ctx.paramPath, m_ctx.setup, Clock::now().date(), m_ctx.param,
                        [&payload](_STParam &block) { patchOnOffFields(block, payload); }, &error))
        m_ctx.reporter.addLogLine(QString(), error);
    m_target.log(t, 25, QStringLiteral("전광판 OnOff 시간 셋팅 성공"));
    return true;
}

// ---------------------------------------------------------------- program settings

bool SignControl::SendBoardSize(int index, int width, int height, bool programOnly)
{
    if (!boardSizeAllowed(width, height)) {
        m_target.notice(ControlTexts::boardTooLarge(korean(), width, height, kMaxBoardModules));
        return false;
    }
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    if (!programOnly) {
        SignTarget t;
        if (!m_target.choose(index, t))
            return false;
        if (m_target.connect(t, true)) {
            const QByteArray data = boardSizeData(width, height);
            if (p.SendDataWait(t.isLan, t.address, data, int(data.size()), CMD_BOARD_SIZE, true)) {
                p.WaitReply(PauseBeforeReset);
                p.SendCommandWait(t.isLan, t.address, 0, CMD_RESET);
                m_target.log(t, 26, QStringLiteral("전광판 크기 조절 성공"));
            } else {
                m_target.log(t, 27, QStringLiteral("전광판 크기 조절 실패"));
            }
        }
    }
    m_ctx.setup.ModuleWidth = width;
    m_ctx.setup.ModuleHeight = height;
    return true;
}

void SignControl::SendDisplayType(int index, int entry)
{
    // As for the board size: a cancel left from an earlier wait must not fail this at once.
    m_ctx.protocol.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t))
        return;
    BusyScope busy(m_busy);
    if (!m_target.connect(t, false))
        return;
    const bool answered = m_ctx.protocol.SendCommandWait(t.isLan, t.address, displayTypeParameter(entry), CMD_ADDRESS);
    m_target.logText(t, m_ctx.language.logMessage(answered ? 31 : 30));
}

// ---------------------------------------------------------------- PLC

bool SignControl::SendPlc(int index, const std::array<QString, 5> &addr, const std::array<QString, 5> &len)
{
    const PlcPayload payload = plcPayload(addr, len);
    if (payload.badField >= 0) {
        const QString &text = payload.badField < 5 ? addr[payload.badField] : len[payload.badField - 5];
        m_target.notice(ControlTexts::badPlcField(korean(), payload.badField, text));
        return false;
    }
    _STSetup &s = m_ctx.setup;
    for (int n = 0; n < 5; ++n) {
        s.PLCAddr[n] = addr[n];
        s.PLCLen[n] = len[n];
    }
    // A cancel left over from an earlier wait must not fail this one at once.
    m_ctx.protocol.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t))
        return true;
    BusyScope busy(m_busy);
    if (!m_target.connect(t, true))
        return true;
    const bool answered =
        m_ctx.protocol.SendDataWait(t.isLan, t.address, payload.bytes, int(payload.bytes.size()), CMD_PLC_SETUP, true);
    m_target.logText(t, m_ctx.language.logMessage(answered ? 21 : 20));
    return true;
}
