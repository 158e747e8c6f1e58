// The smallest Qt program that shows a window: linked with Qt Widgets alone,
// the baseline that start-up times are told against. Quits once the window
// is shown and the event queue is empty.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(883, 699);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
