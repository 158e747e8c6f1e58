/*
 * Cuts board-sized pages out of one text bitmap decoded up front, using the sheet worked out once
 * from the layout and the board width in 16-pixel modules. page() checks that the bitmap file
 * still exists and turns the cut into LED colours.
 */
#include "content/textpages.h"

#include "content/ledpicture.h"

#include <QFileInfo>
#include <QPainter>

TextPages::TextPages(QImage bitmap, QString path, const _STTextForm &layout, QSize board, bool direct)
    : m_bitmap(bitmap.convertToFormat(QImage::Format_RGB32)),
      m_path(std::move(path)),
      m_sheet(TFormTextImage::sheetOf(layout, board.width() / 16)),
      m_board(board),
      m_direct(direct)
{
}

QImage TextPages::pagePicture(int pageNo) const
{
    const int h = m_board.height();
    QImage out(m_board, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    // Source mode copies the bitmap's pixels as they are rather than blending them over the black
    // fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_sheet.sideWidth > 0)
        painter.drawImage(QPoint(0, 0), m_bitmap, QRect(0, 0, m_sheet.sideWidth, h));
    painter.drawImage(QPoint(m_sheet.sideWidth, 0), m_bitmap, QRect(m_sheet.pageX(pageNo), 0, m_sheet.pageWidth, h));
    return out;
}

std::optional<QImage> TextPages::page(int pageNo)
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    return ledPicture(pagePicture(pageNo), m_board, m_direct);
}
