#include "platform/foldernames.h"
#include "platform/filestamp.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>
#include <ctime>
#include <dirent.h>

namespace FolderNames {

QStringList entries(const QString &folder, const QByteArray &part)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!part.isEmpty() && !std::strstr(name, part.constData()))
            continue;
        names << QFile::decodeName(name);
    }
    ::closedir(dir);
    return names;
}

namespace {

// What tells that a folder is the one an index was made of and unchanged since.
std::optional<FileStamp> folderStampOf(const QString &folder)
{
    std::optional<FileStamp> stamp = fileStampOf(folder);
    if (stamp && !stamp->folder)
        stamp.reset();
    return stamp;
}

struct Index {
    FileStamp stamp;
    QHash<QString, QString> byFolded; // case-folded name -> the entry
};

// Folders looked up in: the working folders and the few a user picks.
constexpr int MostFolders = 64;

QMutex indexMutex;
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

Index read(const QString &folder, const FileStamp &stamp)
{
    Index index{stamp, {}};
    const QStringList names = entries(folder);
    for (const QString &name : names) {
        const QString folded = name.toCaseFolded();
        auto it = index.byFolded.find(folded);
        if (it == index.byFolded.end())
            index.byFolded.insert(folded, name);
        else if (name < *it)
            *it = name;
    }
    return index;
}

} // namespace

QString find(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return {};
    const std::optional<FileStamp> current = folderStampOf(folder);
    if (!current)
        return {};
    const FileStamp &stamp = *current;
    const QString folded = name.toCaseFolded();
    QMutexLocker lock(&indexMutex);
    auto it = indexes.find(folder);
    if (it != indexes.end() && it->stamp == stamp)
        return it->byFolded.value(folded);
    Index index = read(folder, stamp);
    const QString found = index.byFolded.value(folded);
    if (settled(stamp)) {
        if (indexes.size() >= MostFolders && !indexes.contains(folder))
            indexes.clear();
        indexes.insert(folder, std::move(index));
    } else {
        indexes.remove(folder);
    }
    return found;
}

} // namespace FolderNames
