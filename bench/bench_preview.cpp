// The LED preview as the user runs it: the real preview window, shown and
// painting (offscreen platform unless QT_QPA_PLATFORM says otherwise), on real
// timers, playing a schedule over and over for a few seconds of wall time per
// board size and speed. Boards: 12 x 4 modules, 40 x 8, and 80 x 4 (the
// largest sign of 320 modules that fits a screen's width). Schedules: a
// continuous Shift Left, and every effect one after another.
//
// Reported per case: the process's CPU time as a share of one core, and the
// mean step interval against the one set (each run of the step timer from its
// start to its stop, so holds and loads between items do not count; a late
// tick that stands for missed beats counts for their steps too).
// LUMOR_BENCH_SECONDS sets the wall time per case (default 5).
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

// Real timers that note when the step timer fires.
class TimedPreviewTime : public PreviewTimeSource
{
public:
    struct Runs {
        double tickedMs = 0; // sum over runs of (last tick - first tick)
        double setMs = 0;    // sum over runs of the steps between them x the interval set
        qint64 intervals = 0;
    };

    std::unique_ptr<PreviewTimer> createTimer() override { return std::make_unique<Timer>(*this); }
    qint64 nowMs() const override { return RealPreviewTime::instance().nowMs(); }
    const Runs &runs() const { return m_runs; }

private:
    class Timer : public PreviewTimer
    {
    public:
        explicit Timer(TimedPreviewTime &owner)
            : m_owner(owner), m_inner(RealPreviewTime::instance().createTimer())
        {
            m_inner->onTimeout = [this] {
                if (!m_singleShot) {
                    m_ticks.push_back(m_clock.nsecsElapsed());
                    // A late tick that stands for missed beats runs their steps too.
                    if (m_ticks.size() > 1)
                        m_steps += 1 + m_inner->behind();
                }
                if (onTimeout)
                    onTimeout();
            };
            m_clock.start();
        }
        ~Timer() override { endRun(); }
        void start(int ms) override
        {
            endRun();
            m_inner->setSingleShot(m_singleShot);
            m_inner->start(ms);
            m_interval = ms;
        }
        void stop() override
        {
            endRun();
            m_inner->stop();
        }
        bool isActive() const override { return m_inner->isActive(); }
        int interval() const override { return m_inner->interval(); }
        int behind() const override { return m_inner->behind(); }
        void skipUntil(qint64 ms, int atMost) override { m_inner->skipUntil(ms, atMost); }
        void skipBeats(int n) override { m_inner->skipBeats(n); }

    private:
        void endRun()
        {
            if (m_ticks.size() >= 2) {
                Runs &runs = m_owner.m_runs;
                const qint64 n = m_steps;
                runs.tickedMs += double(m_ticks.back() - m_ticks.front()) / 1e6;
                runs.setMs += double(n) * m_interval;
                runs.intervals += n;
            }
            m_ticks.clear();
            m_steps = 0;
        }

        TimedPreviewTime &m_owner;
        std::unique_ptr<PreviewTimer> m_inner;
        QElapsedTimer m_clock;
        std::vector<qint64> m_ticks;
        qint64 m_steps = 0; // steps run by the ticks after the first
        int m_interval = 0;
    };

    Runs m_runs;
};

// Plays the items one after another, as the driver does in preview mode.
class LoopHost : public PreviewHost
{
public:
    LoopHost(int modulesWide, int modulesHigh)
    {
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        setup.ModuleWidth = modulesWide;
        setup.ModuleHeight = modulesHigh;
        setup.EffectSpeed = 3;
        setup.Direct = true;
        folders.exeDir = dir.path();
        QDir(dir.path()).mkpath(folders.imageDir);
        const int w = modulesWide * 16, h = modulesHigh * 16;
        QImage picture(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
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

struct Board {
    int wide, high;
};
constexpr Board Boards[] = {{12, 4}, {40, 8}, {80, 4}};

// Args: board (index into Boards), speed, schedule (0 continuous Shift Left, 1 every effect).
void BM_Preview(benchmark::State &state)
{
    const Board board = Boards[state.range(0)];
    const int speed = int(state.range(1));
    const bool everyEffect = state.range(2) != 0;
    LoopHost host(board.wide, board.high);
    // Every effect with a direction of each kind it tells apart.
    std::vector<std::pair<int, int>> effects = {{1, 3}};
    if (everyEffect)
        effects = {{0, 0}, {1, 3}, {1, 1}, {1, 8}, {2, 2}, {2, 7}, {3, 1}, {3, 4}, {4, 1}, {4, 10},
                   {4, 0}, {5, 16}, {5, 15}, {6, 0}, {7, 0}, {8, 0}, {9, 3}, {10, 13}, {10, 14}};
    for (auto [effect, direct] : effects) {
        _STSchItem item;
        item.FileType = ftImage;
        item.FileName = QStringLiteral("board.bmp");
        item.MainEffect = quint8(effect);
        item.MainDirect = quint8(direct);
        item.Speed = speed;
        item.Time = 0; // the shortest hold: the steps are what is measured
        host.items.push_back(item);
    }
    bool secondsOk = false;
    int seconds = qEnvironmentVariableIntValue("LUMOR_BENCH_SECONDS", &secondsOk);
    if (!secondsOk || seconds <= 0)
        seconds = 5;

    TimedPreviewTime time;
    TFormPreview form(host, time);
    host.form = &form;
    form.resize(board.wide * 16, board.high * 16);
    form.show();

    for (auto _ : state) {
        form.SetItem(host.items[0]);
        form.StartItem(true, false, 1);
        const double cpuStart = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = processCpuSeconds() - cpuStart;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        form.StartItem(false, false, 1);
        state.SetIterationTime(elapsed);
        const TimedPreviewTime::Runs &runs = time.runs();
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / elapsed;
        state.counters["set_ms"] = runs.intervals ? runs.setMs / double(runs.intervals) : 0.0;
        state.counters["step_ms"] = runs.intervals ? runs.tickedMs / double(runs.intervals) : 0.0;
        state.counters["interval_error_percent"] = runs.setMs > 0 ? 100.0 * (runs.tickedMs - runs.setMs) / runs.setMs : 0.0;
        state.counters["steps"] = double(runs.intervals);
        state.counters["items_played"] = host.played;
    }
}

void Cases(benchmark::internal::Benchmark *b)
{
    for (int board = 0; board < 3; ++board) {
        for (int speed : {1, 3, 5, 10})
            b->Args({board, speed, 0});
        b->Args({board, 1, 1});
    }
}
BENCHMARK(BM_Preview)->Apply(Cases)->ArgNames({"board", "speed", "every_effect"})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
