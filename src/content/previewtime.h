#pragma once

#include "common/timesource.h"
#include "common/virtualtimesource.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// A timer of the preview: periodic or single-shot, with a callback. The
// preview's step, hold and replay timers run on one, so tests can drive them
// on virtual time.
class PreviewTimer
{
public:
    virtual ~PreviewTimer() = default;
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
    // Beats of a repeating timer that passed without a tick of their own
    // before the current one (read it in onTimeout).
    virtual int behind() const { return 0; }
    // A repeating timer lets its beats before ms go by, at most atMost of
    // them; the tick after them counts them in behind().
    virtual void skipUntil(qint64 ms, int atMost) = 0;
    // A repeating timer lets its next n beats go by, counted the same way.
    virtual void skipBeats(int n) = 0;
    void setSingleShot(bool on) { m_singleShot = on; }
    std::function<void()> onTimeout;

protected:
    bool m_singleShot = false;
};

// Makes the preview's timers.
class PreviewTimeSource
{
public:
    virtual ~PreviewTimeSource() = default;
    virtual std::unique_ptr<PreviewTimer> createTimer() = 0;
    // Milliseconds on the timers' clock (only differences mean anything).
    virtual qint64 nowMs() const = 0;
};

// Timers on a TimeSource, the one the model's waits and timers run on.
class SourcePreviewTime : public PreviewTimeSource
{
public:
    explicit SourcePreviewTime(TimeSource &source) : m_source(source) {}
    std::unique_ptr<PreviewTimer> createTimer() override;
    qint64 nowMs() const override { return m_source.nowMs(); }
    TimeSource &timeSource() const { return m_source; }

private:
    TimeSource &m_source;
};

// Real time: precise timers on the window thread.
class RealPreviewTime : public SourcePreviewTime
{
public:
    RealPreviewTime() : SourcePreviewTime(TimeSource::system()) {}
    // The program's shared real-time source.
    static RealPreviewTime &instance();
};

// Virtual time for tests: nothing fires until advance() moves the clock, and
// then every timer fires at its due times, in order, as often as it would have.
// It runs on its own virtual time, or on one the test shares with the waits
// for a sign's answers.
class VirtualPreviewTime : public PreviewTimeSource
{
public:
    VirtualPreviewTime();
    explicit VirtualPreviewTime(VirtualTimeSource &shared);
    ~VirtualPreviewTime() override;
    std::unique_ptr<PreviewTimer> createTimer() override;
    qint64 nowMs() const override { return m_time->nowMs(); }

    // Moves the clock on by ms, firing what falls due on the way.
    void advance(qint64 ms) { m_time->advance(ms); }
    // Moves the clock to the next due time and fires that timer; false when none runs.
    bool fireNext() { return m_time->runNext(); }
    qint64 now() const { return m_time->nowMs(); }
    // Timers that exist and run.
    int activeTimers() const;
    VirtualTimeSource &timeSource() const { return *m_time; }

private:
    class Timer;
    friend class Timer;
    std::unique_ptr<VirtualTimeSource> m_own;
    VirtualTimeSource *m_time;
    std::vector<Timer *> m_timers;
};
