/*
 * Builds and sends the yellow-dust and ozone warning frame. kindNames gives the kind box's items,
 * whose index becomes the frame's first byte; dateLine formats the time line; payload joins them
 * into a Johab buffer sized to the board's width. EnvWarningSender::send picks the sign, works out
 * its width, reaches it in multi-sign mode, sends the frame and logs success or failure.
 */
#include "control/envwarning.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "control/controltexts.h"
#include "control/signcontrol.h"
#include "control/targetsign.h"
#include "language/flanguage.h"
#include "platform/codepage.h"
#include "signlink/frames.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"
#include "signlink/stsignboard.h"

#include <QStringList>

namespace EnvWarning {

QStringList kindNames()
{
    return {QStringLiteral("주의보해제"), QStringLiteral("황사주의보"), QStringLiteral("황사경보"), QStringLiteral("황사해제"),
            QStringLiteral("오존주의보"), QStringLiteral("오존경보"),   QStringLiteral("오존해제")};
}

QString dateLine(int year, int month, int day, int hour)
{
    // Each field is zero-padded: year to four digits, the rest to two.
    return QStringLiteral("%1년 %2월 %3일 %4시 현재")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'));
}

QByteArray payload(int kind, const QString &line, int widthModules)
{
    // A negative width counts as zero, leaving just the kind byte.
    const int room = 2 * qMax(0, widthModules);
    QByteArray out(room + 1, ' ');
    // Kinds outside 0 to 9 become '-'; e.g. width 6 gives 13 bytes: the kind digit and 12 bytes of
    // text and blanks.
    out[0] = kind >= 0 && kind <= 9 ? char('0' + kind) : '-';
    // Cut where a whole character ends, so a syllable never loses its second byte.
    const QByteArray johab = CodePage::encodeCut(line, room, CodePage::Johab);
    std::copy(johab.begin(), johab.end(), out.begin() + 1);
    return out;
}

} // namespace EnvWarning

EnvWarningSender::EnvWarningSender(const ControlContext &context) : m_context(context) {}

EnvWarningSender::Outcome EnvWarningSender::send(int signIndex, int kind, int year, int month, int day, int hour)
{
    ControlContext &c = m_context;
    // A refused send is the run's answer when the runner does not run the step.
    return c.protocol.runner().run(SignProtocol::HoldKind::Command, Outcome::Refused, [&] {
        c.protocol.setCancelFlag(false);
        TargetSign target(c.setup, c.signs, c.links, c.reporter, c.language);
        SignTarget sign;
        if (!target.choose(signIndex, sign))
            return Outcome::Refused;

        // The picked sign's width comes from its board size text ("0602": 6 wide);
        // the configured sign's from the settings.
        int width = c.setup.ModuleWidth;
        if (sign.multi) {
            bool ok = false;
            // Characters 2 and 3 of the board size text; unparsable text gives 0 and so the
            // refusal below.
            width = c.signs.board(sign.index).BoardSize.mid(2, 2).toInt(&ok);
            if (!ok)
                width = 0;
        }
        if (width <= 0) {
            target.notice(ControlTexts::noBoardWidth(c.language.isKorean()));
            return Outcome::Refused;
        }
        const QByteArray data = EnvWarning::payload(kind, EnvWarning::dateLine(year, month, day, hour), width);

        const bool multi = sign.multi;
        const QString failed = multi ? QStringLiteral("주의보 발령 실패") : c.language.logMessage(22);
        // Only a listed sign is reached first; the configured sign in single-sign mode uses the
        // link as it is.
        if (multi && !target.reach(sign, false, failed))
            return Outcome::NotConnected;
        const SignOutcome answered = c.protocol.SendDataWait(sign, data, int(data.size()), Frames::CMD_WARNING, true);
        // A refused warning is not shown: it fails like silence, with the reason.
        if (answered.isSent())
            target.logText(sign, multi ? QStringLiteral("주의보 발령 성공") : c.language.logMessage(23));
        else
            target.logFailure(sign, failed, answered);
        // NotAnswered covers both silence and a refusal by the sign.
        return answered.isSent() ? Outcome::Answered : Outcome::NotAnswered;
    });
}
