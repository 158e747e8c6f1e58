/*
 * Turns a program setting into an executable and starts it detached, without waiting for it. An
 * installed recorder takes every call instead of a real start. It is kept in one function-local
 * static that setRecorder writes and start reads, and an empty one means real starts.
 */
#include "platform/launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace Launcher {

namespace {

Recorder &recorder()
{
    static Recorder r;
    return r;
}

} // namespace

void setRecorder(Recorder r)
{
    recorder() = std::move(r);
}

QString resolve(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (program.contains(QLatin1Char('/'))) {
        // A path is taken as it is: never looked up anywhere else.
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

bool start(const Call &call)
{
    if (recorder())
        return recorder()(call);
    const QString executable = resolve(call.program);
    if (executable.isEmpty())
        return false;
    if (!call.workingFolder.isEmpty() && !QDir(call.workingFolder).exists())
        return false;
    return QProcess::startDetached(executable, call.arguments, call.workingFolder);
}

QString defaultPaintProgram()
{
    // The first name found, in list order, wins: with both mtpaint and gimp on the PATH, mtpaint
    // is returned.
    for (const char *name : {"kolourpaint", "mtpaint", "gimp"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
            return QString::fromLatin1(name);
    }
    return QStringLiteral("xdg-open");
}

} // namespace Launcher
