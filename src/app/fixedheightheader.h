#pragma once

#include <QHeaderView>

// The schedule grid's column heading row, whose height is the design's. The
// view asks its header for a size hint whenever columns or captions change,
// and Qt's own hint lays out every caption only to find a height that the
// fixed one then overrides; this hint is the fixed height at once.
class FixedHeightHeader : public QHeaderView
{
public:
    FixedHeightHeader(int height, QWidget *parent);

    QSize sizeHint() const override;
};
