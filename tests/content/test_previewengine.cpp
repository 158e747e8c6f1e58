/*
 * Tests PreviewEngine by giving it fixture pictures whose pixels carry their own coordinates and
 * origin, stepping it, and comparing the board pixel by pixel with an expectation function of (x,
 * y). play() sets the board size, paints the old picture onto the board, fixes the seed and starts
 * an item, so a test calls it (or setBoardSize and start itself) before any step(). Table-driven
 * tests pin what each effect draws at a given step, how many runs an item takes to finish, step
 * intervals, and zone layouts. Further tests cover paging through a FakeContent source, the
 * rectangle each step reports as changed, and that stepAhead leaves the same board as repeated
 * single steps.
 */
#include "content/previewengine.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Fixture pictures whose pixels name their own place: the new content has
// blue 0x80, the old picture on the board blue 0x40, so every board pixel
// tells where it came from.
QRgb srcPx(int x, int y) { return qRgb(x, y, 0x80); }
// Red and green carry x and y, which qRgb masks to 8 bits, so coordinates above 255 would wrap;
// the boards here are at most 192 x 128.
QRgb oldPx(int x, int y) { return qRgb(x, y, 0x40); }

// Asks px for every pixel of a w x h RGB32 image; play() uses it for both the source and the old
// board, so expectations can be written as S(x, y) and O(x, y).
QImage pattern(int w, int h, QRgb (*px)(int, int))
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, px(x, y));
    return image;
}

// Names where an expected pixel should come from (new content, old picture or black) rather than
// its raw colour, so failures and tables read as positions.
struct Want {
    enum Which { Src, Old, Black } which;
    int x = 0;
    int y = 0;
    // Turns the named origin back into the colour the fixture gave that place; for Black, x and y
    // are ignored.
    QRgb rgb() const { return which == Src ? srcPx(x, y) : which == Old ? oldPx(x, y) : LedRgb::Black; }
};
// Short makers keep each expectation lambda in the tables to one line: S for the new content, O
// for the old picture, K for black.
Want S(int x, int y) { return {Want::Src, x, y}; }
Want O(int x, int y) { return {Want::Old, x, y}; }
Want K() { return {Want::Black}; }

using Expect = std::function<Want(int x, int y)>;

// Reads a colour back for failure messages: black first, then blue to tell the origin and red and
// green as the coordinates, so qRgb(3, 7, 0x80) prints as src(3,7) and an unknown blue as ?(r,g).
std::string describe(QRgb c)
{
    if (c == LedRgb::Black)
        return "black";
    // Sixty-four bytes is far more than three letters plus two numbers of at most three digits
    // need.
    char text[64];
    std::snprintf(text, sizeof text, "%s(%d,%d)", qBlue(c) == 0x80 ? "src" : qBlue(c) == 0x40 ? "old" : "?",
                  qRed(c), qGreen(c));
    return text;
}

// First pixel that differs from the expectation, or "" when all match.
std::string mismatch(const QImage &board, const Expect &expect)
{
    // Scans rows top to bottom and returns at the first difference, so a failure names one pixel
    // with its wanted and found origins.
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x) {
            const QRgb want = expect(x, y).rgb();
            const QRgb got = board.pixel(x, y);
            if (want != got)
                return "at (" + std::to_string(x) + "," + std::to_string(y) + ") want " + describe(want) + " got "
                       + describe(got);
        }
    return {};
}

// An image item with one part and speed 1; tests that need text, paging or zones change Kind,
// PageCount, PartCount and the side fields on the returned copy.
PreviewEffectItem oneZone(quint8 effect, quint8 direct, int time = 1)
{
    PreviewEffectItem item;
    item.Kind = PreviewKind::Image;
    item.Effect = effect;
    item.Direct = direct;
    item.Speed = 1;
    item.Time = time;
    item.PartCount = 1;
    return item;
}

// Starts an item over the old picture and runs `runs` steps (the last draws step `runs`).
void play(PreviewEngine &engine, const PreviewEffectItem &item, int w, int h, int runs,
          std::shared_ptr<PreviewContent> content = nullptr)
{
    // The old pattern is written straight into the board before start, so any pixel an effect
    // leaves alone shows an oldPx colour.
    engine.setBoardSize(QSize(w, h));
    engine.board() = pattern(w, h, oldPx);
    // A fixed seed keeps every seeded choice, such as the Equalizer's starting levels, the same in
    // every run of the test.
    engine.setSeed(7);
    engine.start(item, pattern(w, h, srcPx), std::move(content));
    // With runs = 0 only start has happened and stepping is left to the caller.
    for (int i = 0; i < runs; ++i)
        engine.step();
}

// Counts steps up to and including the one that returns Finished, so an item ending on its 17th
// step gives 17; -1 means no finish within limit.
int runsToFinish(PreviewEngine &engine, int limit = 100000)
{
    for (int run = 1; run <= limit; ++run)
        if (engine.step() == PreviewEngine::StepResult::Finished)
            return run;
    return -1;
}

// One zone over the whole 6 x 2 module board (96 x 32).
constexpr int W = 96;
// Half of these sizes, 48 and 16, are the Curtain and zoom lengths checked below.
constexpr int H = 32;

// One draw case: the effect and direction to start, how many steps to run, and the expected origin
// of each board pixel after the last of them.
struct DrawRow {
    const char *name;
    quint8 effect;
    quint8 direct;
    int step;
    Expect expect;
};

} // namespace

// Each row starts a fresh engine over the old picture, runs row.step steps and compares the whole
// board with the row's expectation.
TEST(PreviewEngine, EachEffectDrawsItsStepFromTheSourceAndTheOldPicture)
{
    // Reading rows: Shift Left 40 puts old column x + 40 at x for x < 56 and source column x - 56
    // beyond, so the old picture slides out left while the source enters at the right; Wipe
    // reveals source pixels in place, Cover slides the source over a still old picture, and Clear
    // directions leave black where old pixels would be. Blind works in 16-pixel bands, and Blink
    // shows the source at steps 7 and 16 but black at 8 and 15.
    const std::vector<DrawRow> rows = {
        {"NoEffect", EffectNone, DirNone, 1, [](int x, int y) { return S(x, y); }},
        {"Scroll", EffectScroll, DirUp, 3, [](int x, int y) { return S(x, y); }},
        {"Test", EffectTest, DirLeft, 3, [](int x, int y) { return S(x, y); }},
        {"unknown effect 200", 200, DirNone, 2, [](int x, int y) { return S(x, y); }},

        {"Shift Left 40", EffectShift, DirLeft, 40, [](int x, int y) { return x < 56 ? O(x + 40, y) : S(x - 56, y); }},
        {"Shift Left 96", EffectShift, DirLeft, 96, [](int x, int y) { return S(x, y); }},
        {"Shift Right 10", EffectShift, DirRight, 10, [](int x, int y) { return x < 10 ? S(x + 86, y) : O(x - 10, y); }},
        {"Shift Down 5", EffectShift, DirDown, 5, [](int x, int y) { return y < 5 ? S(x, y + 27) : O(x, y - 5); }},
        // Up mirrors Down: the old picture's last row moves up as well.
        {"Shift Up 5", EffectShift, DirUp, 5, [](int x, int y) { return y < 27 ? O(x, y + 5) : S(x, y - 27); }},
        {"Shift Up 31", EffectShift, DirUp, 31, [](int x, int y) { return y < 1 ? O(x, 31) : S(x, y - 1); }},
        {"Shift ClearUp 5", EffectShift, DirClearUp, 5, [](int x, int y) { return y < 27 ? K() : S(x, y - 27); }},
        {"Shift ClearDown 5", EffectShift, DirClearDown, 5, [](int x, int y) { return y < 5 ? S(x, y + 27) : K(); }},
        {"Shift ClearLeft 10", EffectShift, DirClearLeft, 10, [](int x, int y) { return x < 86 ? K() : S(x - 86, y); }},
        {"Shift ClearRight 10", EffectShift, DirClearRight, 10, [](int x, int y) { return x < 10 ? S(x + 86, y) : K(); }},

        {"Wipe Up 5", EffectWipe, DirUp, 5, [](int x, int y) { return y >= 27 ? S(x, y) : O(x, y); }},
        {"Wipe Down 5", EffectWipe, DirDown, 5, [](int x, int y) { return y < 5 ? S(x, y) : O(x, y); }},
        {"Wipe Left 10", EffectWipe, DirLeft, 10, [](int x, int y) { return x >= 86 ? S(x, y) : O(x, y); }},
        {"Wipe Right 10", EffectWipe, DirRight, 10, [](int x, int y) { return x < 10 ? S(x, y) : O(x, y); }},
        {"Wipe ClearDown 1", EffectWipe, DirClearDown, 1, [](int x, int y) { return y == 0 ? S(x, y) : K(); }},
        {"Wipe ClearLeft 10", EffectWipe, DirClearLeft, 10, [](int x, int y) { return x >= 86 ? S(x, y) : K(); }},
        {"Wipe NoDir 4 (as Up)", EffectWipe, DirNone, 4, [](int x, int y) { return y >= 28 ? S(x, y) : O(x, y); }},

        {"Blind Up 4", EffectBlind, DirUp, 4, [](int x, int y) { return y % 16 >= 12 ? S(x, y) : O(x, y); }},
        {"Blind Up 16", EffectBlind, DirUp, 16, [](int x, int y) { return S(x, y); }},
        {"Blind Down 4", EffectBlind, DirDown, 4, [](int x, int y) { return y % 16 < 4 ? S(x, y) : O(x, y); }},
        {"Blind Left 4", EffectBlind, DirLeft, 4, [](int x, int y) { return x % 16 >= 12 ? S(x, y) : O(x, y); }},
        {"Blind Right 4", EffectBlind, DirRight, 4, [](int x, int y) { return x % 16 < 4 ? S(x, y) : O(x, y); }},
        {"Blind ClearRight 4", EffectBlind, DirClearRight, 4, [](int x, int y) { return x % 16 < 4 ? S(x, y) : K(); }},
        {"Blind Right 17", EffectBlind, DirRight, 17, [](int x, int y) { return S(x, y); }},

        {"Curtain Up 5", EffectCurtain, DirUp, 5,
         [](int x, int y) { return y >= 11 && y < 16 ? S(x, y - 11) : y >= 16 && y < 21 ? S(x, y + 11) : O(x, y); }},
        {"Curtain Down 5", EffectCurtain, DirDown, 5,
         [](int x, int y) { return y < 5 ? S(x, y + 11) : y >= 27 ? S(x, y - 11) : O(x, y); }},
        {"Curtain Right 10", EffectCurtain, DirRight, 10,
         [](int x, int y) { return x >= 48 && x < 58 ? S(x + 38, y) : x >= 38 && x < 48 ? S(x - 38, y) : O(x, y); }},
        {"Curtain Up&Down 10", EffectCurtain, DirUpDown, 10,
         [](int x, int y) { return x >= 48 && x < 58 ? S(x + 38, y) : x >= 38 && x < 48 ? S(x - 38, y) : K(); }},
        {"Curtain Right&Left 5", EffectCurtain, DirRightLeft, 5,
         [](int x, int y) { return y < 5 ? S(x, y + 11) : y >= 27 ? S(x, y - 11) : K(); }},
        {"Curtain Right&Left 16", EffectCurtain, DirRightLeft, 16, [](int x, int y) { return S(x, y); }},
        {"Curtain Left&Right 5", EffectCurtain, DirLeftRight, 5,
         [](int x, int y) { return y >= 11 && y < 16 ? S(x, y - 11) : y >= 16 && y < 21 ? S(x, y + 11) : K(); }},
        {"Curtain NoDir 10", EffectCurtain, DirNone, 10,
         [](int x, int y) { return x < 10 ? S(x + 38, y) : x >= 86 ? S(x - 38, y) : K(); }},
        {"Curtain Left 48", EffectCurtain, DirLeft, 48, [](int x, int y) { return S(x, y); }},

        {"Blink 7", EffectBlink, DirNone, 7, [](int x, int y) { return S(x, y); }},
        {"Blink 8", EffectBlink, DirNone, 8, [](int, int) { return K(); }},
        {"Blink 15", EffectBlink, DirUp, 15, [](int, int) { return K(); }},
        {"Blink 16", EffectBlink, DirUp, 16, [](int x, int y) { return S(x, y); }},

        {"Cover Up 5", EffectCover, DirUp, 5, [](int x, int y) { return y >= 27 ? S(x, y - 27) : O(x, y); }},
        {"Cover Down 5", EffectCover, DirDown, 5, [](int x, int y) { return y < 5 ? S(x, y + 27) : O(x, y); }},
        {"Cover Left 10", EffectCover, DirLeft, 10, [](int x, int y) { return x >= 86 ? S(x - 86, y) : O(x, y); }},
        {"Cover Right 10", EffectCover, DirRight, 10, [](int x, int y) { return x < 10 ? S(x + 86, y) : O(x, y); }},
        {"Cover ClearUp 5", EffectCover, DirClearUp, 5, [](int x, int y) { return y >= 27 ? S(x, y - 27) : K(); }},

        // r = 6 / 2 = 3: In at step 8 fills (24, 8, 48, 16) with the whole picture at half size.
        {"10 In 8", EffectZoom, DirIn, 8,
         [](int x, int y) {
             // Source is read at twice the distance from (24, 8), so the 48 x 16 rectangle shows
             // all 96 x 32 source pixels at half size; board pixel (30, 10) shows source (12, 4).
             return x >= 24 && x < 72 && y >= 8 && y < 24 ? S((x - 24) * 2, (y - 8) * 2) : O(x, y);
         }},
        {"10 In 16", EffectZoom, DirNone, 16, [](int x, int y) { return S(x, y); }},
        // Out at step 8 draws the picture 1.5 times its size at (-24, -8).
        {"10 Out 8", EffectZoom, DirOut, 8, [](int x, int y) { return S((x + 24) * 96 / 144, (y + 8) * 32 / 48); }},
    };
    // A new engine per row keeps one row's board and counters out of the next.
    for (const DrawRow &row : rows) {
        PreviewEngine engine;
        play(engine, oneZone(row.effect, row.direct), W, H, row.step);
        // The row name follows the check so a failure names the effect and step that drew the
        // wrong pixel.
        EXPECT_EQ(mismatch(engine.board(), row.expect), "") << row.name;
    }
}

// Each item runs with time 3 from start until Finished; counts follow the board, e.g. Shift Left
// needs 96 runs for 96 columns, Shift Up 32 for 32 rows, Curtain Up 16 for half the height, and
// NoEffect 2.
TEST(PreviewEngine, EachEffectEndsAtItsLastStep)
{
    struct Row {
        const char *name;
        quint8 effect;
        quint8 direct;
        int runs;
    };
    // Unknown effect 77 with Left ends after the width, 96, and Shift with unknown direction 99
    // after the height, 32, so odd values still finish.
    const Row rows[] = {
        {"NoEffect", EffectNone, DirLeft, 2},
        {"Blink", EffectBlink, DirRed, 81},
        {"Blind", EffectBlind, DirUp, 17},
        {"Equalizer, time 3", EffectEqualizer, DirNone, 31},
        {"Shift Left: width", EffectShift, DirLeft, 96},
        {"Shift ClearRight: width", EffectShift, DirClearRight, 96},
        {"Shift Up: height", EffectShift, DirUp, 32},
        {"Wipe Right&Left: height", EffectWipe, DirRightLeft, 32},
        {"Curtain Up: half height", EffectCurtain, DirUp, 16},
        {"Curtain Right&Left: half height", EffectCurtain, DirRightLeft, 16},
        {"Curtain Down&Up: half width", EffectCurtain, DirDownUp, 48},
        {"Curtain Up&Down: half width", EffectCurtain, DirUpDown, 48},
        {"Curtain Right: half width", EffectCurtain, DirRight, 48},
        {"Curtain NoDir: half width", EffectCurtain, DirNone, 48},
        {"10 Out: half height", EffectZoom, DirOut, 16},
        {"10 In: half height", EffectZoom, DirIn, 16},
        {"Cover Left: width", EffectCover, DirLeft, 96},
        {"Scroll Up: height", EffectScroll, DirUp, 32},
        {"unknown effect, Left: width", 77, DirLeft, 96},
        {"unknown direction: height", EffectShift, 99, 32},
    };
    for (const Row &row : rows) {
        PreviewEngine engine;
        play(engine, oneZone(row.effect, row.direct, 3), W, H, 0);
        EXPECT_EQ(runsToFinish(engine), row.runs) << row.name;
        // With no content source, a finished item is done and reports nothing missing.
        EXPECT_TRUE(engine.itemDone()) << row.name;
        EXPECT_FALSE(engine.contentMissing()) << row.name;
        // A finished item draws nothing more.
        const QImage done = engine.board();
        // A further step after the end still returns Finished and leaves the board pixel for pixel
        // as it was.
        EXPECT_EQ(engine.step(), PreviewEngine::StepResult::Finished);
        EXPECT_EQ(engine.board(), done) << row.name;
    }
}

// During Blink's dark half some directions recolour instead of blanking: with DirRed black becomes
// red, red black, green yellow and yellow green, while DirNone and DirLeft turn every quadrant
// black.
TEST(PreviewEngine, BlinkSecondHalfColours)
{
    // Four quadrants: black, red, green, yellow.
    QImage source(W, H, QImage::Format_RGB32);
    // The index adds 1 for the right half and 2 for the bottom half, so (60, 25) takes 1 + 2 = 3,
    // yellow.
    const QRgb quadrant[4] = {LedRgb::Black, LedRgb::Red, LedRgb::Green, LedRgb::Yellow};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            source.setPixel(x, y, quadrant[(x < W / 2 ? 0 : 1) + (y < H / 2 ? 0 : 2)]);

    struct Row {
        quint8 direct;
        QRgb black, red, green, yellow;
    };
    const Row rows[] = {
        {DirRed, LedRgb::Red, LedRgb::Black, LedRgb::Yellow, LedRgb::Green},
        {DirGreen, LedRgb::Green, LedRgb::Yellow, LedRgb::Black, LedRgb::Red},
        {DirReverse, LedRgb::Black, LedRgb::Green, LedRgb::Red, LedRgb::Yellow},
        {DirNone, LedRgb::Black, LedRgb::Black, LedRgb::Black, LedRgb::Black},
        {DirLeft, LedRgb::Black, LedRgb::Black, LedRgb::Black, LedRgb::Black},
    };
    for (const Row &row : rows) {
        PreviewEngine engine;
        // play() is not used, since only the source colours matter and no old picture is needed.
        engine.setBoardSize(QSize(W, H));
        engine.start(oneZone(EffectBlink, row.direct), source, nullptr);
        for (int run = 1; run <= 8; ++run)
            engine.step();
        const QImage &b = engine.board();
        // Each sample point sits well inside one quadrant: (10,5) top-left, (60,5) top-right,
        // (10,25) bottom-left, (60,25) bottom-right.
        EXPECT_EQ(b.pixel(10, 5), row.black) << int(row.direct);
        EXPECT_EQ(b.pixel(60, 5), row.red) << int(row.direct);
        EXPECT_EQ(b.pixel(10, 25), row.green) << int(row.direct);
        EXPECT_EQ(b.pixel(60, 25), row.yellow) << int(row.direct);
        // Step 16 shows the picture again.
        for (int run = 9; run <= 16; ++run)
            engine.step();
        // Steps 9 to 16 bring back the original colours, checked on the red and green quadrants.
        EXPECT_EQ(b.pixel(60, 5), LedRgb::Red);
        EXPECT_EQ(b.pixel(10, 25), LedRgb::Green);
    }
}

// stepIntervalFor is called without an engine: an Image Shift at speed 5 and effect speed 3 gives
// 15 ms and at speed 1 gives 7 ms, the Equalizer at 5 and 3 gives 25 ms, and zero or negative
// speeds fall to the 1 ms floor.
TEST(PreviewEngine, StepIntervalsAreNeverBelowOneMillisecond)
{
    struct Row {
        quint8 kind, effect;
        int speed, effectSpeed, ms;
    };
    const Row rows[] = {
        {PreviewKind::Image, EffectShift, 5, 3, 15},      {PreviewKind::Text, EffectShift, 0, 3, 15},
        {PreviewKind::Image, EffectEqualizer, 5, 3, 25},  {PreviewKind::Image, EffectShift, 1, 3, 7},
        {PreviewKind::Image, EffectShift, 10, 0, 1},      {PreviewKind::Image, EffectShift, 3, 1, 5},
        {PreviewKind::Movie, EffectShift, 0, 3, 2},       {PreviewKind::Movie, EffectShift, 3, 3, 30},
        {PreviewKind::Image, EffectEqualizer, 4, -2, 1},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PreviewEngine::stepIntervalFor(row.kind, row.speed, row.effect, row.effectSpeed), row.ms)
            << int(row.kind) << " " << int(row.effect) << " " << row.speed << " " << row.effectSpeed;
}

TEST(PreviewEngine, EqualizerColumnsShowFromTheirLevelDown)
{
    // 2 x 8 modules: four columns, levels turn at (8 - 4) * 2 = 8 and all differ.
    const int w = 32, h = 128;
    PreviewEngine engine;
    play(engine, oneZone(EffectEqualizer, DirNone, 2), w, h, 0);
    // Columns are 8 pixels wide, so 32 pixels give four levels, read right after start.
    std::vector<int> levels = engine.eqLevels();
    ASSERT_EQ(levels.size(), 4u);
    std::vector<int> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // std::unique returns end only when no two sorted neighbours are equal, that is when every
    // level differs.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int v : levels) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 8);
    }
    engine.step();
    for (int &v : levels)
        ++v; // every column rises first
    EXPECT_EQ(engine.eqLevels(), levels);
    // Rows 0-31 and 96-127 stay the source; between them a column at level L shows black above row
    // 32 + 8L and the source from there down, so level 2 blackens rows 32-47.
    const Expect expect = [&](int x, int y) {
        if (y < 32 || y >= 96)
            return S(x, y);
        return y >= 8 * levels[x / 8] + 32 ? S(x, y) : K();
    };
    EXPECT_EQ(mismatch(engine.board(), expect), "");

    // A level that reaches the turn falls back; one below 1 rises again.
    for (int run = 0; run < 40; ++run) {
        engine.step();
        // Each of 40 more steps is checked, so levels that turn at 8 and at the bottom are covered
        // as well as the first rise.
        for (int v : engine.eqLevels()) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 8);
        }
    }
}

TEST(PreviewEngine, EqualizerOnLowBoardsAndSideZonesDrawsInsideTheBoard)
{
    // A board of 32 rows leaves no room for the columns: only the top band shows.
    PreviewEngine low;
    // On a 96 x 32 board the whole board still matches the source after three steps.
    play(low, oneZone(EffectEqualizer, DirNone, 1), W, H, 3);
    EXPECT_EQ(mismatch(low.board(), [](int x, int y) { return S(x, y); }), "");

    // A side zone with the Equalizer under another main effect at speed 0.
    PreviewEffectItem item = oneZone(EffectNone, DirNone, 1);
    // A Text item at speed 0 with three parts and side size 2 on 192 x 128, both side zones
    // running the Equalizer while the main zone has no effect.
    item.Kind = PreviewKind::Text;
    item.Speed = 0;
    item.PartCount = 3;
    item.SideFormSize = 2;
    item.LeftEffect = EffectEqualizer;
    item.RightEffect = EffectEqualizer;
    PreviewEngine zoned;
    play(zoned, item, 192, 128, 0);
    EXPECT_GE(zoned.eqLevels().size(), 4u);
    // The count of 11 runs pins how long this zoned Equalizer item lasts.
    EXPECT_EQ(runsToFinish(zoned), 11);
}

TEST(PreviewEngine, ZonesDrawOnlyInsideThemselves)
{
    // Three parts of 2 modules' side width on 192 x 32: left 0-31, main 32-159, right 160-191.
    PreviewEffectItem item = oneZone(EffectShift, DirLeft);
    item.Kind = PreviewKind::Text;
    item.PartCount = 3;
    item.SideFormSize = 2;
    item.LeftEffect = EffectWipe;
    item.LeftDirect = DirUp;
    item.RightEffect = EffectWipe;
    item.RightDirect = DirUp;
    PreviewEngine engine;
    play(engine, item, 192, H, 40);
    // Side size 2 gives 32-pixel sides, leaving 192 - 64 = 128 columns for the main zone.
    EXPECT_EQ(engine.mainWidth(), 128);
    EXPECT_EQ(engine.sideWidth(), 32);
    // The side zones' Wipe Up ended at step 32 and holds the whole picture;
    // the main zone took in 40 columns at x 159 and moved the rest left.
    const Expect shifted = [](int x, int y) {
        if (x < 32 || x >= 160)
            return S(x, y);
        return x < 120 ? O(x + 40, y) : S(x - 120 + 32, y);
    };
    EXPECT_EQ(mismatch(engine.board(), shifted), "");

    // Blind at its 17th step stays inside the main zone; the side zones' Wipe Up at
    // step 17 still shows the old picture above row 15.
    item.Effect = EffectBlind;
    // Both horizontal directions are checked, since the blind's 16-pixel bands must stop at the
    // main zone's edges at 32 and 160.
    for (quint8 direct : {DirLeft, DirRight}) {
        item.Direct = direct;
        PreviewEngine blind;
        play(blind, item, 192, H, 17);
        const Expect expect = [](int x, int y) {
            if (x < 32 || x >= 160)
                return y >= 15 ? S(x, y) : O(x, y);
            return S(x, y);
        };
        EXPECT_EQ(mismatch(blind.board(), expect), "") << int(direct);
    }
}

namespace {

// Content whose pages, lines and frames are flat colours telling their number.
class FakeContent : public PreviewContent
{
public:
    // missingFrom defaults to 1000, so no page or frame is missing unless a test lowers it; frames
    // and frameTime default to 0.
    FakeContent(int w, int h, int frames = 0, int frameTime = 0, int missingFrom = 1000)
        : m_w(w), m_h(h), m_frames(frames), m_frameTime(frameTime), m_missingFrom(missingFrom)
    {
    }
    // Records every request before answering, even one that returns nothing; red carries the page
    // number and blue 0x10 marks a page.
    std::optional<QImage> page(int pageNo) override
    {
        pages.push_back(pageNo);
        if (pageNo >= m_missingFrom)
            return std::nullopt;
        return flat(qRgb(pageNo, 0, 0x10));
    }
    // Lines are never missing; red carries the line number and blue 0x20 marks a line.
    std::optional<QImage> line(int lineNo) override
    {
        lines.push_back(lineNo);
        return flat(qRgb(lineNo, 0, 0x20));
    }
    int frameCount() const override { return m_frames; }
    int frameTime() const override { return m_frameTime; }
    // Frames follow pages, with blue 0x30 and the same missingFrom cut-off.
    std::optional<QImage> frame(int n) override
    {
        frames.push_back(n);
        if (n >= m_missingFrom)
            return std::nullopt;
        return flat(qRgb(n, 0, 0x30));
    }
    // The request logs let tests check which pages, lines and frames the engine asked for, and in
    // what order.
    std::vector<int> pages, lines, frames;

private:
    // Every image has the constructor's size, so it matches the board it is drawn on.
    QImage flat(QRgb c) const
    {
        QImage image(m_w, m_h, QImage::Format_RGB32);
        image.fill(c);
        return image;
    }
    int m_w, m_h, m_frames, m_frameTime, m_missingFrom;
};

} // namespace

// The first page is the picture given to start and wipes in over 32 rows; later pages are fetched
// from the content and shifted in from the right.
TEST(PreviewEngine, ThreePageTextWipesThenShiftsEachPageIn)
{
    PreviewEffectItem item = oneZone(EffectWipe, DirUp);
    item.Kind = PreviewKind::Text;
    item.PageCount = 3;
    auto content = std::make_shared<FakeContent>(W, H);
    PreviewEngine engine;
    play(engine, item, W, H, 32, content);
    EXPECT_TRUE(engine.mainDone());
    EXPECT_EQ(engine.pageNo(), 1);
    // No page is fetched while the first page's 32 steps run.
    EXPECT_TRUE(content->pages.empty());
    engine.step(); // run 33 draws step 32 again and loads page 2
    EXPECT_EQ(content->pages, std::vector<int>{1});
    // After a page loads, the item's effect becomes Shift Left and the main step restarts at 1.
    EXPECT_EQ(engine.item().Effect, EffectShift);
    EXPECT_EQ(engine.item().Direct, DirLeft);
    EXPECT_EQ(engine.mainStep(), 1);
    engine.step(); // run 34: Shift Left step 1
    // The rightmost column now holds page 1's colour and the one beside it the first page's last
    // column: a shift by one.
    EXPECT_EQ(engine.board().pixel(W - 1, 0), qRgb(1, 0, 0x10));
    EXPECT_EQ(engine.board().pixel(W - 2, 0), srcPx(W - 1, 0));
    // 95 more steps for page 2, a load and 96 steps for page 3, then the end.
    EXPECT_EQ(runsToFinish(engine), 95 + 1 + 96 + 1);
    // Requests 1 and 2 serve pages 2 and 3 of the three.
    EXPECT_EQ(content->pages, (std::vector<int>{1, 2}));
}

// With missingFrom 1 the first page request gets nothing: the item ends after 3 runs, NoEffect's
// two and the failed load, with contentMissing set.
TEST(PreviewEngine, MissingPageEndsTheItemAtOnce)
{
    PreviewEffectItem item = oneZone(EffectNone, DirNone);
    item.Kind = PreviewKind::Text;
    item.PageCount = 3;
    auto content = std::make_shared<FakeContent>(W, H, 0, 0, 1);
    PreviewEngine engine;
    play(engine, item, W, H, 0, content);
    EXPECT_EQ(runsToFinish(engine), 3);
    EXPECT_TRUE(engine.contentMissing());
}

TEST(PreviewEngine, MultiPageItemOfAnotherKindEnds)
{
    // For MidText, Image and an unlisted kind 7, a PageCount of 4 does not keep the item going
    // past NoEffect's 2 runs.
    for (quint8 kind : {PreviewKind::MidText, PreviewKind::Image, quint8(7)}) {
        PreviewEffectItem item = oneZone(EffectNone, DirNone);
        item.Kind = kind;
        item.PageCount = 4;
        PreviewEngine engine;
        play(engine, item, W, H, 0);
        EXPECT_EQ(runsToFinish(engine, 1000), 2) << int(kind);
    }
}

TEST(PreviewEngine, TwoZoneTextWaitsForTheLongerLeftZoneThenPagesOn)
{
    PreviewEffectItem item = oneZone(EffectNone, DirNone);
    item.Kind = PreviewKind::Text;
    item.PageCount = 2;
    item.PartCount = 2;
    item.SideFormSize = 2;
    item.LeftEffect = EffectBlink;
    item.LeftDirect = DirNone;
    auto content = std::make_shared<FakeContent>(W, H);
    PreviewEngine engine;
    // After 80 runs the main zone's NoEffect is done but the left Blink is not, so the page has
    // not moved on from 0.
    play(engine, item, W, H, 80, content);
    EXPECT_TRUE(engine.mainDone());
    EXPECT_FALSE(engine.leftDone());
    EXPECT_EQ(engine.pageNo(), 0);
    engine.step(); // run 81: the left zone ends and starts its second round
    EXPECT_TRUE(engine.leftDone());
    EXPECT_EQ(engine.leftStep(), 1);
    EXPECT_EQ(engine.sidePageNo(), 2);
    engine.step(); // run 82: the main zone pages on
    EXPECT_EQ(engine.pageNo(), 1);
    engine.step(); // run 83 loads page 2
    // Two parts with side size 2 leave a main zone of 96 - 32 = 64 columns for page 2 to shift
    // across.
    EXPECT_EQ(content->pages, std::vector<int>{1});
    // Page 2 shifts in over the main zone's 64 columns; its end ends the item
    // while the left zone's second round does not hold it back.
    EXPECT_EQ(runsToFinish(engine), 64 + 1);
}

TEST(PreviewEngine, ThreeZonesEndWhenTheRightZoneEndsEvenWithPagesLeft)
{
    // With side size 1 the right zone's Blind Up ends at run 17, and that ends the whole item
    // before the second page is ever requested.
    PreviewEffectItem item = oneZone(EffectNone, DirNone);
    item.Kind = PreviewKind::Text;
    item.PageCount = 2;
    item.PartCount = 3;
    item.SideFormSize = 1;
    item.LeftEffect = EffectNone;
    item.RightEffect = EffectBlind;
    item.RightDirect = DirUp;
    auto content = std::make_shared<FakeContent>(W, H);
    PreviewEngine engine;
    play(engine, item, W, H, 0, content);
    EXPECT_EQ(runsToFinish(engine), 17);
    EXPECT_TRUE(content->pages.empty());
}

TEST(PreviewEngine, AnimationDrawsFramesInRunsTwoToNPlusOne)
{
    PreviewEffectItem item = oneZone(EffectNone, DirNone);
    item.Kind = PreviewKind::Movie;
    item.Speed = 0;
    // Three frames with frame time 5, no missing frame.
    auto content = std::make_shared<FakeContent>(W, H, 3, 5);
    PreviewEngine engine;
    play(engine, item, W, H, 0, content);
    EXPECT_EQ(engine.stepInterval(), 100); // frame time 5 x 20 ms
    engine.step();
    // Run 1 draws no frame and leaves black at (0,0) where the old picture was; frames start in
    // run 2.
    EXPECT_EQ(engine.board().pixel(0, 0), LedRgb::Black);
    for (int n = 1; n <= 3; ++n) {
        engine.step();
        EXPECT_EQ(engine.board().pixel(5, 5), qRgb(n, 0, 0x30)) << n;
        // itemDone turns true on the run that draws frame 3, not one run later.
        EXPECT_EQ(engine.itemDone(), n == 3);
    }
    EXPECT_EQ(content->frames, (std::vector<int>{1, 2, 3}));

    // One frame: drawn in run 2, which ends the item.
    auto one = std::make_shared<FakeContent>(W, H, 1, 0);
    item.Speed = 4;
    play(engine, item, W, H, 0, one);
    // Speed 4 with frame time 0 gives 40 ms.
    EXPECT_EQ(engine.stepInterval(), 40);
    EXPECT_EQ(runsToFinish(engine), 2);
    EXPECT_EQ(engine.board().pixel(5, 5), qRgb(1, 0, 0x30));

    // Frame time 0 and speed 0 still step at 1 ms at least.
    auto zero = std::make_shared<FakeContent>(W, H, 2, 0);
    item.Speed = 0;
    play(engine, item, W, H, 0, zero);
    EXPECT_EQ(engine.stepInterval(), 1);
}

TEST(PreviewEngine, AnimationWhoseFramesRunOutEndsWithTheMissingReport)
{
    PreviewEffectItem item = oneZone(EffectNone, DirNone);
    item.Kind = PreviewKind::Movie;
    // Five frames with frames 3 onward missing.
    auto content = std::make_shared<FakeContent>(W, H, 5, 1, 3);
    PreviewEngine engine;
    play(engine, item, W, H, 0, content);
    EXPECT_EQ(runsToFinish(engine), 3);
    EXPECT_TRUE(engine.contentMissing());
    EXPECT_EQ(engine.board().pixel(5, 5), qRgb(2, 0, 0x30)); // the last good frame stays
}

TEST(PreviewEngine, ScrollingSmallTextRunsEachLineInFromTheRight)
{
    // On 32 x 16 with three lines, each step moves the board left one column and feeds the next
    // source column in at x = 31.
    const int w = 32, h = 16;
    PreviewEffectItem item = oneZone(EffectNone, DirNone);
    item.Kind = PreviewKind::SmallText;
    item.LineCount = 3;
    auto content = std::make_shared<FakeContent>(w, h);
    PreviewEngine engine;
    play(engine, item, w, h, 5, content);
    // Five steps: the board moved left by one a step and the line's first
    // columns entered at the right edge.
    EXPECT_EQ(engine.board().pixel(w - 1, 0), srcPx(4, 0));
    EXPECT_EQ(engine.board().pixel(w - 5, 0), srcPx(0, 0));
    EXPECT_EQ(engine.board().pixel(0, 0), oldPx(5, 0));
    // Three lines of 32 columns make 96 steps, five of them already run.
    EXPECT_EQ(runsToFinish(engine), 96 - 5);
    EXPECT_EQ(content->lines, (std::vector<int>{1, 2}));
}

// Side size 0 gives side zones of no width, and size 3 on 96 columns (48 + 48) leaves the main
// zone none; either way the item ends after 2 runs.
TEST(PreviewEngine, ZoneNarrowerThanAModuleEndsAtOnce)
{
    PreviewEffectItem item = oneZone(EffectNone, DirNone);
    item.Kind = PreviewKind::Text;
    item.PartCount = 3;
    item.SideFormSize = 0; // side zones of no width
    item.LeftEffect = EffectShift;
    item.LeftDirect = DirUp;
    item.RightEffect = EffectBlink;
    PreviewEngine engine;
    play(engine, item, W, H, 0);
    EXPECT_EQ(runsToFinish(engine), 2);

    item.SideFormSize = 3; // 48 + 48: the main zone has no width
    item.Effect = EffectShift;
    item.LeftEffect = EffectNone;
    item.RightEffect = EffectNone;
    play(engine, item, W, H, 0);
    EXPECT_EQ(runsToFinish(engine), 2);
}

namespace {

// An engine that has shown the old picture, starting an item of one zone.
void startOverOldPicture(PreviewEngine &engine, quint8 effect, quint8 direct)
{
    // Board size and seed come before the first start, and the old picture's item runs to its end,
    // so the next item starts on a board left by a finished item.
    engine.setBoardSize(QSize(W, H));
    engine.setSeed(7);
    // The old picture arrives as the board shows it: by an item of its own.
    engine.start(oneZone(EffectNone, 0), pattern(W, H, oldPx), nullptr);
    runsToFinish(engine);
    engine.start(oneZone(effect, direct), pattern(W, H, srcPx), nullptr);
}

// The smallest rectangle holding every pixel in which two boards differ.
QRect differing(const QImage &a, const QImage &b)
{
    // A default QRect is null and |= with a 1 x 1 rect grows it to the bounding box, so boards
    // with no difference give an empty rect.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Whether every pixel that differs between two boards lies in rect.
bool holdsEveryChange(const QRect &rect, const QImage &before, const QImage &after)
{
    const QRect changed = differing(before, after);
    // No change at all is held by any rect, including an empty report.
    return changed.isEmpty() || rect.contains(changed);
}

TEST(PreviewEngine, ReportsWhatEachStepChanged)
{
    // The window repaints only what a step reports: a pixel left out would
    // show the old picture. A step that writes each pixel once reports
    // exactly what changed; one that clears or lays a colour over the zone
    // first may also report pixels it changed and put back.
    struct Row {
        quint8 effect, direct;
        bool exact;
    };
    // Exact rows must report exactly the bounding box of changed pixels; the others need only
    // contain it.
    const Row rows[] = {
        {EffectNone, 0, true},           {EffectShift, DirLeft, true},      {EffectShift, DirRight, true},
        {EffectShift, DirUp, true},      {EffectShift, DirDown, true},      {EffectShift, DirClearLeft, false},
        {EffectWipe, DirLeft, true},     {EffectWipe, DirClearDown, false}, {EffectBlind, DirUp, true},
        {EffectBlind, DirRight, true},   {EffectCurtain, DirNone, false},   {EffectCurtain, DirUp, true},
        {EffectCurtain, DirUpDown, false}, {EffectBlink, DirNone, true},    {EffectBlink, DirReverse, true},
        {EffectBlink, DirRed, false},    {EffectEqualizer, 0, false},       {EffectScroll, 0, true},
        {EffectCover, DirLeft, true},    {EffectZoom, DirIn, true},         {EffectZoom, DirOut, true},
    };
    for (const Row &row : rows) {
        PreviewEngine engine;
        startOverOldPicture(engine, row.effect, row.direct);
        // Runs until Finished, up to 200, checking the final step too before breaking.
        for (int run = 1; run <= 200; ++run) {
            // A deep copy keeps the before image apart from the board the step writes.
            const QImage before = engine.board().copy();
            const bool finished = engine.step() == PreviewEngine::StepResult::Finished;
            const QRect reported = engine.changedRect();
            if (row.exact) {
                ASSERT_EQ(reported, differing(before, engine.board()))
                    << int(row.effect) << "/" << int(row.direct) << " run " << run;
            } else {
                ASSERT_TRUE(holdsEveryChange(reported, before, engine.board()))
                    << int(row.effect) << "/" << int(row.direct) << " run " << run;
            }
            if (finished)
                break;
        }
    }
}

TEST(PreviewEngine, StepsPaintedTogetherReportWhatTheyChangedTogether)
{
    // Read after every third step, the changes are those of the three steps
    // together: all of them, including a pixel that changed and changed back
    // (Blink), never fewer; nothing at all once a read found them.
    struct Row {
        quint8 effect, direct;
    };
    const Row rows[] = {{EffectShift, DirLeft}, {EffectWipe, DirLeft}, {EffectBlink, DirNone},
                        {EffectCurtain, DirUp}, {EffectEqualizer, 0}};
    for (const Row &row : rows) {
        PreviewEngine engine;
        startOverOldPicture(engine, row.effect, row.direct);
        (void)engine.changedRect();
        bool finished = false;
        for (int read = 1; read <= 70 && !finished; ++read) {
            const QImage before = engine.board().copy();
            QRect drawn;
            for (int run = 0; run < 3 && !finished; ++run) {
                const QImage runBefore = engine.board().copy();
                finished = engine.step() == PreviewEngine::StepResult::Finished;
                // Each step's own changes are added, so a pixel Blink changes and restores within
                // the group still counts as drawn.
                drawn |= differing(runBefore, engine.board());
            }
            const QRect reported = engine.changedRect();
            ASSERT_TRUE(holdsEveryChange(reported, before, engine.board()))
                << int(row.effect) << "/" << int(row.direct) << " read " << read;
            if (row.effect != EffectEqualizer) { // it clears its columns before drawing them
                ASSERT_EQ(reported, drawn) << int(row.effect) << "/" << int(row.direct) << " read " << read;
            }
            ASSERT_EQ(engine.changedRect(), reported) << "a second read before a step";
        }
    }
}

TEST(PreviewEngine, StepsRunAheadLeaveTheBoardAsSingleStepsDo)
{
    // However many steps one run stands for, the board, the counters and the
    // end are those of as many single steps.
    struct Row {
        quint8 effect, direct;
    };
    const Row rows[] = {
        {EffectNone, 0},          {EffectShift, DirLeft},      {EffectShift, DirRight},   {EffectShift, DirUp},
        {EffectShift, DirDown},   {EffectShift, DirClearLeft}, {EffectShift, DirClearUp}, {EffectWipe, DirLeft},
        {EffectWipe, DirRight},   {EffectWipe, DirUp},         {EffectWipe, DirClearDown}, {EffectBlind, DirUp},
        {EffectBlind, DirDown},   {EffectBlind, DirLeft},      {EffectBlind, DirRight},   {EffectCurtain, DirNone},
        {EffectCurtain, DirUp},   {EffectCurtain, DirDown},    {EffectCurtain, DirRight}, {EffectCurtain, DirUpDown},
        {EffectCurtain, DirRightLeft}, {EffectCurtain, DirLeftRight}, {EffectBlink, DirNone}, {EffectBlink, DirReverse},
        {EffectBlink, DirRed},    {EffectEqualizer, 0},        {EffectScroll, 0},         {EffectCover, DirLeft},
        {EffectCover, DirDown},   {EffectCover, DirRight},     {EffectCover, DirUp},      {EffectZoom, DirIn},
        {EffectZoom, DirOut},     {42, DirLeft},
    };
    for (const Row &row : rows) {
        // Batch sizes of 2, 3, 7 and 40 are each compared against single steps.
        for (int ahead : {2, 3, 7, 40}) {
            PreviewEngine single, batched;
            for (PreviewEngine *engine : {&single, &batched})
                startOverOldPicture(*engine, row.effect, row.direct);
            PreviewEngine::StepResult singleResult = PreviewEngine::StepResult::Running;
            PreviewEngine::StepResult batchedResult = PreviewEngine::StepResult::Running;
            int steps = 0;
            int most = 0;
            // Four hundred steps bound the loop should an item not finish.
            while (batchedResult == PreviewEngine::StepResult::Running && steps < 400) {
                int ran = 0;
                // stepAhead reports in ran how many steps it took, between 1 and ahead; the single
                // engine then takes exactly that many.
                batchedResult = batched.stepAhead(ahead, ran);
                ASSERT_GE(ran, 1);
                ASSERT_LE(ran, ahead);
                most = std::max(most, ran);
                for (int i = 0; i < ran; ++i)
                    singleResult = single.step();
                steps += ran;
                const QString where = QStringLiteral("%1/%2 ahead %3 step %4")
                                          .arg(row.effect).arg(row.direct).arg(ahead).arg(steps);
                ASSERT_EQ(batchedResult, singleResult) << where.toStdString();
                ASSERT_EQ(batched.mainStep(), single.mainStep()) << where.toStdString();
                // Boards are compared whole after every batch, not only at the end.
                ASSERT_TRUE(batched.board() == single.board()) << where.toStdString();
            }
            // The Equalizer's columns and a zoom out draw every step; the rest run ahead.
            const bool everyStep = row.effect == EffectEqualizer || (row.effect == EffectZoom && row.direct == DirOut);
            // most > 1 shows a batch ran ahead at least once, which must not happen for the
            // Equalizer or a zoom out.
            EXPECT_EQ(most > 1, !everyStep) << int(row.effect) << "/" << int(row.direct);
        }
    }
}
