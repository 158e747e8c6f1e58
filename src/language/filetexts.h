#pragma once

#include "platform/filesetcommit.h"
#include "platform/systemerror.h"

#include <QString>

class FLanguage;

// What a save, a file set's commit or a start-up's completion of one met, in
// the language in use: "path: why", the system's error in words of that
// language too. In English, the words the platform gives (FileProblem::text).
QString fileProblemText(const FileProblem &problem, const FLanguage &language);

// What the start (or a save) did with a save cut short that the user must
// hear of at once, for a notice: a record left alone (a NotObeyed problem) or
// not completed, a file moved aside and kept, a set left part old, part new.
// What and why, without the path (problem.shown().path), which the notice
// puts last, so that a notice cut at its end still says what it is about.
QString repairNoticeWords(const FileProblem &problem, const FLanguage &language);

// What a write of one file (writeFileAtomically) met, in the language in use:
// the system's words for a file, or the folder and why for a flush, as
// writeProblemWords gives them in English.
QString writeProblemText(const FileProblem &problem, const FLanguage &language);

// A save of one file that failed: why, then what became of the file (kept as
// it was when the name holds one, nothing written when it holds none, or in
// place but not yet safe from a power cut). A caller that has
// named the file already leaves its path out (a folder is still named).
QString fileNotSavedText(const FileProblem &problem, const FLanguage &language, bool namedAlready = false);

// A commit's outcome for the box: why it failed and that the old files are
// kept, or that the set is part old, part new until the next start or save
// completes it; for a save with an old file left over, which file and why.
// Empty for a plain success.
QString commitOutcomeText(const CommitResult &result, const FLanguage &language);

// The built-in texts of one of the two languages, for a caller that knows
// only which one is in use.
const FLanguage &builtInLanguage(bool korean);

// What a user of the sign's card is told when a failed build left a journal
// that changes the card at the next start or save: what the card holds now.
QString unsettledCardText(const FLanguage &language, CommitResult::Holds holds = CommitResult::Holds::Mixed);
// The same where the card is write-protected: what the card holds now, and
// that it must be made writable before a start or a build can finish it.
QString writeProtectedCardText(const FLanguage &language,
                               CommitResult::Holds holds = CommitResult::Holds::Mixed);
// A failed build of the sign data that put everything back: the files on the card are as they were.
QString cardKeptText(const FLanguage &language);
