#include "common/workingfolders.h"

#include "platform/shownname.h"
#include "platform/atomicfile.h"
#include "platform/filesetcommit.h"
#include "platform/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

WorkingFolders::WorkingFolders(const QString &exeDir) : ExeDir(exeDir)
{
    if (ExeDir.isEmpty())
        return;
    if (!ExeDir.endsWith(QLatin1Char('/')))
        ExeDir += QLatin1Char('/');
    auto spelt = [&](QString &relative) {
        const bool slash = relative.endsWith(QLatin1Char('/'));
        const QString found = ProgramFolder::findCaseInsensitive(ExeDir + relative.chopped(slash ? 1 : 0));
        if (found.startsWith(ExeDir) && QFileInfo(found).isDir())
            relative = found.mid(ExeDir.size()) + (slash ? QStringLiteral("/") : QString());
    };
    for (QString *folder : {&DataDir, &TextDir, &ImageDir, &SchDir, &MovieDir, &SysDir, &SkinDir, &SDMemoryDir, &LogDir})
        spelt(*folder);
    // Folders inside Data or Sys that do not exist yet go into the one there.
    auto inside = [](QString &relative, const QString &parent) {
        const qsizetype slash = relative.indexOf(QLatin1Char('/'));
        if (slash > 0 && relative.left(slash).compare(parent, Qt::CaseInsensitive) == 0)
            relative = parent + relative.mid(slash);
    };
    for (QString *folder : {&TextDir, &ImageDir, &SchDir, &MovieDir})
        inside(*folder, DataDir.chopped(1));
    inside(SkinDir, SysDir);
}

QString WorkingFolders::path(const QString &relative) const
{
    return ProgramFolder::findCaseInsensitive(ExeDir + relative);
}

void WorkingFolders::make() const
{
    QDir root(ExeDir);
    for (const QString &dir : {DataDir, TextDir, ImageDir, SchDir, MovieDir, SysDir, SkinDir, SDMemoryDir, LogDir})
        root.mkdir(dir);
}

QStringList WorkingFolders::completeInterruptedSaves(QStringList *removed) const
{
    QList<FileProblem> done;
    QStringList problems;
    for (const FileProblem &p : completeInterruptedSaves(&done))
        problems << p.text();
    if (removed)
        for (const FileProblem &d : std::as_const(done))
            *removed << d.text();
    return problems;
}

QList<FileProblem> WorkingFolders::completeInterruptedSaves(QList<FileProblem> *removed) const
{
    QList<FileProblem> problems;
    // Everywhere the program commits a set of files or replaces one: the
    // program folder, Data (the D-Day text), the working folders (SD_Memory:
    // the sign data), and the log folder its write check tries. Nothing else
    // is taken: a folder or file that only looks like one of ours is the user's.
    // A journal there is obeyed only as one of the writers that save a set
    // in that folder could have written it: a text or CDMA text in any of
    // them (Save As may put one in each), the sign data in SD_Memory only.
    // A set saved anywhere else completes its journal at its next save.
    using W = FileSetNaming::Writer;
    for (const QString &folder :
         {QString(), DataDir, TextDir, ImageDir, SchDir, MovieDir, SysDir, SDMemoryDir, LogDir}) {
        const QList<W> writers =
            folder == SDMemoryDir ? QList<W>{W::Text, W::CdmaText, W::SignData} : QList<W>{W::Text, W::CdmaText};
        // A decided set goes in before its temporary files could look stale.
        completeInterruptedCommits(path(folder), &problems, removed, writers);
        QList<FileProblem> gone;
        removeStaleSaveFiles(path(folder), &gone, &problems);
        if (removed)
            *removed << gone;
    }
    return problems;
}

QList<NoticeItem> WorkingFolders::notFolders(bool korean) const
{
    QList<NoticeItem> lines;
    for (const QString &folder : {DataDir, TextDir, ImageDir, SchDir, MovieDir, SysDir, SkinDir, SDMemoryDir, LogDir}) {
        const QString named = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
        const QString at = path(named);
        const QByteArray name = QFile::encodeName(at);
        struct stat st;
        // Missing: it could not be made, which the check of the program folder tells.
        if (::lstat(name.constData(), &st) != 0)
            continue;
        const bool dangling = S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0;
        if (!dangling && S_ISDIR(st.st_mode))
            continue;
        const char *what = dangling              ? (korean ? "아무것도 가리키지 않는 링크" : "a link to nothing")
                           : S_ISREG(st.st_mode)  ? (korean ? "파일" : "a file")
                           : S_ISFIFO(st.st_mode) ? (korean ? "FIFO" : "a FIFO")
                           : S_ISSOCK(st.st_mode) ? (korean ? "소켓" : "a socket")
                                                  : (korean ? "장치" : "a device");
        lines << NoticeItem{(korean ? QStringLiteral("%1은(는) 폴더가 아니라 %2이므로 그 안에 아무것도 둘 수 없습니다")
                                    : QStringLiteral("%1 is not a folder but %2, so nothing can be kept in it"))
                                .arg(named, QString::fromUtf8(what)),
                            shownName(QDir::toNativeSeparators(at))};
    }
    return lines;
}
