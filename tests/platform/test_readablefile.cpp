/*
 * Checks that ReadableFile refuses, at construction, every path that is not a readable regular
 * file, and that it gives a reason. It also checks that IniFile and completeInterruptedCommits
 * report the same refusal. The parameterized suite runs once for each NotAFile kind, with a
 * HangWatchdog around any open that might block. The plain tests cover reading a regular file and
 * a link to it, missing paths, and a file that grows past its bound after opening.
 */
#include "platform/filesetcommit.h"
#include "platform/inifile.h"
#include "platform/readablefile.h"
#include "support/notafile.h"
#include "support/testfiles.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReadableFileRefuses : public ::testing::TestWithParam<NotAFile>
{
protected:
    QTemporaryDir dir;
    // The path lies in a Sys subfolder of a temporary folder that exists only for this test.
    QString path = dir.filePath(QStringLiteral("Sys/thing.rbc"));
};

// The opener refuses each at once, before a byte is read, and says so.
TEST_P(ReadableFileRefuses, AtOnceNamingTheFileAndWhy)
{
    // One byte over the Record bound, so the OverSize kind exceeds it.
    ASSERT_TRUE(makeNotAFile(GetParam(), path, ReadableFile::maxBytes(ReadableFile::Kind::Record) + 1));
    // The watchdog is named for the kind being opened, so a hang is reported against that kind.
    const HangWatchdog watchdog(std::string("opening a ") + notAFileName(GetParam()));
    ReadableFile file(path, ReadableFile::Kind::Record);
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(file.failed());
    EXPECT_TRUE(file.readAll().isEmpty());
    EXPECT_TRUE(file.read(10).isEmpty());
    char byte = 0;
    // On a refused file, readAt gives -1 rather than 0.
    EXPECT_EQ(file.readAt(0, &byte, 1), -1);
    EXPECT_EQ(file.device(), nullptr);
    // The message uses only the file name, not the full path, followed by the reason.
    EXPECT_EQ(file.message(), QStringLiteral("thing.rbc ") + file.reason());
    EXPECT_TRUE(file.reason().startsWith(refusalWords(GetParam()))) << file.reason().toStdString();
    EXPECT_FALSE(file.reason(true).isEmpty());
    if (GetParam() == NotAFile::OverSize) {
        // 65536 is the Record bound as this message reports it.
        EXPECT_EQ(file.reason(), QStringLiteral("is larger than 65536 bytes"));
    }
}

// The profile reader and the journal reader are two of its users in this layer.
TEST_P(ReadableFileRefuses, ByTheProfileAndJournalReaders)
{
    const QString ini = dir.filePath(QStringLiteral("lumor.ini"));
    ASSERT_TRUE(makeNotAFile(GetParam(), ini, ReadableFile::maxBytes(ReadableFile::Kind::Settings) + 1));
    const QString journal = dir.filePath(QStringLiteral("t.lag.lumor-commit"));
    ASSERT_TRUE(makeNotAFile(GetParam(), journal, ReadableFile::maxBytes(ReadableFile::Kind::Journal) + 1));
    const HangWatchdog watchdog(std::string("reading a ") + notAFileName(GetParam()));

    IniFile profile(ini);
    EXPECT_FALSE(profile.load());
    EXPECT_EQ(profile.loadError(), QStringLiteral("lumor.ini ") + ReadableFile(ini, ReadableFile::Kind::Settings).reason());
    EXPECT_TRUE(profile.loadError().contains(refusalWords(GetParam()))) << profile.loadError().toStdString();

    QStringList problems;
    // No commit is completed, and the refused journal gives exactly one problem.
    EXPECT_EQ(completeInterruptedCommits(dir.path(), &problems), 0);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(QStringLiteral("t.lag.lumor-commit"))) << problems.first().toStdString();
    // For OverSize, only the journal's name is checked in the problem text, not the refusal words.
    if (GetParam() != NotAFile::OverSize) {
        EXPECT_TRUE(problems.first().contains(refusalWords(GetParam()))) << problems.first().toStdString();
    }
    // The journal must be left in place. A dangling link reports false from exists, hence the
    // isSymLink check.
    EXPECT_TRUE(QFileInfo::exists(journal) || QFileInfo(journal).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ReadableFileRefuses, ::testing::ValuesIn(EveryNotAFile),
                         [](const auto &info) {
                             // Test names built from parameters may hold only letters, digits and
                             // underscores, so every other character becomes '_'.
                             std::string name = notAFileName(info.param);
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(ReadableFile, ReadsARegularFileAsItIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("real.bin"));
    ASSERT_TRUE(writeAll(path, "0123456789"));
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    ASSERT_TRUE(QFile::link(path, link));
    for (const QString &p : {path, link}) {
        ReadableFile file(p, ReadableFile::Kind::Record);
        ASSERT_TRUE(file.isOpen()) << file.message().toStdString();
        EXPECT_EQ(file.size(), 10);
        char two[2] = {};
        EXPECT_EQ(file.readAt(4, two, 2), 2);
        EXPECT_EQ(QByteArray(two, 2), "45");
        // read(3) starts at offset 0, because the earlier readAt did not move the position.
        EXPECT_EQ(file.read(3), "012"); // readAt does not move
        EXPECT_EQ(file.readAll(), "3456789");
        // A second readAll at the end gives nothing, and this is not counted as a failure.
        EXPECT_TRUE(file.readAll().isEmpty());
        EXPECT_FALSE(file.failed());
        EXPECT_TRUE(file.reason().isEmpty());
        EXPECT_TRUE(file.reasonSuffix().isEmpty());
    }
    ReadableFile whole(path, ReadableFile::Kind::Record);
    // device reads the whole content from the start.
    QIODevice *device = whole.device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->readAll(), "0123456789");
}

TEST(ReadableFile, MissingIsMissing)
{
    QTemporaryDir dir;
    // A path whose parent folder is missing, and an empty path, are both reported as Missing too.
    for (const QString &p : {dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("none/none")), QString()}) {
        ReadableFile file(p, ReadableFile::Kind::Settings);
        EXPECT_EQ(file.refusal(), ReadableFile::Refusal::Missing) << p.toStdString();
        EXPECT_EQ(file.reason(), QStringLiteral("does not exist"));
    }
    // A missing profile is an empty one, as before.
    IniFile profile(dir.filePath(QStringLiteral("none.ini")));
    // A missing profile loads successfully, as an empty one.
    EXPECT_TRUE(profile.load());
    EXPECT_TRUE(profile.loadError().isEmpty());
}

// A file that grows past its bound between the look and the read is refused too.
TEST(ReadableFile, AFileGrownPastItsBoundWhileReadIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grows.rbc"));
    ASSERT_TRUE(writeAll(path, "small"));
    ReadableFile file(path, ReadableFile::Kind::Record);
    ASSERT_TRUE(file.isOpen());
    QFile grow(path);
    ASSERT_TRUE(grow.open(QIODevice::Append));
    // Appending maxBytes bytes to the 5 already there puts the file 5 bytes over its bound.
    // readAll then refuses it with TooLarge even though the open succeeded.
    grow.write(QByteArray(ReadableFile::maxBytes(ReadableFile::Kind::Record), 'x'));
    grow.close();
    EXPECT_TRUE(file.readAll().isEmpty());
    EXPECT_EQ(file.refusal(), ReadableFile::Refusal::TooLarge);
}

} // namespace
