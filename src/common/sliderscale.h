#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QSlider;

// The numbers under a horizontal slider, each centred where the slider's
// handle stands at that value (a fixed text under the slider runs off the
// handle's positions as soon as the slider is wider or narrower than the
// text). Laid out directly below the slider, with the same left edge and width.
class SliderScale : public QWidget
{
public:
    SliderScale(QSlider *slider, const QList<int> &values, QWidget *parent = nullptr);

    // Where the middle of a value's number is, in this widget's coordinates.
    int positionOf(int value) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QSlider> m_slider;
    const QObject *m_sliderObject = nullptr;
    QList<int> m_values;
};
