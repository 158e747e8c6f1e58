#pragma once

#include "content/previewengine.h"
#include "content/previewhost.h"
#include "content/previewloader.h"
#include "content/previewtime.h"
#include "schedule/stschitem.h"

#include <QWidget>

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

    // A screen shows some 60 pictures a second: the item's time, from its
    // start, falls into frames of 1/60 s, and the steps of one frame are
    // painted once, by the first step in it that has something to show.
    static constexpr qint64 FramesPerSecond = 60;
    qint64 frameAt(qint64 ms) const { return (ms - m_itemStartMs) * FramesPerSecond / 1000; }
    // Paints what the steps changed, unless this frame was painted already.
    void paintSteps(bool lastStep);
    // Lets the step timer skip the beats that would draw nothing new and
    // those before the next frame: it wakes the program once a picture at
    // most, not once a step.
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
    qint64 m_itemStartMs = 0;  // when the item started
    qint64 m_paintedFrame = -1; // the frame of the item painted last
};
