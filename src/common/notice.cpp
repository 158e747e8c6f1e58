/*
 * Builds the status bar's notice from problem items: the first item's words and path, plus a count
 * of the others in a long form in the language in use and a short form.
 */
#include "common/notice.h"

#include "language/flanguage.h"

QString NoticeItem::text() const
{
    return path.isEmpty() ? words : words + QStringLiteral(": ") + path;
}

namespace {

// words and path with the count of others after them.
Notice counted(const QString &words, const QString &path, qsizetype others, const FLanguage &language)
{
    Notice notice{words, {}, {}, path, others};
    if (others > 0) {
        notice.more = language.either(" (and %1 more in the log window)", " (그 밖에 %1개, 로그 창에 있습니다)").arg(others);
        notice.moreShort = QStringLiteral(" (+%1)").arg(others);
    }
    return notice;
}

} // namespace

Notice Notice::of(const QList<NoticeItem> &items, const FLanguage &language)
{
    if (items.isEmpty())
        return {};
    return counted(items.constFirst().words, items.constFirst().path, items.size() - 1, language);
}

Notice Notice::followedBy(const Notice &later, const FLanguage &language) const
{
    if (later.isEmpty())
        return *this;
    if (isEmpty())
        return later;
    // The count adds this notice's others, then later's first problem, then later's others: 2
    // others followed by a notice with 1 other gives 2 + 1 + 1 = 4.
    return counted(words, path, others + 1 + later.others, language);
}

QString Notice::text() const
{
    return NoticeItem{words + more, path}.text();
}
