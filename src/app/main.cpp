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
    if (locked == InstanceLock::Result::AlreadyRunning) {
        // Another copy runs on this program folder: leave everything as it is.
        MessageBoxRequest request;
        request.text = QStringLiteral("프로그램이 이미 실행중입니다");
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
        if (locked == InstanceLock::Result::Failed) {
            // What stands in the lock's way may be another user's doing: it
            // must not keep the program from starting. Said once the language
            // and the log are there.
            const FLanguage &language = main.session().language();
            main.noticeAtStart(language
                                   .either("Lumor could not check whether another copy of it is running on %1, and "
                                           "starts anyway: %2.",
                                           "%1 폴더에서 Lumor가 이미 실행 중인지 확인할 수 없어 그대로 시작합니다: %2.")
                                   .arg(QDir::cleanPath(exeDir), lock.errorString(language.isKorean())));
        }
        main.loadSignList();
        main.show();
        app.exec();
    }
    lock.unlock();
    return 0;
}
