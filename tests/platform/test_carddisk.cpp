// Saves cut short on a memory card whose driver answers otherwise than a
// disk of this machine: one that does not date a write, and FUSE exFAT,
// which ignores a time set without the access time and dates a write only in
// its step of time. The card's driver (tests/support/cardshim.cpp) is loaded
// into this run and stands in for it in one folder.
#include "platform/atomicfile.h"
#include "platform/commitrecord.h"
#include "platform/recordlock.h"
#include "support/signdataset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace signdataset;

// The card's driver in folder, of the kind given ("keeps", "stamps=<s>"),
// until the end of the scope.
class CardDriver
{
public:
    CardDriver(const QString &kind, const QString &folder)
    {
        qputenv("LUMOR_CARD_SHIM", (kind + QLatin1Char(':') + QDir(folder).canonicalPath()).toUtf8());
    }
    ~CardDriver() { qunsetenv("LUMOR_CARD_SHIM"); }
};

bool driverLoaded()
{
    return ::dlsym(RTLD_DEFAULT, "lumorCardShimLoaded") != nullptr;
}

// Before anything else runs, the run starts itself again with the driver
// loaded, however it was started (ctest, by hand, a debugger's run); a
// failed start goes on without it, and every test then says so.
[[gnu::constructor]] void loadTheDriver(int, char **argv, char **)
{
    if (driverLoaded() || qEnvironmentVariableIsSet("LUMOR_CARD_SHIM_TRIED"))
        return;
    QByteArray preload = LUMOR_CARD_SHIM;
    if (const char *before = ::getenv("LD_PRELOAD"); before && *before)
        preload += QByteArray(":") + before;
    ::setenv("LD_PRELOAD", preload.constData(), 1);
    ::setenv("LUMOR_CARD_SHIM_TRIED", "1", 1);
    ::execv("/proc/self/exe", argv);
}

#define ASSERT_DRIVER_LOADED() ASSERT_TRUE(driverLoaded()) << "the card's driver could not be loaded: " LUMOR_CARD_SHIM

// Writes bytes over the start of a file in place, as a program that opens it
// for writing without cutting it.
bool writeInPlace(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    if (fd >= 0)
        ::close(fd);
    return written;
}

} // namespace

// The disk is asked what it tells of a write, with the record held open or a
// file of the program's own: this machine's disk and FUSE exFAT date a write,
// a driver that keeps a file's time does not. The record's bytes stay as they
// were, and nothing else is left in the folder.
TEST(CardDisk, TheDiskIsAskedWhetherItDatesAWrite)
{
    ASSERT_DRIVER_LOADED();
    const struct {
        const char *what;
        QString driver; // "": this machine's disk
        bool dates;
    } rows[] = {
        {"this machine's disk", "", true},
        {"a driver that does not date a write", "keeps", false},
        {"FUSE exFAT, a write within its step of time", "stamps=" + QString::number(::time(nullptr)), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("FRAME000.LMX") + CommitJournalMarker);
        std::optional<CardDriver> driver;
        if (!row.driver.isEmpty())
            driver.emplace(row.driver, dir.path());
        // Written right now, as a start soon after a kill finds it.
        ASSERT_TRUE(writeAll(record, "R\tFRAME000.LMX.lumor-save-Ab12Cd\tFRAME000.LMX\tU\t-\n"));
        const QByteArray before = readAll(record);
        RecordLock held;
        ASSERT_EQ(held.take(record), RecordLock::Taken::Locked);
        EXPECT_EQ(held.diskDatesWrites(record), row.dates) << "asked with the record";
        RecordLock none;
        EXPECT_EQ(none.diskDatesWrites(record), row.dates) << "asked with a file of its own";
        EXPECT_EQ(readAll(record), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(record).fileName()});
    }
}

// A build killed once its record and FRAME000.LMX are in; the user then
// writes PARAM000.LMX (still the old file, its backup a second name of it)
// in place with as many bytes: on a card that does not date a write, nothing
// of the file tells it changed. The start replaces nothing on the strength
// of its times there: every file it would replace is kept aside as it is, the
// user's bytes with it, and the set ends all new.
TEST(CardDisk, ASameSizeWriteOnACardThatDoesNotDateItIsKept)
{
    ASSERT_DRIVER_LOADED();
    QTemporaryDir dir;
    writeOldSet(dir.path());
    const CardDriver driver("keeps", dir.path());
    ASSERT_TRUE(buildKilledBeforeRename(dir.path(), 3));
    ASSERT_TRUE(writeInPlace(dir.filePath("PARAM000.LMX"), "OLD PARAM000.LMX"));
    const Start start = startIn(dir.path());
    EXPECT_EQ(texts(start.problems), QStringList());
    EXPECT_EQ(setIn(dir.path()), "new|new|new|new");
    EXPECT_EQ(ourNamesIn(dir.path()), QStringList());
    const QList<QByteArray> kept = keptIn(dir.path()).values();
    EXPECT_TRUE(kept.contains("OLD PARAM000.LMX")) << "the user's bytes are lost";
    EXPECT_TRUE(kept.contains(oldBytes("SCHED000.LMX")));
    EXPECT_TRUE(kept.contains(oldBytes("MOVIE000.lmx")));
    int untimed = 0;
    for (const FileProblem &d : start.done)
        untimed += d.kind == K::KeptUntimed;
    EXPECT_EQ(untimed, 3) << texts(start.done).join(u'\n').toStdString();
}

// On FUSE exFAT, a start right after a build was killed (its record and
// FRAME000.LMX in, every write of the build within the card's step of time)
// completes the build as on any disk that dates a write: nothing kept aside,
// nothing said to be part old, part new.
TEST(CardDisk, AStartRightAfterAKillOnFuseExfatCompletesTheBuild)
{
    ASSERT_DRIVER_LOADED();
    QTemporaryDir dir;
    writeOldSet(dir.path());
    const CardDriver driver("stamps=" + QString::number(::time(nullptr)), dir.path());
    ASSERT_TRUE(buildKilledBeforeRename(dir.path(), 3));
    const Start start = startIn(dir.path());
    EXPECT_EQ(texts(start.problems), QStringList());
    EXPECT_EQ(kindsOf(start.done), QList<K>{K::Completed}) << texts(start.done).join(u'\n').toStdString();
    EXPECT_EQ(setIn(dir.path()), "new|new|new|new");
    EXPECT_EQ(ourNamesIn(dir.path()), QStringList());
    EXPECT_EQ(keptIn(dir.path()), (QMap<QString, QByteArray>()));
}
