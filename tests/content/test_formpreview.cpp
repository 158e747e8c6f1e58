#include "common/setup.h"
#include "content/formpreview.h"
#include "content/previewloader.h"
#include "schedule/bitmapfile.h"
#include "language/flanguage.h"
#include "support/screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The driver's side, recording the messages and status texts.
class FakeHost : public PreviewHost
{
public:
    FakeHost()
    {
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        setup.ModuleWidth = 6;
        setup.ModuleHeight = 2;
        setup.EffectSpeed = 3;
        setup.Direct = true;
        folders.exeDir = dir.path();
        for (const QString &sub : {folders.textDir, folders.imageDir, folders.movieDir, folders.sysDir})
            QDir(dir.path()).mkpath(sub);
    }
    const _STSetup &previewSetup() const override { return setup; }
    const FLanguage &previewLanguage() const override { return language; }
    PreviewFolders previewFolders() const override { return folders; }
    const std::array<quint8, 10> &boardStatus() const override { return status; }
    bool boardViewDown() const override { return boardView; }
    void previewStatus(const QString &text) override { statuses << text; }
    void WMPreview(int wParam, int lParam) override
    {
        log << QStringLiteral("preview %1 %2").arg(wParam).arg(lParam);
        if (onPreview)
            onPreview(wParam, lParam);
    }
    void WMPreviewNext(int lParam) override
    {
        log << QStringLiteral("next %1").arg(lParam);
        if (onNext)
            onNext();
    }
    void endBoardView() override { log << QStringLiteral("end board view"); }
    int PreviewRepeat() const override { return repeat; }
    int &PreviewRepeatNo() override { return repeatNo; }

    void picture(const QString &name, QColor colour)
    {
        QImage image(96, 32, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QDir(dir.path()).filePath(folders.imageDir + "/" + name), "BMP"));
    }

    QTemporaryDir dir;
    _STSetup setup;
    FLanguage language;
    PreviewFolders folders;
    std::array<quint8, 10> status{};
    bool boardView = false;
    int repeat = 1;
    int repeatNo = 1;
    QStringList statuses;
    QStringList log;
    std::function<void(int, int)> onPreview;
    std::function<void()> onNext;
};

_STSchItem imageItem(const QString &name, int effect = 0, int speed = 5, int time = 4)
{
    _STSchItem item;
    item.FileType = ftImage;
    item.FileName = name;
    item.MainEffect = quint8(effect);
    item.Speed = speed;
    item.Time = time;
    return item;
}

} // namespace

TEST(FormPreview, PlaysStepsHoldsOnceAndReportsTheItemDone)
{
    FakeHost host;
    host.picture("red.bmp", Qt::red);
    VirtualPreviewTime time;
    TFormPreview form(host, time);
    form.SetItem(imageItem("red.bmp"));
    form.StartItem(true, false, 1);
    EXPECT_EQ(form.boardSize(), QSize(96, 32));
    EXPECT_EQ(form.StepInterval(), 15); // speed 5, EffectSpeed 3
    EXPECT_TRUE(form.stepping());
    EXPECT_EQ(form.board().pixel(0, 0), LedRgb::Red); // step 1 drawn at once
    time.advance(15);                                  // step 2 ends NoEffect
    EXPECT_FALSE(form.stepping());
    EXPECT_TRUE(form.holding());
    EXPECT_EQ(form.holdInterval(), 2000); // time 4 of a picture
    time.advance(1999);
    EXPECT_TRUE(host.log.isEmpty());
    time.advance(1);
    EXPECT_EQ(host.log, QStringList{"next 0"});
    // The hold runs once: no more reports however long nothing happens.
    time.advance(60000);
    EXPECT_EQ(host.log, QStringList{"next 0"});
    EXPECT_EQ(time.activeTimers(), 0);
}

namespace {

// Shift Left on a 96-pixel board: step 1 at the start, steps 2 to 96 on the
// beats of the next 665 ms, 7 ms apart (speed 1), then a hold of 10 ms.
// The timer wakes on the first beat of each 1/60 s (21, 35, 56, 70, 84, ...)
// and runs the steps of the beats it let go by as well; the last step, which
// ends the item, runs on its own beat.
class FormPreviewShiftLeft : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.picture("red.bmp", Qt::red);
        _STSchItem item = imageItem("red.bmp", EffectShift, 1, 0);
        item.MainDirect = DirLeft;
        form.SetItem(item);
        form.StartItem(true, false, 1);
        ASSERT_EQ(form.StepInterval(), 7);
    }

    FakeHost host;
    VirtualPreviewTime time;
    TFormPreview form{host, time};
};

} // namespace

TEST_F(FormPreviewShiftLeft, StepsKeepTheirBeatWhenTheLoopWakesLate)
{
    // Every tick comes 2 ms late; the ticks keep the beat: one tick a frame
    // for 94 steps. The last step (beat 95) comes on its own beat, 2 ms late,
    // and the hold still counts from beat 95.
    time.timeSource().setLateness(2);
    int ticks = 0;
    while (time.now() < 95 * 7 + 2) {
        ASSERT_TRUE(time.fireNext());
        ++ticks;
    }
    EXPECT_EQ(time.now(), 95 * 7 + 2);
    EXPECT_EQ(ticks, 40); // 665 ms at 60 a second
    EXPECT_FALSE(form.stepping());
    EXPECT_TRUE(form.holding());
    EXPECT_EQ(form.engine().mainStep(), 96);
    // The hold's tick comes 2 ms late as well.
    time.advance(95 * 7 + 2 + 10 + 1 - time.now());
    EXPECT_TRUE(host.log.isEmpty());
    time.advance(1);
    EXPECT_EQ(host.log, QStringList{"next 0"});
}

TEST_F(FormPreviewShiftLeft, LateTickRunsTheStepsOfTheBeatsItMissed)
{
    // On time but for the tick due at 140 (beat 20): it comes 30 ms late,
    // after the beats at 147, 154, 161 and 168, runs their steps and those of
    // the beats let go by before it too, and the item ends on time.
    time.advance(19 * 7);
    EXPECT_EQ(form.engine().mainStep(), 19); // the tick of beat 17 (119 ms) ran last
    time.timeSource().setLateness(30);
    ASSERT_TRUE(time.fireNext());
    time.timeSource().setLateness(0);
    EXPECT_EQ(time.now(), 170);
    EXPECT_EQ(form.engine().mainStep(), 26);
    time.advance(95 * 7 - 1 - time.now());
    EXPECT_TRUE(form.stepping());
    time.advance(1);
    EXPECT_TRUE(form.holding());
    time.advance(95 * 7 + 10 - 1 - time.now());
    EXPECT_TRUE(host.log.isEmpty());
    time.advance(1);
    EXPECT_EQ(host.log, QStringList{"next 0"});
}

TEST(FormPreview, PaintsWhatTheStepsChangedSomeSixtyTimesASecond)
{
    // Wipe Left brings one column in per step, from the right edge.
    struct Paint {
        qint64 ms;
        QRect rect;
        bool operator==(const Paint &) const = default;
    };
    struct PaintLog : QObject {
        VirtualPreviewTime *time = nullptr;
        std::vector<Paint> paints;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                paints.push_back({time->now(), static_cast<QPaintEvent *>(event)->rect()});
            return false;
        }
    };
    const auto column = [](int x, int n) { return QRect(x, 0, n, 32); };
    struct Case {
        int speed;
        std::vector<Paint> first; // the first paints of the item
        std::size_t paints;       // all paints of the item
        QRect last;               // what the last one painted
    };
    const Case cases[] = {
        // 7 ms apart: the first step at once, then the first step of each
        // later 1/60 s, with the steps before it.
        {1, {{0, column(95, 1)}, {21, column(92, 3)}, {35, column(90, 2)}}, 41, column(0, 2)},
        // 15 ms apart: the same; a step in a 1/60 s already painted waits
        // for the next one.
        {5, {{0, column(95, 1)}, {30, column(93, 2)}, {45, column(92, 1)}}, 86, column(0, 1)},
    };
    for (const Case &c : cases) {
        FakeHost host;
        host.picture("green.bmp", Qt::green);
        host.picture("red.bmp", Qt::red);
        VirtualPreviewTime time;
        TFormPreview form(host, time);
        form.resize(96, 32);
        form.show();
        // A green board first, so the red Wipe changes every column it brings in.
        form.SetItem(imageItem("green.bmp", EffectNone, c.speed, 0));
        form.StartItem(true, false, 1);
        while (form.stepping())
            ASSERT_TRUE(time.fireNext());
        QCoreApplication::processEvents();
        PaintLog log;
        log.time = &time;
        form.installEventFilter(&log);
        const qint64 start = time.now();
        _STSchItem item = imageItem("red.bmp", EffectWipe, c.speed, 0);
        item.MainDirect = DirLeft;
        form.SetItem(item);
        form.StartItem(true, false, 1);
        while (form.stepping())
            ASSERT_TRUE(time.fireNext());
        QCoreApplication::processEvents();
        for (Paint &paint : log.paints)
            paint.ms -= start;
        ASSERT_GE(log.paints.size(), c.first.size());
        EXPECT_EQ(std::vector<Paint>(log.paints.begin(), log.paints.begin() + c.first.size()), c.first)
            << "speed " << c.speed;
        EXPECT_EQ(log.paints.size(), c.paints) << "speed " << c.speed;
        EXPECT_EQ(log.paints.back().rect, c.last) << "speed " << c.speed;
        EXPECT_EQ(form.grab().toImage().pixel(0, 16), QColor(Qt::red).rgb());
    }
}

TEST(FormPreview, WakesAndPaintsAtMostSixtyTimesASecondAtEverySpeed)
{
    // Shift Left on a 96-pixel board changes the picture on every step; the
    // step timer wakes the program, and the window paints, once in each
    // 1/60 s at most, and the item still ends on its beat.
    for (int speed : {0, 1, 2, 3, 4, 5}) {
        FakeHost host;
        host.picture("red.bmp", Qt::red);
        VirtualPreviewTime time;
        TFormPreview form(host, time);
        form.resize(96, 32);
        form.show();
        QCoreApplication::processEvents();
        int paints = 0;
        struct PaintCount : QObject {
            int *count;
            explicit PaintCount(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&paints);
        form.installEventFilter(&counter);
        _STSchItem item = imageItem("red.bmp", EffectShift, speed, 0);
        item.MainDirect = DirLeft;
        form.SetItem(item);
        form.StartItem(true, false, 1);
        const int interval = form.StepInterval();
        int ticks = 0;
        while (form.stepping()) {
            ASSERT_TRUE(time.fireNext());
            ++ticks;
        }
        const qint64 ms = 95 * interval; // step 1 at once, step 96 on beat 95
        EXPECT_EQ(time.now(), ms) << "speed " << speed;
        const int frames = int(ms * 60 / 1000) + 1;
        EXPECT_LE(ticks, frames) << "speed " << speed << ", " << interval << " ms";
        EXPECT_LE(paints, frames + 1) << "speed " << speed << ", " << interval << " ms";
        EXPECT_GE(paints, std::min(frames, 96) - 2) << "speed " << speed; // no picture is left out
    }
}

TEST(FormPreview, StepTimerSleepsWhileThePictureStaysTheSame)
{
    // Scroll shows the picture still for its 96 steps; Blink changes it
    // every 8 steps. The timer wakes only where the picture changes or the
    // item ends, and the item ends on its beat.
    struct Case {
        int effect;
        int direct;
        int ticks;
        qint64 endMs; // when the item is reported done
    };
    const Case cases[] = {
        {EffectScroll, DirLeft, 1, 95 * 7 + 10},
        {EffectNone, DirNone, 1, 7 + 10},
        {EffectBlink, DirNone, 11, 80 * 7 + 10}, // steps 8, 16, ... 80 and the last, 81
    };
    for (const Case &c : cases) {
        FakeHost host;
        host.picture("red.bmp", Qt::red);
        VirtualPreviewTime time;
        TFormPreview form(host, time);
        _STSchItem item = imageItem("red.bmp", c.effect, 1, 0);
        item.MainDirect = quint8(c.direct);
        form.SetItem(item);
        form.StartItem(true, false, 1);
        int ticks = 0;
        while (form.stepping()) {
            ASSERT_TRUE(time.fireNext());
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks) << "effect " << c.effect;
        time.advance(c.endMs - 1 - time.now());
        EXPECT_TRUE(host.log.isEmpty()) << "effect " << c.effect;
        time.advance(1);
        EXPECT_EQ(host.log, QStringList{"next 0"}) << "effect " << c.effect;
    }
}

TEST(FormPreview, WindowShowsTheBoardWhenEachItemEnds)
{
    // The window repaints only what the steps report changed. Whatever an
    // effect draws, over whatever picture the item before it left, what the
    // window has painted by the end of an item is the board.
    FakeHost host;
    QImage stripes(96, 32, QImage::Format_RGB32);
    const QRgb colours[] = {LedRgb::Black, LedRgb::Red, LedRgb::Green, LedRgb::Yellow};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x)
            stripes.setPixel(x, y, colours[(x / 5 + y / 3) % 4]);
    ASSERT_TRUE(stripes.save(QDir(host.dir.path()).filePath(host.folders.imageDir + "/stripes.bmp"), "BMP"));
    host.picture("green.bmp", Qt::green);
    VirtualPreviewTime time;
    TFormPreview form(host, time);
    form.resize(96, 32);
    form.show();
    // What the window shows: each paint copies the board over what it repaints.
    struct Shown : QObject {
        TFormPreview *form = nullptr;
        QImage picture{96, 32, QImage::Format_RGB32};
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                QPainter painter(&picture);
                for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                    painter.drawImage(rect.topLeft(), form->board(), rect);
            }
            return false;
        }
    } shown;
    shown.form = &form;
    shown.picture.fill(qRgb(1, 2, 3));
    form.installEventFilter(&shown);
    struct Row {
        int effect, direct;
    };
    const Row rows[] = {
        {EffectNone, 0},        {EffectShift, DirLeft},       {EffectShift, DirUp},     {EffectShift, DirClearRight},
        {EffectWipe, DirRight}, {EffectWipe, DirClearUp},     {EffectBlind, DirDown},   {EffectBlind, DirClearLeft},
        {EffectCurtain, DirNone}, {EffectCurtain, DirLeftRight}, {EffectBlink, DirNone}, {EffectBlink, DirReverse},
        {EffectBlink, DirGreen}, {EffectEqualizer, 0},        {EffectScroll, 0},        {EffectCover, DirDown},
        {EffectZoom, DirIn},    {EffectZoom, DirOut},
    };
    int n = 0;
    for (const Row &row : rows) {
        for (const char *name : {"stripes.bmp", "green.bmp"}) {
            _STSchItem item = imageItem(QString::fromLatin1(name), row.effect, 1 + n++ % 5, 0);
            item.MainDirect = quint8(row.direct);
            form.SetItem(item);
            form.StartItem(true, false, 1);
            while (form.stepping())
                ASSERT_TRUE(time.fireNext());
            QCoreApplication::processEvents();
            ASSERT_EQ(shown.picture, form.board()) << name << " effect " << row.effect << "/" << row.direct;
        }
    }
}

TEST(FormPreview, BoardViewItemsReportWithLParamTwo)
{
    FakeHost host;
    host.picture("a.bmp", Qt::green);
    VirtualPreviewTime time;
    TFormPreview form(host, time);
    form.SetItem(imageItem("a.bmp", EffectBlink, 0, 0));
    form.StartItem(true, false, 2);
    EXPECT_EQ(form.StepInterval(), 15); // speed 0
    time.advance(80 * 15 + 10);
    EXPECT_EQ(host.log, QStringList{"next 2"});
}

TEST(FormPreview, RepeatedItemShowsAgainThenMovesOn)
{
    FakeHost host;
    host.picture("a.bmp", Qt::green);
    host.repeat = 2;
    VirtualPreviewTime time;
    TFormPreview form(host, time);
    host.onPreview = [&](int wParam, int lParam) { form.StartItem(wParam != 0, false, lParam); };
    form.SetItem(imageItem("a.bmp", 0, 5, 0));
    form.StartItem(true, false, 0);
    time.advance(15 + 10 + 10); // two steps, the hold, the replay timer
    EXPECT_EQ(host.log, (QStringList{"preview 0 0", "preview 1 0"}));
    EXPECT_EQ(host.repeatNo, 2);
    time.advance(15 + 10);
    EXPECT_EQ(host.log.last(), "next 0");
    EXPECT_EQ(host.repeatNo, 1);
}

TEST(FormPreview, NothingStartsForDummyMissingOrUnknownItems)
{
    FakeHost host;
    VirtualPreviewTime time;
    TFormPreview form(host, time);
    form.StartItem(true, false, 0); // no item yet
    EXPECT_EQ(time.activeTimers(), 0);

    form.SetItem(imageItem("DUMMY"));
    form.StartItem(true, false, 0);
    EXPECT_EQ(time.activeTimers(), 0);

    form.SetItem(imageItem("none.bmp"));
    form.StartItem(true, false, 0);
    EXPECT_EQ(time.activeTimers(), 0);
    EXPECT_EQ(host.statuses, QStringList{"none.bmp " + host.language.text(Caption::Message06)});

    _STSchItem unknown = imageItem("x");
    unknown.FileType = 200;
    form.SetItem(unknown);
    form.StartItem(true, false, 0);
    EXPECT_EQ(time.activeTimers(), 0);
    EXPECT_EQ(host.statuses.size(), 1);

    // A missing information page in board view ends board view.
    _STSchItem page = imageItem("Info 1");
    page.FileType = 15;
    host.boardView = true;
    form.SetItem(page);
    form.StartItem(true, false, 2);
    EXPECT_EQ(host.log, QStringList{"end board view"});
}

// A picture too large, a damaged animation and a damaged picture each say
// what they are; the damaged picture is shown and told of once.
TEST(FormPreview, PictureAndAnimationProblemsSayWhatTheyAre)
{
    PreviewLoader::forgetPictures();
    FakeHost host;
    VirtualPreviewTime time;
    TFormPreview form(host, time);
    // A run-length BMP is read whole: one that claims 40,960 x 40,960 pixels is refused.
    QByteArray huge = encodeBmp24(QImage(2, 2, QImage::Format_RGB32));
    qToLittleEndian<qint32>(40960, huge.data() + 18);
    qToLittleEndian<qint32>(40960, huge.data() + 22);
    qToLittleEndian<quint16>(8, huge.data() + 28);
    qToLittleEndian<quint32>(1, huge.data() + 30);
    qToLittleEndian<quint32>(54 + 1024, huge.data() + 10);
    huge = huge.left(54) + QByteArray(1024, '\0') + QByteArray("\x00\x01", 2);
    {
        QFile f(QDir(host.dir.path()).filePath(host.folders.imageDir + "/huge.bmp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(huge);
    }
    form.SetItem(imageItem("huge.bmp"));
    form.StartItem(true, false, 0);
    ASSERT_EQ(host.statuses.size(), 1);
    EXPECT_EQ(host.statuses.last(), QStringLiteral("huge.bmp: picture too large"));

    {
        QFile f(QDir(host.dir.path()).filePath(host.folders.movieDir + "/bad.lmx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x02\x00\x06\x00\x02\x00\x00\x00\x00\x00\x05\x00", 12) + QByteArray(100, '\0'));
    }
    _STSchItem movie = imageItem("bad.lmx");
    movie.FileType = ftFrame;
    form.SetItem(movie);
    form.StartItem(true, false, 0);
    EXPECT_EQ(host.statuses.last(), QStringLiteral("bad.lmx: its head announces 2 frames of 6 wide x 2 high modules (1550 bytes), "
                                                   "but the file has 112 bytes."));
    EXPECT_EQ(time.activeTimers(), 0);

    host.picture(QStringLiteral("cut.bmp"), Qt::red);
    const QString cut = QDir(host.dir.path()).filePath(host.folders.imageDir + "/cut.bmp");
    QFile::resize(cut, QFileInfo(cut).size() - 96 * 3 * 4);
    form.SetItem(imageItem("cut.bmp"));
    form.StartItem(true, false, 0);
    EXPECT_EQ(host.statuses.last(), QStringLiteral("cut.bmp: the picture file is damaged; its missing part shows black."));
    const qsizetype told = host.statuses.size();
    form.StartItem(true, false, 0);
    EXPECT_EQ(host.statuses.size(), told);
    PreviewLoader::forgetPictures();
}

TEST(FormPreview, BoardStatusReportingAHighInformationPageMakesTheItemKind24)
{
    FakeHost host;
    VirtualPreviewTime time;
    TFormPreview form(host, time);
    host.status[1] = 0x20;
    host.status[6] = 18;
    form.SetItem(imageItem("a.bmp"));
    EXPECT_EQ(form.Item().FileType, 24);
    host.status[6] = 17;
    form.SetItem(imageItem("a.bmp"));
    EXPECT_EQ(form.Item().FileType, ftImage);
}

TEST(FormPreview, ReleasedDuringItsOwnHandlerGoesAfterIt)
{
    FakeHost host;
    host.picture("a.bmp", Qt::red);
    VirtualPreviewTime time;
    QPointer<TFormPreview> form = new TFormPreview(host, time);
    bool aliveInHandler = false;
    host.onNext = [&] {
        form->release(); // the reset command frees the window while its hold handler runs
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveInHandler = !form.isNull();
    };
    form->SetItem(imageItem("a.bmp", 0, 5, 0));
    form->StartItem(true, false, 0);
    time.advance(100);
    EXPECT_TRUE(aliveInHandler);
    EXPECT_EQ(time.activeTimers(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST(FormPreview, StartingARunningItemBeginsItAgain)
{
    FakeHost host;
    host.picture("a.bmp", Qt::red);
    VirtualPreviewTime time;
    TFormPreview form(host, time);
    form.SetItem(imageItem("a.bmp", EffectShift, 5, 0));
    form.StartItem(true, false, 0);
    time.advance(15 * 10);
    EXPECT_EQ(form.engine().mainStep(), 12);
    form.StartItem(true, false, 0);
    EXPECT_EQ(form.engine().mainStep(), 2);
    EXPECT_EQ(time.activeTimers(), 1);
    form.StartItem(false, false, 0);
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST(FormPreview, DISABLED_Screenshot)
{
    FakeHost host;
    QImage picture(96, 32, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x)
            if ((x / 8 + y / 8) % 3 == 0)
                picture.setPixel(x, y, (x < 48) ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
            else if (y > 12 && y < 20)
                picture.setPixel(x, y, qRgb(255, 255, 0));
    ASSERT_TRUE(picture.save(QDir(host.dir.path()).filePath("Data/Image/s.bmp"), "BMP"));
    VirtualPreviewTime time;
    TFormPreview form(host, time);
    form.resize(120, 48);
    form.SetItem(imageItem("s.bmp", EffectCurtain, 5, 4));
    form.StartItem(true, false, 0);
    form.show();
    time.advance(15 * 30);
    form.grab().save(screenshotFile(QStringLiteral("formpreview.png")));
}
