#include "platform/programfolder.h"

#include "platform/atomicfile.h"
#include "platform/filenames.h"
#include "platform/foldernames.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace ProgramFolder {

namespace {
QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

QString resolve()
{
    QString folder = qEnvironmentVariable("LUMOR_HOME");
    if (folder.isEmpty()) {
        // A relative XDG_DATA_HOME is invalid and to be ignored.
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty() || QDir::isRelativePath(data))
            data = QDir::homePath() + QStringLiteral("/.local/share");
        folder = data + QStringLiteral("/Lumor");
    }
    QDir().mkpath(folder);
    return withSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

QString settingsFile(const QString &programFolder)
{
    return findCaseInsensitive(withSlash(programFolder) + QStringLiteral("lumor.ini"));
}

QString findCaseInsensitive(const QString &path)
{
    return lookUp(path).value_or(path);
}

std::optional<QString> lookUp(const QString &path, QString *error)
{
    QFileInfo info(path);
    if (info.exists())
        return path;
    QString folder = info.path();
    if (!QFileInfo(folder).isDir()) {
        // The folder itself may differ in case (DATA/TEXT copied over from an old installation).
        if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String("/") || folder == path)
            return path;
        const std::optional<QString> found = lookUp(folder, error);
        if (!found)
            return std::nullopt;
        if (*found == folder || !QFileInfo(*found).isDir())
            return path;
        folder = *found;
    }
    const QString name = info.fileName();
    const std::optional<QString> entry = FolderNames::find(folder, name, error);
    if (!entry)
        return std::nullopt;
    if (!entry->isEmpty())
        return QDir(folder).filePath(*entry);
    return folder == info.path() ? path : QDir(folder).filePath(name);
}

QString findWithExtension(const QString &path, const QString &extension)
{
    return findCaseInsensitive(withExtension(path, extension));
}

QString relocated(const QString &stored, const QString &programFolder, const QString &usualFolder)
{
    const QString path = fromStoredPath(stored);
    if (path.isEmpty() || QFileInfo::exists(findCaseInsensitive(path)))
        return path;
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return path;
    const QString usual = findCaseInsensitive(withSlash(withSlash(programFolder) + usualFolder) + name);
    return QFileInfo(usual).isFile() ? usual : path;
}

QString fromStoredPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

bool canWriteIn(const QString &folder, QString *why)
{
    // Permission bits do not tell a read-only mount or a full disk: try it.
    // Named as a save's temporary file, so that one a kill left is cleared at the next start.
    QTemporaryFile probe(withSlash(folder) + QStringLiteral(".lumor-probe") + QLatin1String(SaveFileMarker)
                         + QStringLiteral("XXXXXX"));
    if (probe.open() && probe.write("x", 1) == 1 && probe.flush())
        return true;
    if (why)
        *why = probe.errorString();
    return false;
}

} // namespace ProgramFolder
