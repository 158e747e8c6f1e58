#pragma once

#include <QString>

class FLanguage;
class SignOutcome;
struct SignTarget;
class LinkGate;
class Reporter;
class SignLinks;
class SignList;
class SignProtocol;
struct _STSetup;

// What the data feeds work on: the run's settings, sign list, links,
// send-and-wait layer, reports and captions, the folder "Sys" and the gate
// that gives them the link in turn.
struct FeedContext {
    _STSetup &setup;
    const SignList &signs;
    SignLinks &links;
    SignProtocol &protocol;
    Reporter &reporter;
    const FLanguage &language;
    QString sysDir; // without a trailing slash
    LinkGate &gate;
};

// Multi-sign mode: puts the links on the configured sign, which a feed's
// frames are for (the last command may have left them on a sign of the list).
// When it cannot be reached the log and the status bar say where and why, and
// false comes back: nothing is to be sent. Single-sign mode uses the link as it is.
bool connectConfiguredSign(const FeedContext &context);

// Multi-sign mode: sign index of the list made ready for a feed's frame (its
// address worked out, its link up, no message shown). False when it cannot be
// reached; line is then the log line that says why, for the sign's prefix.
bool reachListedSign(const FeedContext &context, int index, SignTarget &target, QString &line);
// The log line of one send: sent, or failed with why (refused by the sign, no
// answer in so many seconds, not reached and the system's reason, cancelled).
QString sendOutcomeLine(const FeedContext &context, const SignOutcome &outcome, const QString &sent,
                        const QString &failed);
