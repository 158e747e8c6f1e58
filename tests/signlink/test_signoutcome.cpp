// The words a failure is told in: every outcome in both languages, and how
// a sign is named beside it.
#include "language/flanguage.h"
#include "signlink/signlinktarget.h"
#include "signlink/signoutcome.h"
#include "common/setup.h"
#include "signlink/signtarget.h"

#include <gtest/gtest.h>

namespace {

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
        EXPECT_EQ(bool(row.outcome), row.answered);
    }
}

TEST(SignOutcome, LinkFailuresInBothLanguages)
{
    const FLanguage english = language(false);
    const FLanguage korean = language(true);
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
    };
    for (const auto &row : rows) {
        EXPECT_EQ(SignOutcome::linkText(row.outcome, english), QString::fromUtf8(row.english));
        EXPECT_EQ(SignOutcome::linkText(row.outcome, korean), QString::fromUtf8(row.korean));
    }
}

// The line beside a failure: the sign's name and where it is, then the outcome.
TEST(SignOutcome, LineNamesTheSignAndWhereItIs)
{
    const FLanguage english = language(false);
    const FLanguage korean = language(true);
    _STSignBoard serial;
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
    EXPECT_EQ(s.address, 2);
    EXPECT_EQ(t.address, 0);
    const SignOutcome silent = SignOutcome::noAnswer(5000);
    const SignOutcome refused = SignOutcome::notReached(SignOutcome::linkText(LinkOutcome::Refused, english));
    EXPECT_EQ(silent.line(s.describe(english), english), QStringLiteral("Hall (address 2 on /dev/ttyUSB0): no answer in 5 s"));
    EXPECT_EQ(refused.line(t.describe(english), english), QStringLiteral("Hall (127.0.0.1:5000): the connection was refused"));
    EXPECT_EQ(silent.line(s.describe(korean), korean), QStringLiteral("Hall (/dev/ttyUSB0의 주소 2): 5초 안에 응답 없음"));
    EXPECT_EQ(t.describe(korean), QStringLiteral("Hall (127.0.0.1:5000)"));
    // The configured sign has no name of its own.
    _STSetup setup;
    setup.ComKind = true;
    setup.IPAddress = QStringLiteral("10.0.0.7");
    setup.IPPort = 5000;
    setup.Controler1 = 5;
    EXPECT_EQ(SignTarget::configuredSign(setup).describe(english), QStringLiteral("The sign (address 5 at 10.0.0.7:5000)"));
    EXPECT_EQ(SignTarget::configuredSign(setup).describe(korean), QStringLiteral("전광판 (10.0.0.7:5000의 주소 5)"));
    // A CDMA sign's frames go over TCP, but it is no LAN sign.
    tcp.LinkKind = lkCdma;
    ASSERT_TRUE(SignTarget::fromSignBoard(tcp, 1, t));
    EXPECT_TRUE(t.overTcp());
    EXPECT_TRUE(t.cdma);
    EXPECT_EQ(t.linkKind, lkCdma);
}
