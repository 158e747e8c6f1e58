#pragma once

#include <QString>
#include <QStringList>

#include <cerrno>
#include <memory>
#include <optional>

// The system's words for an error number (by default the last call's), as the
// log and the messages quote them.
QString systemError(int code = errno);
// The same in the language in use: the common numbers have Korean words of
// their own; the others, and every number in English, are the system's words.
QString systemError(int code, bool korean);

// What a set of files a save or its completion left holds, where it could
// not finish: the new files all in (only the old ones' removal waits), the
// old files all still there (the record puts the new ones in), the new files
// all still there (the record puts the old ones back), the old files all
// back, or part of each.
enum class SetHolds { Mixed, New, OldUntilNew, NewUntilOld, Old };

// What a step of a save, a file set's commit or a start-up's completion of
// one met, as a value: the kind, the file or folder it is about, a second name
// where the kind has one, the system's error number (0: none) and, for a kind
// that wraps another, the problem inside. text() gives the English words;
// the language layer (language/filetexts.h) words it in the language in use.
struct FileProblem {
    enum class Kind {
        None,
        Error,              // path: the step on it failed with code
        FolderUnreadable,   // path: a folder that cannot be read (code)
        FolderNotFlushed,   // path: a folder whose entries could not be flushed to the disk (code)
        BackupNotMade,      // path: the backup of other could not be made (code); other is left as it was
        BackupInTheWay,     // path: something that is no file stands under the backup's name
        JournalInTheWay,    // path: a journal this program does not obey (cause: why); the set cannot be saved
        NotInFolder,        // path: not in the folder of other
        BadName,            // path: a name with a tab or a line break
        NotAPart,           // path: a file that leaves the set but does not have the name of other
        LeftOver,           // path: an old file that could not be removed (code); the new files are in
        JournalLeft,        // path: a journal whose steps are all done could not be removed (code)
        EarlierSave,        // path: an earlier save of this set could not be completed (cause)
        RollBackNotWritten, // path: a journal could not be turned round (code); it puts the new files in later
        RollBackNotFlushed, // path: a journal turned round, its folder not flushed (code)
        RollBackIncomplete, // path: a journal whose old files could not all be put back (cause)
        // What a start-up did or could not do with what a kill left.
        Completed,          // path: the set whose interrupted save was completed
        PutBack,            // path: the set whose old files were put back
        NotObeyed,          // path: a journal left as it is (cause: why)
        NotWhole,           // path: the set of a journal completed as far as it could be, part old, part new
                            // (gone: the files whose content is lost; unsure: the files that may hold
                            // either, left as they are)
        KeptChanged,        // path: a file of a set moved aside to other, not as the save's record notes it
        KeptMade,           // path: the same, where the record notes nothing under its name
        KeptUnnoted,        // path: the same, where the record notes nothing of it (an earlier version's)
        KeptNew,            // path: the same, a new file of that save, which the set no longer takes
        KeptUntimed,        // path: the same, on a disk that does not date a write (nothing tells it unchanged)
        KeptOld,            // path: its old file (the save's backup of it) moved aside to other, since
                            // nothing tells whether the new file went in
        KeptNoFile,         // path: what is no file (a FIFO, a folder, ...) moved aside to other by a save
                            // that puts a file under its name
        RecordBusy,         // path: a save of the set or its completion runs in another process,
                            // which holds the set's record other
        NotKept,            // path: a file to move aside that could not be moved (code)
        NotCompleted,       // path: a journal whose step failed (cause); tried again at the next start
                            // (holds: what its set holds until then, where its steps began)
        NotSearched,        // path: a folder that cannot be read (code); nothing completed there
        StaleRemoved,       // path: a temporary file or backup of an interrupted save, removed
        StaleNotRemoved,    // path: the same, that could not be removed (code)
        // Why a journal is none this program could have written.
        NotNamedAfterAFile, // path: the journal's name
        RenameNotOurs,      // path over other: no temporary file or backup of other
        RemoveNotOurs,      // path: no temporary file or backup, no part of other
        NotOfTheSet,        // path: no file of the set of other, as the program names a set's files
        NoWriterHere,       // path: a journal in a folder where the program saves no set
        Damaged,            // path: names files outside its folder, or is damaged
        Link,               // path: a link (other: why what it points to is refused, code: the ReadableFile refusal)
        LinkToNothing,      // path: a link to nothing
        NotAPlainFile,      // path: code is the ReadableFile refusal, other its English words
    };
    Kind kind = Kind::None;
    QString path;
    QString other;
    int code = 0;
    std::shared_ptr<const FileProblem> cause;
    // Completed, PutBack, NotWhole: the files the journal put in (replacing
    // what was there) and the files it removed, by name, and the files whose
    // content it was to give them is gone (the journal was completed the
    // other way round where it could be).
    QStringList replaced;
    QStringList removed;
    QStringList gone;
    QStringList unsure;
    std::optional<SetHolds> holds;

    FileProblem() = default;
    FileProblem(Kind k, QString p, int c = 0, QString o = {}) : kind(k), path(std::move(p)), other(std::move(o)), code(c) {}
    FileProblem withCause(const FileProblem &inner) const
    {
        FileProblem wrapped = *this;
        wrapped.cause = std::make_shared<const FileProblem>(inner);
        return wrapped;
    }
    bool isNone() const { return kind == Kind::None; }

    // The English words: "path: why", as the log has them, every name in
    // them as shownName shows it.
    QString text() const;
    // The words without the leading path.
    QString why() const;
    // The problem with its names (path, other, the files touched, the
    // cause's) as shownName shows them, for words made of it.
    FileProblem shown() const;

private:
    // text() and why() of a problem whose names are shown already.
    QString plainText() const;
    QString plainWhy() const;
};
