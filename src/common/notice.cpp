#include "common/notice.h"

#include "language/flanguage.h"

QString NoticeItem::text() const
{
    return path.isEmpty() ? words : words + QStringLiteral(": ") + path;
}

Notice Notice::of(const QList<NoticeItem> &items, const FLanguage &language)
{
    if (items.isEmpty())
        return {};
    Notice notice{items.constFirst().words, {}, {}, items.constFirst().path};
    if (const qsizetype others = items.size() - 1; others > 0) {
        notice.more = language.either(" (and %1 more in the log window)", " (그 밖에 %1개, 로그 창에 있습니다)").arg(others);
        notice.moreShort = QStringLiteral(" (+%1)").arg(others);
    }
    return notice;
}

QString Notice::text() const
{
    return NoticeItem{words + more, path}.text();
}
