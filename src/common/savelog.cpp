#include "common/savelog.h"

#include "common/notice.h"
#include "common/reporter.h"
#include "language/filetexts.h"

bool keptAside(const FileProblem &problem)
{
    using K = FileProblem::Kind;
    return problem.kind == K::KeptChanged || problem.kind == K::KeptMade || problem.kind == K::KeptUnnoted;
}

void reportSaveLog(const QList<FileProblem> &log, Reporter &reporter, const FLanguage &language)
{
    QList<NoticeItem> kept;
    for (const FileProblem &line : log) {
        reporter.addLogLine(QString(), fileProblemText(line, language));
        if (keptAside(line))
            kept << NoticeItem{repairNoticeWords(line, language), line.shown().path};
    }
    if (!kept.isEmpty())
        reporter.showNotice(Notice::of(kept, language));
}
