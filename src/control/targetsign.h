#pragma once

#include "signlink/signoutcome.h"
#include "signlink/signtarget.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class FLanguage;
class Reporter;
class SignLinks;
class SignList;
struct SignLinkTarget;
struct LinkResult;
struct _STSetup;

// Chooses the target sign of a control command and connects to it. Single-sign
// mode: the configured link (ComKind, Controler1), empty log prefix. Multi-sign
// mode: the record chosen in a sign box; a serial sign is addressed by the last
// two digits of its BoardNo minus 1, other kinds by 0; the log prefix is its name
// and " : ".
class TargetSign
{
public:
    enum class Choice {
        Ready,
        NoSign,     // multi-sign mode without a chosen record (an empty sign list)
        BadBoardNo, // a serial sign whose BoardNo does not end in a number from 1
        BadPort,    // a LAN sign whose port is no number
    };

    TargetSign(const _STSetup &setup, const SignList &signs, SignLinks &links, Reporter &reporter,
               const FLanguage &language);

    // Entries of a dialog's sign box: the first 20 characters of each sign's name.
    static QStringList signBoxNames(const SignList &signs);

    // The sign for a record index of the sign list (ignored in single-sign mode).
    static Choice resolve(const _STSetup &setup, const SignList &signs, int index, SignTarget &target);

    // resolve, and on a refusal the notice box: no sign chosen, or the text of
    // message badMessage (33, or 4 for the reset) for a record that yields no address.
    bool choose(int index, SignTarget &target, int badMessage = 33);

    // Opens the record's link in multi-sign mode (the link layer's own line
    // under its prefix when verbose); single-sign mode uses the link as it is.
    // True when it is up. When it is not, the command's failureText is logged
    // and shown with the sign and why, as a failed exchange is.
    bool reach(const SignTarget &target, bool verbose, const QString &failureText);
    // The same without a word of its own: how the link came up or why it did not.
    LinkResult connectOutcome(const SignTarget &target, bool verbose);

    // The configured sign (ComKind, Controler1, empty prefix) in either mode.
    // In multi-sign mode the last command may have left the links on a sign of
    // the list, so the configured link (IPAddress and IPPort, or PortUse1) is
    // connected first; when it does not come up the user is told where and
    // why (log line and box) and false comes back, with nothing sent.
    bool connectConfigured(SignTarget &target);
    // Where a link leads, for messages: the port name, or host:port.
    static QString whereOf(const SignLinkTarget &link);

    // The log line of an outcome: in multi-sign mode the fixed Korean text, else
    // the language table's LogMessage text.
    void log(const SignTarget &target, int logMessage, const QString &multiText);
    void logText(const SignTarget &target, const QString &text);
    // A failed exchange: the failure text, then which sign and why (refused,
    // no answer, not reached, cancelled), in the log under the target's
    // prefix and in the status bar.
    void logFailure(const SignTarget &target, const QString &failureText, const SignOutcome &outcome);
    // The log line and status text of such a failure.
    QString failureLine(const SignTarget &target, const QString &failureText, const SignOutcome &outcome) const;

    // The one-button notice: CR LF, text, CR LF.
    void notice(const QString &text);

    const _STSetup &setup() const { return m_setup; }
    const SignList &signs() const { return m_signs; }
    const FLanguage &language() const { return m_language; }
    Reporter &reporter() { return m_reporter; }

private:
    const _STSetup &m_setup;
    const SignList &m_signs;
    SignLinks &m_links;
    Reporter &m_reporter;
    const FLanguage &m_language;
};
