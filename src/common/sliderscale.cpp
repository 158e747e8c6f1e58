#include "common/sliderscale.h"

#include <QEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

SliderScale::SliderScale(QSlider *slider, const QList<int> &values, QWidget *parent)
    : QWidget(parent)
    , m_slider(slider)
    , m_sliderObject(slider)
    , m_values(values)
{
    slider->installEventFilter(this);
}

int SliderScale::positionOf(int value) const
{
    if (!m_slider)
        return 0;
    QStyleOptionSlider option;
    option.initFrom(m_slider);
    option.orientation = m_slider->orientation();
    option.minimum = m_slider->minimum();
    option.maximum = m_slider->maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.singleStep = m_slider->singleStep();
    option.pageStep = m_slider->pageStep();
    option.upsideDown = m_slider->invertedAppearance();
    option.tickPosition = m_slider->tickPosition();
    option.subControls = QStyle::SC_SliderHandle;
    const QRect handle = m_slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_slider);
    // Slider and scale may have different parents: compare them on the window.
    const int sliderLeft = m_slider->mapTo(window(), QPoint()).x();
    const int ownLeft = mapTo(window(), QPoint()).x();
    return sliderLeft + handle.center().x() - ownLeft;
}

QSize SliderScale::sizeHint() const
{
    return QSize(m_slider ? m_slider->sizeHint().width() : 100, fontMetrics().height());
}

QSize SliderScale::minimumSizeHint() const
{
    return QSize(0, fontMetrics().height());
}

void SliderScale::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    for (int value : m_values) {
        const QString text = QString::number(value);
        const int w = metrics.horizontalAdvance(text);
        // The end numbers stay inside the widget.
        const int left = qBound(0, positionOf(value) - w / 2, qMax(0, width() - w));
        painter.drawText(QRect(left, 0, w, height()), Qt::AlignCenter, text);
    }
}

bool SliderScale::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as a plain object: the filter also sees the slider's last
    // events while it is being destroyed, when it is no longer a QSlider.
    if (watched == m_sliderObject && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        update();
    return QWidget::eventFilter(watched, event);
}
