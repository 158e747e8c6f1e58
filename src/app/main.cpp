#include "app/formmain.h"
#include "common/modalseam.h"
#include "platform/instancelock.h"
#include "platform/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QMessageBox>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumor"));
    // The forms name the fonts of the system they were designed on.
    for (const char *designed : {"MS Sans Serif", "굴림", "굴림체", "돋움", "Gulim", "Dotum"})
        QFont::insertSubstitution(QString::fromUtf8(designed), QStringLiteral("NanumGothic"));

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
        main.createSignListWindow();
        main.show();
        app.exec();
    }
    lock.unlock();
    return 0;
}
