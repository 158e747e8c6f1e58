#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// Keeps a second copy of the program from running on the same program folder.
//
// The lock is the file "lumor.lock" in the program folder itself: every start
// on that folder finds the same file whatever its environment (a desktop
// session, a terminal without $XDG_RUNTIME_DIR, sudo -E, su, another cache
// folder). It is an open-file-description write lock (F_OFD_SETLK), which the
// kernel lets go of when the process ends however it ends, so a file left
// behind never keeps the program from starting.
//
// Nobody else may be able to take it: a write lock needs a descriptor open for
// writing, and a read lock or flock() on a file one can merely read would block
// it too, so the file is used only while nobody but its owner can open it: a
// regular file (not a link, one name) of this user's, or under root of the
// program folder's owner, mode 0600. A file that others could open is never
// taken as a sign of a running copy; once this start holds its lock (so that no
// copy of ours uses it), it is removed and made afresh.
//
// Where the program folder cannot take the lock (a read-only folder without
// the file, a folder of another user's, a file system without locks or without
// private files), the lock is taken in every private place of the user's that
// can hold one, named after the folder's canonical path: $XDG_RUNTIME_DIR and
// the subfolder "lumor" of the cache folders ($XDG_CACHE_HOME, ~/.cache). A
// second start then meets the first in whichever of these places both have.
// Such a place must be a folder of this user's that nobody else can write in
// (its group may, when the group is the user's own); a link on the way there is
// followed only when it is the user's or root's, and the names made in it (the
// subfolder, the file) are never followed.
class InstanceLock
{
public:
    enum class Result {
        Acquired,       // this process now holds the lock
        AlreadyRunning, // another live process holds it
        Failed,         // no place would take the lock; errorString() says why
    };

    // The private places; an empty one is skipped.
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
    // The lock file the last tryLock() took first or found held; empty after a failure.
    QString lockFilePath() const { return m_path; }

    static constexpr const char *kFileName = "lumor.lock";

private:
    enum class Why {
        System,
        Link,
        ForeignLink,
        NotAFolder,
        NotOurs,
        OthersCanWrite,
        NotAPlainFile,
        OthersCanOpen,
        NotAbsolute,
        NoPlace,
    };
    struct Refusal {
        QString path;
        Why why = Why::System;
        int code = 0; // errno, for Why::System
    };
    // Who may own a lock file found in a folder, and who a new one is made for.
    struct Owner {
        uid_t uid;
        gid_t gid;
        bool makeAs = false; // create the file with this owner (root on a user's folder)
    };

    Result lockProgramFolder();
    Result lockPrivatePlaces();
    // A descriptor of the folder at an absolute path, reached through links of
    // this user's or root's only (its last name made 0700 when missing and
    // create is set); -1 with the refusal noted otherwise.
    int openPath(const QString &path, bool create);
    // A descriptor of the folder when it is a folder of this user's that nobody
    // else can write in; takes fd (closed on refusal).
    int ownFolder(int fd, const QString &shown);
    // The subfolder "lumor" of a cache folder, made 0700 when missing.
    int ownSubfolder(int base, const QString &shown);
    Result lockIn(int folder, const QString &folderPath, const QString &fileName, const Owner &owner);
    Result lockReadOnly(int folder, const QString &path, const QByteArray &name, const Owner &owner);
    bool isPrivate(const struct stat &st, const Owner &owner) const;
    void refuse(const QString &path, Why why, int code = 0);

    Places m_places;
    QString m_privateName;
    QString m_programFolder;
    QString m_path;
    QList<Refusal> m_refusals;
    QList<int> m_fds;
    uid_t m_uid;
};
