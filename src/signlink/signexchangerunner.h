#pragma once

#include "signlink/signoutcome.h"

#include <QPointer>

#include <type_traits>
#include <utility>

class SignProtocol;

// Every exchange with a sign runs through here: a command's frames, waits and
// pauses, a transfer, a feed's job, board view's question, a link being
// reopened. The exchange holds the sign links from its start to its end;
// anything started meanwhile, or from inside a running wait, is refused and
// sends nothing. The hold is let go however the exchange ends: done, failed,
// cancelled, thrown out of, or with the protocol gone underneath it.
class SignExchangeRunner
{
public:
    enum class HoldKind {
        Command,    // a user's command: a refusal is said; the window holds its sign controls
        Background, // a feed's job: refused without a word; the window stays as it is
        Question,   // board view's question to its sign: refused without a word (the
                    // user asked nothing just now); the window holds its sign controls
    };

    explicit SignExchangeRunner(SignProtocol &protocol);
    SignExchangeRunner(const SignExchangeRunner &) = delete;
    SignExchangeRunner &operator=(const SignExchangeRunner &) = delete;

    // An exchange holds the links now.
    bool held() const { return m_held; }

    // Runs exchange with the links held. Refused: exchange does not run and
    // the result is whenRefused.
    template <class Result, class Exchange>
    Result run(HoldKind kind, Result whenRefused, Exchange &&exchange)
    {
        const LinkHold hold(*this, kind);
        if (!hold)
            return whenRefused;
        return std::forward<Exchange>(exchange)();
    }

    // As above for an exchange that returns its SignOutcome: refused, the
    // outcome is "not reached" with the busy text. For an exchange that
    // returns nothing: true when it ran.
    template <class Exchange>
    auto run(HoldKind kind, Exchange &&exchange)
    {
        using Result = std::invoke_result_t<Exchange>;
        if constexpr (std::is_void_v<Result>) {
            const LinkHold hold(*this, kind);
            if (!hold)
                return false;
            std::forward<Exchange>(exchange)();
            return true;
        } else {
            static_assert(std::is_same_v<Result, SignOutcome>, "give the value a refused exchange returns");
            const LinkHold hold(*this, kind);
            if (!hold)
                return refusal();
            return std::forward<Exchange>(exchange)();
        }
    }

private:
    // Taken for one exchange; let go when the exchange's scope ends, unless
    // the protocol (and with it this runner) is gone by then.
    class LinkHold
    {
    public:
        LinkHold(SignExchangeRunner &runner, HoldKind kind);
        ~LinkHold();
        LinkHold(const LinkHold &) = delete;
        LinkHold &operator=(const LinkHold &) = delete;
        explicit operator bool() const { return m_taken; }

    private:
        SignExchangeRunner &m_runner;
        QPointer<QObject> m_protocolAlive;
        bool m_taken = false;
        bool m_background = false;
    };

    SignOutcome refusal() const;

    SignProtocol &m_protocol;
    bool m_held = false;
};
