/*
 * Writes each line of a save's problem log to the reporter. It gathers the lines about files kept
 * aside into one notice, which shows the first such file with a count of the rest.
 */
#include "common/savelog.h"

#include "common/notice.h"
#include "common/reporter.h"
#include "language/filetexts.h"

bool keptAside(const FileProblem &problem)
{
    using K = FileProblem::Kind;
    return problem.kind == K::KeptChanged || problem.kind == K::KeptMade || problem.kind == K::KeptUnnoted
           || problem.kind == K::KeptNew || problem.kind == K::KeptUntimed || problem.kind == K::KeptOld
           || problem.kind == K::KeptNoFile;
}

void reportSaveLog(const QList<FileProblem> &log, Reporter &reporter, const FLanguage &language, const QString &lead)
{
    QList<NoticeItem> kept;
    for (const FileProblem &line : log) {
        reporter.addLogLine(QString(), lead + fileProblemText(line, language));
        if (keptAside(line))
            kept << NoticeItem{repairNoticeWords(line, language), line.shown().path};
    }
    // No notice at all when no line was about a file kept aside; the log lines are written either
    // way.
    if (!kept.isEmpty())
        reporter.showNotice(Notice::of(kept, language));
}
