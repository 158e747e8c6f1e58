// The runner holds the sign links for a whole exchange and lets go however
// the exchange ends; anything started meanwhile sends nothing.
#include "protocoltesthelpers.h"

#include "common/virtualtimesource.h"
#include "signlink/signexchangerunner.h"
#include "signlink/signprotocol.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using HoldKind = SignExchangeRunner::HoldKind;

// Wires one SignProtocol to a virtual clock, a capturing link and a recording reporter, and counts
// how often linkHeldChanged reports the link taken and how often released.
struct RunnerFixture {
    RunnerFixture()
    {
        protocol->setSerialLink(&link);
        protocol->setReporter(&reporter);
        protocol->setTimeSource(&time);
        QObject::connect(protocol, &SignProtocol::linkHeldChanged, protocol,
                         [this](bool held) { (held ? taken : released)++; });
    }
    // The destructor body runs before the members are destroyed, so the protocol goes while the
    // clock, link and reporter it was given still exist; if a case already deleted it, the
    // QPointer is null and delete does nothing.
    ~RunnerFixture() { delete protocol; }

    // Sends the power command to serial address 0 and waits; callbacks queued with callAfter fire
    // during this wait and decide how it ends.
    SignOutcome powerOn() { return protocol->SendCommandWait(SignTarget::serial(0), 1, Frames::CMD_POWER); }

    VirtualTimeSource time;
    CaptureLink link;
    RecordingReporter reporter;
    // A QPointer so the destroy case can see the protocol vanish in the middle of an exchange.
    QPointer<SignProtocol> protocol = new SignProtocol;
    int taken = 0;
    int released = 0;
};

} // namespace

TEST(SignExchangeRunner, LetsGoOnEveryPath)
{
    struct Case {
        const char *name;
        // Runs one exchange through the runner the way the path needs.
        std::function<SignOutcome(RunnerFixture &)> run;
        SignOutcome::Kind outcome;
        int released; // 0: the protocol is gone and nothing is touched
    };
    // Wraps a body in a Command hold; run takes the link before the body and must release it
    // however the body ends.
    const auto exchange = [](RunnerFixture &f, std::function<SignOutcome()> body) {
        return f.protocol->runner().run(HoldKind::Command, std::move(body));
    };
    const Case cases[] = {
        {"answered",
         [&](RunnerFixture &f) {
             // Thirty units into the wait the reply arrives, so the exchange ends Sent.
             f.time.callAfter(30, nullptr, [&f] { f.protocol->setReplyReceived(true); });
             return exchange(f, [&f] { return f.powerOn(); });
         },
         SignOutcome::Kind::Sent, 1},
        {"no answer",
         [&](RunnerFixture &f) { return exchange(f, [&f] { return f.powerOn(); }); },
         SignOutcome::Kind::NoAnswer, 1},
        {"not reached",
         [&](RunnerFixture &f) {
             // With the link down the send fails as NotReached, yet the hold is still taken and
             // released once.
             f.link.up = false;
             return exchange(f, [&f] { return f.powerOn(); });
         },
         SignOutcome::Kind::NotReached, 1},
        {"cancelled",
         [&](RunnerFixture &f) {
             f.time.callAfter(30, nullptr, [&f] { f.protocol->setCancelFlag(true); });
             return exchange(f, [&f] { return f.powerOn(); });
         },
         SignOutcome::Kind::Cancelled, 1},
        {"thrown out of",
         [&](RunnerFixture &f) {
             // The exception must pass out of run unchanged with the hold still released; the case
             // then reports Cancelled to match its row in the table.
             EXPECT_THROW(exchange(f, [&f]() -> SignOutcome {
                              f.powerOn();
                              throw std::runtime_error("the exchange gave up");
                          }),
                          std::runtime_error);
             return SignOutcome::cancelled();
         },
         SignOutcome::Kind::Cancelled, 1},
        {"protocol destroyed during the wait",
         [&](RunnerFixture &f) {
             // Deleting the protocol mid-wait: WaitReply must return without touching the deleted
             // object, and no release can be signalled from it, which is why released is 0.
             f.time.callAfter(30, nullptr, [&f] { delete f.protocol.data(); });
             return exchange(f, [&f] {
                 f.protocol->WaitReply(100);
                 EXPECT_TRUE(f.protocol.isNull());
                 return SignOutcome::cancelled();
             });
         },
         SignOutcome::Kind::Cancelled, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunnerFixture f;
        EXPECT_EQ(c.run(f).kind(), c.outcome);
        EXPECT_EQ(f.taken, 1);
        EXPECT_EQ(f.released, c.released);
        // Nothing further can be checked once the protocol is gone.
        if (!f.protocol)
            continue;
        // Free again: the next exchange runs and sends its frame.
        f.link.up = true;
        f.link.writes.clear();
        f.protocol->setCancelFlag(false);
        EXPECT_FALSE(f.protocol->linkBusy());
        // The void-body overload returns true when the body ran; one frame written and one more
        // release show the earlier hold did not linger.
        EXPECT_TRUE(f.protocol->runner().run(HoldKind::Background, [&f] { f.powerOn(); }));
        EXPECT_EQ(f.link.writes.size(), 1);
        EXPECT_EQ(f.released, c.released + 1);
    }
}

TEST(SignExchangeRunner, RefusesWhileHeldOrWaitingAndSaysSoOnlyForACommand)
{
    struct Case {
        const char *name;
        HoldKind kind;
        bool insideAnExchange; // else from inside a bare wait
        bool said;
    };
    const Case cases[] = {
        {"command during an exchange", HoldKind::Command, true, true},
        {"feed job during an exchange", HoldKind::Background, true, false},
        {"board view during an exchange", HoldKind::Question, true, false},
        {"command during a wait", HoldKind::Command, false, true},
        {"feed job during a wait", HoldKind::Background, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunnerFixture f;
        SignOutcome refused = SignOutcome::sent();
        bool ran = true;
        int fixedValue = 0;
        // Fires 30 units into the first wait, while the link is held or a reply is awaited, and
        // tries all three overloads of run from there.
        f.time.callAfter(30, nullptr, [&] {
            f.reporter.clear();
            // A body returning SignOutcome is refused as NotReached, with the busy text as its
            // reason.
            refused = f.protocol->runner().run(c.kind, [&f] { return f.powerOn(); });
            // A void body is refused by returning false without running.
            ran = f.protocol->runner().run(c.kind, [&f] { f.powerOn(); });
            // The fixed-value overload hands back its 7 instead of running the body that would
            // give 1.
            fixedValue = f.protocol->runner().run(c.kind, 7, [] { return 1; });
        });
        // The first send runs either inside a Command hold or as a bare powerOn with no hold; both
        // must refuse the calls made during its wait.
        if (c.insideAnExchange)
            f.protocol->runner().run(HoldKind::Command, [&f] { f.powerOn(); });
        else
            f.powerOn();
        EXPECT_EQ(refused.kind(), SignOutcome::Kind::NotReached);
        EXPECT_EQ(refused.reason(), f.protocol->linkBusyText());
        EXPECT_FALSE(ran);
        EXPECT_EQ(fixedValue, 7);
        // Only the first exchange's frame went out; the refusals held nothing.
        EXPECT_EQ(f.link.writes.size(), 1);
        // A bare wait takes no hold, so neither counter moves in that case.
        EXPECT_EQ(f.taken, c.insideAnExchange ? 1 : 0);
        EXPECT_EQ(f.released, f.taken);
        // Each refusal of a command is said once (the first exchange's own
        // failure line follows).
        EXPECT_EQ(f.reporter.statuses.count(QStringLiteral("1:") + f.protocol->linkBusyText()), c.said ? 3 : 0);
        EXPECT_FALSE(f.protocol->linkBusy());
    }
}
