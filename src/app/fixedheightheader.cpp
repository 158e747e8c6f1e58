/*
 * A horizontal header held at a fixed height, whose size hint is the sections' total length and
 * that height.
 */
#include "app/fixedheightheader.h"

FixedHeightHeader::FixedHeightHeader(int height, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setFixedHeight(height);
    // As the table view's own header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize FixedHeightHeader::sizeHint() const
{
    return {length(), height()};
}
