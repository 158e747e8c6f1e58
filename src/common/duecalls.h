#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <utility>

// The calls a time source holds, in the order they fall due (calls due at the
// same time in the order they were given), each found again by its id.
class DueCalls
{
public:
    struct Call {
        bool hasContext = false;
        QPointer<QObject> context;
        std::function<void()> fn;

        // A call whose context object is gone does nothing.
        void run() const
        {
            if (!hasContext || context)
                fn();
        }
    };

    // Queues fn to fall due at due; the id it returns cancels it.
    quint64 add(qint64 due, QObject *context, std::function<void()> fn);
    // Drops the call; false when it is not queued (run or cancelled before).
    bool cancel(quint64 id);

    bool empty() const { return m_calls.empty(); }
    int size() const { return int(m_calls.size()); }
    // The first call's due time and id (calls must be queued).
    qint64 firstDue() const { return m_calls.begin()->first.first; }
    quint64 firstId() const { return m_calls.begin()->first.second; }
    // Takes the first call off the queue (calls must be queued).
    Call takeFirst();

private:
    using Key = std::pair<qint64, quint64>; // due time, id (ids keep the order of equal times)

    quint64 m_nextId = 1;
    std::map<Key, Call> m_calls;
    std::map<quint64, qint64> m_dueById;
};
