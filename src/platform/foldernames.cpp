#include "platform/foldernames.h"
#include "platform/filestamp.h"
#include "platform/systemerror.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>

namespace FolderNames {

namespace {

QMutex indexMutex;
ReadFailure readFailure;

bool cannotRead(const QString &folder, int code, ReadError *error)
{
    if (error)
        *error = ReadError{folder, code};
    return false;
}

// For callers that take the reason as words.
void tell(QString *text, const ReadError &error)
{
    if (text && error.code != 0)
        *text = error.text();
}

// Missing or no folder at all: it holds no names, which is no read failure.
bool isAbsence(int code)
{
    return code == ENOENT || code == ENOTDIR;
}

int injected(const QString &folder)
{
    const QMutexLocker lock(&indexMutex);
    return readFailure ? readFailure(folder) : 0;
}

std::optional<QStringList> listNames(const QString &folder, const QByteArray &part, ReadError *error)
{
    if (const int code = injected(folder)) {
        cannotRead(folder, code, error);
        return std::nullopt;
    }
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        if (isAbsence(errno))
            return names;
        cannotRead(folder, errno, error);
        return std::nullopt;
    }
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!part.isEmpty() && !std::strstr(name, part.constData()))
            continue;
        names << QFile::decodeName(name);
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        cannotRead(folder, readError, error);
        return std::nullopt;
    }
    return names;
}

} // namespace

QString ReadError::text() const
{
    return folder + QStringLiteral(": the folder cannot be read: ") + systemError(code);
}

int injectedFailure(const QString &folder)
{
    return injected(folder);
}

std::optional<QStringList> entries(const QString &folder, const QByteArray &part, ReadError *error)
{
    return listNames(folder, part, error);
}

std::optional<QStringList> entries(const QString &folder, const QByteArray &part, QString *error)
{
    ReadError failure;
    std::optional<QStringList> names = listNames(folder, part, &failure);
    tell(error, failure);
    return names;
}

namespace {

struct Index {
    FileStamp stamp;
    QHash<QString, QStringList> byFolded; // case-folded name -> the entries, sorted
};

// Folders looked up in: the working folders and the few a user picks.
constexpr int MostFolders = 64;

QHash<QString, Index> indexes;

// A folder time is kept in coarse steps (and on some file systems in whole
// seconds): a change in the same step as the reading would not show in the
// stamp. An index of a folder changed that recently is used once, not kept;
// any later change of its entries gives it a later time.
bool settled(const FileStamp &stamp)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - stamp.modifiedNs / 1000000000 >= 2;
}

std::optional<Index> read(const QString &folder, const FileStamp &stamp, ReadError *error)
{
    Index index{stamp, {}};
    const std::optional<QStringList> names = listNames(folder, {}, error);
    if (!names)
        return std::nullopt;
    for (const QString &name : *names)
        index.byFolded[name.toCaseFolded()] << name;
    for (QStringList &same : index.byFolded)
        std::sort(same.begin(), same.end());
    return index;
}

// The entries spelt as name in any case; nothing when the folder cannot be read.
std::optional<QStringList> lookUp(const QString &folder, const QString &name, ReadError *error)
{
    if (name.isEmpty())
        return QStringList();
    const std::optional<FileStamp> stamp = fileStampOf(folder);
    if (!stamp) {
        if (isAbsence(errno))
            return QStringList();
        cannotRead(folder, errno, error);
        return std::nullopt;
    }
    if (!stamp->folder)
        return QStringList();
    const QString folded = name.toCaseFolded();
    {
        const QMutexLocker lock(&indexMutex);
        auto it = indexes.find(folder);
        if (it != indexes.end() && it->stamp == *stamp)
            return it->byFolded.value(folded);
    }
    std::optional<Index> index = read(folder, *stamp, error);
    const QMutexLocker lock(&indexMutex);
    if (!index) {
        indexes.remove(folder);
        return std::nullopt;
    }
    const QStringList found = index->byFolded.value(folded);
    if (settled(*stamp)) {
        if (indexes.size() >= MostFolders && !indexes.contains(folder))
            indexes.clear();
        indexes.insert(folder, std::move(*index));
    } else {
        indexes.remove(folder);
    }
    return found;
}

} // namespace

std::optional<QString> find(const QString &folder, const QString &name, QString *error)
{
    ReadError failure;
    std::optional<QString> found = find(folder, name, &failure);
    tell(error, failure);
    return found;
}

std::optional<QString> find(const QString &folder, const QString &name, ReadError *error)
{
    const std::optional<QStringList> found = lookUp(folder, name, error);
    if (!found)
        return std::nullopt;
    return found->isEmpty() ? QString() : found->first();
}

std::optional<QStringList> spellings(const QString &folder, const QString &name, QString *error)
{
    ReadError failure;
    std::optional<QStringList> found = lookUp(folder, name, &failure);
    tell(error, failure);
    return found;
}

void setReadFailure(ReadFailure failure)
{
    const QMutexLocker lock(&indexMutex);
    readFailure = std::move(failure);
    // What was read before the failure came would hide it.
    indexes.clear();
}

} // namespace FolderNames
