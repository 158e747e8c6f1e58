#pragma once

#include "common/virtualtimesource.h"

#include <functional>

// Virtual time that counts the timers' wake-ups: what an idle program costs.
class CountedTime : public VirtualTimeSource
{
public:
    quint64 callAfter(qint64 ms, QObject *context, std::function<void()> fn) override
    {
        return VirtualTimeSource::callAfter(ms, context, [this, fn = std::move(fn)] {
            ++wakeUps;
            fn();
        });
    }
    qint64 wakeUps = 0;
};
