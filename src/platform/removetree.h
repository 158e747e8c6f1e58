#pragma once

#include <QString>
#include <QStringList>

// What removing a folder with everything in it did, for the log.
struct TreeRemoval {
    int files = 0;   // files and links removed
    int folders = 0; // folders removed, the top one included
    QStringList refused; // "path: why" for each entry that stayed

    // One line: what went, or nothing when nothing was there.
    QString summary(const QString &path) const;
};

// Removes path and everything in it, write-protected entries included. A link
// is removed as a link and never followed, at the top as anywhere below; a
// folder that is the root of another mount (a card mounted inside) is left
// with all it holds, and so is the folder around it. A path that is missing
// does nothing; one that is a file and no folder is refused.
TreeRemoval removeTree(const QString &path);
