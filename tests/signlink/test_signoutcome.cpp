// The words a failure is told in: every outcome in both languages, and how
// a sign is named beside it.
#include "language/flanguage.h"
#include "signlink/signlinktarget.h"
#include "signlink/signoutcome.h"
#include "common/setup.h"
#include "signlink/signtarget.h"

#include <gtest/gtest.h>

namespace {

// Each test builds both built-in tables once and hands them to every text call, so the same
// outcome is checked in English and Korean side by side.
FLanguage language(bool korean)
{
    FLanguage l;
    l.loadBuiltIn(korean, QString());
    return l;
}

} // namespace

TEST(SignOutcome, EveryOutcomeInBothLanguages)
{
    const FLanguage english = language(false);
    const FLanguage korean = language(true);
    // In the answered column only sent and refused are true, so a refusal counts as an answer
    // while silence, an unreached link and a cancel do not.
    const struct {
        const char *name;
        SignOutcome outcome;
        QString english;
        QString korean;
        bool answered;
    } rows[] = {
        {"sent", SignOutcome::sent(), "sent", "전송됨", true},
        {"refused", SignOutcome::refused(), "refused by the sign", "전광판이 거부함", true},
        {"no answer", SignOutcome::noAnswer(5000), "no answer in 5 s", "5초 안에 응답 없음", false},
        {"no answer after a long block", SignOutcome::noAnswer(5630), "no answer in 6 s", "6초 안에 응답 없음", false},
        {"no answer, short", SignOutcome::noAnswer(200), "no answer in 1 s", "1초 안에 응답 없음", false},
        {"not reached", SignOutcome::notReached(QStringLiteral("the connection was refused")),
         "the connection was refused", "the connection was refused", false},
        {"not reached, no reason", SignOutcome::notReached(QString()), "not reached", "연결되지 않음", false},
        {"cancelled", SignOutcome::cancelled(), "cancelled", "취소됨", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.outcome.text(english), row.english);
        EXPECT_EQ(row.outcome.text(korean), row.korean);
        EXPECT_EQ(row.outcome.answered(), row.answered);
        // The bool conversion must agree with answered for every row, so code that tests an
        // outcome as a condition treats a refusal as answered.
        EXPECT_EQ(bool(row.outcome), row.answered);
    }
}

TEST(SignOutcome, LinkFailuresInBothLanguages)
{
    const FLanguage english = language(false);
    const FLanguage korean = language(true);
    // Expected texts are narrow literals holding UTF-8, hence the fromUtf8 conversion before each
    // comparison.
    const struct {
        LinkOutcome outcome;
        const char *english;
        const char *korean;
    } rows[] = {
        {LinkOutcome::PortNotOpen, "the port does not open", "포트를 열 수 없음"},
        {LinkOutcome::NotResolved, "the host name could not be looked up", "호스트 이름을 찾을 수 없음"},
        {LinkOutcome::NoAddress, "the host name has no address", "호스트 이름에 주소가 없음"},
        {LinkOutcome::BadAddress, "no TCP port is set", "TCP 포트가 설정되지 않음"},
        {LinkOutcome::Refused, "the connection was refused", "연결이 거부됨"},
        {LinkOutcome::TimedOut, "no connection within the wait", "연결 응답 없음"},
        {LinkOutcome::Failed, "the connection failed", "연결하지 못함"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(SignOutcome::linkText(row.outcome, english), QString::fromUtf8(row.english));
        EXPECT_EQ(SignOutcome::linkText(row.outcome, korean), QString::fromUtf8(row.korean));
    }
}

// How the system said a link failed follows our words only where it adds
// something, in the language in use; the system's own words only for a fault
// we have no words for.
TEST(SignOutcome, LinkFaultsAreSaidOnceInBothLanguages)
{
    const FLanguage english = language(false);
    const FLanguage korean = language(true);
    using K = LinkFault::Kind;
    // This system message appears in an expected text only where our own words cannot name the
    // fault.
    const QString system = QStringLiteral("Inappropriate ioctl for device");
    // The rows show the rule: a fault that matches the outcome, or none, adds nothing; a known
    // fault adds our words in parentheses; only a Failed link with an Other fault adds the
    // system's text; a TimedOut link with an Other fault stays as it is.
    const struct {
        LinkOutcome outcome;
        K fault;
        const char *english;
        const char *korean;
    } rows[] = {
        {LinkOutcome::Refused, K::Refused, "the connection was refused", "연결이 거부됨"},
        {LinkOutcome::Refused, K::None, "the connection was refused", "연결이 거부됨"},
        {LinkOutcome::TimedOut, K::Other, "no connection within the wait", "연결 응답 없음"},
        {LinkOutcome::Failed, K::HostNotFound, "the connection failed (the host name was not found)",
         "연결하지 못함 (호스트 이름을 찾을 수 없음)"},
        {LinkOutcome::Failed, K::Other, "the connection failed (Inappropriate ioctl for device)",
         "연결하지 못함 (Inappropriate ioctl for device)"},
        {LinkOutcome::PortNotOpen, K::DeviceMissing, "the port does not open (no such device)",
         "포트를 열 수 없음 (장치가 없음)"},
        {LinkOutcome::PortNotOpen, K::DeviceBusy, "the port does not open (the device is in use or not permitted)",
         "포트를 열 수 없음 (장치를 다른 프로그램이 쓰고 있거나 권한이 없음)"},
        {LinkOutcome::PortNotOpen, K::NotADevice, "the port does not open (it is no serial device)",
         "포트를 열 수 없음 (직렬 장치가 아님)"},
        {LinkOutcome::PortNotOpen, K::DeviceGone, "the port does not open (the device went away)",
         "포트를 열 수 없음 (장치가 끊어짐)"},
        {LinkOutcome::PortNotOpen, K::None, "the port does not open", "포트를 열 수 없음"},
    };
    for (const auto &row : rows) {
        // The result pairs the outcome with a fault of a kind and the system's text, which
        // linkText then joins as the rows expect.
        const LinkResult result{row.outcome, {row.fault, system}};
        EXPECT_EQ(SignOutcome::linkText(result, english), QString::fromUtf8(row.english));
        EXPECT_EQ(SignOutcome::linkText(result, korean), QString::fromUtf8(row.korean));
        // unreached turns the link result into an outcome whose text must match linkText exactly,
        // so both ways of telling a failure stay the same.
        EXPECT_EQ(SignOutcome::unreached(result, korean).text(korean), QString::fromUtf8(row.korean));
    }
    // faultText alone covers faults that come after a link is made, such as the sign closing it;
    // an Other fault with no system text falls back to words for an unknown error.
    EXPECT_EQ(SignOutcome::faultText({K::Closed, system}, english), QStringLiteral("the sign closed the connection"));
    EXPECT_EQ(SignOutcome::faultText({K::Closed, system}, korean), QStringLiteral("전광판이 연결을 닫음"));
    EXPECT_EQ(SignOutcome::faultText({K::Other, QString()}, korean), QStringLiteral("알 수 없는 오류"));
}

// The line beside a failure: the sign's name and where it is, then the outcome.
TEST(SignOutcome, LineNamesTheSignAndWhereItIs)
{
    const FLanguage english = language(false);
    const FLanguage korean = language(true);
    _STSignBoard serial;
    // The trailing spaces are kept in the board name on purpose: the expected lines show it as
    // plain Hall.
    serial.BoardName = QStringLiteral("Hall  ");
    serial.LinkKind = lkSerial;
    serial.ComIP = QStringLiteral("/dev/ttyUSB0");
    serial.BoardNo = QStringLiteral("SignBoard03");
    _STSignBoard tcp = serial;
    tcp.LinkKind = lkLan;
    tcp.ComIP = QStringLiteral("127.0.0.1");
    tcp.BaudPort = QStringLiteral("5000");
    SignTarget s;
    SignTarget t;
    ASSERT_TRUE(SignTarget::fromSignBoard(serial, 0, s));
    ASSERT_TRUE(SignTarget::fromSignBoard(tcp, 1, t));
    // The serial description shows its address and port; the TCP description shows only host and
    // port, with no address.
    EXPECT_EQ(s.address, 2);
    EXPECT_EQ(t.address, 0);
    const SignOutcome silent = SignOutcome::noAnswer(5000);
    const SignOutcome refused = SignOutcome::notReached(SignOutcome::linkText(LinkOutcome::Refused, english));
    EXPECT_EQ(silent.line(s.describe(english), english), QStringLiteral("Hall (address 2 on /dev/ttyUSB0): no answer in 5 s"));
    EXPECT_EQ(refused.line(t.describe(english), english), QStringLiteral("Hall (127.0.0.1:5000): the connection was refused"));
    // The Korean line puts the port first and the address after it, so the order of the parts
    // follows the language.
    EXPECT_EQ(silent.line(s.describe(korean), korean), QStringLiteral("Hall (/dev/ttyUSB0의 주소 2): 5초 안에 응답 없음"));
    EXPECT_EQ(t.describe(korean), QStringLiteral("Hall (127.0.0.1:5000)"));
    // The configured sign has no name of its own.
    _STSetup setup;
    // With ComKind set the configured sign is reached over TCP, and Controler1 gives the address
    // shown beside host and port.
    setup.ComKind = true;
    setup.IPAddress = QStringLiteral("10.0.0.7");
    setup.IPPort = 5000;
    setup.Controler1 = 5;
    EXPECT_EQ(SignTarget::configuredSign(setup).describe(english), QStringLiteral("The sign (address 5 at 10.0.0.7:5000)"));
    EXPECT_EQ(SignTarget::configuredSign(setup).describe(korean), QStringLiteral("전광판 (10.0.0.7:5000의 주소 5)"));
    // A CDMA sign's frames go over TCP, but it is no LAN sign.
    tcp.LinkKind = lkCdma;
    // Changing only the link kind to CDMA keeps the TCP route but sets cdma and the kind, so
    // checks for a LAN sign should test linkKind, not overTcp.
    ASSERT_TRUE(SignTarget::fromSignBoard(tcp, 1, t));
    EXPECT_TRUE(t.overTcp());
    EXPECT_TRUE(t.cdma);
    EXPECT_EQ(t.linkKind, lkCdma);
}
