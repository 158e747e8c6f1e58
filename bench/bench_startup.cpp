// Start-up to a shown, idle main window, against a minimal Qt program that
// opens one empty window; both offscreen in the same process.
#include "core/formmain.h"
#include "core/modalseam.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

void settle()
{
    // Until the window has been laid out and painted and nothing is pending.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void BM_EmptyWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QMainWindow window;
        window.resize(883, 699);
        window.show();
        settle();
    }
}
BENCHMARK(BM_EmptyWindow)->Unit(benchmark::kMillisecond);

void BM_MainWindowStartup(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString exeDir = dir.path() + QLatin1Char('/');
    ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });
    for (auto _ : state) {
        TFormMain window(exeDir);
        window.FormCreate();
        window.show();
        settle();
        state.PauseTiming();
        window.NowTimer->stop();
        state.ResumeTiming();
    }
    ModalSeam::reset();
}
BENCHMARK(BM_MainWindowStartup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
