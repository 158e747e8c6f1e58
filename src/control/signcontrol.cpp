/*
 * Carries out the sign commands of the main window and the control dialog. Each operation runs
 * inside the protocol runner under a Command hold, clears the cancel flag, chooses and reaches a
 * target through m_target, sends frames and logs the outcome. Outcomes split three ways: refused
 * stops the operation and usually leaves settings as they were; sent updates settings and the
 * parameter file; anything else logs a failure and often still stores the settings. m_testedSigns
 * remembers signs put into test mode, so that RestoreTestedSigns or Confirm can return them to
 * normal display.
 */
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

// Calls the hook with true when constructed and with false when destroyed, so the busy state ends
// on every return path out of a lambda. It holds a reference, so the hook must outlive the scope.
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
    // Copying is disabled, so the false call happens exactly once per scope.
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

SignOutcome SignControl::waitLikeSender()
{
    // With DelayRun the pause counts as the answer only when a reply did come.
    const ProtocolOptions &o = m_ctx.protocol.options();
    // Used after frames that are sent without waiting (the time sync and the on/off times); the
    // wait lasts DelayTime with DelayRun set, otherwise ClockReplySlices.
    return m_ctx.protocol.WaitAnswer(o.DelayRun ? o.DelayTime : ClockReplySlices);
}

void SignControl::patchParam(const std::function<void(_STParam &)> &patch)
{
    FileProblem failed;
    // Today's date and the patch go to PatchParamFile; a success reports nothing.
    if (PatchParamFile(m_ctx.paramPath, m_ctx.setup, Clock::now().date(), m_ctx.param, patch, &failed))
        return;
    // The user learns which file the sign data lacks, and why, in the language in use.
    const QString line = ControlTexts::unwritableFile(m_ctx.language, m_ctx.paramPath, failed);
    m_ctx.reporter.addLogLine(QString(), line);
    m_ctx.reporter.showStatus(line);
}

QString SignControl::failText(const SignTarget &t, int failMessage, const QString &multiFail) const
{
    // Worked example: in multi-sign mode with a non-empty multiFail, the fixed text is used. In
    // single-sign mode, or when multiFail is empty, the language's log message with that number is
    // used.
    return t.multi && !multiFail.isEmpty() ? multiFail : m_ctx.language.logMessage(failMessage);
}

bool SignControl::refused(const SignTarget &t, const SignOutcome &o, int failMessage, const QString &multiFail)
{
    return refused(t, o, failText(t, failMessage, multiFail));
}

bool SignControl::refused(const SignTarget &t, const SignOutcome &o, const QString &failure)
{
    // Only a refusal is logged here. Sent and silent outcomes are left to the caller, which is why
    // callers test refused first and isSent after it.
    if (!o.isRefused())
        return false;
    m_target.logFailure(t, failure, o);
    return true;
}

void SignControl::logEnd(const SignTarget &t, const SignOutcome &o, const QString &okText, const QString &failure)
{
    // Any outcome other than sent, including a cancel, logs the failure together with the outcome.
    if (o.isSent())
        m_target.logText(t, okText);
    else
        m_target.logFailure(t, failure, o);
}

void SignControl::reportSilence(const SignTarget &t, const SignOutcome &o, const QString &failure)
{
    // A cancel gets no failure line; every other outcome that reaches this does.
    if (o.kind() != SignOutcome::Kind::Cancelled)
        m_target.logFailure(t, failure, o);
}

// Returns true only when a non-CDMA sign was chosen and reached, so the caller goes on with its
// power frames.
bool SignControl::startPower(int index, bool on, SignTarget &t)
{
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    if (!m_target.choose(index, t)
        || !m_target.reach(t, true, on ? failText(t, 8, QStringLiteral("전광판 전원 켜기 실패"))
                                       : failText(t, 10, QStringLiteral("전광판 전원을 끄기 실패"))))
        return false;
    // A CDMA sign gets only the power SMS, and false stops the caller whether or not the SMS went
    // out.
    if (!t.cdma)
        return true;
    p.SmsBody = powerSmsBody(on);
    // The reply flag is cleared first, so WaitReply waits for this SMS's report instead of ending
    // on an earlier answer.
    p.setReplyReceived(false);
    // An SMS that did not go gets no report to wait for.
    if (p.SendCDMASMS(0, t.smsNumber, t.logPrefix))
        p.WaitReply(SmsSlices);
    return false;
}

// ---------------------------------------------------------------- main window buttons

void SignControl::PowerLEDOn(int index)
{
    m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, [&] {
        SignTarget t;
        if (!startPower(index, true, t))
            return;
        SignProtocol &p = m_ctx.protocol;
        const QString failed = QStringLiteral("전광판 전원 켜기 실패");
        // Power on is sent first and the display command second, each with parameter 1.
        const SignOutcome powered = p.SendCommandWait(t, 1, CMD_POWER);
        if (refused(t, powered, 8, failed))
            return;
        if (powered.isSent()) {
            // ReplyReceived still holds the answer, so this pause ends at once.
            p.WaitReply(PauseAfterPowerOn);
            if (refused(t, p.SendCommandWait(t, 1, CMD_DISPLAY), 8, failed))
                return;
            m_target.log(t, 7, QStringLiteral("전광판 전원을 켰습니다."));
        } else {
            m_target.logFailure(t, failText(t, 8, failed), powered);
        }
    });
}

void SignControl::PowerLEDOff(int index)
{
    m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, [&] {
        SignTarget t;
        if (!startPower(index, false, t))
            return;
        SignProtocol &p = m_ctx.protocol;
        const QString failed = QStringLiteral("전광판 전원을 끄기 실패");
        // Power off runs three steps: display with parameter 0, then clear, then power with
        // parameter 0.
        const SignOutcome blanked = p.SendCommandWait(t, 0, CMD_DISPLAY);
        // A refusal at any step ends the chain: the sign keeps what it has.
        if (refused(t, blanked, 10, failed))
            return;
        if (!blanked.isSent()) {
            // Single-sign mode has shown the failure box; the log and the status
            // bar say which sign and why.
            m_target.logFailure(t, t.multi ? failed : m_ctx.language.logMessage(10), blanked);
            return;
        }
        // The reply flag is cleared before each pause, so each pause lasts its full
        // PauseInPowerOff instead of ending on the previous answer.
        p.setReplyReceived(false);
        p.WaitReply(PauseInPowerOff);
        if (refused(t, p.SendCommandWait(t, 0, CMD_CLEAR), 10, failed))
            return;
        p.setReplyReceived(false);
        p.WaitReply(PauseInPowerOff);
        const SignOutcome off = p.SendCommandWait(t, 0, CMD_POWER);
        if (refused(t, off, 10, failed))
            return;
        if (off.isSent())
            m_target.log(t, 9, QStringLiteral("전광판 전원을 껐습니다."));
        else
            m_target.logFailure(t, failText(t, 10, failed), off);
    });
}

void SignControl::SyncLED(int index)
{
    // One reading of the clock, at the click.
    const _STTimeSync time = _STTimeSync::fromDateTime(Clock::now());
    SignProtocol &p = m_ctx.protocol;
    p.runner().run(SignProtocol::HoldKind::Command, [&] {
        p.setCancelFlag(false);
        SignTarget t;
        const QString failed = QStringLiteral("전광판 시간 셋팅 실패");
        if (!m_target.choose(index, t) || !m_target.reach(t, true, failText(t, 13, failed)))
            return;
        // The time frame goes out without waiting, so the reply flag is cleared first and
        // waitLikeSender then collects the answer.
        p.setReplyReceived(false);
        p.SendTimeSync(t, time.serialize());
        const SignOutcome synced = waitLikeSender();
        if (refused(t, synced, 13, failed))
            return;
        if (synced.isSent()) {
            m_target.log(t, 14, QStringLiteral("전광판 시간 셋팅 성공"));
            return;
        }
        // A clock left wrong is worth more than a line in the log: the status bar says it too.
        m_target.logFailure(t, failText(t, 13, failed), synced);
    });
}

void SignControl::Reset(int index, ResetPreviewHooks &hooks)
{
    SignProtocol &p = m_ctx.protocol;
    p.runner().run(SignProtocol::HoldKind::Command, [&] {
        p.setCancelFlag(false);
        SignTarget t;
        if (!m_target.choose(index, t, 4))
            return;
        // When the sign cannot be reached nothing is sent, but the preview hooks below still run.
        if (m_target.reach(t, true, ControlTexts::resetFailed(korean())))
            refused(t, p.SendCommandWait(t, 0, CMD_RESET), ControlTexts::resetFailed(korean()));
        // Whatever the sign said, the preview starts over.
        hooks.endBoardView();
        hooks.stopPreview();
        hooks.enableEditPanels();
    });
}

void SignControl::Sound(int soundIndex, int secondsIndex, const std::function<bool()> &pickSigns)
{
    SignProtocol &p = m_ctx.protocol;
    p.runner().run(SignProtocol::HoldKind::Command, [&] {
        p.setCancelFlag(false);
        const QByteArray data = bellData(soundIndex, secondsIndex);
        // The busy state covers both the single-sign path and the loop over the list.
        BusyScope busy(m_busy);
        if (!m_ctx.setup.Multi) {
            SignTarget t;
            // Single-sign mode resolves its target with index -1 and sends to it directly, with no
            // reach step.
            TargetSign::resolve(m_ctx.setup, m_ctx.signs, -1, t);
            const SignOutcome rung = p.SendDataWait(t, data, int(data.size()), CMD_SOUND, true);
            if (!refused(t, rung, 16, QString()))
                logEnd(t, rung, m_ctx.language.logMessage(15), m_ctx.language.logMessage(16));
            return;
        }

        const int count = m_ctx.signs.SignCount();
        bool onlyTicked = false;
        // With two or more signs, a three-button box asks first. MbFirst rings every sign, and
        // MbSecond rings only signs with Send set, after pickSigns returns true. Any other answer
        // rings none. With fewer than two signs, all are rung without asking.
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
            // A bad port ends the whole loop with a notice before any reach attempt.
            if (c == TargetSign::Choice::BadPort) {
                m_target.notice(m_ctx.language.message(33));
                return;
            }
            if (!m_target.reach(t, false, QStringLiteral("전광판 벨을 켜기 실패")))
                continue;
            // A bad board number is checked only after reach, so a sign that cannot be reached is
            // skipped instead of ending the loop.
            if (c == TargetSign::Choice::BadBoardNo) {
                m_target.notice(m_ctx.language.message(33));
                return;
            }
            // CDMA signs are reached but never rung.
            if (t.cdma)
                continue;
            const SignOutcome rung = p.SendDataWait(t, data, int(data.size()), CMD_SOUND, false);
            if (refused(t, rung, 16, QStringLiteral("전광판 벨을 켜기 실패")))
                continue;
            logEnd(t, rung, QStringLiteral("전광판 벨을 켰습니다."), QStringLiteral("전광판 벨을 켜기 실패"));
        }
    });
}

// ---------------------------------------------------------------- control dialog

void SignControl::ScreenTest(int index, int item)
{
    SignProtocol &p = m_ctx.protocol;
    p.runner().run(SignProtocol::HoldKind::Command, [&] {
        p.setCancelFlag(false);
        SignTarget t;
        if (!m_target.choose(index, t))
            return;
        BusyScope busy(m_busy);
        if (!m_target.reach(t, false, m_ctx.language.logMessage(18)))
            return;
        const SignOutcome modeAnswered = p.SendCommandWait(t, 2, CMD_DISPLAY);
        if (refused(t, modeAnswered, 18, QString()))
            return;
        // From here on the sign may show one colour until it is told otherwise.
        bool known = false;
        // A sign is recorded once, matched by mode and index. It is recorded once test mode was
        // not refused, even when the sign stayed silent.
        for (const SignTarget &tested : std::as_const(m_testedSigns))
            known = known || (tested.multi == t.multi && tested.index == t.index);
        if (!known)
            m_testedSigns.append(t);
        // The pause is taken only after an answer that counts as sent.
        if (modeAnswered.isSent())
            p.WaitReply(PauseAfterTestMode);
        const std::optional<quint8> colour = screenTestColour(item);
        // An item with no colour sends nothing more and logs the failure text; the sign stays in
        // test mode.
        if (!colour) {
            m_target.logText(t, m_ctx.language.logMessage(18));
            return;
        }
        const SignOutcome answered = p.SendCommandWait(t, *colour, CMD_CLEAR);
        if (!refused(t, answered, 18, QString()))
            logEnd(t, answered, m_ctx.language.logMessage(19), m_ctx.language.logMessage(18));
    });
}

bool SignControl::RestoreTestedSigns()
{
    if (m_testedSigns.isEmpty())
        return true;
    // When the hold is refused, m_testedSigns is still full, so the names below come from it.
    if (m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, [this] { restoreTested(); }))
        return true;
    // The signs keep their test colour: the user learns which.
    QStringList names;
    for (const SignTarget &t : std::as_const(m_testedSigns)) {
        // Only multi-sign entries are named, each by its log prefix without its last three
        // characters.
        if (t.multi && t.logPrefix.size() > 3)
            names << t.logPrefix.chopped(3);
    }
    const QString line = ControlTexts::testColourLeft(korean(), names.join(QStringLiteral(", ")));
    m_ctx.reporter.addLogLine(QString(), line);
    m_ctx.reporter.showStatus(line);
    return false;
}

void SignControl::restoreTested()
{
    // The list is emptied first, so a sign that fails to return to normal display is not tried
    // again later.
    const QList<SignTarget> tested = std::exchange(m_testedSigns, {});
    for (const SignTarget &t : tested) {
        // The cancel flag is cleared for each sign, so a cancel during one sign's wait does not
        // end the others at once.
        m_ctx.protocol.setCancelFlag(false);
        const QString failed = ControlTexts::normalDisplayFailed(korean());
        if (!m_target.reach(t, false, failed))
            continue;
        // A sign left in its test colour is worth a line.
        const SignOutcome answered = m_ctx.protocol.SendCommandWait(t, 1, CMD_DISPLAY);
        if (!answered.isSent() && answered.kind() != SignOutcome::Kind::Cancelled)
            m_target.logFailure(t, failed, answered);
    }
}

void SignControl::ReadSensor(int index)
{
    SignProtocol &p = m_ctx.protocol;
    p.runner().run(SignProtocol::HoldKind::Command, [&] {
        p.setCancelFlag(false);
        SignTarget t;
        if (!m_target.choose(index, t))
            return;
        BusyScope busy(m_busy);
        if (!m_target.reach(t, false, m_ctx.language.logMessage(28)))
            return;
        // The reply fills the sensor panels while this waits.
        const SignOutcome answered = p.SendCommandWait(t, 0, CMD_CDS_UPLOAD);
        // The sensor reply carries values where other replies carry their code.
        logEnd(t, answered.answered() ? SignOutcome::sent() : answered, m_ctx.language.logMessage(29),
               m_ctx.language.logMessage(28));
    });
}

bool SignControl::ChangeAddress(const QString &current, const QString &next)
{
    // An empty field means nothing to change and reports success.
    if (current.isEmpty() || next.isEmpty())
        return true;
    const std::optional<quint32> from = readHexText(current);
    const std::optional<quint32> to = readHexText(next);
    // Both texts must read as values no greater than 0xFF; anything else gives a notice and false
    // without using the link.
    if (!from || !to || *from > 0xFF || *to > 0xFF) {
        m_target.notice(m_ctx.language.message(33));
        return false;
    }
    return m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, true, [&] {
        // The address change goes to the configured sign, also in multi-sign mode.
        SignTarget t;
        // A configured sign that cannot be connected still returns true.
        if (!m_target.connectConfigured(t))
            return true;
        m_ctx.protocol.setCancelFlag(false);
        // Only a sign that took its new address is addressed by it from now on.
        SignTarget addressed = t;
        addressed.address = quint8(*from);
        // The frame goes to the old address and carries the new one as its parameter.
        const SignOutcome answered = m_ctx.protocol.SendCommandWait(addressed, quint8(*to), CMD_ADDRESS);
        if (refused(addressed, answered, ControlTexts::addressChangeFailed(korean())))
            return true;
        // Controler1 takes the new address only on a sent answer; silence leaves it unchanged.
        if (answered.isSent())
            m_ctx.setup.Controler1 = quint8(*to);
        else
            reportSilence(addressed, answered, ControlTexts::addressChangeFailed(korean()));
        return true;
    });
}

bool SignControl::Confirm(bool reverse)
{
    return m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, false, [&] {
        // Normal display goes to the configured sign, also in multi-sign mode.
        SignTarget t;
        if (m_target.connectConfigured(t)) {
            m_ctx.protocol.setCancelFlag(false);
            const SignOutcome answered = m_ctx.protocol.SendCommandWait(t, 1, CMD_DISPLAY);
            if (refused(t, answered, ControlTexts::normalDisplayFailed(korean())))
                reverse = m_ctx.setup.Reverse; // a refused OK keeps the setting as it was
            else if (!answered.isSent())
                reportSilence(t, answered, ControlTexts::normalDisplayFailed(korean()));
        }
        // reverse is stored whether the sign answered, stayed silent or was not reached; only a
        // refusal restores the old value.
        m_ctx.setup.Reverse = reverse;
        // The configured sign has just been told; every other tested sign follows.
        m_testedSigns.removeIf([](const SignTarget &t) { return !t.multi; });
        // The remaining multi-sign test entries are restored inside this same hold.
        restoreTested();
        return true;
    });
}

bool SignControl::ApplyBright(int index, const BrightInput &in)
{
    for (int band = 0; band < 4; ++band) {
        // Every band's time is checked before the hold, so a bad hour sends nothing and changes no
        // setting.
        if (!readDayHour(in.times[band])) {
            m_target.notice(ControlTexts::badBandHour(korean(), band + 1, in.times[band]));
            return false;
        }
    }
    SignProtocol &p = m_ctx.protocol;
    return p.runner().run(SignProtocol::HoldKind::Command, false, [&] {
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
            // A speed that does not parse as an integer leaves EffectSpeed as it was.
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
        // The frame is built from a copy, so a refusal leaves m_ctx.setup untouched.
        _STSetup next = m_ctx.setup;
        store(next);
        const QByteArray data = _STBright::fromSetup(next).serialize();

        _STSetup &s = m_ctx.setup;
        SignTarget t;
        // With no chosen target, the values are still stored, but the parameter file is not
        // patched.
        if (!m_target.choose(index, t)) {
            store(s);
            return true;
        }
        BusyScope busy(m_busy);
        // A sign that cannot be reached, or that stays silent, still gets the values stored and
        // the file patched below.
        if (m_target.reach(t, true, m_ctx.language.logMessage(20))) {
            const SignOutcome answered = p.SendDataWait(t, data, int(data.size()), CMD_BRIGHT, true);
            if (refused(t, answered, 20, QString()))
                return true;
            logEnd(t, answered, m_ctx.language.logMessage(21), m_ctx.language.logMessage(20));
        }
        store(s);
        // The sign's memory card gets the new bands unless the sign refused them.
        patchParam([&s](_STParam &block) { patchBrightFields(block, s); });
        return true;
    });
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
    // Only the first bad field is reported, checked in the order on hour, on minute, off hour, off
    // minute; nothing is stored in that case.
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
    // Sends whatever times the setup already holds; nothing is stored beforehand.
    return m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, false,
                                       [&] { return sendOnOffTime(index, weekMask); });
}

bool SignControl::sendOnOffTime(int index, quint8 weekMask)
{
    // The payload is built from the current setup, so StoreOnOffTimes must have run first for new
    // times to go out.
    const _STOnOffTime payload = _STOnOffTime::fromSetup(weekMask, m_ctx.setup);
    SignProtocol &p = m_ctx.protocol;
    p.setCancelFlag(false);
    SignTarget t;
    if (!m_target.choose(index, t))
        return false;
    BusyScope busy(m_busy);
    const QString failed = QStringLiteral("전광판 OnOff 시간 셋팅 실패");
    if (!m_target.reach(t, true, failText(t, 24, failed)))
        return false;
    p.setReplyReceived(false);
    p.SendOnOffTime(t, payload.serialize());
    const SignOutcome answered = waitLikeSender();
    // m_onOffRefused tells ApplyOnOffTimes whether to roll back. It is written only when the sign
    // was chosen and reached, and otherwise keeps the value the caller set.
    m_onOffRefused = refused(t, answered, 24, failed);
    if (m_onOffRefused)
        return false;
    if (!answered.isSent()) {
        m_target.logFailure(t, failText(t, 24, failed), answered);
        return false;
    }
    // Only a sent answer stores the week mask and patches the parameter file.
    m_ctx.setup.OnOffWeekMask = payload.WeekMask;
    patchParam([&payload](_STParam &block) { patchOnOffFields(block, payload); });
    m_target.log(t, 25, QStringLiteral("전광판 OnOff 시간 셋팅 성공"));
    return true;
}

bool SignControl::ApplyOnOffTimes(int index, bool powerBoot, const OnOffRow &on, const OnOffRow &off,
                                  quint8 weekMask)
{
    return m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, false, [&] {
        _STSetup &s = m_ctx.setup;
        // The old values are saved so that a refusal can restore them.
        const bool oldBoot = s.PowerBoot;
        const auto oldStart = s.StartTime;
        const auto oldEnd = s.EndTime;
        // Invalid rows give a notice inside the hold, and nothing is sent.
        if (!StoreOnOffTimes(powerBoot, on, off))
            return false;
        m_onOffRefused = false;
        if (sendOnOffTime(index, weekMask))
            return true;
        // Only a refusal rolls back; silence, no chosen target or an unreachable sign keep the new
        // times in the settings.
        if (m_onOffRefused) {
            // The sign said no: the settings keep what it still has.
            s.PowerBoot = oldBoot;
            s.StartTime = oldStart;
            s.EndTime = oldEnd;
        }
        return false;
    });
}

// ---------------------------------------------------------------- program settings

bool SignControl::SendBoardSize(int index, int width, int height, bool programOnly)
{
    // The size is checked before the hold, so a rejected size never uses the link.
    if (!boardSizeAllowed(width, height)) {
        m_target.notice(ControlTexts::boardTooLarge(korean(), width, height, kMaxBoardModules));
        return false;
    }
    SignProtocol &p = m_ctx.protocol;
    return p.runner().run(SignProtocol::HoldKind::Command, false, [&] {
        p.setCancelFlag(false);
        // With programOnly, the sign is skipped and the size is stored at once.
        if (!programOnly) {
            SignTarget t;
            if (!m_target.choose(index, t))
                return false;
            const QString failed = QStringLiteral("전광판 크기 조절 실패");
            if (m_target.reach(t, true, failText(t, 27, failed))) {
                const QByteArray data = boardSizeData(width, height);
                const SignOutcome sized = p.SendDataWait(t, data, int(data.size()), CMD_BOARD_SIZE, true);
                // A refused size, or a refused reset that would apply it, leaves
                // the program's size as it was.
                if (refused(t, sized, 27, failed))
                    return false;
                // A sent size is followed by a reset after PauseBeforeReset, which the size needs
                // in order to take effect. A refused reset returns false and keeps the old size.
                if (sized.isSent()) {
                    p.WaitReply(PauseBeforeReset);
                    if (refused(t, p.SendCommandWait(t, 0, CMD_RESET), 27, failed))
                        return false;
                    m_target.log(t, 26, QStringLiteral("전광판 크기 조절 성공"));
                } else {
                    m_target.logFailure(t, failText(t, 27, failed), sized);
                }
            }
        }
        // Any path that gets here stores the size, including a sign that could not be reached or
        // stayed silent.
        m_ctx.setup.ModuleWidth = width;
        m_ctx.setup.ModuleHeight = height;
        return true;
    });
}

void SignControl::SendDisplayType(int index, int entry)
{
    m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, [&] {
        // As for the board size: a cancel left from an earlier wait must not fail this at once.
        m_ctx.protocol.setCancelFlag(false);
        SignTarget t;
        if (!m_target.choose(index, t))
            return;
        BusyScope busy(m_busy);
        if (!m_target.reach(t, false, m_ctx.language.logMessage(30)))
            return;
        // The display type travels as the parameter of the address command.
        const SignOutcome answered = m_ctx.protocol.SendCommandWait(t, displayTypeParameter(entry), CMD_ADDRESS);
        if (!refused(t, answered, 30, QString()))
            logEnd(t, answered, m_ctx.language.logMessage(31), m_ctx.language.logMessage(30));
    });
}

// ---------------------------------------------------------------- PLC

bool SignControl::SendPlc(int index, const std::array<QString, 5> &addr, const std::array<QString, 5> &len)
{
    const PlcPayload payload = plcPayload(addr, len);
    if (payload.badField >= 0) {
        // A badField below 5 indexes addr; otherwise it indexes len at badField - 5.
        const QString &text = payload.badField < 5 ? addr[payload.badField] : len[payload.badField - 5];
        m_target.notice(ControlTexts::badPlcField(korean(), payload.badField, text));
        return false;
    }
    return m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, false, [&] {
        // A cancel left over from an earlier wait must not fail this one at once.
        m_ctx.protocol.setCancelFlag(false);
        SignTarget t;
        // The fields are still stored below when no target is chosen or reached.
        if (m_target.choose(index, t)) {
            BusyScope busy(m_busy);
            if (m_target.reach(t, true, m_ctx.language.logMessage(20))) {
                const SignOutcome answered = m_ctx.protocol.SendDataWait(t, payload.bytes,
                                                                  int(payload.bytes.size()), CMD_PLC_SETUP, true);
                // A refusal also returns true but skips storing the fields.
                if (refused(t, answered, 20, QString()))
                    return true;
                logEnd(t, answered, m_ctx.language.logMessage(21), m_ctx.language.logMessage(20));
            }
        }
        // The fields are kept unless the sign refused them.
        for (int n = 0; n < 5; ++n) {
            m_ctx.setup.PLCAddr[n] = addr[n];
            m_ctx.setup.PLCLen[n] = len[n];
        }
        return true;
    });
}
