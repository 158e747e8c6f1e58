#pragma once

#include <QString>

// Keeps a second copy of the program from running on the same program folder.
// The lock is an flock() on a file outside the program folder (in the user's
// runtime folder), named after the program folder's canonical path: two
// installations in different folders never block each other, and the kernel
// lets go of the lock when the process ends however it ends, so a lock file
// left behind (empty, from another machine, with an old process number) never
// keeps the program from starting.
class InstanceLock
{
public:
    enum class Result {
        Acquired,       // this process now holds the lock
        AlreadyRunning, // another live process holds it
        Failed,         // the lock could not be tried; errorString() says why
    };

    // lockFolder empty: defaultLockFolder().
    explicit InstanceLock(const QString &programFolder, const QString &lockFolder = QString());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Result tryLock();
    void unlock();

    QString errorString() const { return m_error; }
    QString lockFilePath() const { return m_path; }

    // $XDG_RUNTIME_DIR when set, else a folder of this user's under the
    // system's temporary folder.
    static QString defaultLockFolder();

private:
    QString m_path;
    QString m_programFolder;
    QString m_error;
    int m_fd = -1;
};
