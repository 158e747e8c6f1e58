#include "common/workingfolders.h"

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
