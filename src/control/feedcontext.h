#pragma once

#include <QString>

class FLanguage;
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
