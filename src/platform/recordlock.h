#pragma once

#include <QString>

// The lock on a save's record (NAME.lumor-commit) that lets one process at a
// time act on it: the save that writes a record holds it until the record is
// gone, and whoever completes a record found on the disk (a start, the next
// save of the set, in this program or a second one on a shared card folder)
// takes it before it looks at the set's files. It is a write lock of the
// record's open file description: it ends with its process, so a kill leaves
// nothing that stops the next start, and nothing new is put on the disk. Only
// a write lock counts, which needs the record open for writing: a reader of
// the folder cannot hold a record of ours. Where the disk cannot lock, the
// record is acted on as if nobody held it.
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
        Held,      // a running save or completion of ours holds it
        Unlocked,  // the disk cannot lock, or the name holds no record of ours
                   // to lock: acted on without a lock
    };
    Taken take(const QString &path);

    // Locks a record this process has just written under a new name, before
    // it is renamed into place; false where the disk cannot lock (it is then
    // acted on without a lock).
    bool lockNew(const QString &path);

    // Whether the name still holds the record this lock was taken on; true
    // where no lock is held (nothing to tell by).
    bool stillNamed(const QString &path) const;

    // Whether the disk gives a file a new time of its last write when it is
    // written: asked of the record held open, by setting its time an hour back
    // and writing one of its own bytes again in place. False where it cannot
    // be told (no record open for writing, a disk that refuses).
    bool diskDatesWrites() const;

private:
    void release();

    int m_fd = -1; // the record open for writing (locked or not), or -1
};

// Tests stand in for a disk that keeps a file's times when it is written
// (some FUSE drivers of FAT cards): off, diskDatesWrites() says no.
void setWritesDated(bool dated);
