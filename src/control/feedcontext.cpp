/*
 * Helpers that feeds call to get a sign ready and to word the result of a send.
 * connectConfiguredSign and reachListedSign connect the links in multi-sign mode and, when that
 * fails, report or return the reason; sendOutcomeLine turns a send's outcome into a log line.
 */
#include "control/feedcontext.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "control/controltexts.h"
#include "control/targetsign.h"
#include "language/flanguage.h"
#include "signlink/signlinks.h"
#include "signlink/signprotocol.h"

bool connectConfiguredSign(const FeedContext &context)
{
    // Single-sign mode needs no connecting.
    if (!context.setup.Multi)
        return true;
    const SignLinkTarget link = SignLinkTarget::configuredSign(context.setup);
    const LinkResult outcome = context.links.ConnectSign(link, false);
    if (outcome.up())
        return true;
    const bool korean = context.language.isKorean();
    // The log line and status text are the same: where the sign is and why nothing was sent.
    const QString line = ControlTexts::configuredSignUnreachable(korean, TargetSign::whereOf(link)) + QLatin1Char(' ')
                         + ControlTexts::nothingSent(korean, SignOutcome::linkText(outcome, context.language));
    context.reporter.addLogLine(QString(), line);
    context.reporter.showStatus(line);
    return false;
}

bool reachListedSign(const FeedContext &context, int index, SignTarget &target, QString &line)
{
    const QString failed = context.language.logMessage(6);
    // An index that cannot be resolved fails before any connect, with caption 33 as the reason.
    if (TargetSign::resolve(context.setup, context.signs, index, target) != TargetSign::Choice::Ready) {
        line = ControlTexts::withReason(failed, context.language.message(33));
        return false;
    }
    TargetSign sign(context.setup, context.signs, context.links, context.reporter, context.language);
    const LinkResult outcome = sign.connectOutcome(target, false);
    if (outcome.up())
        return true;
    line = ControlTexts::withReason(failed, SignOutcome::linkText(outcome, context.language));
    return false;
}

QString sendOutcomeLine(const FeedContext &context, const SignOutcome &outcome, const QString &sent,
                        const QString &failed)
{
    if (outcome.isSent())
        return sent;
    // Any outcome but sent, cancelled included, gets the failed text with the outcome's reason.
    return ControlTexts::withReason(failed, outcome.text(context.language));
}
