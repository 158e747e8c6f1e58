#pragma once

#include <QWidget>

class QLabel;

// The status bar's clock panel. It is as wide as the widest text it has had
// to show (every digit counted as the widest one, so the seconds ticking on
// never need more room) and at least its designed width; its label fills it
// at a fixed size. A tick then changes the label's text and nothing else: the
// status bar is neither laid out nor painted again, only the clock's text.
class StatusClock : public QWidget
{
public:
    StatusClock(int designedWidth, QWidget *parent);

    // The panel's label, which shows the text.
    QLabel *label() const { return m_label; }
    // Shows the text, widening the panel first when it needs more room.
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The width the label needs for text, digits counted at the widest.
    int widthFor(const QString &text) const;

    QLabel *m_label;
    int m_designedWidth;
    int m_width; // the widest text's so far
};
