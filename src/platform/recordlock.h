#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

// The lock on a save's record (NAME.lumor-commit) that lets one process at a
// time act on it: the save that writes a record holds it until the record is
// gone, and whoever completes a record found on the disk (a start, the next
// save of the set, in this program or a second one on a shared card folder)
// takes it before it looks at the set's files. It is a write lock of the
// record's open file description: it ends with its process, so a kill leaves
// nothing that stops the next start, and nothing new is put on the disk.
// Only a write lock counts, whoever holds it and whatever mode or owner the
// disk shows (a FAT card shows every file as everyone's): it needs the record
// open for writing, and whoever can do that can remove the record anyway. A
// reader's lock never counts. Where the disk cannot lock, the record is acted
// on as if nobody held it.
class RecordLock
{
public:
    RecordLock() = default;
    ~RecordLock();
    RecordLock(RecordLock &&other) noexcept;
    RecordLock &operator=(RecordLock &&other) noexcept;
    RecordLock(const RecordLock &) = delete;
    RecordLock &operator=(const RecordLock &) = delete;

    // What taking the lock of a record found under a name met.
    enum class Taken {
        Locked,    // held now: the name holds the locked record
        Gone,      // nothing under the name (completed meanwhile)
        Held,      // another process holds a write lock on it (a running
                   // save or completion, or one that is stopped)
        Unlocked,  // the disk cannot lock, this process cannot open the
                   // record for writing (another account's), or the name
                   // holds no record to lock: acted on without a lock
    };
    Taken take(const QString &path);

    // Writes a record's text to a new file beside path (its name in
    // *tempPath; renamed into place by the caller), locked before anything is
    // written: from the moment it is made it has recordMode(), so no other
    // account can open it for writing, and a lock another process took on it
    // meanwhile makes it start again under another name. Flushed to the disk.
    // False, with errno, where it could not be written (nothing is left then);
    // where the disk cannot lock, it is written all the same, unlocked.
    bool writeNew(const QString &path, const QByteArray &text, QString *tempPath);

    // Whether the name still holds the record this lock was taken on; true
    // where no lock is held (nothing to tell by).
    bool stillNamed(const QString &path) const;

    // Whether the disk gives a file a new time of its last write when it is
    // written: the file's time is set an hour back (both times given, as
    // every driver honours), checked to have gone back, and one of its bytes
    // written again in place. Asked of the record held open for writing
    // (path) where its time can be set, else of a file of this process's own
    // made beside it and removed again, so that a record of another account
    // never makes a disk that dates writes look as one that does not. False
    // only where the disk was seen to keep a time it was written at, or no
    // file could be written at all.
    bool diskDatesWrites(const QString &path) const;

private:
    void release();

    int m_fd = -1;           // the record open (locked or not), or -1
    bool m_writable = false; // m_fd is open for writing
};

// The mode a save's record is made with: readable by whoever may read the
// set, writable by its owner alone (what the umask gives a new file, less
// every write permission but the owner's).
mode_t recordMode();

// Tests act between the opening of a record and its lock, as another process
// may meanwhile; an empty function removes it.
void setBeforeRecordLock(std::function<void(const QString &path)> hook);
