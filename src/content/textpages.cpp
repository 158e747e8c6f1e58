#include "content/textpages.h"

#include "content/ledpicture.h"

#include <QFileInfo>
#include <QPainter>

TextPages::TextPages(QImage bitmap, QString path, int formKind, int sideModules, QSize board, bool direct)
    : m_bitmap(bitmap.convertToFormat(QImage::Format_RGB32)),
      m_path(std::move(path)),
      m_formKind(formKind),
      m_sideModules(sideModules),
      m_board(board),
      m_direct(direct)
{
}

QImage TextPages::pagePicture(int pageNo) const
{
    const int w = m_board.width(), h = m_board.height();
    QImage out(m_board, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_formKind == 1 || m_formKind == 2) {
        const int fixed = std::clamp(m_sideModules * 16, 0, w);
        const int moving = w - fixed;
        painter.drawImage(QPoint(0, 0), m_bitmap, QRect(0, 0, fixed, h));
        painter.drawImage(QPoint(fixed, 0), m_bitmap, QRect(fixed + pageNo * moving, 0, moving, h));
    } else {
        painter.drawImage(QPoint(0, 0), m_bitmap, QRect(pageNo * w, 0, w, h));
    }
    return out;
}

std::optional<QImage> TextPages::page(int pageNo)
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    return ledPicture(pagePicture(pageNo), m_board, m_direct);
}
