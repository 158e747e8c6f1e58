/*
 * Resolves the screenshot folder from LUMOR_SHOT_DIR or the build default, making it on every
 * call.
 */
#include "support/screenshot.h"

#include <QDir>

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("LUMOR_SHOT_DIR", QStringLiteral(LUMOR_SCREENSHOT_DIR));
    QDir().mkpath(dir);
    return dir;
}

QString screenshotFile(const QString &name)
{
    return QDir(screenshotDir()).filePath(name);
}
