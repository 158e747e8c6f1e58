#include "platform/programfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramFolder {

namespace {
QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Asks the system rather than writing a probe file: a second copy of the
// program that is about to be refused must leave the folder untouched.
bool isWritableDir(const QString &dir)
{
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}
} // namespace

QString resolve(const QString &executableDir)
{
    const QString home = qEnvironmentVariable("LUMOR_HOME");
    if (!home.isEmpty()) {
        QDir().mkpath(home);
        return withSlash(QFileInfo(home).absoluteFilePath());
    }
    if (!executableDir.isEmpty() && isWritableDir(executableDir))
        return withSlash(QFileInfo(executableDir).absoluteFilePath());
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/share/Lumor");
    QDir().mkpath(fallback);
    return withSlash(fallback);
}

QString findCaseInsensitive(const QString &path)
{
    QFileInfo info(path);
    if (info.exists())
        return path;
    QDir dir = info.dir();
    if (!dir.exists())
        return path;
    const QString name = info.fileName();
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return path;
}

QString fromStoredPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

} // namespace ProgramFolder
