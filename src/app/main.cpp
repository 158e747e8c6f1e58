#include "core/formmain.h"
#include "core/modalseam.h"
#include "platform/instancelock.h"
#include "platform/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumor"));

    const QString exeDir = ProgramFolder::resolve(QCoreApplication::applicationDirPath());
    InstanceLock lock(exeDir);
    if (!lock.tryLock()) {
        // Another copy runs on this program folder: say so and leave everything as it is.
        MessageBoxRequest request;
        request.text = QStringLiteral("프로그램이 이미 실행중입니다");
        request.button1 = QStringLiteral("확인");
        if (!ModalSeam::answerMessage(request))
            QMessageBox::information(nullptr, QStringLiteral("확인"), request.text);
        return 0;
    }

    {
        TFormMain main(exeDir);
        main.FormCreate();
        main.show();
        app.exec();
    }
    lock.unlock();
    return 0;
}
