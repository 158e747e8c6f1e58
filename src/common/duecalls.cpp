/*
 * Keeps each queued call in two maps, one by (due, id) for order and one by id for its due time,
 * so cancel can rebuild the key; add, cancel and takeFirst each change both maps together.
 */
#include "common/duecalls.h"

quint64 DueCalls::add(qint64 due, QObject *context, std::function<void()> fn)
{
    const quint64 id = m_nextId++;
    m_calls.emplace(Key(due, id), Call{context != nullptr, context, std::move(fn)});
    m_dueById.emplace(id, due);
    return id;
}

bool DueCalls::cancel(quint64 id)
{
    const auto it = m_dueById.find(id);
    if (it == m_dueById.end())
        return false;
    m_calls.erase(Key(it->second, id));
    m_dueById.erase(it);
    return true;
}

DueCalls::Call DueCalls::takeFirst()
{
    const auto first = m_calls.begin();
    Call call = std::move(first->second);
    m_dueById.erase(first->first.second);
    m_calls.erase(first);
    return call;
}
