#include "common/workingfolders.h"

#include "platform/atomicfile.h"
#include "platform/filesetcommit.h"
#include "platform/folderswap.h"

#include <QDir>

WorkingFolders::WorkingFolders(const QString &exeDir) : ExeDir(exeDir)
{
    if (!ExeDir.isEmpty() && !ExeDir.endsWith(QLatin1Char('/')))
        ExeDir += QLatin1Char('/');
}

void WorkingFolders::make() const
{
    QDir root(ExeDir);
    for (const QString &dir : {QStringLiteral("Data"), TextDir, ImageDir, SchDir, MovieDir, SysDir, SkinDir,
                               SDMemoryDir, LogDir})
        root.mkdir(dir);
}

void WorkingFolders::completeInterruptedSaves() const
{
    removeFolderSwapLeftovers(path(SDMemoryDir));
    for (const QString &folder : {QString(), TextDir, ImageDir, SchDir, MovieDir, SysDir, SDMemoryDir}) {
        // A decided set goes in before its temporary files could look stale.
        completeInterruptedCommits(path(folder));
        removeStaleSaveFiles(path(folder));
    }
}
