#include "signlink/signoutcome.h"

#include "language/flanguage.h"
#include "signlink/signlinktarget.h"

SignOutcome SignOutcome::noAnswer(int waitedMs)
{
    SignOutcome o(Kind::NoAnswer);
    o.m_waitedMs = waitedMs;
    return o;
}

SignOutcome SignOutcome::notReached(const QString &reason)
{
    SignOutcome o(Kind::NotReached);
    o.m_reason = reason;
    return o;
}

QString SignOutcome::text(const FLanguage &language) const
{
    switch (m_kind) {
    case Kind::Sent:
        return language.either("sent", "전송됨");
    case Kind::Refused:
        return language.either("refused by the sign", "전광판이 거부함");
    case Kind::NoAnswer: {
        // Whole seconds, as a user counts them; a wait under one is "1 s".
        const int seconds = std::max(1, (m_waitedMs + 500) / 1000);
        return language.isKorean() ? QStringLiteral("%1초 안에 응답 없음").arg(seconds)
                                   : QStringLiteral("no answer in %1 s").arg(seconds);
    }
    case Kind::NotReached:
        return m_reason.isEmpty() ? language.either("not reached", "연결되지 않음") : m_reason;
    case Kind::Cancelled:
        return language.either("cancelled", "취소됨");
    }
    return QString();
}

QString SignOutcome::line(const QString &sign, const FLanguage &language) const
{
    return sign + QStringLiteral(": ") + text(language);
}

QString SignOutcome::linkText(LinkOutcome outcome, const FLanguage &language)
{
    switch (outcome) {
    case LinkOutcome::Connected:
        break;
    case LinkOutcome::PortNotOpen:
        return language.either("the port does not open", "포트를 열 수 없음");
    case LinkOutcome::NotResolved:
        return language.either("the host name could not be looked up", "호스트 이름을 찾을 수 없음");
    case LinkOutcome::NoAddress:
        return language.either("the host name has no address", "호스트 이름에 주소가 없음");
    case LinkOutcome::BadAddress:
        return language.either("no TCP port is set", "TCP 포트가 설정되지 않음");
    case LinkOutcome::Refused:
        return language.either("the connection was refused", "연결이 거부됨");
    case LinkOutcome::TimedOut:
        return language.either("no connection within the wait", "연결 응답 없음");
    }
    return QString();
}
