#pragma once

#include <QString>

class FLanguage;
enum class LinkOutcome;
struct LinkFault;
struct LinkResult;

// How one exchange with a sign ended. Send-and-wait returns it; forms, feeds
// and log lines word it with text().
class SignOutcome
{
public:
    enum class Kind {
        Sent,       // the sign took the frame (or, with replies not looked at, the pause ran out)
        Refused,    // the sign heard the frame and refused it (reply code NAK)
        NoAnswer,   // the frame went out and nothing answered within waitedMs
        NotReached, // the frame never went out: reason says why
        Cancelled,  // the user cancelled the wait
    };

    SignOutcome() = default;
    static SignOutcome sent() { return SignOutcome(Kind::Sent); }
    static SignOutcome refused() { return SignOutcome(Kind::Refused); }
    static SignOutcome noAnswer(int waitedMs);
    static SignOutcome notReached(const QString &reason);
    static SignOutcome cancelled() { return SignOutcome(Kind::Cancelled); }

    Kind kind() const { return m_kind; }
    bool isSent() const { return m_kind == Kind::Sent; }
    bool isRefused() const { return m_kind == Kind::Refused; }
    // The sign answered, taking the frame or refusing it.
    bool answered() const { return m_kind == Kind::Sent || m_kind == Kind::Refused; }
    // As answered(): what the senders returned as true before they said why.
    explicit operator bool() const { return answered(); }
    int waitedMs() const { return m_waitedMs; }
    const QString &reason() const { return m_reason; }

    // The words for it: "sent", "refused by the sign", "no answer in 5 s", the
    // reason it was not reached, "cancelled".
    QString text(const FLanguage &language) const;
    // One line naming the sign and the outcome: "Hall (127.0.0.1:5000): the
    // connection was refused"; sign is SignTarget::describe's text.
    QString line(const QString &sign, const FLanguage &language) const;

    // The words for why a link did not come up.
    static QString linkText(LinkOutcome outcome, const FLanguage &language);
    // The same, followed by how the system said it failed where that adds
    // something: "the port does not open (no such device)".
    static QString linkText(const LinkResult &result, const FLanguage &language);
    // The words for a link's fault: "the sign closed the connection", "no
    // such device", or the system's own words for one without ours.
    static QString faultText(const LinkFault &fault, const FLanguage &language);
    // A link that did not come up: the sign was not reached, and why.
    static SignOutcome unreached(const LinkResult &result, const FLanguage &language);

private:
    explicit SignOutcome(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind = Kind::Sent;
    int m_waitedMs = 0;
    QString m_reason;
};
