/*
 * Turns how an exchange or a link attempt with a sign ended into words for the user, each in the
 * English or Korean form that FLanguage::either picks. The noAnswer and notReached factories store
 * the detail (the planned wait, or the reason) that text() words later. linkText words a link
 * outcome and faultText a system fault; the LinkResult overload joins the two, and unreached wraps
 * that joined text as a NotReached outcome.
 */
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
    // Worked rounding: 5000 ms gives (5000+500)/1000 = 5, 1499 ms gives 1, 2500 ms gives 3, and 0
    // ms would give 0, which std::max lifts to 1.
    case Kind::NoAnswer: {
        // Whole seconds, as a user counts them; a wait under one is "1 s".
        const int seconds = std::max(1, (m_waitedMs + 500) / 1000);
        return language.isKorean() ? QStringLiteral("%1초 안에 응답 없음").arg(seconds)
                                   : QStringLiteral("no answer in %1 s").arg(seconds);
    }
    case Kind::NotReached:
        // An empty reason, as notReached("") leaves it, falls back to the generic words rather
        // than an empty line.
        return m_reason.isEmpty() ? language.either("not reached", "연결되지 않음") : m_reason;
    case Kind::Cancelled:
        return language.either("cancelled", "취소됨");
    }
    // Reached only for a value outside the listed kinds; callers then get an empty text.
    return QString();
}

QString SignOutcome::line(const QString &sign, const FLanguage &language) const
{
    // The sign text is used as given: "Hall" with a Refused outcome gives "Hall: refused by the
    // sign".
    return sign + QStringLiteral(": ") + text(language);
}

QString SignOutcome::linkText(LinkOutcome outcome, const FLanguage &language)
{
    switch (outcome) {
    case LinkOutcome::Connected:
        // Connected is no failure, so it breaks out to the empty string.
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
    case LinkOutcome::Failed:
        return language.either("the connection failed", "연결하지 못함");
    }
    return QString();
}

QString SignOutcome::faultText(const LinkFault &fault, const FLanguage &language)
{
    switch (fault.kind) {
    case LinkFault::Kind::None:
        // No fault gives an empty text, which the LinkResult overload treats as nothing to add.
        break;
    case LinkFault::Kind::Refused:
        // A refusal is worded the same whether it comes as an outcome or as a fault.
        return linkText(LinkOutcome::Refused, language);
    case LinkFault::Kind::HostNotFound:
        return language.either("the host name was not found", "호스트 이름을 찾을 수 없음");
    case LinkFault::Kind::Closed:
        return language.either("the sign closed the connection", "전광판이 연결을 닫음");
    case LinkFault::Kind::DeviceMissing:
        return language.either("no such device", "장치가 없음");
    case LinkFault::Kind::DeviceBusy:
        return language.either("the device is in use or not permitted", "장치를 다른 프로그램이 쓰고 있거나 권한이 없음");
    case LinkFault::Kind::NotADevice:
        return language.either("it is no serial device", "직렬 장치가 아님");
    case LinkFault::Kind::DeviceGone:
        return language.either("the device went away", "장치가 끊어짐");
    case LinkFault::Kind::Other:
        // For a fault of no known kind the system's own words are shown, and the generic words
        // only when the system gave none.
        return fault.systemText.isEmpty() ? language.either("an unknown error", "알 수 없는 오류") : fault.systemText;
    }
    return QString();
}

QString SignOutcome::linkText(const LinkResult &result, const FLanguage &language)
{
    const QString words = linkText(result.outcome, language);
    // Our words already say a refusal, and a time-out has no system words.
    if (result.fault.isNone() || result.outcome == LinkOutcome::TimedOut
        || (result.outcome == LinkOutcome::Refused && result.fault.kind == LinkFault::Kind::Refused))
        return words;
    // Otherwise the fault is added in brackets unless it is empty or says the same: PortNotOpen
    // with DeviceMissing gives "the port does not open (no such device)".
    const QString why = faultText(result.fault, language);
    if (why.isEmpty() || why == words)
        return words;
    return words + QStringLiteral(" (") + why + QLatin1Char(')');
}

SignOutcome SignOutcome::unreached(const LinkResult &result, const FLanguage &language)
{
    return notReached(linkText(result, language));
}
