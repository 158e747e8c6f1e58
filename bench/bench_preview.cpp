// The LED preview playing a schedule with every effect on a 12 x 4 module
// board (192 x 64 LEDs) for 10 s of wall time, on real timers and with the
// window shown (offscreen). Reported: the process's CPU time as a share of one
// core over that time.
#include "common/setup.h"
#include "content/formpreview.h"
#include "language/flanguage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

namespace {

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Plays the items one after another, as the driver does in preview mode.
class LoopHost : public PreviewHost
{
public:
    LoopHost()
    {
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        setup.ModuleWidth = 12;
        setup.ModuleHeight = 4;
        setup.EffectSpeed = 3;
        setup.Direct = true;
        folders.exeDir = dir.path();
        QDir(dir.path()).mkpath(folders.imageDir);
        QImage picture(192, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 192; ++x)
                picture.setPixel(x, y, qRgb((x / 8) % 2 ? 255 : 0, (y / 8) % 2 ? 255 : 0, 0));
        picture.save(QDir(dir.path()).filePath(folders.imageDir + "/board.bmp"), "BMP");
    }
    const _STSetup &previewSetup() const override { return setup; }
    const FLanguage &previewLanguage() const override { return language; }
    PreviewFolders previewFolders() const override { return folders; }
    const std::array<quint8, 10> &boardStatus() const override { return status; }
    bool boardViewDown() const override { return false; }
    void previewStatus(const QString &) override {}
    void WMPreview(int, int) override {}
    void WMPreviewNext(int) override
    {
        next = (next + 1) % items.size();
        form->SetItem(items[next]);
        form->StartItem(true, false, 1);
        ++played;
    }
    void endBoardView() override {}
    int PreviewRepeat() const override { return 1; }
    int &PreviewRepeatNo() override { return repeatNo; }

    QTemporaryDir dir;
    _STSetup setup;
    FLanguage language;
    PreviewFolders folders;
    std::array<quint8, 10> status{};
    int repeatNo = 1;
    std::vector<_STSchItem> items;
    std::size_t next = 0;
    int played = 0;
    TFormPreview *form = nullptr;
};

void BM_PreviewEveryEffect(benchmark::State &state)
{
    const int speed = int(state.range(0));
    LoopHost host;
    // Every effect with a direction of each kind it tells apart.
    const std::vector<std::pair<int, int>> effects = {
        {0, 0}, {1, 3}, {1, 1}, {1, 8}, {2, 2}, {2, 7}, {3, 1}, {3, 4}, {4, 1}, {4, 10},
        {4, 0}, {5, 16}, {5, 15}, {6, 0}, {7, 0}, {8, 0}, {9, 3}, {10, 13}, {10, 14}};
    for (auto [effect, direct] : effects) {
        _STSchItem item;
        item.FileType = ftImage;
        item.FileName = QStringLiteral("board.bmp");
        item.MainEffect = quint8(effect);
        item.MainDirect = quint8(direct);
        item.Speed = speed;
        item.Time = 1;
        host.items.push_back(item);
    }
    TFormPreview form(host, RealPreviewTime::instance());
    host.form = &form;
    form.resize(192, 64);
    form.show();

    for (auto _ : state) {
        form.SetItem(host.items[0]);
        form.StartItem(true, false, 1);
        const double cpuStart = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = processCpuSeconds() - cpuStart;
        const double seconds = double(wall.elapsed()) / 1000.0;
        state.SetIterationTime(seconds);
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / seconds;
        state.counters["items_played"] = host.played;
        form.StartItem(false, false, 1);
    }
}
BENCHMARK(BM_PreviewEveryEffect)->Arg(1)->Arg(5)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
