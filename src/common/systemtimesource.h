#pragma once

#include "common/duecalls.h"
#include "common/timesource.h"

#include <QElapsedTimer>
#include <QObject>

#include <vector>

class QEventLoop;
class QTimer;

// Real time: a wait is a local event loop with a precise single-shot timer,
// quit early by recheck() once its condition holds. The calls wait in a queue
// by due time behind one precise timer, so a timer that ticks every few
// milliseconds (the preview's steps) makes and frees no objects and posts no
// events of its own.
class SystemTimeSource : public QObject, public TimeSource
{
    Q_OBJECT
public:
    explicit SystemTimeSource(QObject *parent = nullptr);
    ~SystemTimeSource() override;

    qint64 nowMs() const override;
    bool waitFor(qint64 ms, const Condition &done) override;
    void recheck() override;
    quint64 callAfter(qint64 ms, QObject *context, std::function<void()> fn) override;
    void cancel(quint64 id) override;

private:
    struct Wait {
        QEventLoop *loop;
        const Condition *done;
    };
    void runDueCalls();
    void armTimer();

    QElapsedTimer m_clock;
    std::vector<Wait> m_waits;
    QTimer *m_timer;
    DueCalls m_calls;
};
