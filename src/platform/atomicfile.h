#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "platform/systemerror.h"

#include <functional>

#include <sys/types.h>

// How far a replaced file must survive. PowerLoss flushes the new file and
// its folder around the rename; Kill only renames, which a kill of the process
// cannot tear but a power cut may undo. Kill is for files rewritten for every
// record a peer sends, where a flush each time would let the peer set the pace
// of the disk.
enum class Durability { PowerLoss, Kill };

// Replaces a file's contents in one step: written to a temporary file beside it
// and renamed into place only when every byte reached the disk. On failure the
// old file is left exactly as it was and *error (when given) says why. A file
// that already holds exactly these bytes is left alone. A symbolic link under
// the name is never written through: the new file takes the link's place, so
// that nothing outside the folder changes.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         Durability durability = Durability::PowerLoss);
// The same, saying what failed as a value: the file and the system's error
// (nothing was replaced), or the folder that could not be flushed after the
// rename (the new file is in place but may not outlast a power cut).
bool writeFileAtomically(const QString &path, const QByteArray &bytes, FileProblem &problem,
                         Durability durability = Durability::PowerLoss);
// English words for what such a write met: the system's words for a file, or
// the folder and why for a flush.
QString writeProblemWords(const FileProblem &problem);

// Writes bytes to a new temporary file beside path (its name in *tempPath),
// with the permissions path has (a plain file there) or a new file would get,
// flushed to the disk unless durability is Kill: the first half of a
// replacement. The temporary file is created afresh: nothing under its name
// is opened or followed. On failure nothing is left and *error (and errno) say why.
bool writeTemporaryBeside(const QString &path, const QByteArray &bytes, QString *tempPath, QString *error = nullptr,
                          Durability durability = Durability::PowerLoss);

// Removes the temporary files and backups that saves left in a folder when
// the process was killed in the middle of one: only names the program makes
// (NAME.lumor-save-XXXXXX, NAME.lumor-save-backup), and only files or links
// (a link as a link); a folder of such a name is none of ours. A folder that
// still holds a commit journal keeps them all, as the journal may need them.
// Only call it while no save can be running (the program holds its instance
// lock). Returns how many went; *removed gets their paths.
// One that cannot be removed is told in *problems.
int removeStaleSaveFiles(const QString &folder, QStringList *removed = nullptr, QStringList *problems = nullptr);
int removeStaleSaveFiles(const QString &folder, QList<FileProblem> *removed, QList<FileProblem> *problems);

// The name a temporary file or backup of the program's was made for (NAME for
// NAME.lumor-save-XXXXXX and NAME.lumor-save-backup); empty for any other name.
QString saveFileOwner(const QString &name);

// Makes a folder's entries (files created, renamed or removed in it) survive a
// power loss; false, with *error and errno, when they may not have.
bool syncFolder(const QString &folder, QString *error = nullptr);
// The same for a file's bytes, by its name or by an open handle of it.
bool syncFile(const QString &path, QString *error = nullptr);
bool syncHandle(int fd, const QString &path, QString *error = nullptr);

// Renames from over to in one step (to is replaced, never missing) and flushes
// the folders, so that the new name survives a power loss. from must already
// be on the disk (see syncFile). False, with *error and errno, when the rename failed,
// and also when a folder could not be flushed after it: the new file is then
// in place but may not outlast a power cut, and the save must not be told done.
bool renameIntoPlace(const QString &from, const QString &to, QString *error = nullptr,
                     Durability durability = Durability::PowerLoss);

// Gives a file a second name: a hard link, or where the file system has no
// links (a FAT card) a copy, flushed to the disk. to must not exist; nothing
// under its name is followed. A link at from is given a second name as a link.
// False, with errno set, when neither could be made; nothing is then left at to.
// *linked, where given, says whether the second name is a hard link.
bool linkOrCopy(const QString &from, const QString &to, bool *linked = nullptr);

// Creates a new file for reading and writing with the given mode (umask
// aside), failing when anything is already under the name, a link included.
// The open handle, or -1 with errno set.
int createNewFile(const QString &path, mode_t mode);
// Writes every byte to an open file, going on after an interrupted or short
// write; false, with errno, where the disk took fewer (full, a size limit).
bool writeAllTo(int fd, const char *data, qint64 size);

// Creates a new file of the program's own beside path (NAME.lumor-save-XXXXXX),
// open for reading and writing, with mode (umask aside); nothing under its
// name is opened or followed. The descriptor (its name in *tempPath), or -1
// with errno set.
int createTemporaryBeside(const QString &path, mode_t mode, QString *tempPath);

// Tests stop or end the process right before a rename that makes a file
// current, as a kill at that instant would; an empty function removes it.
using RenameObserver = std::function<void(const QString &from, const QString &to)>;
void setRenameObserver(RenameObserver observer);
// For a step other than renameIntoPlace that makes files current.
void notifyRenameObserver(const QString &from, const QString &to);
// Removes a file or a link (as a link) of the program's own; a name already
// gone counts as removed. False, with *error and errno, otherwise.
bool removeFile(const QString &path, QString *error = nullptr);

// Tests stand in for a failing disk: the function gives the error number a
// step on path meets (0: the step goes ahead as usual). A write covers the
// bytes of a new file, a flush both files and folders.
enum class DiskStep { Write, Flush, Rename, Remove };
using DiskFault = std::function<int(DiskStep step, const QString &path)>;
void setDiskFault(DiskFault fault);
// The error number the seam gives for a step (0 when none is set).
int diskFault(DiskStep step, const QString &path);
// Tests stand in for a file system without hard links (a FAT card): off,
// linkOrCopy always copies.
void setHardLinksAllowed(bool allowed);
// Tests see each file or folder that reached the disk.
using FlushObserver = std::function<void(const QString &path)>;
void setFlushObserver(FlushObserver observer);

// What a plain create gives a new file: read and write for everyone, less the umask.
QFile::Permissions newFilePermissions();
mode_t newFileMode();

// What a temporary file's name carries after the target's name.
inline constexpr const char *SaveFileMarker = ".lumor-save-";
// What a commit journal's name carries after the first file's name (see filesetcommit.h).
inline constexpr const char *CommitJournalMarker = ".lumor-commit";
