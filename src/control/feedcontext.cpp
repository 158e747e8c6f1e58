#include "control/feedcontext.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "control/controltexts.h"
#include "control/targetsign.h"
#include "language/flanguage.h"
#include "signlink/signlinks.h"

bool connectConfiguredSign(const FeedContext &context)
{
    if (!context.setup.Multi)
        return true;
    const SignLinkTarget link = SignLinkTarget::configuredSign(context.setup);
    const LinkOutcome outcome = context.links.ConnectSign(link, false);
    if (outcome == LinkOutcome::Connected)
        return true;
    const bool korean = context.language.isKorean();
    const QString line = ControlTexts::configuredSignUnreachable(korean, TargetSign::whereOf(link)) + QLatin1Char(' ')
                         + ControlTexts::nothingSent(korean, ControlTexts::linkFailure(korean, outcome));
    context.reporter.addLogLine(QString(), line);
    context.reporter.showStatus(line);
    return false;
}
