// What the status bar's notice is made of: the first problem's words, how
// many more the log window has, and its path last.
#include "common/notice.h"
#include "language/filetexts.h"
#include "language/flanguage.h"

#include <gtest/gtest.h>

#include <algorithm>

// Each row builds a notice from a list of problems. Its text is the first problem's words, then a
// count of the rest when there is more than one, then ": " and the first problem's path if it has
// one. In "three with a path" the count is 3 - 1 = 2, so the clause says 2 more and moreShort is "
// (+2)". A single problem gets neither clause nor moreShort.
TEST(Notice, TheCountComesAfterTheFirstProblemsWordsAndBeforeItsPath)
{
    const NoticeItem sd{QStringLiteral("SD_Memory is not a folder but a file"), QStringLiteral("/p/SD_Memory")};
    const NoticeItem pathless{QStringLiteral("Something went wrong")};
    const NoticeItem other{QStringLiteral("Other"), QStringLiteral("/p/other")};
    // text and moreShort are what the notice should give; an empty QString in a row means the
    // notice gives an empty text or an empty short suffix.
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
        // korean picks the built-in language, which in the Korean row changes only the count
        // clause; the problem's own words and path pass through as given.
        const Notice notice = Notice::of(row.items, builtInLanguage(row.korean));
        EXPECT_EQ(notice.text().toStdString(), row.text.toStdString());
        EXPECT_EQ(notice.moreShort.toStdString(), row.moreShort.toStdString());
        // The "none" row expects empty text and an empty moreShort as well as isEmpty.
        EXPECT_EQ(notice.isEmpty(), row.items.isEmpty());
        if (!row.items.isEmpty()) {
            // Words and path come from the first item only, so in "two, the first without a path"
            // the second item's path is dropped.
            EXPECT_EQ(notice.words, row.items.constFirst().words);
            EXPECT_EQ(notice.path, row.items.constFirst().path);
        }
    }
}

// A notice that comes while another is still shown adds to the other's
// count, the other's words and path first; an empty one adds nothing, and
// after none a notice shows alone.
TEST(Notice, ALaterNoticeAddsItsProblemsToTheCountOfTheOneShown)
{
    const NoticeItem mixed{QStringLiteral("Files part old, part new"), QStringLiteral("/p/b.lag.lumor-commit")};
    const NoticeItem kept{QStringLiteral("Kept as note.lag.kept-1"), QStringLiteral("/p/note.lag")};
    const NoticeItem pathless{QStringLiteral("Something went wrong")};
    const struct {
        const char *name;
        bool korean;
        QList<NoticeItem> shown, later;
        QString text, moreShort;
    } rows[] = {
        {"one after one", false, {mixed}, {kept},
         QStringLiteral("Files part old, part new (and 1 more in the log window): /p/b.lag.lumor-commit"),
         QStringLiteral(" (+1)")},
        {"two after three", false, {mixed, kept, pathless}, {kept, pathless},
         QStringLiteral("Files part old, part new (and 4 more in the log window): /p/b.lag.lumor-commit"),
         QStringLiteral(" (+4)")},
        {"in Korean", true, {pathless}, {mixed, kept},
         QStringLiteral("Something went wrong (그 밖에 2개, 로그 창에 있습니다)"), QStringLiteral(" (+2)")},
        {"nothing after one", false, {mixed}, {}, QStringLiteral("Files part old, part new: /p/b.lag.lumor-commit"),
         {}},
        {"one after none", false, {}, {kept, pathless},
         QStringLiteral("Kept as note.lag.kept-1 (and 1 more in the log window): /p/note.lag"), QStringLiteral(" (+1)")},
        {"none after none", false, {}, {}, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const FLanguage &language = builtInLanguage(row.korean);
        // The shown notice goes first, so its words and path lead and the later one only adds to
        // the count: in "two after three" that is 3 + 2 - 1 = 4 others.
        const Notice notice = Notice::of(row.shown, language).followedBy(Notice::of(row.later, language), language);
        EXPECT_EQ(notice.text().toStdString(), row.text.toStdString());
        EXPECT_EQ(notice.moreShort.toStdString(), row.moreShort.toStdString());
        // What it counts is what the log window has besides its own problem.
        EXPECT_EQ(notice.others, std::max<qsizetype>(0, row.shown.size() + row.later.size() - 1));
    }
    // Added up over several notices, one at a time.
    const FLanguage &english = builtInLanguage(false);
    Notice notice = Notice::of({mixed}, english);
    // Each step adds one problem, so others goes from 0 to 1, 2 and 3 and the text says 3 more.
    for (int i = 0; i < 3; ++i)
        notice = notice.followedBy(Notice::of({kept}, english), english);
    EXPECT_EQ(notice.text(), QStringLiteral("Files part old, part new (and 3 more in the log window): /p/b.lag.lumor-commit"));
}
