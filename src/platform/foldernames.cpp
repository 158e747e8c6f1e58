#include "platform/foldernames.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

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
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Stamp &o) const
    {
        return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec
               && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
               && changed.tv_nsec == o.changed.tv_nsec;
    }
};

bool stampOf(const QString &folder, Stamp *stamp)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    *stamp = {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
    return true;
}

struct Index {
    Stamp stamp;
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
bool settled(const Stamp &stamp)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - stamp.modified.tv_sec >= 2;
}

Index read(const QString &folder, const Stamp &stamp)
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
    Stamp stamp;
    if (name.isEmpty() || !stampOf(folder, &stamp))
        return {};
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
