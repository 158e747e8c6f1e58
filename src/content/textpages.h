#pragma once

#include "content/previewcontent.h"
#include "schedule/textimage.h"

#include <QImage>
#include <QSize>
#include <QString>

// The pages of a rendered text (.bzp): the pages lie side by side at full board
// width, or, for the layouts with a fixed part at the left (form kinds 1 and
// 2), the fixed part is stored once, followed by the moving part of each page
// (cut as the sign data build cuts it, TFormTextImage::sheetOf). The bitmap is
// decoded once; a page is cut out of it when the text moves on.
class TextPages : public PreviewContent
{
public:
    TextPages(QImage bitmap, QString path, const _STTextForm &layout, QSize board, bool direct);

    // Page pageNo (from 0) in LED colours; empty when the text's bitmap file
    // has gone since the text was loaded.
    std::optional<QImage> page(int pageNo) override;

    // The board-sized picture of a page, before the LED colours.
    QImage pagePicture(int pageNo) const;

private:
    QImage m_bitmap;
    QString m_path;
    TFormTextImage::Sheet m_sheet;
    QSize m_board;
    bool m_direct = true;
};
