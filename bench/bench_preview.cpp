// The LED preview as the user runs it: the real preview window, shown and
// painting (offscreen platform unless QT_QPA_PLATFORM says otherwise), on real
// timers, playing a schedule over and over. Boards: 12 x 4 modules, 40 x 8,
// and 80 x 4 (the largest sign of 320 modules that fits a screen's width).
// Schedules: a continuous Shift Left at speeds 1, 3, 5 and 10, and every
// effect one after another at speed 1, played through at least once so that
// every effect is reached.
//
// Each preview case is followed, in the same run, by a minimal Qt painter: a
// window that paints a board-sized picture, changed on every paint, at the
// rate the preview painted. Reported per case:
//   cpu_percent           the process's CPU time as a share of one core
//   painter_cpu_percent   the minimal painter's, at the same rate
//   cpu_ratio             the two's ratio (what the preview costs beyond painting)
//   paints_per_s, wakeups_per_s   the window's paints and the step timer's ticks
//   timing_error_percent  the wall time the items took against the time they
//                         take on a perfect clock (a virtual run of the same
//                         items), from each item's start to its end
//   step_ms, set_ms       the mean step interval on the wall clock and as set
//   items_played, effects_reached
// The main window cases run the same schedules as the user does: the program's
// main window with a saved schedule loaded, its preview button clicked, each
// item held for its display time (0.5 s), the grid's row following the item,
// the status bar's clock running; measured the same way against the minimal
// painter (Shift Left at speed 1 as four rows, and every effect).
// The idle cases show an empty main window of Qt, the same with a clock in its
// status bar, and the program's main window with nothing to do, 10 s or more
// each, and report each one's CPU share and what it costs beyond the empty
// window; the clock tick case reports one tick's CPU time.
// LUMOR_BENCH_SECONDS sets the wall time per case (default 5).
#include "app/formmain.h"
#include "common/modalseam.h"
#include "common/setup.h"
#include "content/formpreview.h"
#include "language/flanguage.h"
#include "platform/clock.h"
#include "schedule/schedule.h"

#include <QFile>
#include <QToolButton>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QStatusBar>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <vector>

namespace {

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int benchSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("LUMOR_BENCH_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 5;
}

// Runs the event loop for ms of wall time; returns the CPU share of one core.
double runFor(qint64 ms)
{
    const double cpuStart = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(int(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (processCpuSeconds() - cpuStart) / (double(wall.nsecsElapsed()) / 1e9);
}

// Counts a widget's paints.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Real timers that count the step timer's ticks (the first timer the window makes).
class CountingTime : public PreviewTimeSource
{
public:
    std::unique_ptr<PreviewTimer> createTimer() override
    {
        auto timer = std::make_unique<Timer>(*this);
        if (!m_first)
            m_first = timer.get();
        return timer;
    }
    qint64 nowMs() const override { return RealPreviewTime::instance().nowMs(); }
    qint64 stepTicks = 0;
    // Called on every tick of the step timer, with the beats it stands for beyond its own.
    std::function<void(int)> onStepTick;

private:
    class Timer : public PreviewTimer
    {
    public:
        explicit Timer(CountingTime &owner) : m_inner(RealPreviewTime::instance().createTimer())
        {
            m_inner->onTimeout = [this, &owner] {
                if (owner.m_first == this) {
                    ++owner.stepTicks;
                    if (owner.onStepTick)
                        owner.onStepTick(behind());
                }
                if (onTimeout)
                    onTimeout();
            };
        }
        void start(int ms) override
        {
            m_inner->setSingleShot(m_singleShot);
            m_inner->start(ms);
        }
        void stop() override { m_inner->stop(); }
        bool isActive() const override { return m_inner->isActive(); }
        int interval() const override { return m_inner->interval(); }
        int behind() const override { return m_inner->behind(); }
        void skipUntil(qint64 ms, int atMost) override { m_inner->skipUntil(ms, atMost); }
        void skipBeats(int n) override { m_inner->skipBeats(n); }

    private:
        std::unique_ptr<PreviewTimer> m_inner;
    };
    Timer *m_first = nullptr;
};

// Plays the items one after another, as the driver does in preview mode,
// and notes when each starts and ends.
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
        ended(current);
        if (loop)
            play((current + 1) % items.size());
    }
    void endBoardView() override {}
    int PreviewRepeat() const override { return 1; }
    int &PreviewRepeatNo() override { return repeatNo; }

    void play(std::size_t index)
    {
        current = index;
        started(index);
        form->SetItem(items[index]);
        form->StartItem(true, false, 1);
    }

    QTemporaryDir dir;
    _STSetup setup;
    FLanguage language;
    PreviewFolders folders;
    std::array<quint8, 10> status{};
    int repeatNo = 1;
    std::vector<_STSchItem> items;
    std::size_t current = 0;
    bool loop = true;
    TFormPreview *form = nullptr;
    std::function<void(std::size_t)> started = [](std::size_t) {};
    std::function<void(std::size_t)> ended = [](std::size_t) {};
};

// How long each item takes on a perfect clock, its hold and its step interval.
struct ItemTiming {
    qint64 ms = 0;
    qint64 holdMs = 0;
    int interval = 1;
};

std::vector<ItemTiming> perfectTimings(LoopHost &host)
{
    VirtualPreviewTime time;
    TFormPreview form(host, time);
    host.form = &form;
    host.loop = false;
    std::vector<ItemTiming> timings(host.items.size());
    bool done = false;
    host.ended = [&](std::size_t) { done = true; };
    for (std::size_t i = 0; i < host.items.size(); ++i) {
        done = false;
        const qint64 start = time.now();
        host.play(i);
        timings[i].holdMs = form.holdInterval();
        timings[i].interval = form.StepInterval();
        while (!done && time.fireNext()) {
        }
        timings[i].ms = time.now() - start;
    }
    host.form = nullptr;
    host.loop = true;
    host.ended = [](std::size_t) {};
    return timings;
}

// The smallest program that paints a board-sized picture at a given rate:
// every paint shows the picture moved one column on.
class MinimalPainter : public QWidget
{
public:
    MinimalPainter(QSize board, double paintsPerSecond)
        : m_picture(board, QImage::Format_RGB32), m_periodNs(qint64(1e9 / std::max(paintsPerSecond, 0.1)))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (int y = 0; y < board.height(); ++y)
            for (int x = 0; x < board.width(); ++x)
                m_picture.setPixel(x, y, qRgb((x / 8) % 2 ? 255 : 0, (y / 8) % 2 ? 255 : 0, 0));
        resize(board);
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start(0);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), m_picture, event->rect());
    }

private:
    void tick()
    {
        const int bytes = (m_picture.width() - 1) * 4;
        for (int y = 0; y < m_picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(m_picture.scanLine(y));
            const QRgb first = line[0];
            std::memmove(line, line + 1, bytes);
            line[m_picture.width() - 1] = first;
        }
        repaint();
        m_due += m_periodNs;
        m_timer.start(int(std::max<qint64>((m_due - m_clock.nsecsElapsed()) / 1000000, 0)));
    }

    QImage m_picture;
    qint64 m_periodNs;
    qint64 m_due = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

struct Board {
    int wide, high;
};
constexpr Board Boards[] = {{12, 4}, {40, 8}, {80, 4}};

// Runs the minimal painter for runMs at the rate the preview painted and
// reports the preview's CPU share against it.
void reportAgainstPainter(benchmark::State &state, Board board, double cpu, double paintRate, qint64 runMs)
{
    double painterCpu = 0;
    {
        MinimalPainter painter(QSize(board.wide * 16, board.high * 16), paintRate);
        painter.show();
        QCoreApplication::processEvents();
        painterCpu = runFor(runMs);
    }
    state.counters["cpu_percent"] = cpu;
    state.counters["painter_cpu_percent"] = painterCpu;
    state.counters["cpu_ratio"] = painterCpu > 0 ? cpu / painterCpu : 0.0;
    state.counters["paints_per_s"] = paintRate;
}

// The items of a case: a continuous Shift Left (as four rows, so that the
// grid's row moves on), or every effect with a direction of each kind it tells
// apart. holdUnits is the display time of each item.
std::vector<_STSchItem> scheduleItems(bool everyEffect, int speed, int holdUnits)
{
    std::vector<std::pair<int, int>> effects(4, {EffectShift, DirLeft});
    if (everyEffect)
        effects = {{EffectNone, DirNone},      {EffectShift, DirLeft},    {EffectShift, DirUp},
                   {EffectShift, DirClearRight}, {EffectWipe, DirDown},   {EffectWipe, DirClearLeft},
                   {EffectBlind, DirUp},       {EffectBlind, DirRight},   {EffectCurtain, DirUp},
                   {EffectCurtain, DirUpDown}, {EffectCurtain, DirNone},  {EffectBlink, DirRed},
                   {EffectBlink, DirReverse},  {EffectEqualizer, DirNone}, {EffectScroll, DirNone},
                   {EffectTest, DirNone},      {EffectCover, DirLeft},    {EffectZoom, DirIn},
                   {EffectZoom, DirOut}};
    std::vector<_STSchItem> items;
    for (auto [effect, direct] : effects) {
        _STSchItem item;
        item.No = quint8(items.size() + 1);
        item.Send = 1;
        item.FileType = ftImage;
        item.FileName = QStringLiteral("board.bmp");
        item.PartCount = 1;
        item.PageCount = 1;
        item.MainEffect = quint8(effect);
        item.MainDirect = quint8(direct);
        item.LeftEffect = item.LeftDirect = item.RightEffect = item.RightDirect = NoZone;
        item.Speed = speed;
        // The Equalizer runs ten steps a time unit, so it always gets one.
        item.Time = effect == EffectEqualizer ? qMax(holdUnits, 1) : holdUnits;
        item.Extra = 1;
        items.push_back(item);
    }
    return items;
}

// Args: board (index into Boards), speed, schedule (0 continuous Shift Left, 1 every effect).
void BM_Preview(benchmark::State &state)
{
    const Board board = Boards[state.range(0)];
    const int speed = int(state.range(1));
    const bool everyEffect = state.range(2) != 0;
    LoopHost host(board.wide, board.high);
    // The shortest hold: the steps are what is measured.
    host.items = scheduleItems(everyEffect, speed, 0);
    const std::vector<ItemTiming> perfect = perfectTimings(host);
    qint64 passMs = 0;
    for (const ItemTiming &t : perfect)
        passMs += t.ms;
    // Long enough to play every item once.
    const qint64 runMs = std::max<qint64>(benchSeconds() * 1000, everyEffect ? passMs + 500 : 0);

    CountingTime time;
    TFormPreview form(host, time);
    host.form = &form;
    form.resize(board.wide * 16, board.high * 16);
    form.show();
    PaintCount paints;
    form.installEventFilter(&paints);
    QCoreApplication::processEvents();

    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> startedAt(host.items.size(), -1);
        double wallMs = 0, perfectMs = 0, stepWallMs = 0, stepSetMs = 0;
        qint64 beats = 0;
        int played = 0;
        std::set<int> reached;
        host.started = [&](std::size_t i) {
            startedAt[i] = clock.nsecsElapsed();
            reached.insert(host.items[i].MainEffect);
        };
        host.ended = [&](std::size_t i) {
            const double ms = double(clock.nsecsElapsed() - startedAt[i]) / 1e6;
            const ItemTiming &t = perfect[i];
            wallMs += ms;
            perfectMs += double(t.ms);
            const qint64 itemBeats = (t.ms - t.holdMs) / t.interval;
            beats += itemBeats;
            stepWallMs += ms - double(t.holdMs);
            stepSetMs += double(itemBeats * t.interval);
            ++played;
        };
        // An item still running when the time is up counts up to its last
        // tick: the beat that tick stands for against the wall time it came.
        std::size_t tickItem = 0;
        qint64 tickBeat = -1;
        double tickWallMs = 0;
        host.started = [&, started = host.started](std::size_t i) {
            started(i);
            tickItem = i;
            tickBeat = 0;
        };
        time.onStepTick = [&](int behind) {
            tickBeat += 1 + behind;
            tickWallMs = double(clock.nsecsElapsed() - startedAt[tickItem]) / 1e6;
        };
        paints.paints = 0;
        time.stepTicks = 0;
        host.play(0);
        const double cpu = runFor(runMs);
        time.onStepTick = nullptr;
        const bool stillStepping = form.stepping();
        form.StartItem(false, false, 1);
        if (tickBeat > 0 && stillStepping) {
            const int interval = perfect[tickItem].interval;
            wallMs += tickWallMs;
            perfectMs += double(tickBeat * interval);
            beats += tickBeat;
            stepWallMs += tickWallMs;
            stepSetMs += double(tickBeat * interval);
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        const double paintRate = paints.paints / seconds;
        const double wakeRate = double(time.stepTicks) / seconds;

        reportAgainstPainter(state, board, cpu, paintRate, runMs);
        state.counters["wakeups_per_s"] = wakeRate;
        state.counters["timing_error_percent"] = perfectMs > 0 ? 100.0 * (wallMs - perfectMs) / perfectMs : 0.0;
        state.counters["step_ms"] = beats ? stepWallMs / double(beats) : 0.0;
        state.counters["set_ms"] = beats ? stepSetMs / double(beats) : 0.0;
        state.counters["items_played"] = played;
        state.counters["effects_reached"] = double(reached.size());
        host.started = [](std::size_t) {};
        host.ended = [](std::size_t) {};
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

// Args: board (index into Boards), schedule (0 Shift Left at speed 1, 1 every effect).
void BM_PreviewInMainWindow(benchmark::State &state)
{
    const Board board = Boards[state.range(0)];
    const bool everyEffect = state.range(1) != 0;
    const std::vector<_STSchItem> items = scheduleItems(everyEffect, 1, 1);

    // How long one pass takes on a perfect clock: the run plays each item at least once.
    LoopHost host(board.wide, board.high);
    host.items = items;
    qint64 passMs = 0;
    for (const ItemTiming &t : perfectTimings(host))
        passMs += t.ms;
    const qint64 runMs = std::max<qint64>(benchSeconds() * 1000, passMs + 500);

    // A program folder with the picture, the schedule and the board size.
    QTemporaryDir dir;
    const QString exeDir = dir.path() + QLatin1Char('/');
    QDir().mkpath(exeDir + QStringLiteral("Data/Image"));
    QDir().mkpath(exeDir + QStringLiteral("Data/Sch"));
    QFile::copy(QDir(host.dir.path()).filePath(host.folders.imageDir + QStringLiteral("/board.bmp")),
                exeDir + QStringLiteral("Data/Image/board.bmp"));
    const QString schedulePath = exeDir + QStringLiteral("Data/Sch/Bench.Sch");
    QByteArray records;
    for (const _STSchItem &item : items)
        records += item.serialize();
    {
        QFile file(schedulePath);
        file.open(QIODevice::WriteOnly);
        file.write(records);
    }
    {
        QFile ini(exeDir + QStringLiteral("lumor.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Main]\r\nFormWidth=1\r\nModuleWidth=" + QByteArray::number(board.wide) + "\r\nModuleHeight="
                  + QByteArray::number(board.high) + "\r\nLastSchName=" + schedulePath.toUtf8() + "\r\n");
    }

    ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });
    TFormMain::prepareApplication();
    TFormMain main(exeDir);
    main.FormCreate();
    main.show();
    runFor(1500);
    auto *previewButton = main.findChild<QToolButton *>(QStringLiteral("SpeedButtonPreview"));

    for (auto _ : state) {
        std::set<int> rowsShown;
        const QMetaObject::Connection rows = QObject::connect(
            &main.session().schedule().Grid, &ScheduleGrid::currentRowChanged, [&](int row) { rowsShown.insert(row); });
        main.session().schedule().Grid.setCurrentRow(1);
        rowsShown.clear();
        rowsShown.insert(1);
        QElapsedTimer clock;
        clock.start();
        previewButton->click();
        PaintCount paints;
        auto *form = main.findChild<TFormPreview *>();
        if (form)
            form->installEventFilter(&paints);
        const double cpu = runFor(runMs);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        previewButton->click();
        QObject::disconnect(rows);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.SetIterationTime(seconds);
        const double paintRate = paints.paints / seconds;

        reportAgainstPainter(state, board, cpu, paintRate, runMs);
        state.counters["rows_shown"] = double(rowsShown.size());
    }
    ModalSeam::reset();
}
BENCHMARK(BM_PreviewInMainWindow)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"board", "every_effect"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

double emptyWindowCpu = -1;

// Arg 0: an empty Qt main window; 2: the same with a clock in its status bar
// (a label set once a second); 1: the program's main window, with nothing to do.
void BM_Idle(benchmark::State &state)
{
    const bool mainWindow = state.range(0) == 1;
    QTemporaryDir dir;
    std::unique_ptr<QMainWindow> window;
    if (mainWindow) {
        ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });
        TFormMain::prepareApplication();
        auto *main = new TFormMain(dir.path() + QLatin1Char('/'));
        main->FormCreate();
        main->loadSignList();
        window.reset(main);
    } else {
        window = std::make_unique<QMainWindow>();
        if (state.range(0) == 2) {
            // The smallest clock: a label in the status bar, set once a second.
            auto *label = new QLabel(window.get());
            window->statusBar()->addPermanentWidget(label);
            auto *timer = new QTimer(window.get());
            QObject::connect(timer, &QTimer::timeout, label, [label] {
                label->setText(QLocale().toString(QDateTime::currentDateTime(), QLocale::LongFormat));
            });
            timer->start(1000);
        }
    }
    window->resize(883, 699);
    window->show();
    // Start-up's own work is over before the measured time begins.
    runFor(1500);
    for (auto _ : state) {
        const qint64 ms = std::max(benchSeconds(), 10) * 1000;
        const double cpu = runFor(ms);
        state.SetIterationTime(double(ms) / 1000.0);
        state.counters["cpu_percent"] = cpu;
        if (state.range(0) == 0)
            emptyWindowCpu = cpu;
        else if (emptyWindowCpu >= 0)
            state.counters["above_empty_percent"] = cpu - emptyWindowCpu;
    }
}
BENCHMARK(BM_Idle)->Arg(0)->Arg(2)->Arg(1)->ArgName("window")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The main window's clock tick alone, 300 times in a row, each painted and
// flushed: its CPU time per tick.
void BM_ClockTick(benchmark::State &state)
{
    QTemporaryDir dir;
    ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });
    TFormMain::prepareApplication();
    TFormMain main(dir.path() + QLatin1Char('/'));
    main.FormCreate();
    main.resize(883, 699);
    main.show();
    runFor(1500);
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        for (int i = 0; i < 300; ++i) {
            // A new second each time, as the real ticks bring.
            const QDateTime now = QDateTime::currentDateTime().addSecs(i);
            Clock::setOverride([now] { return now; });
            main.NowTimerTimer();
            QCoreApplication::processEvents();
        }
        Clock::setOverride({});
        state.counters["cpu_us_per_tick"] = (processCpuSeconds() - cpuStart) / 300 * 1e6;
    }
}
BENCHMARK(BM_ClockTick)->Iterations(1)->Unit(benchmark::kMillisecond);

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
