#pragma once

#include <QString>

// Where the screenshot run (the build's "screenshots" target) puts a window's
// picture: the folder LUMOR_SHOT_DIR names, else "screenshots" in the build
// folder; the folder is made when missing.
QString screenshotFile(const QString &name);
// That folder.
QString screenshotDir();
