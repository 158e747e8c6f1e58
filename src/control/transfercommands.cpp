#include "control/transfercommands.h"

#include "language/sizetexts.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "control/controltexts.h"
#include "control/targetsign.h"
#include "language/flanguage.h"
#include "platform/trim.h"
#include "schedule/schedule.h"
#include "schedule/schedulecommands.h"
#include "schedule/signselector.h"
#include "signlink/signlinks.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <QFileInfo>

namespace {
// Display-mode parameters of CMD_DISPLAY.
constexpr quint8 DisplayAnimations = 0;
constexpr quint8 DisplayNormal = 1;
constexpr quint8 DisplaySchedule = 2;
} // namespace

TransferCommands::TransferCommands(Schedule &schedule, ScheduleCommands &commands, SignDataTransfer &transfer,
                                   SignProtocol &protocol, SignLinks &links, SignList &signs, _STSetup &setup)
    : m_schedule(schedule)
    , m_commands(commands)
    , m_transfer(transfer)
    , m_protocol(protocol)
    , m_links(links)
    , m_signs(signs)
    , m_setup(setup)
{
}

Reporter &TransferCommands::reporter() const
{
    return m_schedule.reporter();
}

const FLanguage &TransferCommands::language() const
{
    return m_schedule.language();
}

QString TransferCommands::text(const char *english, const char *korean) const
{
    return language().either(english, korean);
}

bool TransferCommands::chooseFile(Kind kind, QString &file)
{
    Schedule &s = m_schedule;
    if (kind == Kind::Animation && s.SchSaved)
        s.LoadScheduleRecords(m_setup.LastSchName);
    if (s.SchSaved) {
        file = m_setup.LastSchName;
        return true;
    }
    const int answer = reporter().showMessageBox(
        questionBox(s.caption(1), language().messageButton(1), language().messageButton(2), language().messageButton(3)));
    if (answer == MbFirst) {
        m_commands.BSaveClick();
        // A save that did not happen leaves nothing current to send.
        if (!s.SchSaved)
            return false;
        file = m_setup.LastSchName;
        return true;
    }
    if (answer == MbSecond) {
        file = s.Folders.ExeDir + s.Folders.SchDir + QLatin1Char('/') + Schedule::DefaultSchName;
        // An older file of that name must not go out in place of the grid.
        if (!s.WriteScheduleFile(file))
            return false;
        // The grid is still not in its own file: the next Transfer asks
        // again rather than send that older file.
        // The animation check looks at the records of what is sent.
        if (kind == Kind::Animation)
            s.LoadScheduleRecords(file);
        return true;
    }
    return false;
}

void TransferCommands::noteSchedule(int record, Kind kind, const QString &file)
{
    if (record < 0 || record >= m_signs.SignCount())
        return;
    _STSignBoard &board = m_signs.board(record);
    if (kind == Kind::Animation && !board.SchFileName.isEmpty())
        return;
    board.SchFileName = QFileInfo(file).fileName().left(_STSignBoard::SchFileNameWidth);
}

void TransferCommands::abandon()
{
    m_abandoned = true;
    m_transfer.cancel();
}

std::optional<SignDataTransfer::Result> TransferCommands::run(Kind kind, int signIndex)
{
    // The link is the transfer's from the first question to the closing
    // command; a second request meanwhile is refused with a status text.
    using Outcome = std::optional<SignDataTransfer::Result>;
    return m_protocol.runner().run(SignProtocol::HoldKind::Command, Outcome(), [&]() -> Outcome {
        if (m_running)
            return std::nullopt;
        Schedule &s = m_schedule;

        // Multi-sign mode: the sign must be one that can take this schedule,
        // before anything is saved or sent.
        SignTarget target;
        if (m_setup.Multi) {
            const TargetSign::Choice choice = TargetSign::resolve(m_setup, m_signs, signIndex, target);
            QString refusal;
            if (choice == TargetSign::Choice::NoSign)
                refusal = ControlTexts::noSignSelected(language().isKorean());
            else if (choice != TargetSign::Choice::Ready)
                refusal = language().message(33);
            else {
                const _STSignBoard &board = m_signs.board(signIndex);
                const std::optional<SignSelector::BoardSize> size = SignSelector::parseBoardSize(board.BoardSize);
                if (!size || size->width != m_setup.ModuleWidth || size->height != m_setup.ModuleHeight) {
                    // Both sizes, each number named: the sign list keeps the height first.
                    const bool korean = language().isKorean();
                    const QString signSize = size ? SizeTexts::modules(korean, size->width, size->height)
                                                  : QStringLiteral("\"%1\"").arg(board.BoardSize.trimmed());
                    refusal = text("%1: the sign's board (%2) is not the size of this schedule (%3).",
                                   "%1: 전광판 크기(%2)가 이 스케줄의 크기(%3)와 다릅니다.")
                                  .arg(trimRight(board.BoardName), signSize,
                                       SizeTexts::modules(korean, m_setup.ModuleWidth, m_setup.ModuleHeight));
                }
            }
            if (!refusal.isEmpty()) {
                reporter().showMessageBox(oneButtonBox(refusal, language().messageButton(4)));
                return std::nullopt;
            }
        }

        QString file;
        if (!chooseFile(kind, file))
            return std::nullopt;
        auto anyAnimation = [&s] {
            for (int i = 0; i < s.SchItemCount && i < Schedule::MaxItems; ++i)
                if (s.SchItems[size_t(i)].FileType == ftFrame)
                    return true;
            return false;
        };
        if (kind == Kind::Animation && !anyAnimation()) {
            reporter().showMessageBox(oneButtonBox(s.caption(40), language().messageButton(4)));
            return std::nullopt;
        }

        m_running = true;
        if (seams.leaveBoardView)
            seams.leaveBoardView();
        if (seams.setBusy)
            seams.setBusy(true, false);
        m_protocol.setCancelFlag(false);
        auto giveBack = [this](bool keepTransferOff) {
            if (seams.closeProgress)
                seams.closeProgress();
            if (seams.setBusy)
                seams.setBusy(false, keepTransferOff);
            m_running = false;
        };

        // The log names what is sent, also when the grid went out under the default name.
        m_transfer.setScheduleFile(file);
        if (!s.SignData.BuildSignData(file)) {
            // What the build said stays in view: the file and why.
            QString why = text("The sign data could not be built; nothing was sent.",
                               "전광판 데이터를 만들지 못해 전송하지 않았습니다.");
            if (!s.SignData.LastFailure.isEmpty())
                why += QLatin1Char(' ') + s.SignData.LastFailure;
            s.showStatus(why);
            reporter().addLogLine(QString(), QFileInfo(file).fileName() + QLatin1Char(' ') + why);
            giveBack(kind == Kind::Animation);
            return std::nullopt;
        }
        if (kind == Kind::Animation || anyAnimation()) {
            const int answer = seams.chooseAnimations ? seams.chooseAnimations(s.SchItems.data(), s.SchItemCount) : 6;
            if (answer != 6) {
                giveBack(false);
                return std::nullopt;
            }
        }

        const quint8 ready = kind == Kind::Schedule ? DisplaySchedule : DisplayAnimations;
        // Single-sign mode: the first record names the sign, the default sign's
        // name when no list was loaded.
        const int record = m_setup.Multi ? signIndex : 0;
        const QString signName = m_signs.board(record).BoardName;
        const QString prefix = SignDataTransfer::signPrefix(signName);
        // A transfer the sign could not take is refused before the sign is told anything.
        if (std::optional<SignDataTransfer::Result> refusal = m_transfer.CheckSignData(signName)) {
            giveBack(kind == Kind::Animation);
            return refusal;
        }
        // A failed start is logged like every failed transfer: sign, schedule, why.
        const auto failedStart = [&](const QString &why) {
            const QString line = QFileInfo(file).fileName() + QLatin1Char(' ') + why;
            reporter().addLogLine(prefix, line);
            s.showStatus(prefix + line);
        };
        const bool korean = language().isKorean();
        std::optional<SignDataTransfer::Result> result;
        bool closingRefused = false;
        // The display-mode command before the transfer: a refusal ends the request.
        const auto readied = [&](const SignTarget &to) {
            const SignOutcome outcome = m_protocol.SendCommandWait(to, ready, Frames::CMD_DISPLAY);
            if (outcome.isRefused())
                failedStart(ControlTexts::withReason(s.caption(43), outcome.text(language())));
            return outcome;
        };
        const auto closing = [&](const SignTarget &to) {
            // The sign goes back to normal display after a cancel too.
            m_protocol.setCancelFlag(false);
            const SignOutcome outcome = m_protocol.SendCommandWait(to, DisplayNormal, Frames::CMD_DISPLAY);
            if (outcome.isRefused()) {
                closingRefused = true;
                failedStart(
                    ControlTexts::withReason(ControlTexts::normalDisplayFailed(korean), outcome.text(language())));
            }
        };
        if (m_setup.Multi) {
            TargetSign targets(m_setup, m_signs, m_links, reporter(), language());
            const LinkResult outcome = targets.connectOutcome(target, false);
            if (!outcome.up()) {
                failedStart(
                    ControlTexts::withReason(language().logMessage(6), SignOutcome::linkText(outcome, language())));
                giveBack(false);
                return std::nullopt;
            }
            // Silence does not stop the request here; a refusal does.
            if (readied(target).isRefused()) {
                giveBack(false);
                return std::nullopt;
            }
            result = m_transfer.TransferSignData(target, signName);
            if (!target.cdma && !m_abandoned)
                closing(target);
        } else {
            const SignTarget configured = SignTarget::configuredSign(m_setup);
            if (!m_setup.CDMAMode) {
                const SignOutcome answered = readied(configured);
                if (!answered.isSent()) {
                    if (!answered.isRefused())
                        failedStart(ControlTexts::withReason(s.caption(43), answered.text(language())));
                    giveBack(kind == Kind::Animation);
                    return std::nullopt;
                }
                m_protocol.WaitReply(50);
            }
            result = m_transfer.TransferSignData(configured, signName);
            if (!m_setup.CDMAMode && !m_abandoned)
                closing(configured);
        }
        // The outcome stays in view after the closing command's answer.
        if (result && !closingRefused)
            s.showStatus(m_transfer.EndLine);
        // Only a sign that has the whole schedule, and went back to showing it, has
        // it in its record.
        if (result && result->complete() && !closingRefused)
            noteSchedule(record, kind, file);
        giveBack(false);
        return result;
    });
}
