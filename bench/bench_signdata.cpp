// Building the sign data after a save: the largest schedule the page limit
// allows (60 text pages) on a 12 x 4 board, from rendered text bitmaps; and
// the reading of those bitmaps alone (bitmapsOnly:1).
#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "platform/filesetcommit.h"
#include "schedule/picturefile.h"
#include "schedule/schedule.h"
#include "schedule/signdatabuilder.h"
#include "schedule/sttextform.h"
#include "schedule/textimage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

class QuietReporter : public Reporter
{
public:
    void showStatus(const QString &, int) override {}
    void addLogLine(const QString &, const QString &) override {}
    int showMessageBox(const MessageBoxRequest &) override { return MbFirst; }
};

constexpr int Width = 12;
constexpr int Height = 4;
constexpr int Texts = 20;
constexpr int PagesPerText = 3; // 60 pages in all

void BM_BuildSignData(benchmark::State &state)
{
    QTemporaryDir home;
    const QString exeDir = home.path() + QLatin1Char('/');
    for (const char *d : {"Data/Text", "Data/Image", "Data/Movie", "Data/Sch", "SD_Memory", "Sys"})
        QDir().mkpath(exeDir + QLatin1String(d));

    QuietReporter reporter;
    FLanguage language;
    language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
    _STSetup setup;
    setup.ModuleWidth = Width;
    setup.ModuleHeight = Height;
    setup.Direct = true;
    setup.ScheduleTime = true;
    Schedule schedule(setup, language, reporter);
    schedule.Folders.ExeDir = exeDir;

    // Each text: three normal pages of Hangul, rendered once as the editor would.
    QByteArray records;
    for (int t = 0; t < Texts; ++t) {
        const QString name = QStringLiteral("text%1.lag").arg(t);
        const QString path = exeDir + QStringLiteral("Data/Text/") + name;
        QFile lag(path);
        lag.open(QIODevice::WriteOnly);
        lag.write("{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
                  "{\\colortbl ;\\red255\\green255\\blue0;}\\f0\\fs48\\cf1 \\'b0\\'a1\\'b3\\'aa\\'b4\\'d9 "
                  "\\'b6\\'f3\\'b8\\'b6\\'b9\\'d9 \\'bb\\'e7\\'be\\'c6\\'c0\\'da \\'c2\\'f7\\'c4\\'ab\\par}");
        lag.close();
        _STTextForm layout;
        layout.FormKind = fkNormal;
        layout.FormCount = PagesPerText;
        layout.PartCount = 1;
        layout.SideFormSize = Width;
        QFile rbc(exeDir + QStringLiteral("Data/Text/text%1.rbc").arg(t));
        rbc.open(QIODevice::WriteOnly);
        rbc.write(layout.serialize());
        rbc.close();
        TFormTextImage::renderTextFile(path, Width, Height, exeDir, &reporter);

        _STSchItem item;
        item.No = quint8(t + 1);
        item.Send = 1;
        item.FileType = ftText;
        item.FileName = name;
        item.StartPage = t * PagesPerText;
        item.PageCount = PagesPerText;
        item.PartCount = 1;
        item.SideFormSize = Width;
        item.MainEffect = 1;
        item.MainDirect = 3;
        item.Speed = 20;
        item.Time = 2;
        records += item.serialize();
    }
    const QString schPath = exeDir + QStringLiteral("Data/Sch/big.Sch");
    QFile sch(schPath);
    sch.open(QIODevice::WriteOnly);
    sch.write(records);
    sch.close();

    SignDataBuilder builder(schedule);
    if (state.range(0) == 0) {
        for (auto _ : state) {
            if (!builder.BuildSignData(schPath))
                state.SkipWithError("build failed");
        }
    } else {
        // Only what the build reads of the rendered bitmaps, as it reads them.
        for (auto _ : state) {
            for (int t = 0; t < Texts; ++t) {
                if (!PictureFile::load(exeDir + QStringLiteral("Data/Text/text%1.bzp").arg(t)).ok())
                    state.SkipWithError("bitmap not read");
            }
        }
    }
    state.counters["pages"] = Texts * PagesPerText;
}
BENCHMARK(BM_BuildSignData)->ArgName("bitmapsOnly")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A sign data set in dir: a 1 MB frame file, its schedule and parameter
// block, and four animations of movieBytes in all.
QList<FileContent> signDataSet(const QTemporaryDir &dir, qsizetype movieBytes)
{
    QList<FileContent> set = {{dir.filePath("FRAME000.LMX"), QByteArray(1 << 20, 'f')},
                              {dir.filePath("SCHED000.LMX"), QByteArray(962, 's')},
                              {dir.filePath("PARAM000.LMX"), QByteArray(31, 'p')}};
    for (int m = 0; m < 4; ++m)
        set << FileContent{dir.filePath(QStringLiteral("MOVIE%1.lmx").arg(m, 3, 10, QLatin1Char('0'))),
                           QByteArray(movieBytes / 4, char('a' + m))};
    return set;
}

// Saving a sign data set over the last one: a frame file, its schedule and
// parameter block and animations of the given size in MB, each save
// replacing the files of the one before (their backups, journal and renames).
void BM_CommitSignDataSet(benchmark::State &state)
{
    QTemporaryDir dir;
    const qsizetype movieBytes = qsizetype(state.range(0)) << 20;
    QList<FileContent> set = signDataSet(dir, movieBytes);
    char round = 0;
    for (auto _ : state) {
        for (FileContent &f : set)
            if (!f.bytes.isEmpty())
                f.bytes[0] = round;
        ++round;
        if (!commitFileSet(set))
            state.SkipWithError("commit failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (movieBytes + (1 << 20)));
}
BENCHMARK(BM_CommitSignDataSet)->ArgName("movieMB")->Arg(0)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

// Bytes this process has read so far (from the disk or its cache).
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// The first save after a start: the set on the card is one this run did not
// write (the last build of an earlier run, or a card put in). With cold:1 the
// old files are first pushed out of the memory cache, so that whatever the
// save reads of them comes from the disk, as from a card read for the first
// time. readMB is what the save read per build.
void BM_FirstCommitOverForeignSet(benchmark::State &state)
{
    QTemporaryDir dir;
    const qsizetype movieBytes = qsizetype(state.range(0)) << 20;
    const bool cold = state.range(1) != 0;
    QList<FileContent> set = signDataSet(dir, movieBytes);
    char round = 0;
    qint64 read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Written by someone else: plain files, flushed, as an earlier run left them.
        for (const FileContent &f : std::as_const(set)) {
            QFile::remove(f.path);
            QFile old(f.path);
            if (!old.open(QIODevice::WriteOnly) || old.write(QByteArray(f.bytes.size(), 'o')) != f.bytes.size())
                state.SkipWithError("old set not written");
            old.flush();
            ::fsync(old.handle());
            if (cold)
                ::posix_fadvise(old.handle(), 0, 0, POSIX_FADV_DONTNEED);
            old.close();
        }
        for (FileContent &f : set)
            if (!f.bytes.isEmpty())
                f.bytes[0] = round;
        ++round;
        const qint64 before = bytesRead();
        state.ResumeTiming();
        if (!commitFileSet(set))
            state.SkipWithError("commit failed");
        state.PauseTiming();
        read += bytesRead() - before;
        state.ResumeTiming();
    }
    state.counters["readMB"] = double(read) / double(qMax<int64_t>(1, int64_t(state.iterations()))) / double(1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * (movieBytes + (1 << 20)));
}
BENCHMARK(BM_FirstCommitOverForeignSet)
    ->ArgNames({"movieMB", "cold"})
    ->ArgsProduct({{0, 16, 128}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
