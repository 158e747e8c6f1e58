/*
 * Builds the main window, making it the global FormMain and the working folder its ExeDir.
 */
#include "core/formmain.h"

#include <QDir>

TFormMain *FormMain = nullptr;

TFormMain::TFormMain(const QString &exeDir, QWidget *parent) : QMainWindow(parent), ExeDir(exeDir)
{
    FormMain = this;
    QDir::setCurrent(ExeDir);
    setWindowTitle(QStringLiteral("Lumor"));
    resize(800, 600);
}

TFormMain::~TFormMain()
{
    if (FormMain == this)
        FormMain = nullptr;
}
