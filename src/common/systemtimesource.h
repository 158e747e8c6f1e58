#pragma once

#include "common/timesource.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <map>
#include <utility>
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
    struct Call {
        bool hasContext = false;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    using Key = std::pair<qint64, quint64>; // due time, id (ids keep the order of equal times)

    void runDueCalls();
    void armTimer();

    QElapsedTimer m_clock;
    std::vector<Wait> m_waits;
    QTimer *m_timer;
    std::map<Key, Call> m_calls;
    QHash<quint64, qint64> m_dueById;
    quint64 m_nextId = 1;
};
