/*
 * Passes a non-blank path to removeTree and, when a report list is given, appends its summary and
 * refused entries.
 */
#include "schedule/deletefolder.h"

#include "platform/removetree.h"

void DeleteFolder(const QString &path, QStringList *report)
{
    if (path.trimmed().isEmpty())
        return;
    const TreeRemoval r = removeTree(path);
    if (!report)
        return;
    const QString done = r.summary(path);
    if (!done.isEmpty())
        *report << done;
    *report << r.refused;
}
