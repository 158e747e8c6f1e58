// A power cut right after a save must not find a new name on an empty file:
// every save flushes the new file before the rename that makes it current,
// and the folder after it. Watched step by step for each kind of save.
#include "common/backupsave.h"
#include "platform/atomicfile.h"
#include "platform/filesetcommit.h"
#include "support/testfiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The steps of a save as the disk sees them: "flush PATH" and "rename FROM TO".
class StepLog
{
public:
    StepLog()
    {
        setFlushObserver([this](const QString &path) { steps << QStringLiteral("flush ") + clean(path); });
        setRenameObserver([this](const QString &from, const QString &to) {
            steps << QStringLiteral("rename ") + clean(from) + QLatin1Char(' ') + clean(to);
        });
    }
    ~StepLog()
    {
        setFlushObserver(nullptr);
        setRenameObserver(nullptr);
    }
    static QString clean(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

    // Every rename comes after a flush of what it moves and before a flush of
    // the folder it moves into; returns the renames seen.
    int expectFlushedAroundEachRename() const
    {
        int renames = 0;
        for (int i = 0; i < steps.size(); ++i) {
            if (!steps[i].startsWith(QLatin1String("rename ")))
                continue;
            ++renames;
            const QStringList parts = steps[i].split(QLatin1Char(' '));
            const QString from = parts.value(1);
            const QString folder = QFileInfo(parts.value(2)).absolutePath();
            bool before = false;
            for (int j = 0; j < i; ++j)
                before = before || steps[j] == QStringLiteral("flush ") + from;
            EXPECT_TRUE(before) << "not flushed before its rename: " << from.toStdString();
            EXPECT_EQ(steps.value(i + 1), QStringLiteral("flush ") + folder) << steps.join(u'\n').toStdString();
        }
        return renames;
    }

    QStringList steps;
};

} // namespace

TEST(FlushBeforeRename, EveryKindOfSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("lumor.ini"));
    const QString sch = dir.filePath(QStringLiteral("Week.Sch"));
    writeAll(ini, "old");
    writeAll(sch, "old");

    const struct {
        const char *name;
        std::function<bool()> save;
        int renames;
    } saves[] = {
        {"settings", [&] { return writeFileAtomically(ini, "new"); }, 1},
        {"schedule with its backup", [&] { return replaceWithBackup(sch, "new"); }, 2},
    };
    for (const auto &save : saves) {
        SCOPED_TRACE(save.name);
        StepLog log;
        ASSERT_TRUE(save.save());
        EXPECT_EQ(log.expectFlushedAroundEachRename(), save.renames);
    }

    // A text set: each new file flushed, the folder flushed with them and
    // their backups, the journal flushed and in place, then the renames
    // without a flush each, and one flush of the folder after the last: before
    // it, the journal still in place puts them in at the next start.
    {
        writeAll(dir.filePath(QStringLiteral("a.lag")), "old");
        writeAll(dir.filePath(QStringLiteral("a.rbc")), "old");
        StepLog log;
        ASSERT_TRUE(commitFileSet({{dir.filePath(QStringLiteral("a.lag")), "lag"},
                                   {dir.filePath(QStringLiteral("a.rbc")), "rbc"},
                                   {dir.filePath(QStringLiteral("a.bzp")), "bzp"}}));
        const QString folder = StepLog::clean(dir.path());
        QStringList steps;
        for (QString step : std::as_const(log.steps)) {
            step.replace(folder, QStringLiteral("F"));
            step.replace(QRegularExpression(QStringLiteral("lumor-save-[A-Za-z0-9]{6}")), QStringLiteral("lumor-save-*"));
            steps << step;
        }
        const QStringList expected = {
            "flush F/a.lag.lumor-save-*",
            "flush F/a.rbc.lumor-save-*",
            "flush F/a.bzp.lumor-save-*",
            "flush F",
            "flush F/a.lag.lumor-commit.lumor-save-*",
            "rename F/a.lag.lumor-commit.lumor-save-* F/a.lag.lumor-commit",
            "flush F",
            "rename F/a.lag.lumor-save-* F/a.lag",
            "rename F/a.rbc.lumor-save-* F/a.rbc",
            "rename F/a.bzp.lumor-save-* F/a.bzp",
            "flush F",
        };
        EXPECT_EQ(steps, expected) << steps.join(u'\n').toStdString();
        EXPECT_EQ(steps.filter(QStringLiteral("flush ")).size(), 7) << "one for each file and four for the set";
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("a.rbc"))), "rbc");
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("a.*lumor*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A feed file rewritten for every record a peer sends is renamed into place
    // like the others but waits for no flush, so a fast peer cannot make every
    // line cost several trips to the disk.
    {
        const QString feed = dir.filePath(QStringLiteral("ServerData.dat"));
        writeAll(feed, "old");
        StepLog log;
        ASSERT_TRUE(replaceWithBackup(feed, "new", nullptr, Durability::Kill));
        EXPECT_EQ(log.steps.filter(QStringLiteral("flush ")), QStringList()) << log.steps.join(u'\n').toStdString();
        EXPECT_EQ(log.steps.filter(QStringLiteral("rename ")).size(), 2);
        EXPECT_EQ(readAll(feed), "new");
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("ServerData.~dat"))), "old");
    }
}
