#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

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
    void setSingleShot(bool on) { m_singleShot = on; }
    bool isSingleShot() const { return m_singleShot; }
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
};

// Real time: precise Qt timers on the window thread.
class RealPreviewTime : public PreviewTimeSource
{
public:
    std::unique_ptr<PreviewTimer> createTimer() override;
    // The program's shared real-time source.
    static RealPreviewTime &instance();
};

// Virtual time for tests: nothing fires until advance() moves the clock, and
// then every timer fires at its due times, in order, as often as it would have.
class VirtualPreviewTime : public PreviewTimeSource
{
public:
    VirtualPreviewTime();
    ~VirtualPreviewTime() override;
    std::unique_ptr<PreviewTimer> createTimer() override;

    // Moves the clock on by ms, firing what falls due on the way.
    void advance(qint64 ms);
    // Moves the clock to the next due time and fires that timer; false when none runs.
    bool fireNext();
    qint64 now() const { return m_now; }
    // Timers that exist and run.
    int activeTimers() const;

private:
    class Timer;
    friend class Timer;
    Timer *nextDue() const;
    qint64 m_now = 0;
    quint64 m_order = 0;
    std::vector<Timer *> m_timers;
};
