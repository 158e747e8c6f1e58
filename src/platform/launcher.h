#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starts outside programs (the paint program, the converter) with an argument
// list, never through a shell, so a file or folder name cannot change what
// runs. The program does not wait for them.
namespace Launcher {

struct Call {
    QString program;       // a full path, or a bare name looked up on the PATH
    QStringList arguments; // passed as they are, one argument each
    QString workingFolder; // empty: the current folder
};

// Tests install a recorder: it receives every call instead of a real start and
// its answer stands for whether the program started.
using Recorder = std::function<bool(const Call &)>;
void setRecorder(Recorder recorder);

// Starts the program detached. False when it could not be found or started.
bool start(const Call &call);

// The executable a program setting names: a full path as it is (when it is an
// executable file), a bare name from the PATH; empty when there is none.
QString resolve(const QString &program);

// The paint program when the settings name none: the first of a few common
// ones found on the PATH, else the desktop's opener.
QString defaultPaintProgram();

} // namespace Launcher
