#include "app/formmain.h"
#include "common/modalseam.h"
#include "platform/instancelock.h"
#include "platform/programfolder.h"
#include "platform/shutdowndeadline.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumor"));
    TFormMain::prepareApplication();

    const QString exeDir = ProgramFolder::resolve();
    InstanceLock lock(exeDir);
    const InstanceLock::Result locked = lock.tryLock();
    if (locked != InstanceLock::Result::Acquired) {
        // Another copy runs on this program folder, or it cannot be told: say
        // which and leave everything as it is.
        MessageBoxRequest request;
        request.text = locked == InstanceLock::Result::AlreadyRunning
                           ? QStringLiteral("프로그램이 이미 실행중입니다")
                           : QStringLiteral("Lumor cannot check for a running copy: ") + lock.errorString();
        request.button1 = QStringLiteral("확인");
        if (!ModalSeam::answerMessage(request))
            QMessageBox::information(nullptr, QStringLiteral("확인"), request.text);
        return 0;
    }
    // Relative paths (the CDMA editor's files) are the program folder's.
    QDir::setCurrent(exeDir);

    // Outlives the main window, so that a shut-down stuck in its destructor still ends.
    ShutdownDeadline deadline;
    {
        TFormMain main(exeDir);
        main.watchShutdownSignals(&deadline);
        QObject::connect(&main, &TFormMain::shutDownDone, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        main.FormCreate();
        main.loadSignList();
        main.show();
        app.exec();
    }
    lock.unlock();
    return 0;
}
