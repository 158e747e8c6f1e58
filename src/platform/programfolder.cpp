/*
 * Finds the program folder from the environment and looks files up in it by name, letting letter
 * case differ. locate tries the exact path first and then searches the parent folder
 * case-insensitively through FolderNames::find. When the parent is not a folder, it first looks up
 * the parent the same way, so each level is matched in turn. An unreadable folder on the way gives
 * a FolderUnreadable result that names it and its errno. lookUp and findCaseInsensitive turn that
 * result into an optional or the exact path. canWriteIn tests a folder by really making a file in
 * it.
 */
#include "platform/programfolder.h"

#include "platform/atomicfile.h"
#include "platform/filenames.h"
#include "platform/foldernames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProgramFolder {

namespace {
// Appends '/' only when missing, so "/a/b" and "/a/b/" both give "/a/b/", and names can be joined
// straight onto it.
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
    // A failure to make the folder is not reported: its path is returned all the same.
    QDir().mkpath(folder);
    // cleanPath removes "." and ".." parts and the trailing '/', which withSlash puts back.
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

namespace {

// The path stays as it was asked for; folder is where the search stopped, which may lie above the
// file's parent.
FoundFile behind(FoundFile file, const QString &folder, int error)
{
    file.state = FoundFile::State::FolderUnreadable;
    file.folder = folder;
    file.error = error;
    return file;
}

// The folder on the way to a name that refused the search (EACCES): the
// nearest one that can itself be looked at.
QString unsearchable(QString folder)
{
    // Climbs while stat fails with EACCES. With /a lacking search permission, stat of /a/b gives
    // EACCES and stat of /a succeeds, so /a is returned; the root, whose path() is itself, also
    // ends it.
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) == 0 || errno != EACCES)
            return folder;
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            return folder;
        folder = up;
    }
}

} // namespace

FoundFile locate(const QString &path)
{
    FoundFile file;
    file.path = path;
    if (path.isEmpty())
        return file;
    const QFileInfo info(path);
    const QString parent = info.path();
    if (const int injected = FolderNames::injectedFailure(parent))
        return behind(file, parent, injected);
    struct stat st {};
    // An existing exact name always wins; the case-insensitive search runs only when stat fails
    // with something other than EACCES.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        file.state = FoundFile::State::Found;
        return file;
    }
    if (errno == EACCES)
        return behind(file, unsearchable(parent), EACCES);
    QString folder = parent;
    if (!QFileInfo(folder).isDir()) {
        // The folder itself may differ in case (DATA/TEXT copied over from an old installation).
        if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String("/") || folder == path)
            return file;
        // For DATA/TEXT/x.bmp with data/text on disk, this finds "data" in ".", then "text" in
        // data, before x.bmp is searched in data/text.
        const FoundFile up = locate(folder);
        if (up.folderUnreadable())
            return behind(file, up.folder, up.error);
        if (!up.found() || !QFileInfo(up.path).isDir())
            return file;
        folder = up.path;
    }
    const QString name = info.fileName();
    FolderNames::ReadError error;
    // No value means the folder could not be read, an empty one means no entry matched, and
    // anything else is the entry's name as spelled on disk.
    const std::optional<QString> entry = FolderNames::find(folder, name, &error);
    if (!entry)
        return behind(file, error.folder, error.code);
    if (!entry->isEmpty()) {
        file.path = QDir(folder).filePath(*entry);
        file.state = FoundFile::State::Found;
    } else if (folder != parent) {
        file.path = QDir(folder).filePath(name);
    }
    return file;
}

std::optional<QString> lookUp(const QString &path, QString *error)
{
    const FoundFile file = locate(path);
    // The unreadable folder may hide a match in another case, so no path is given at all.
    if (file.folderUnreadable()) {
        if (error)
            *error = FolderNames::ReadError{file.folder, file.error}.text();
        return std::nullopt;
    }
    return file.path;
}

QString findWithExtension(const QString &path, const QString &extension)
{
    return findCaseInsensitive(withExtension(path, extension));
}

QString relocated(const QString &path, const QString &programFolder, const QString &usualFolder)
{
    // An existing path is returned as given, even when only a case-differing match of it exists.
    if (path.isEmpty() || QFileInfo::exists(findCaseInsensitive(path)))
        return path;
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return path;
    // For /old/data/pic.bmp with usualFolder "data", <programFolder>/data/pic.bmp is looked up in
    // any case and used only if it is a plain file.
    const QString usual = findCaseInsensitive(withSlash(withSlash(programFolder) + usualFolder) + name);
    return QFileInfo(usual).isFile() ? usual : path;
}

bool canWriteIn(const QString &folder, int *error)
{
    // Permission bits do not tell a read-only mount or a full disk: try it.
    // Named as a save's temporary file, so that one a kill left is cleared at the next start.
    QByteArray name = QFile::encodeName(withSlash(folder) + QStringLiteral(".lumor-probe")
                                        + QLatin1String(SaveFileMarker) + QStringLiteral("XXXXXX"));
    int code = 0;
    // mkostemp fills in XXXXXX and creates the file exclusively, so no existing file is touched;
    // O_CLOEXEC keeps the descriptor out of started programs.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        code = errno;
    } else {
        ssize_t written;
        do
            written = ::write(fd, "x", 1);
        while (written < 0 && errno == EINTR);
        // A write that returns without error but writes nothing counts as a full disk (ENOSPC).
        if (written != 1)
            code = written < 0 ? errno : ENOSPC;
        ::close(fd);
        ::unlink(name.constData());
    }
    if (error)
        *error = code;
    return code == 0;
}

} // namespace ProgramFolder
