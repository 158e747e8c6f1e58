#include "platform/instancelock.h"

InstanceLock::InstanceLock(const QString &programFolder)
    : m_lock(std::make_unique<QLockFile>(programFolder + QLatin1String(Name) + QStringLiteral(".lock")))
{
    // Never consider a live holder's lock stale by age, only by a dead process.
    m_lock->setStaleLockTime(0);
}

bool InstanceLock::tryLock()
{
    return m_lock->tryLock(0);
}

void InstanceLock::unlock()
{
    m_lock->unlock();
}
