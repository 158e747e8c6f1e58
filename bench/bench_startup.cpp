// Start-up to a shown, idle main window, against an empty Qt window. Each
// start is a fresh process (this program started again with a child
// argument), so library loading and application set-up count for both; all
// run offscreen. The empty window is measured twice: in this program, whose
// libraries (the link, FTP and picture libraries among them) load for it too,
// so the difference is what the main window itself adds; and as a program
// linked with Qt Widgets alone, the bare baseline. The main window starts with the steps
// the program entry takes (font substitutes and style, sign list, signal watch).
#include "app/formmain.h"
#include "common/modalseam.h"

#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

QString selfPath;

// Runs until the window is shown and the event queue is empty, then ends.
int runChild(bool mainWindow, const QString &folder)
{
    int argc = 1;
    char name[] = "bench_startup";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::unique_ptr<QMainWindow> window;
    if (mainWindow) {
        ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });
        TFormMain::prepareApplication();
        auto *main = new TFormMain(folder);
        main->watchShutdownSignals();
        main->FormCreate();
        main->loadSignList();
        window.reset(main);
    } else {
        window = std::make_unique<QMainWindow>();
        window->resize(883, 699);
    }
    window->show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    return 0;
}

// Starts the program once per iteration and waits for it to end.
void startProcess(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    for (auto _ : state) {
        QProcess child;
        child.start(program, arguments);
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            state.SkipWithError("child failed");
    }
}

void startChild(benchmark::State &state, const char *kind)
{
    QTemporaryDir dir;
    startProcess(state, selfPath, {QString::fromLatin1(kind), dir.path() + QLatin1Char('/')});
}

void BM_EmptyWindowProcess(benchmark::State &state) { startChild(state, "--child-empty"); }
void BM_MainWindowProcess(benchmark::State &state) { startChild(state, "--child-main"); }
void BM_BareQtWindowProcess(benchmark::State &state) { startProcess(state, QStringLiteral(BARE_WINDOW_PROGRAM), {}); }
BENCHMARK(BM_EmptyWindowProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainWindowProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareQtWindowProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--child-empty") == 0)
        return runChild(false, QString());
    if (argc == 3 && std::strcmp(argv[1], "--child-main") == 0)
        return runChild(true, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    selfPath = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
