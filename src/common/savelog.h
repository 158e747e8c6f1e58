#pragma once

#include "platform/systemerror.h"

#include <QList>
#include <QString>

class FLanguage;
class Reporter;

// A file of a set moved aside to keep it (NAME.kept-<date>-<time>) when a
// save cut short was completed: what the user must hear of at once.
bool keptAside(const FileProblem &problem);

// What a save of a file set did besides the save (CommitResult::log): each
// line to the log, in the language in use (an earlier save of the set
// completed or put back, a file moved aside, ...); a file moved aside also in
// a notice, as the start tells it: what and why first, the file's path last,
// and how many more were moved aside. lead goes before each log line (the
// sign data's "Sign data: ").
void reportSaveLog(const QList<FileProblem> &log, Reporter &reporter, const FLanguage &language,
                   const QString &lead = {});
