/*
 * Measures and paints the label's text itself with QTextLayout, so a word wider than the label
 * breaks inside the word. heightForWidth, wrappedLines and paintEvent all go through layOut, so
 * the height asked for, the lines reported and the lines drawn come from one wrapping.
 */
#include "common/wrappinglabel.h"

#include <QPainter>
#include <QTextLayout>

WrappingLabel::WrappingLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

qreal WrappingLabel::layOut(QTextLayout &layout, int width) const
{
    QString text = this->text();
    // QTextLayout breaks a line at QChar::LineSeparator, so each newline becomes one to keep the
    // text's own breaks.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal leading = fontMetrics().leading();
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int WrappingLabel::heightForWidth(int width) const
{
    QTextLayout layout;
    const QMargins m = contentsMargins();
    // Margins come off the width before the layout and go back on the height, which is rounded up.
    return qCeil(layOut(layout, width - m.left() - m.right())) + m.top() + m.bottom();
}

QStringList WrappingLabel::wrappedLines(int width) const
{
    QTextLayout layout;
    layOut(layout, width);
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i)
        lines << layout.text().mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength());
    return lines;
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    const QRect area = contentsRect();
    QTextLayout layout;
    const qreal height = layOut(layout, area.width());
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - height;
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}
