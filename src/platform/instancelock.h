#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// Keeps a second copy of the program from running on the same program folder.
// The lock is an flock() on a file outside the program folder, named after the
// program folder's canonical path: two installations in different folders never
// block each other, and the kernel lets go of the lock when the process ends
// however it ends, so a lock file left behind (empty, from another machine,
// with an old process number) never keeps the program from starting.
//
// Anyone can make a name in a shared folder first, so the file goes only into
// a folder this user alone controls: $XDG_RUNTIME_DIR when it is a folder (not
// a link) of this user's that nobody else can write in; else the subfolder
// "lumor" of the user's cache folder ($XDG_CACHE_HOME, then ~/.cache), made
// 0700 and checked the same way. No link is followed: each folder is opened
// with O_NOFOLLOW and the next one, and the file, are reached through it.
class InstanceLock
{
public:
    enum class Result {
        Acquired,       // this process now holds the lock
        AlreadyRunning, // another live process holds it
        Failed,         // no folder would take the lock; errorString() says why
    };

    // Where the lock may go, in this order; an empty or relative one is skipped.
    struct Places {
        QString runtimeDir; // the folder itself
        QString cacheHome;  // its subfolder "lumor"
        QString home;       // the subfolder "lumor" of its ".cache"
        // $XDG_RUNTIME_DIR, $XDG_CACHE_HOME and $HOME; when $HOME is not a
        // folder of this user's (sudo -E keeps the caller's), the home the
        // account database names instead.
        static Places fromEnvironment();
    };

    explicit InstanceLock(const QString &programFolder, const Places &places = Places::fromEnvironment());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Result tryLock();
    void unlock();

    // Why the last tryLock() failed: each place tried and what was wrong with it.
    QString errorString(bool korean = false) const;
    // The lock file the last tryLock() took or found held; empty after a failure.
    QString lockFilePath() const { return m_path; }

private:
    enum class Why { System, Link, NotAFolder, NotOurs, OthersCanWrite, NotAPlainFile };
    struct Refusal {
        QString path;
        Why why = Why::System;
        int code = 0; // errno, for Why::System
    };

    // A descriptor of the folder name (relative to the folder at, or absolute)
    // when it is a folder of this user's that nobody else can write in; made
    // 0700 when missing and create is set. -1, with the refusal noted, otherwise.
    int openOwnFolder(int at, const QString &name, const QString &shown, bool create);
    Result lockIn(int folder, const QString &folderPath);
    void refuse(const QString &path, Why why, int code = 0);

    Places m_places;
    QString m_fileName;
    QString m_programFolder;
    QString m_path;
    QList<Refusal> m_refusals;
    uid_t m_uid;
    int m_fd = -1;
};
