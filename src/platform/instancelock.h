#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// Keeps a second copy of the program from running on the same program folder.
// A lock file in the folder plays the part of a system-wide named lock, so two
// installations in different folders never block each other. A lock left by a
// crashed process is recognised as stale and taken over.
class InstanceLock
{
public:
    // The lock's name, as the original program named its mutex.
    static constexpr const char *Name = "Lumor 2006.03.07";

    explicit InstanceLock(const QString &programFolder);

    // True when this process now holds the lock; false when another live
    // process holds it. Trying never changes an existing lock file.
    bool tryLock();
    void unlock();

private:
    std::unique_ptr<QLockFile> m_lock;
};
