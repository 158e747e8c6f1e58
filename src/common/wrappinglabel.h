#pragma once

#include <QLabel>

class QTextLayout;

// A label of plain text that wraps at word boundaries and, where a word (a
// long file path, say) is wider than the label by itself, inside the word.
// A QLabel lets such a word run past its edges.
class WrappingLabel : public QLabel
{
public:
    explicit WrappingLabel(QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Every line of the text as it wraps at this width.
    QStringList wrappedLines(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the text out in lines no wider than width; returns the height.
    qreal layOut(QTextLayout &layout, int width) const;
};
