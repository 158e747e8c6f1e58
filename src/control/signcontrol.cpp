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

void SignControl::patchParam(const std::function<void(_STParam &)> &patch)
{
    QString error;
    if (PatchParamFile(m_ctx.paramPath, m_ctx.setup, Clock::now().date(), m_ctx.param, patch, &error))
        return;
    // The user learns which file the sign data lacks, and why.
    const QString line = ControlTexts::unwritableFile(korean(), m_ctx.paramPath, error);
    m_ctx.reporter.addLogLine(QString(), line);
    m_ctx.reporter.showStatus(line);
}

bool SignControl::refused(const SignTarget &t, bool answered, int failMessage, const QString &multiFail)
{
    return refused(t, answered, t.multi && !multiFail.isEmpty() ? multiFail : m_ctx.language.logMessage(failMessage));
}

bool SignControl::refused(const SignTarget &t, bool answered, const QString &failure)
{
    if (!answered || !m_ctx.protocol.answerRefused())
        return false;
    m_target.logRefused(t, failure);
    return true;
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
    // An SMS that did not go gets no report to wait for.
    if (p.SendCDMASMS(0, t.smsNumber, t.logPrefix))
        p.WaitReply(SmsSlices);
    return false;
}

// ---------------------------------------------------------------- main window buttons

void SignControl::PowerLEDOn(int index)
{
    const SignProtocol::LinkHold hold(m_ctx.protocol);
    if (!hold)
        return;
    SignTarget t;
    if (!startPower(index, true, t))
        return;
    SignProtocol &p = m_ctx.protocol;
    const QString failed = QStringLiteral("전광판 전원 켜기 실패");
    const bool powered = p.SendCommandWait(t.isLan, t.address, 1, CMD_POWER);
    if (refused(t, powered, 8, failed))
        return;
    if (powered) {
        // ReplyReceived still holds the answer, so this pause ends at once.
        p.WaitReply(PauseAfterPowerOn);
        if (refused(t, p.SendCommandWait(t.isLan, t.address, 1, CMD_DISPLAY), 8, failed))
            return;
        m_target.log(t, 7, QStringLiteral("전광판 전원을 켰습니다."));
    } else {
        m_target.log(t, 8, failed);
    }
}

void SignControl::PowerLEDOff(int index)
{
    const SignProtocol::LinkHold hold(m_ctx.protocol);
    if (!hold)
        return;
    SignTarget t;
    if (!startPower(index, false, t))
        return;
    SignProtocol &p = m_ctx.protocol;
    const QString failed = QStringLiteral("전광판 전원을 끄기 실패");
    const bool blanked = p.SendCommandWait(t.isLan, t.address, 0, CMD_DISPLAY);
    // A refusal at any step ends the chain: the sign keeps what it has.
    if (refused(t, blanked, 10, failed))
        return;
    if (!blanked) {
        // Single-sign mode has shown the failure box; a sign of the list would
        // otherwise fail without a trace.
        if (t.multi)
            m_target.logText(t, failed);
        return;
    }
    p.setReplyReceived(false);
    p.WaitReply(PauseInPowerOff);
    if (refused(t, p.SendCommandWait(t.isLan, t.address, 0, CMD_CLEAR), 10, failed))
        return;
    p.setReplyReceived(false);
    p.WaitReply(PauseInPowerOff);
    const bool off = p.SendCommandWait(t.isLan, t.address, 0, CMD_POWER);
    if (refused(t, off, 10, failed))
        return;
    if (off)
        m_target.log(t, 9, QStringLiteral("전광판 전원을 껐습니다."));
    else
        m_target.log(t, 10, failed);
}

void SignControl::SyncLED(int index)
{
    // One reading of the clock, at the click.
    const _STTimeSync time = _STTimeSync::fromDateTime(Clock::now());
    SignProtocol &p = m_ctx.protocol;
    const SignProtocol::LinkHold hold(p);
    if (!hold)
        return;
    p.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t) || !m_target.connect(t, true))
        return;
    p.setReplyReceived(false);
    p.SendTimeSync(t.isLan, t.address, time.serialize());
    waitLikeSender();
    const QString failed = QStringLiteral("전광판 시간 셋팅 실패");
    if (refused(t, p.ReplyReceived(), 13, failed))
        return;
    if (p.ReplyReceived()) {
        m_target.log(t, 14, QStringLiteral("전광판 시간 셋팅 성공"));
        return;
    }
    m_target.log(t, 13, failed);
    // A clock left wrong is worth more than a line in the log.
    m_ctx.reporter.showStatus(t.logPrefix + (t.multi ? failed : m_ctx.language.logMessage(13)));
}

void SignControl::Reset(int index, ResetPreviewHooks &hooks)
{
    SignProtocol &p = m_ctx.protocol;
    const SignProtocol::LinkHold hold(p);
    if (!hold)
        return;
    p.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t, 4))
        return;
    if (m_target.connect(t, true))
        refused(t, p.SendCommandWait(t.isLan, t.address, 0, CMD_RESET), ControlTexts::resetFailed(korean()));
    // Whatever the sign said, the preview starts over.
    hooks.endBoardView();
    hooks.stopPreview();
    hooks.enableEditPanels();
}

void SignControl::Sound(int soundIndex, int secondsIndex, const std::function<bool()> &pickSigns)
{
    SignProtocol &p = m_ctx.protocol;
    const SignProtocol::LinkHold hold(p);
    if (!hold)
        return;
    p.setCancelFlag(false);
    const QByteArray data = bellData(soundIndex, secondsIndex);
    BusyScope busy(m_busy);
    if (!m_ctx.setup.Multi) {
        SignTarget t;
        TargetSign::resolve(m_ctx.setup, m_ctx.signs, -1, t);
        const bool rung = p.SendDataWait(t.isLan, t.address, data, int(data.size()), CMD_SOUND, true);
        if (!refused(t, rung, 16, QString()))
            m_target.log(t, rung ? 15 : 16, QString());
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
        const bool rung = p.SendDataWait(t.isLan, t.address, data, int(data.size()), CMD_SOUND, false);
        if (refused(t, rung, 16, QStringLiteral("전광판 벨을 켜기 실패")))
            continue;
        if (rung)
            m_target.logText(t, QStringLiteral("전광판 벨을 켰습니다."));
        else
            m_target.logText(t, QStringLiteral("전광판 벨을 켜기 실패"));
    }
}

// ---------------------------------------------------------------- control dialog

void SignControl::ScreenTest(int index, int item)
{
    SignProtocol &p = m_ctx.protocol;
    const SignProtocol::LinkHold hold(p);
    if (!hold)
        return;
    p.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t))
        return;
    BusyScope busy(m_busy);
    if (!m_target.connect(t, false))
        return;
    const bool modeAnswered = p.SendCommandWait(t.isLan, t.address, 2, CMD_DISPLAY);
    if (refused(t, modeAnswered, 18, QString()))
        return;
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
    if (!refused(t, answered, 18, QString()))
        m_target.logText(t, m_ctx.language.logMessage(answered ? 19 : 18));
}

bool SignControl::RestoreTestedSigns()
{
    if (m_testedSigns.isEmpty())
        return true;
    const SignProtocol::LinkHold hold(m_ctx.protocol);
    if (!hold) {
        // The signs keep their test colour: the user learns which.
        QStringList names;
        for (const SignTarget &t : std::as_const(m_testedSigns)) {
            if (t.multi && t.logPrefix.size() > 3)
                names << t.logPrefix.chopped(3);
        }
        const QString line = ControlTexts::testColourLeft(korean(), names.join(QStringLiteral(", ")));
        m_ctx.reporter.addLogLine(QString(), line);
        m_ctx.reporter.showStatus(line);
        return false;
    }
    restoreTested();
    return true;
}

void SignControl::restoreTested()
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
    const SignProtocol::LinkHold hold(p);
    if (!hold)
        return;
    p.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t))
        return;
    BusyScope busy(m_busy);
    if (!m_target.connect(t, false))
        return;
    // The reply fills the sensor panels while this waits.
    const bool answered = p.SendCommandWait(t.isLan, t.address, 0, CMD_CDS_UPLOAD);
    // The sensor reply carries values where other replies carry their code.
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
    const SignProtocol::LinkHold hold(m_ctx.protocol);
    if (!hold)
        return true;
    // The address change goes to the configured sign, also in multi-sign mode.
    SignTarget t;
    if (!m_target.connectConfigured(t))
        return true;
    m_ctx.protocol.setCancelFlag(false);
    // Only a sign that took its new address is addressed by it from now on.
    const bool answered = m_ctx.protocol.SendCommandWait(t.isLan, quint8(*from), quint8(*to), CMD_ADDRESS);
    if (refused(t, answered, ControlTexts::addressChangeFailed(korean())))
        return true;
    if (answered)
        m_ctx.setup.Controler1 = quint8(*to);
    else
        reportSilence(t, ControlTexts::addressChangeFailed(korean()));
    return true;
}

void SignControl::reportSilence(const SignTarget &t, const QString &failure)
{
    if (m_ctx.protocol.CancelFlag())
        return;
    const QString line = ControlTexts::withReason(failure, ControlTexts::noAnswer(korean()));
    m_ctx.reporter.addLogLine(t.logPrefix, line);
    m_ctx.reporter.showStatus(t.logPrefix + line);
}

bool SignControl::Confirm(bool reverse)
{
    const SignProtocol::LinkHold hold(m_ctx.protocol);
    if (!hold)
        return false;
    // Normal display goes to the configured sign, also in multi-sign mode.
    SignTarget t;
    if (m_target.connectConfigured(t)) {
        m_ctx.protocol.setCancelFlag(false);
        const bool answered = m_ctx.protocol.SendCommandWait(t.isLan, t.address, 1, CMD_DISPLAY);
        if (refused(t, answered, ControlTexts::normalDisplayFailed(korean())))
            reverse = m_ctx.setup.Reverse; // a refused OK keeps the setting as it was
        else if (!answered)
            reportSilence(t, ControlTexts::normalDisplayFailed(korean()));
    }
    m_ctx.setup.Reverse = reverse;
    // The configured sign has just been told; every other tested sign follows.
    m_testedSigns.removeIf([](const SignTarget &t) { return !t.multi; });
    restoreTested();
    return true;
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
    const SignProtocol::LinkHold hold(p);
    if (!hold)
        return false;
    p.setCancelFlag(false);
    // The values reach the settings and the parameter block unless the sign
    // refuses them; the frame is made from a copy first.
    const auto store = [&in](_STSetup &s) {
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
    };
    _STSetup next = m_ctx.setup;
    store(next);
    const QByteArray data = _STBright::fromSetup(next).serialize();

    _STSetup &s = m_ctx.setup;
    SignTarget t;
    if (!m_target.choose(index, t)) {
        store(s);
        return true;
    }
    BusyScope busy(m_busy);
    if (m_target.connect(t, true)) {
        const bool answered = p.SendDataWait(t.isLan, t.address, data, int(data.size()), CMD_BRIGHT, true);
        if (refused(t, answered, 20, QString()))
            return true;
        m_target.logText(t, m_ctx.language.logMessage(answered ? 21 : 20));
    }
    store(s);
    // The sign's memory card gets the new bands unless the sign refused them.
    patchParam([&s](_STParam &block) { patchBrightFields(block, s); });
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
    const SignProtocol::LinkHold hold(m_ctx.protocol);
    return hold && sendOnOffTime(index, weekMask);
}

bool SignControl::sendOnOffTime(int index, quint8 weekMask)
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
    const QString failed = QStringLiteral("전광판 OnOff 시간 셋팅 실패");
    if (refused(t, p.ReplyReceived(), 24, failed))
        return false;
    if (!p.ReplyReceived()) {
        m_target.log(t, 24, failed);
        return false;
    }
    m_ctx.setup.OnOffWeekMask = payload.WeekMask;
    patchParam([&payload](_STParam &block) { patchOnOffFields(block, payload); });
    m_target.log(t, 25, QStringLiteral("전광판 OnOff 시간 셋팅 성공"));
    return true;
}

bool SignControl::ApplyOnOffTimes(int index, bool powerBoot, const OnOffRow &on, const OnOffRow &off,
                                  quint8 weekMask)
{
    const SignProtocol::LinkHold hold(m_ctx.protocol);
    if (!hold)
        return false;
    _STSetup &s = m_ctx.setup;
    const bool oldBoot = s.PowerBoot;
    const auto oldStart = s.StartTime;
    const auto oldEnd = s.EndTime;
    if (!StoreOnOffTimes(powerBoot, on, off))
        return false;
    if (sendOnOffTime(index, weekMask))
        return true;
    if (m_ctx.protocol.answerRefused()) {
        // The sign said no: the settings keep what it still has.
        s.PowerBoot = oldBoot;
        s.StartTime = oldStart;
        s.EndTime = oldEnd;
    }
    return false;
}

// ---------------------------------------------------------------- program settings

bool SignControl::SendBoardSize(int index, int width, int height, bool programOnly)
{
    if (!boardSizeAllowed(width, height)) {
        m_target.notice(ControlTexts::boardTooLarge(korean(), width, height, kMaxBoardModules));
        return false;
    }
    SignProtocol &p = m_ctx.protocol;
    const SignProtocol::LinkHold hold(p);
    if (!hold)
        return false;
    p.setCancelFlag(false);
    if (!programOnly) {
        SignTarget t;
        if (!m_target.choose(index, t))
            return false;
        if (m_target.connect(t, true)) {
            const QByteArray data = boardSizeData(width, height);
            const QString failed = QStringLiteral("전광판 크기 조절 실패");
            const bool sized = p.SendDataWait(t.isLan, t.address, data, int(data.size()), CMD_BOARD_SIZE, true);
            // A refused size, or a refused reset that would apply it, leaves
            // the program's size as it was.
            if (refused(t, sized, 27, failed))
                return false;
            if (sized) {
                p.WaitReply(PauseBeforeReset);
                if (refused(t, p.SendCommandWait(t.isLan, t.address, 0, CMD_RESET), 27, failed))
                    return false;
                m_target.log(t, 26, QStringLiteral("전광판 크기 조절 성공"));
            } else {
                m_target.log(t, 27, failed);
            }
        }
    }
    m_ctx.setup.ModuleWidth = width;
    m_ctx.setup.ModuleHeight = height;
    return true;
}

void SignControl::SendDisplayType(int index, int entry)
{
    const SignProtocol::LinkHold hold(m_ctx.protocol);
    if (!hold)
        return;
    // As for the board size: a cancel left from an earlier wait must not fail this at once.
    m_ctx.protocol.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t))
        return;
    BusyScope busy(m_busy);
    if (!m_target.connect(t, false))
        return;
    const bool answered = m_ctx.protocol.SendCommandWait(t.isLan, t.address, displayTypeParameter(entry), CMD_ADDRESS);
    if (!refused(t, answered, 30, QString()))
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
    const SignProtocol::LinkHold hold(m_ctx.protocol);
    if (!hold)
        return false;
    // A cancel left over from an earlier wait must not fail this one at once.
    m_ctx.protocol.setCancelFlag(false);
    SignTarget t;
    if (m_target.choose(index, t)) {
        BusyScope busy(m_busy);
        if (m_target.connect(t, true)) {
            const bool answered = m_ctx.protocol.SendDataWait(t.isLan, t.address, payload.bytes,
                                                              int(payload.bytes.size()), CMD_PLC_SETUP, true);
            if (refused(t, answered, 20, QString()))
                return true;
            m_target.logText(t, m_ctx.language.logMessage(answered ? 21 : 20));
        }
    }
    // The fields are kept unless the sign refused them.
    for (int n = 0; n < 5; ++n) {
        m_ctx.setup.PLCAddr[n] = addr[n];
        m_ctx.setup.PLCLen[n] = len[n];
    }
    return true;
}
