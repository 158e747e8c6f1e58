#pragma once

#include "common/timesource.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <vector>

class QEventLoop;
class QTimer;

// Real time: a wait is a local event loop with a precise single-shot timer,
// quit early by recheck() once its condition holds.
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

    QElapsedTimer m_clock;
    std::vector<Wait> m_waits;
    QHash<quint64, QPointer<QTimer>> m_calls;
    quint64 m_nextId = 1;
};
