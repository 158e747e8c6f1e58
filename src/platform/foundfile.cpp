/*
 * Words what a failed look-up tells the user, in Korean or English, naming an unreadable folder
 * rather than a missing file.
 */
#include "platform/foundfile.h"
#include "platform/shownname.h"

#include "platform/systemerror.h"

#include <QDir>

QString FoundFile::folderText(bool korean, const QString &base) const
{
    if (!folderUnreadable())
        return {};
    QString shown = QDir::cleanPath(folder);
    const QString root = base.isEmpty() ? QString() : QDir::cleanPath(base) + QLatin1Char('/');
    // The trailing slash keeps /opt/application from matching base /opt/app; /opt/app/Data/Image
    // shows as Data/Image, and a folder outside base keeps its full path.
    if (!root.isEmpty() && shown.startsWith(root))
        shown = shown.mid(root.size());
    shown = shownName(shown);
    return korean ? shown + QStringLiteral(" 폴더를 읽을 수 없습니다: ") + systemError(error, true)
                  : shown + QStringLiteral(" cannot be read: ") + systemError(error);
}

QString FoundFile::notFoundText(const QString &name, const QString &noFile, bool korean, const QString &base) const
{
    return folderUnreadable() ? folderText(korean, base) : shownName(name) + QLatin1Char(' ') + noFile;
}
