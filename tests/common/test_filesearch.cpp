/*
 * Checks the prefix searches in a temporary folder of five files and one sub-folder.
 * CountFilesByPrefix matches the prefix case-sensitively. FindFileByPrefix and
 * FindFirstFileByPrefix ignore case, index entries in name order and return the full path with the
 * listed spelling. An empty or blank folder text is refused with -1 or "-1", while a missing
 * folder gives 0 or an empty string.
 */
#include "common/filesearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class FileSearch : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = tmp.path();
        // Created out of order on purpose: results follow the names, not creation.
        for (const char *name : {"userfont2.dat", "UserFont1.dat", "Info01.bmp", "readme.txt", ".hidden"})
            touch(folder + QLatin1Char('/') + QLatin1String(name));
        // The sub-folder counts as an entry too, as the expected counts show.
        ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("UserFontDir")));
    }

    QTemporaryDir tmp;
    QString folder;
};

TEST_F(FileSearch, CountIsCaseExact)
{
    const struct {
        const char *prefix;
        int count;
    } rows[] = {
        {"UserFont", 2},            // UserFont1.dat and the sub-folder
        {"userfont", 1},
        {"USERFONT", 0},
        {"", 6},                    // every entry, hidden ones too
        {"UserFont1.dat.longer", 0},
        {"유저", 0},
    };
    // With an empty prefix the count is 6: the five files, the hidden one among them, plus the
    // sub-folder.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.prefix);
        EXPECT_EQ(CountFilesByPrefix(folder, QString::fromUtf8(r.prefix)), r.count);
    }
}

TEST_F(FileSearch, FindIgnoresCaseAndKeepsListedCase)
{
    const QString p = folder + QLatin1Char('/');
    // Name order ignores case, so UserFont1.dat, userfont2.dat and UserFontDir are indexes 0, 1
    // and 2; a case-sensitive order would put UserFontDir before userfont2.dat.
    EXPECT_EQ(FindFileByPrefix(folder, QStringLiteral("USERfont"), 0), p + QStringLiteral("UserFont1.dat"));
    EXPECT_EQ(FindFileByPrefix(folder, QStringLiteral("USERfont"), 1), p + QStringLiteral("userfont2.dat"));
    EXPECT_EQ(FindFileByPrefix(folder, QStringLiteral("USERfont"), 2), p + QStringLiteral("UserFontDir"));
    EXPECT_EQ(FindFileByPrefix(folder, QStringLiteral("USERfont"), 3), QString());
    // An index out of range, a negative one included, gives an empty string, not the "-1" of a
    // refused folder.
    EXPECT_EQ(FindFileByPrefix(folder, QStringLiteral("USERfont"), -1), QString());
    EXPECT_EQ(FindFirstFileByPrefix(folder, QStringLiteral("info")), p + QStringLiteral("Info01.bmp"));
    EXPECT_EQ(FindFirstFileByPrefix(folder, QString()), p + QStringLiteral(".hidden"));
    EXPECT_EQ(FindFirstFileByPrefix(folder, QStringLiteral("Info01.bmp.x")), QString());
    // A trailing separator in the folder text is not doubled.
    EXPECT_EQ(FindFirstFileByPrefix(p, QStringLiteral("read")), p + QStringLiteral("readme.txt"));
}

TEST_F(FileSearch, RefusedAndMissingFolders)
{
    for (const QString &bad : {QString(), QStringLiteral(" ")}) {
        EXPECT_EQ(CountFilesByPrefix(bad, QStringLiteral("a")), -1);
        EXPECT_EQ(FindFileByPrefix(bad, QStringLiteral("a"), 0), QStringLiteral("-1"));
        EXPECT_EQ(FindFirstFileByPrefix(bad, QStringLiteral("a")), QStringLiteral("-1"));
    }
    const QString missing = folder + QStringLiteral("/nothing");
    // A folder that does not exist is not refused; it simply has no entries.
    EXPECT_EQ(CountFilesByPrefix(missing, QString()), 0);
    EXPECT_EQ(FindFileByPrefix(missing, QString(), 0), QString());
    EXPECT_EQ(FindFirstFileByPrefix(missing, QString()), QString());
    // Two blanks are an ordinary (here missing) folder name, not refused.
    EXPECT_EQ(CountFilesByPrefix(QStringLiteral("  "), QStringLiteral("zzzz-no-such")), 0);
}

} // namespace
