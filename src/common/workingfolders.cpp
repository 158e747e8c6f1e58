#include "common/workingfolders.h"

#include "platform/atomicfile.h"
#include "platform/filesetcommit.h"
#include "platform/removetree.h"
#include "platform/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What lstat finds under the name (a link is not followed); nothing: false.
bool entryAt(const QString &path, struct stat *st)
{
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

// Earlier versions built the sign data in a folder beside SD_Memory, named
// after it with "-build-" and six letters (what a temporary folder gets), and
// swapped it in; a kill could leave one behind, or leave SD_Memory under the
// name "-build-aside" between two renames. Those, and only those, are dealt
// with: a folder of ours is removed without following a link in it, the one
// set aside goes back; a link or anything else of such a name is left and told.
void repairEarlierBuildFolders(const QString &sd, QStringList &problems, QStringList *removed)
{
    const QFileInfo info(sd);
    const QDir parent = info.absoluteDir();
    const QString name = info.fileName();
    const QString target = parent.filePath(name);
    const QString aside = parent.filePath(name + QStringLiteral("-build-aside"));
    struct stat st;
    if (entryAt(aside, &st)) {
        // The start-up has made SD_Memory again, empty, before this runs.
        struct stat current;
        const bool missing = !entryAt(target, &current)
                             || (S_ISDIR(current.st_mode) && QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden
                                                                                  | QDir::System | QDir::NoDotAndDotDot)
                                 && ::rmdir(QFile::encodeName(target).constData()) == 0);
        if (missing && ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(target).constData()) == 0) {
            if (removed)
                *removed << QStringLiteral("put back %1, which an interrupted build had set aside as %2")
                                .arg(target, aside);
        } else {
            if (missing)
                QDir().mkdir(target);
            problems << aside + QStringLiteral(": set aside by an interrupted build of an earlier version;"
                                               " left as it is");
        }
    }
    // The first of them spelt SD_Memory so whatever the folder's own spelling.
    const QRegularExpression made(
        QStringLiteral("^(SD_Memory|%1)-build-[A-Za-z]{6}$").arg(QRegularExpression::escape(name)));
    const QStringList names = parent.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : names) {
        if (!made.match(entry).hasMatch())
            continue;
        const QString path = parent.filePath(entry);
        if (!entryAt(path, &st))
            continue;
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
            problems << path + QStringLiteral(": named like a build folder of an earlier version, but ")
                            + (S_ISLNK(st.st_mode) ? QStringLiteral("a link (it may be the SD_Memory link an earlier"
                                                                    " version moved); left as it is")
                                                   : QStringLiteral("not a folder of this program's; left as it is"));
            continue;
        }
        const TreeRemoval r = removeTree(path);
        const QString done = r.summary(path);
        if (removed && !done.isEmpty())
            *removed << done + QStringLiteral(", a build folder an earlier version left");
        problems << r.refused;
    }
}

} // namespace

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
    QStringList problems;
    repairEarlierBuildFolders(path(SDMemoryDir), problems, removed);
    // Everywhere the program commits a set of files or replaces one: the
    // program folder, Data (the D-Day text), the working folders (SD_Memory:
    // the sign data), and the log folder its write check tries.
    for (const QString &folder :
         {QString(), DataDir, TextDir, ImageDir, SchDir, MovieDir, SysDir, SDMemoryDir, LogDir}) {
        // A decided set goes in before its temporary files could look stale.
        completeInterruptedCommits(path(folder), &problems);
        QStringList gone;
        removeStaleSaveFiles(path(folder), &gone);
        if (removed)
            for (const QString &g : std::as_const(gone))
                *removed << QStringLiteral("removed %1, left by an interrupted save").arg(g);
    }
    return problems;
}

QStringList WorkingFolders::notFolders(bool korean) const
{
    QStringList lines;
    for (const QString &folder : {DataDir, TextDir, ImageDir, SchDir, MovieDir, SysDir, SkinDir, SDMemoryDir, LogDir}) {
        const QString at = path(folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder);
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
        const QString shown = QDir::toNativeSeparators(at);
        lines << (korean ? QStringLiteral("%1은(는) 폴더가 아니라 %2입니다. 그 안에 아무것도 둘 수 없습니다.")
                         : QStringLiteral("%1 is not a folder but %2: nothing can be kept in it."))
                     .arg(shown, QString::fromUtf8(what));
    }
    return lines;
}
