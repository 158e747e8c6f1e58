#include "app/statusclock.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

StatusClock::StatusClock(int designedWidth, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_designedWidth(designedWidth)
    , m_width(designedWidth)
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFrameShape(QFrame::Panel);
    m_label->setFrameShadow(QFrame::Sunken);
    m_label->setFixedSize(designedWidth, 0);
    // Opaque: a new text repaints the label, not the status bar under it.
    m_label->setAutoFillBackground(true);
    setFocusProxy(m_label);
}

int StatusClock::widthFor(const QString &text) const
{
    const QFontMetrics metrics = m_label->fontMetrics();
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    }
    QString widened = text;
    for (QChar &c : widened) {
        if (c.isDigit())
            c = widest;
    }
    // The frame, the label's margins and a space's room on either side.
    const int room = 2 * (m_label->frameWidth() + m_label->margin() + metrics.horizontalAdvance(QLatin1Char(' ')));
    return metrics.horizontalAdvance(widened) + room;
}

void StatusClock::setText(const QString &text)
{
    const int needed = widthFor(text);
    if (needed > m_width) {
        m_width = needed;
        updateGeometry();
    }
    m_label->setText(text);
}

QSize StatusClock::sizeHint() const
{
    return QSize(m_width, m_label->fontMetrics().height() + 2 * m_label->frameWidth());
}

void StatusClock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Fixed, the label's new texts never ask the status bar for a new layout.
    m_label->setFixedSize(size());
}

void StatusClock::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_width = std::max(m_designedWidth, widthFor(m_label->text()));
        updateGeometry();
    }
}
