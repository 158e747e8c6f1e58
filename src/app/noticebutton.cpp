#include "app/noticebutton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

const QChar kEllipsis(0x2026);
// Fewer characters than this of the words or of the path tell nothing.
constexpr qsizetype kFewest = 6;

// before, text and after on one line within width, text cut (mode) as little
// as that needs; empty when fewer than fewest of its characters would stay.
QString cutToFit(const QFontMetrics &metrics, const QString &before, const QString &text, const QString &after,
                 Qt::TextElideMode mode, int width, qsizetype fewest = kFewest)
{
    // A cut measured alone may come out a pixel wider beside its neighbours.
    for (int room = width - metrics.horizontalAdvance(before + after); room > 0; --room) {
        QString cut = metrics.elidedText(text, mode, room);
        // Words cut after a space end in "word…", not "word …".
        while (cut != text && cut.endsWith(QStringLiteral(" ") + kEllipsis))
            cut.remove(cut.size() - 2, 1);
        const qsizetype kept = cut == text ? cut.size() : cut.size() - 1;
        if (kept < std::min(fewest, text.size()))
            return {};
        const QString line = before + cut + after;
        if (metrics.horizontalAdvance(line) <= width)
            return line;
    }
    return {};
}

} // namespace

QString fittedNotice(const Notice &notice, const QFontMetrics &metrics, int width)
{
    const QString whole = notice.text();
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    if (!notice.path.isEmpty()) {
        const QString lead = notice.words + notice.more + QStringLiteral(": ");
        if (const QString line = cutToFit(metrics, lead, notice.path, {}, Qt::ElideMiddle, width); !line.isEmpty())
            return line;
        if (metrics.horizontalAdvance(lead + kEllipsis) <= width)
            return lead + kEllipsis;
    }
    for (const QString &more : {notice.more, notice.moreShort}) {
        if (const QString line = cutToFit(metrics, {}, notice.words, more, Qt::ElideRight, width); !line.isEmpty())
            return line;
    }
    // A bar narrower still keeps the count beside what it can of the words.
    if (const QString line = cutToFit(metrics, {}, notice.words, notice.moreShort, Qt::ElideRight, width, 1);
        !line.isEmpty())
        return line;
    return metrics.elidedText(notice.words + notice.moreShort, Qt::ElideRight, width);
}

NoticeButton::NoticeButton(QWidget *parent)
    : QPushButton(parent)
{
}

void NoticeButton::setNotice(const Notice &notice, const QString &hint)
{
    m_notice = notice;
    if (notice.isEmpty()) {
        hide();
        setText(QString());
        setToolTip(QString());
        setAccessibleName(QString());
        setAccessibleDescription(QString());
        return;
    }
    const QString whole = notice.text();
    // Told as rich text always, so that nothing in a name is taken for markup.
    setToolTip(QStringLiteral("<p>%1</p><p>%2</p>").arg(whole.toHtmlEscaped(), hint.toHtmlEscaped()));
    // A screen reader reads the whole notice, as text, not the tool tip's markup.
    setAccessibleName(whole);
    setAccessibleDescription(hint);
    fit();
    show();
}

int NoticeButton::textRoom() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
}

void NoticeButton::fit()
{
    if (m_notice.isEmpty())
        return;
    // A '&' in a file name is no mnemonic.
    setText(fittedNotice(m_notice, fontMetrics(), textRoom()).replace(QLatin1Char('&'), QLatin1String("&&")));
}

void NoticeButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    fit();
}

void NoticeButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}
