#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// Keeps a second copy of the program from running on the same program folder.
//
// A start takes the lock in the program folder AND in every private place of
// the user's that can hold one, and holds all of them while it runs; it is a
// second copy when any of them is held by a copy of ours. So a start meets a
// copy that could lock only some of them: one whose view of the folder is
// read-only, one of an earlier version, one whose file there was changed.
//
// In the program folder the lock is the file "lumor.lock": every start on
// that folder finds the same file whatever its environment (a desktop
// session, a terminal without $XDG_RUNTIME_DIR, sudo -E, su, another cache
// folder). It is an open-file-description write lock (F_OFD_SETLK), which the
// kernel lets go of when the process ends however it ends, so a file left
// behind never keeps the program from starting.
//
// There only a write lock counts, and only on a file of this user's (or under
// root, of the folder owner's) that nobody else can write: whoever holds it
// opened the file for writing, which only a copy of ours can have done,
// whatever else happened to the file since (its mode opened to readers, a hard
// link of a backup). Whoever could once read the file can still hold a read
// lock or an flock() on it through a descriptor kept from then, whatever its
// mode says now; neither ever counts. A file held so, or one others could open,
// is taken off its name and made afresh, private, so that nobody else can stop
// a start or make it say that a copy is running. A write lock on a file of ours
// that others can write too may be anybody's: it is left, and the private
// places decide. The start takes an flock() there too, for copies of an
// earlier version on a read-only view of the folder, which lock so. The
// running copy itself looks at its file no more.
//
// The private places: $XDG_RUNTIME_DIR and the subfolder "lumor" of the cache
// folders ($XDG_CACHE_HOME, ~/.cache). A place must be a folder of this user's
// that nobody else can write in (its group may, when the group is the user's
// own); a link on the way there is followed only when it is the user's or
// root's, and the names made in it (the subfolder, the files) are never
// followed. In each, a file named after what the program folder is on this
// machine while it runs (its device and inode, and the kernel's boot id), so
// that the folder reached by two paths (a bind mount, read-only and
// read-write) is one folder, and a folder of another machine that shares the
// cache folder (a network home), or of another mount namespace, is another
// folder even at the same path. The runtime folder is the machine's own: there
// a file named after the program folder's canonical path is locked too, where
// earlier versions of the program lock (an flock() counts on it).
//
// So each boot gives a cache folder a file per program folder. The start that
// makes one (the first on that folder after a boot) removes the files there
// that are leftovers: of the name this program gives them, private plain files
// of the user's of mode 0600 (as a start makes them) that no start has taken
// for a week, whose lock it can take. It
// holds the folder's flock() meanwhile, so that a start that finds such a file
// locked looks again rather than take it for a running copy.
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
        NoMachine,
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
    // What an flock() on a lock file is to a start.
    enum class Flock {
        None,    // not taken: a file only this version names
        Taken,   // taken, for earlier versions that lock so; held by another, it is nobody's sign
        Counted, // taken; held by another, a copy of an earlier version's
    };

    // swept: a cache folder, whose leftovers the start that makes its file
    // there removes (removeLeftovers()).
    Result lockIn(int folder, const QString &folderPath, const QString &fileName, const Owner &owner, Flock flock,
                  bool swept = false);
    // Removes the lock files in a cache folder that no start will take again,
    // all but own.
    void removeLeftovers(int folder, const QByteArray &own) const;
    // Takes the name off the file st was taken of, and off no other file;
    // false when that cannot be done.
    bool takeAway(int folder, const QByteArray &name, const struct stat &st);
    bool isOurs(const struct stat &st, const Owner &owner) const;
    bool isPrivate(const struct stat &st, const Owner &owner) const;
    void refuse(const QString &path, Why why, int code = 0);

    Places m_places;
    QString m_privateName;  // after the program folder's canonical path
    QByteArray m_folderIdentity; // its device and inode; its path when it cannot be opened
    QString m_programFolder;
    QString m_path;
    QList<Refusal> m_refusals;
    QList<int> m_fds;
    uid_t m_uid;
};
