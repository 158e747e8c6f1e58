/*
 * Each look-up checks the folder text, then lists and sorts the folder's entry names afresh, then
 * counts or walks the names that begin with the prefix. The two finders join folder and name into
 * a path and stop at the wanted match.
 */
#include "common/filesearch.h"

#include "platform/foldernames.h"

#include <QStringList>
#include <algorithm>

namespace {

bool refused(const QString &folder)
{
    return folder.isEmpty() || folder == QLatin1String(" ");
}

// A folder that cannot be read lists nothing here; the caller's look-up of
// the file it then falls back on says why.
QStringList listEntries(const QString &folder)
{
    QStringList names = FolderNames::entries(folder).value_or(QStringList());
    // Names equal but for letter case are ordered case-sensitively, so the order is total and
    // never depends on how the folder listed them ("B.txt" and "b.txt" always take the same
    // places).
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return names;
}

QString joined(const QString &folder, const QString &name)
{
    // A folder already ending in '/' gets no second one, so "logs/" and "logs" both give
    // "logs/a.log".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

int CountFilesByPrefix(const QString &folder, const QString &prefix)
{
    if (refused(folder))
        return -1;
    const QStringList names = listEntries(folder);
    return int(std::count_if(names.begin(), names.end(),
                             [&](const QString &n) { return n.startsWith(prefix, Qt::CaseSensitive); }));
}

QString FindFileByPrefix(const QString &folder, const QString &prefix, int index)
{
    if (refused(folder))
        return QStringLiteral("-1");
    int counter = 0;
    for (const QString &name : listEntries(folder)) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // counter counts only matching names, so index 1 is the second match, not the second
        // entry.
        if (counter == index)
            return joined(folder, name);
        ++counter;
    }
    return QString();
}

QString FindFirstFileByPrefix(const QString &folder, const QString &prefix)
{
    if (refused(folder))
        return QStringLiteral("-1");
    for (const QString &name : listEntries(folder)) {
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return joined(folder, name);
    }
    return QString();
}
