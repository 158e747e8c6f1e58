// What the status bar's notice is made of: the first problem's words, how
// many more the log window has, and its path last.
#include "common/notice.h"
#include "language/filetexts.h"

#include <gtest/gtest.h>

TEST(Notice, TheCountComesAfterTheFirstProblemsWordsAndBeforeItsPath)
{
    const NoticeItem sd{QStringLiteral("SD_Memory is not a folder but a file"), QStringLiteral("/p/SD_Memory")};
    const NoticeItem pathless{QStringLiteral("Something went wrong")};
    const NoticeItem other{QStringLiteral("Other"), QStringLiteral("/p/other")};
    const struct {
        const char *name;
        bool korean;
        QList<NoticeItem> items;
        QString text, moreShort;
    } rows[] = {
        {"one with a path", false, {sd}, QStringLiteral("SD_Memory is not a folder but a file: /p/SD_Memory"), {}},
        {"three with a path", false, {sd, other, pathless},
         QStringLiteral("SD_Memory is not a folder but a file (and 2 more in the log window): /p/SD_Memory"),
         QStringLiteral(" (+2)")},
        {"three in Korean", true, {sd, other, pathless},
         QStringLiteral("SD_Memory is not a folder but a file (그 밖에 2개, 로그 창에 있습니다): /p/SD_Memory"),
         QStringLiteral(" (+2)")},
        {"one without a path", false, {pathless}, QStringLiteral("Something went wrong"), {}},
        {"two, the first without a path", false, {pathless, sd},
         QStringLiteral("Something went wrong (and 1 more in the log window)"), QStringLiteral(" (+1)")},
        {"none", false, {}, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Notice notice = Notice::of(row.items, builtInLanguage(row.korean));
        EXPECT_EQ(notice.text().toStdString(), row.text.toStdString());
        EXPECT_EQ(notice.moreShort.toStdString(), row.moreShort.toStdString());
        EXPECT_EQ(notice.isEmpty(), row.items.isEmpty());
        if (!row.items.isEmpty()) {
            EXPECT_EQ(notice.words, row.items.constFirst().words);
            EXPECT_EQ(notice.path, row.items.constFirst().path);
        }
    }
}
