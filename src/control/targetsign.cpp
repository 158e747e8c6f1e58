/*
 * Picks the sign a control command goes to and opens its link, reporting any refusal in the user's
 * language. The static resolve reads only the settings and the sign list, while choose adds the
 * notice box on a refusal. reach and connectOutcome connect a record's link only in multi-sign
 * mode, and connectConfigured puts the links back on the configured sign. The log helpers put the
 * target's prefix on every line, and logFailure also shows it in the status bar.
 */
#include "control/targetsign.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "control/controltexts.h"
#include "language/flanguage.h"
#include "platform/trim.h"
#include "signlink/signlinks.h"
#include "signlink/signlist.h"

namespace {

// A TCP port text as the record holds it.
bool tcpPortOf(const QString &text, int &port)
{
    bool ok = false;
    // Trailing text is trimmed and the rest is read in base 10, so "8080" passes while "0",
    // "70000" or a non-number fail.
    port = trimRight(text).toInt(&ok, 10);
    return ok && port > 0 && port <= 65535;
}

} // namespace

TargetSign::TargetSign(const _STSetup &setup, const SignList &signs, SignLinks &links, Reporter &reporter,
                       const FLanguage &language)
    : m_setup(setup)
    , m_signs(signs)
    , m_links(links)
    , m_reporter(reporter)
    , m_language(language)
{
}

QStringList TargetSign::signBoxNames(const SignList &signs)
{
    QStringList names;
    for (int i = 0; i < signs.SignCount(); ++i)
        names << signs.board(i).BoardName.left(_STSignBoard::BoardNameWidth);
    return names;
}

TargetSign::Choice TargetSign::resolve(const _STSetup &setup, const SignList &signs, int index, SignTarget &t)
{
    // Single-sign mode ignores the index and never refuses.
    if (!setup.Multi) {
        t = SignTarget::configuredSign(setup);
        return Choice::Ready;
    }
    // Cleared first, so a refused record leaves no earlier sign in the caller's target.
    t = SignTarget{};
    if (index < 0 || index >= signs.SignCount())
        return Choice::NoSign;
    const _STSignBoard &b = signs.board(index);
    if (!SignTarget::fromSignBoard(b, index, t))
        return Choice::BadBoardNo;
    // Only LAN records have their port checked here; other link kinds pass on a valid address
    // alone.
    if (b.LinkKind == lkLan) {
        int port = 0;
        if (!tcpPortOf(b.BaudPort, port))
            return Choice::BadPort;
    }
    return Choice::Ready;
}

bool TargetSign::choose(int index, SignTarget &target, int badMessage)
{
    switch (resolve(m_setup, m_signs, index, target)) {
    case Choice::Ready:
        return true;
    case Choice::NoSign:
        notice(ControlTexts::noSignSelected(m_language.isKorean()));
        return false;
    case Choice::BadBoardNo:
    case Choice::BadPort:
        notice(m_language.message(badMessage));
        return false;
    }
    // Reached only by a Choice value outside the enum.
    return false;
}

bool TargetSign::reach(const SignTarget &t, bool verbose, const QString &failureText)
{
    const LinkResult result = connectOutcome(t, verbose);
    if (result.up())
        return true;
    logFailure(t, failureText, SignOutcome::unreached(result, m_language));
    return false;
}

LinkResult TargetSign::connectOutcome(const SignTarget &t, bool verbose)
{
    // Single-sign mode opens nothing and returns a default LinkResult, so the current link is used
    // as it stands.
    if (!t.multi)
        return {};
    // The DTR and RTS settings of the configured port apply to every record's link.
    SignLinkTarget link = SignLinkTarget::fromSignBoard(m_signs.board(t.index), m_setup.DTR1, m_setup.RTS1);
    link.logPrefix = t.logPrefix;
    link.signIndex = t.index;
    return m_links.ConnectSign(link, verbose);
}

bool TargetSign::connectConfigured(SignTarget &t)
{
    t = SignTarget::configuredSign(m_setup);
    // The configured sign always gets framed commands here, never an SMS, whatever the setup's
    // CDMA fields say.
    t.cdma = false;
    t.smsNumber.clear();
    // In single-sign mode the links already lead to the configured sign.
    if (!m_setup.Multi)
        return true;
    const SignLinkTarget link = SignLinkTarget::configuredSign(m_setup);
    const LinkResult outcome = m_links.ConnectSign(link, false);
    if (outcome.up())
        return true;
    const bool korean = m_language.isKorean();
    const QString head = ControlTexts::configuredSignUnreachable(korean, whereOf(link));
    const QString tail = ControlTexts::nothingSent(korean, SignOutcome::linkText(outcome, m_language));
    const QString line = head + QLatin1Char(' ') + tail;
    // Empty prefix, because the configured sign has no name in the log.
    m_reporter.addLogLine(QString(), line);
    m_reporter.showStatus(line);
    // Two lines, so that the box shows all of it.
    m_reporter.showMessageBox(twoLineBox(head, tail, m_language.messageButton(4)));
    return false;
}

QString TargetSign::whereOf(const SignLinkTarget &link)
{
    if (link.isSerial())
        return link.portName;
    return link.host + QLatin1Char(':') + QString::number(link.tcpPort);
}

QString TargetSign::failureLine(const SignTarget &t, const QString &failureText, const SignOutcome &outcome) const
{
    return ControlTexts::withReason(failureText, outcome.line(t.describe(m_language), m_language));
}

void TargetSign::logFailure(const SignTarget &t, const QString &failureText, const SignOutcome &outcome)
{
    const QString line = failureLine(t, failureText, outcome);
    m_reporter.addLogLine(t.logPrefix, line);
    m_reporter.showStatus(t.logPrefix + line);
}

void TargetSign::log(const SignTarget &t, int logMessage, const QString &multiText)
{
    // In multi-sign mode the caller's fixed text is used, otherwise the language table's
    // LogMessage entry.
    m_reporter.addLogLine(t.logPrefix, t.multi ? multiText : m_language.logMessage(logMessage));
}

void TargetSign::logText(const SignTarget &t, const QString &text)
{
    m_reporter.addLogLine(t.logPrefix, text);
}

void TargetSign::notice(const QString &text)
{
    m_reporter.showMessageBox(oneButtonBox(text, m_language.messageButton(4)));
}
