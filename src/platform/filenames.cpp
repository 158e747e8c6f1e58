/*
 * Finds the extension of a path's last name, treating both slash kinds as folder separators, and
 * either replaces that extension or returns it in lower case.
 */
#include "platform/filenames.h"

namespace {

// Where the extension's dot is, or -1 when the name has none.
qsizetype extensionDot(const QString &path)
{
    // Example: "dir.v2/notes" gives slash 6 and dot 3, so the dot is not after the slash and the
    // name has no extension.
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? dot : -1;
}

} // namespace

QString withExtension(const QString &path, const QString &extension)
{
    const qsizetype dot = extensionDot(path);
    return (dot >= 0 ? path.left(dot) : path) + extension;
}

QString lowerExtension(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    return dot >= 0 ? path.mid(dot).toLower() : QString();
}
