#pragma once

#include "content/previewcontent.h"
#include "schedule/effects.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

// The LED colours of the preview board.
namespace LedRgb {
inline constexpr QRgb Black = 0xff000000;
inline constexpr QRgb Red = 0xffff0000;
inline constexpr QRgb Green = 0xff00ff00;
inline constexpr QRgb Yellow = 0xffffff00;
} // namespace LedRgb

// Item kinds (FileType) the preview tells apart.
namespace PreviewKind {
inline constexpr quint8 Text = 0;
inline constexpr quint8 MidText = 1;
inline constexpr quint8 SmallText = 2;
inline constexpr quint8 Image = 3;
inline constexpr quint8 Movie = 4;
inline constexpr quint8 FirstPage = 5;
inline constexpr quint8 LastPage = 24;
inline constexpr quint8 None = 255;
} // namespace PreviewKind

// What the step machine plays: the active fields of a schedule item and the
// fields of the copied item that the steps read.
struct PreviewEffectItem {
    quint8 Kind = PreviewKind::None; // CurKind
    quint8 Effect = 0;               // CurEffect (main zone)
    quint8 Direct = 0;               // CurDirect
    int Speed = 0;                   // CurSpeed
    int Time = 0;                    // CurTime
    int PartCount = 1;               // 1 one zone, 2 left and main, 3 left, main and right
    int SideFormSize = 0;            // side zone width in modules
    int PageCount = 0;
    int LineCount = 0;
    quint8 LeftEffect = 255;
    quint8 LeftDirect = 255;
    quint8 RightEffect = 255;
    quint8 RightDirect = 255;
};

// The effect engine of the LED preview, without a clock: step() draws one step
// of every zone into a board-size picture that keeps its content between steps
// (moving effects shift what the last step left), then moves the counters on.
// The owner calls step() on every tick of its step timer and starts the hold
// timer when step() reports the item finished.
class PreviewEngine
{
public:
    enum class StepResult { Running, Finished };

    PreviewEngine();

    // The board's size in pixels; the board is black afterwards.
    void setBoardSize(QSize size);
    QSize boardSize() const { return m_board.size(); }
    // The picture the steps draw ("the paint box"); tests may paint an old picture into it.
    QImage &board() { return m_board; }
    const QImage &board() const { return m_board; }
    // The content the steps copy from, board-sized, in LED colours.
    const QImage &source() const { return m_source; }

    // Setting EffectSpeed: scales every step interval.
    void setEffectSpeed(int effectSpeed) { m_effectSpeed = effectSpeed; }
    // Seed of the Equalizer's starting levels (tests fix it).
    void setSeed(quint32 seed) { m_seed = seed; m_seeded = true; }

    // Step interval in milliseconds for an item, before its content is known;
    // never below 1 ms.
    static int stepIntervalFor(quint8 kind, int speed, quint8 mainEffect, int effectSpeed);

    // Starts an item: the counters go to 1, zones the item does not use are
    // finished, the source picture is taken; no step is drawn yet.
    void start(const PreviewEffectItem &item, const QImage &source, std::shared_ptr<PreviewContent> content);
    // Ends the item and lets go of its content; the board keeps its picture.
    void stop();
    bool running() const { return m_running; }

    // One run of the step machine: draws the current step of every zone, then
    // moves the counters, pages, lines or frames on.
    StepResult step();
    // Up to count runs (at least one), leaving the board, the counters and the
    // result as that many calls of step() would; stops where the item
    // finishes. Where the effect allows, the runs before the last draw nothing
    // of their own: the last one draws what they all would have (a wipe's last
    // step covers every earlier one, a shift moves by all of them at once).
    // ran gets the number of runs.
    StepResult stepAhead(int count, int &ran);
    // The smallest rectangle holding every pixel that the steps since it was
    // last read (or a new board size) changed. Each drawing operation writes
    // and counts only the pixels it really changes, so a pixel that one
    // operation changes and a later one puts back is still counted; otherwise
    // it is exactly what changed, and empty when nothing did. A window
    // repaints only this part, and reads it once for the steps it paints
    // together.
    QRect changedRect() const;

    // The steps ahead, from the next one on, that are known to draw the
    // board as it is and not to end the item (an effect that shows the
    // picture still, or a phase of Blink): the owner may let their beats go
    // by and run them with the step after them.
    int stillSteps() const;
    // The steps ahead, from the next one on, that cannot end the item; 0
    // when that is not known (an animation, a page still to load).
    int stepsBeforeEnd() const;

    // Interval of the step timer; an animation changes it after its first frame.
    int stepInterval() const { return m_stepInterval; }
    // The item finished because a page or frame it needed could not be had.
    bool contentMissing() const { return m_contentMissing; }

    // State, for the owner and for tests.
    const PreviewEffectItem &item() const { return m_item; }
    int mainStep() const { return m_mainStep; }
    int leftStep() const { return m_leftStep; }
    bool mainDone() const { return m_mainDone; }
    bool leftDone() const { return m_leftDone; }
    bool itemDone() const { return m_itemDone; }
    int pageNo() const { return m_pageNo; }
    int sidePageNo() const { return m_sidePageNo; }
    int mainWidth() const { return m_mainWidth; }
    int sideWidth() const { return m_sideWidth; }
    const std::vector<int> &eqLevels() const { return m_eqLevels; }

    // The last step of an effect in a zone of extent z on a board of height h;
    // the zone finishes in the run that draws it.
    static int lastStep(quint8 effect, quint8 direct, int z, int h, int time);

private:
    struct Zone {
        int x = 0;
        int width = 0;
        quint8 effect = 0;
        quint8 direct = 0;
        int step = 1;
        bool zoned = false; // part of a layout of two or three zones
    };

    void drawStep();
    void drawZone(const Zone &zone);
    void drawShift(const Zone &z, quint8 direct);
    void drawWipe(const Zone &z, quint8 direct);
    void drawBlind(const Zone &z, quint8 direct);
    void drawCurtain(const Zone &z, quint8 direct);
    void drawBlink(const Zone &z);
    void drawEqualizer(const Zone &z);
    void drawCover(const Zone &z, quint8 direct);
    void drawZoom(const Zone &z);

    // Rectangle operations, each clipped to the zone being drawn.
    void copy(int x, int y, int w, int h, int sx, int sy);
    void move(int x, int y, int w, int h, int sx, int sy);
    void fill(const QRect &rect, QRgb colour);
    void clearZone();
    // A clearing direction blanks the zone and then runs as its plain direction.
    quint8 clearForClearingDirection(quint8 direct);
    void xorZone();

    // Counts pixels left..right of row y as changed.
    void noteChanged(int y, int left, int right);
    // Sets the n pixels of row y from left on to those at from, writing and
    // counting only the span that differs.
    void setRow(int y, int left, const QRgb *from, int n);
    // Sets the pixels of rect to what rowPixels(y)(x, pixel now) gives,
    // counting those that change.
    template <typename RowPixels>
    void setPixels(const QRect &rect, RowPixels rowPixels);

    void adopt(const QImage &picture);
    StepResult finish();
    // One step further in a zone's effect; false, with the zone marked done,
    // once it has shown its last step (a zone too narrow to show has one step).
    bool advanceZone(int &step, bool &done, quint8 effect, quint8 direct, int width);
    // The step on which a zone of the given width shows its last.
    int zoneLastStep(quint8 effect, quint8 direct, int width) const;
    // The steps ahead whose drawing the step after them covers (see stepAhead).
    int coveredSteps() const;
    bool stepMain();
    bool stepLeft();
    bool stepRight();
    void setUpEqualizer();

    QImage m_board;
    QImage m_source;
    std::shared_ptr<PreviewContent> m_content;
    PreviewEffectItem m_item;
    QRect m_clip; // the zone being drawn
    QRect m_changed;                    // what the steps changed since the changes were read
    mutable bool m_changesRead = false; // the next step counts afresh

    int m_effectSpeed = 3;
    quint32 m_seed = 0;
    bool m_seeded = false;

    bool m_running = false;
    int m_stepInterval = 5;
    int m_mainStep = 1;
    int m_leftStep = 1;
    int m_rightStep = 1;
    bool m_mainDone = false;
    bool m_leftDone = false;
    bool m_rightDone = false;
    bool m_itemDone = false;
    bool m_contentMissing = false;
    int m_pageNo = 0;
    int m_sidePageNo = 1;
    bool m_pageLoadPending = false;
    int m_mainWidth = 0;
    int m_sideWidth = 0;
    int m_frameCount = 0;
    int m_shiftBy = 1; // how far a Shift step moves the picture: the steps it stands for
    std::vector<int> m_zoomColumns; // the source column of each target column of a Zoom step
    std::vector<QRgb> m_solidRow;   // a row of the last fill colour
    std::vector<int> m_eqLevels;
    std::vector<quint8> m_eqFalling;
};
