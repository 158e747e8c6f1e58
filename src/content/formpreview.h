#pragma once

#include "content/previewengine.h"
#include "content/previewhost.h"
#include "content/previewloader.h"
#include "content/previewtime.h"
#include "schedule/stschitem.h"

#include <QWidget>

#include <limits>
#include <memory>

// The simulated LED board: one pixel of the window is one LED, on black. It
// plays one schedule item at a time with its effects: a step timer draws the
// steps, a single-shot hold timer keeps the finished picture for the display
// time and then reports the item done; a replay timer shows it again when it
// is to be repeated.
class TFormPreview : public QWidget, public PreviewWindow
{
    Q_OBJECT
public:
    TFormPreview(PreviewHost &host, PreviewTimeSource &time, QWidget *parent = nullptr);
    ~TFormPreview() override;

    void SetItem(const _STSchItem &item) override;
    void StartItem(bool start, bool smallBoard, int mode) override;

    // Timer events.
    void ImageTimerTimer();
    void DisplayTimerTimer();
    void RePlayTimerTimer();

    // Frees the window once no handler of its own is running any more (at
    // once when none is).
    void release();

    // State, for the driver and for tests.
    const _STSchItem &Item() const { return m_item; }
    bool ItemReady() const { return m_itemReady; }
    bool ItemDone() const { return m_engine.itemDone(); }
    int PreviewMode() const { return m_previewMode; }
    int StepInterval() const { return m_stepInterval; }
    int holdInterval() const { return m_holdMs; }
    bool stepping() const { return m_imageTimer->isActive(); }
    bool holding() const { return m_displayTimer->isActive(); }
    QSize boardSize() const { return m_engine.boardSize(); }
    const QImage &board() const { return m_engine.board(); }
    const PreviewEngine &engine() const { return m_engine; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Counts the handlers running, so the window is freed only after them.
    struct Busy;
    void stopItem();
    // Runs steps of the item (more than one to catch up with the clock) and
    // paints what they changed.
    void step(int steps);
    int messageMode() const { return m_previewMode == 2 ? 2 : 0; }

    // A screen shows some 60 pictures a second; steps a few milliseconds
    // apart are painted together, no later than that.
    static constexpr qint64 FrameMs = 16;
    // Paints what the steps changed, or leaves it to the next step when that
    // comes in time for the screen's next picture.
    void paintSteps(bool lastStep);
    // Lets the step timer skip the beats before the next one that paints.
    void sleepUntilNextPaint();

    PreviewHost &m_host;
    PreviewTimeSource &m_time;
    PreviewEngine m_engine;
    std::unique_ptr<PreviewTimer> m_imageTimer;
    std::unique_ptr<PreviewTimer> m_displayTimer;
    std::unique_ptr<PreviewTimer> m_replayTimer;

    _STSchItem m_item;
    bool m_itemReady = false;
    int m_previewMode = 0;
    int m_stepInterval = 5;
    int m_holdMs = 10;
    QString m_curFileName;
    int m_busy = 0;
    bool m_released = false;
    QRect m_unpainted;         // changed by steps, not painted yet
    qint64 m_lastPaintMs = std::numeric_limits<qint64>::min() / 2; // when steps were last painted
};
