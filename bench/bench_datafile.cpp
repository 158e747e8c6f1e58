// The polled data file against producers, on virtual time: how many frames
// reach the sign per poll, how many are torn, how long a change takes to get
// there, and what an unchanged file costs.
// Producers:
//   rename    a new file renamed over the old one every E ms
//   halves    the file rewritten in place in two halves, a pause between
//             them and a rest after (in ms, each from a range)
//   once      one change to a file that then holds still (renamed in, or
//             written in place), at 20 points of the poll's cycle
//   idle      nothing changes: looks at the file (stat and its kin, counted
//             in the C library) and timer wake-ups per minute
//   rename, then halves   a whole version renamed in and at once (before the
//             program runs again) the next one written in place through the
//             same name in two halves 0.5-1.5 s apart
// With "real" (bench_datafile real [seconds]) it runs on the real clock
// instead, a producer in another process renaming a new file over the data
// file every 1.5 s while other names in its folder are renamed 550 times a
// second, or another file in it is written 3,000 times a second: frames,
// torn frames, and this process's processor time and wake-ups (voluntary
// context switches) per minute.
// Each generation of the file carries its own readings, so a frame at the
// sign tells which generation it is, or that it is none (torn). The file's
// times follow the producer's clock (one of its seconds is one of the
// virtual time), a day ahead of the real one. The sign is the simulated one
// on a pty: a frame costs no virtual time, so the delays are the feed's own.
// The same file builds against earlier versions of the feed.
// Run: bench_datafile [real [seconds]]
#include "common/reporter.h"
#include "common/setup.h"
#include "common/virtualtimesource.h"
#include "control/datafilefeed.h"
#include "control/envdisplay.h"
#include "control/feedcontext.h"
#include "control/linkgate.h"
#include "language/flanguage.h"
#include "peers/simsign.h"
#include "signlink/signlinks.h"
#include "signlink/signlinktarget.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"
#include "support/countedtime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <functional>
#include <csignal>
#include <ctime>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

void watchLooksAt(const std::string &path);
long looksSoFar();

namespace {

class QuietReporter : public Reporter
{
public:
    void showStatus(const QString &, int) override {}
    void addLogLine(const QString &, const QString &) override {}
    int showMessageBox(const MessageBoxRequest &) override { return MbFirst; }
};

constexpr int Leading = 20; // bytes before the record

QByteArray record(int g)
{
    QByteArray rec(80, '\0');
    const auto word = [&rec](int at, int v) {
        rec[at] = char(v & 0xFF);
        rec[at + 1] = char((v >> 8) & 0xFF);
    };
    rec[2] = 5;
    rec[3] = char(g / 65536);
    rec[4] = char(g % 24);
    word(16, 35);
    word(20, 1200);
    word(22, g % 65536);        // CO: in the first piece
    word(30, 4);
    word(32, 140);
    word(46, (g * 7) % 65536); // fine dust: in the second piece
    return rec;
}

QByteArray whole(int g)
{
    return QByteArray(Leading, 'h') + record(g);
}

struct Result {
    int polls = 0;
    int frames = 0;
    int torn = 0;
    std::vector<qint64> delays; // from the write of a frame's generation to the frame
    qint64 ranMs = 0;
    long looks = -1; // not counted: -1
    qint64 wakeUps = -1;
};

class Run
{
public:
    // name: the data file's name (folder/text.dat when empty); file: the
    // producer's file (the same when empty).
    Run(const QString &folder, const QString &pty, int periodS, const QString &name = {}, const QString &file = {},
        bool realClock = false)
    {
        m_path = name.isEmpty() ? folder + QStringLiteral("/text.dat") : name;
        m_file = file.isEmpty() ? m_path : file;
        if (!QFileInfo(m_path).isSymLink()) // a link made for the run stays
            QFile::remove(m_path);
        QFile::remove(m_file);
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        time.setQuietMs(20);
        setup.ComKind = false;
        setup.Controler1 = 5;
        setup.PortUse1 = pty;
        setup.BaudRate1 = -1;
        setup.DataFile = m_path;
        setup.ReceiveGolfTime = periodS;
        setup.ReceiveAuto = true;
        setup.DataTime = QStringLiteral("20000101000000");
        protocol.setReporter(&reporter);
        protocol.setTimeSource(realClock ? &TimeSource::system() : &time);
        ProtocolOptions options;
        options.Controler1 = setup.Controler1;
        protocol.setOptions(options);
        links = std::make_unique<SignLinks>(protocol, reporter, language, setup);
        links->setSignList(&signs);
        connected = links->ConnectSign(SignLinkTarget::configuredSign(setup), false) == LinkOutcome::Connected;
        gate = std::make_unique<LinkGate>(protocol);
        context = std::make_unique<FeedContext>(
            FeedContext{setup, signs, *links, protocol, reporter, language, folder, *gate});
        feed = std::make_unique<DataFileFeed>(*context);
        QObject::connect(feed.get(), &DataFileFeed::polled, [this] { ++result.polls; });
    }
    ~Run()
    {
        feed.reset();
        links->closeSignLinks();
        protocol.setTimeSource(nullptr);
    }

    // The frames the sign gets from now on are counted against the generations written.
    void watch(SimSign &sign)
    {
        m_watch = QObject::connect(&sign, &SimSign::frameReceived, [this](const SimSign::Frame &f) {
            if (f.command != 'U')
                return;
            ++result.frames;
            for (int g = int(m_blocks.size()); g < int(m_writtenAt.size()); ++g)
                m_blocks.push_back(EnvDisplay::BuildEnvDisplay(_STMeasureRec::parse(record(g)),
                                                               EnvDisplay::Limits::from(setup)));
            const auto at = std::find(m_blocks.begin(), m_blocks.end(), f.data);
            if (at == m_blocks.end()) {
                ++result.torn;
                return;
            }
            result.delays.push_back(time.nowMs() - m_writtenAt[size_t(at - m_blocks.begin())]);
        });
    }
    void unwatch() { QObject::disconnect(m_watch); }

    // Generation g is complete from now on.
    void wrote(int g)
    {
        if (int(m_writtenAt.size()) <= g)
            m_writtenAt.resize(size_t(g) + 1, -1);
        m_writtenAt[size_t(g)] = time.nowMs();
        stamp();
    }
    void stamp() { stamp(m_path); }
    void stamp(const QString &file)
    {
        const qint64 ms = m_clock.toMSecsSinceEpoch() + time.nowMs();
        const timespec times[2] = {{0, UTIME_OMIT}, {ms / 1000, (ms % 1000) * 1000000}};
        ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
    }
    // Written whole under another name, then renamed over the file.
    void rename(int g)
    {
        const QString temp = m_file + QStringLiteral(".new");
        QFile f(temp);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(whole(g));
        f.close();
        stamp(temp);
        ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_file).constData());
        if (int(m_writtenAt.size()) <= g)
            m_writtenAt.resize(size_t(g) + 1, -1);
        m_writtenAt[size_t(g)] = time.nowMs();
    }
    // Piece 0 or 1 of generation g, written in place.
    void piece(int g, int which)
    {
        const QByteArray b = whole(g);
        const int cut = Leading + 30; // after CO, before fine dust
        QFile f(m_path);
        if (f.open(QIODevice::ReadWrite)) {
            f.seek(which == 0 ? 0 : cut);
            f.write(which == 0 ? b.left(cut) : b.mid(cut));
        }
        f.close();
        if (which == 1)
            wrote(g);
        else
            stamp();
    }
    // The producer's own calls are not the feed's wake-ups.
    void at(qint64 ms, std::function<void()> fn)
    {
        time.VirtualTimeSource::callAfter(ms - time.nowMs(), nullptr, std::move(fn));
    }
    void runTo(qint64 ms) { time.advance(ms - time.nowMs()); }

    QString m_path;
    QString m_file;
    FLanguage language;
    QuietReporter reporter;
    CountedTime time;
    _STSetup setup;
    SignList signs;
    SignProtocol protocol;
    std::unique_ptr<SignLinks> links;
    std::unique_ptr<LinkGate> gate;
    std::unique_ptr<FeedContext> context;
    std::unique_ptr<DataFileFeed> feed;
    Result result;
    bool connected = false;

private:
    // On a whole second, so that every run finds the same files in the same
    // second; ahead of the real clock, so that a write in place never leaves
    // the change time after the time of last change.
    QDateTime m_clock = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 86400);
    std::vector<qint64> m_writtenAt;
    std::vector<QByteArray> m_blocks;
    QMetaObject::Connection m_watch;
};

qint64 median(std::vector<qint64> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QByteArray seconds(qint64 ms)
{
    return ms < 0 ? QByteArray("-") : QByteArray::number(ms / 1000.0, 'f', 2);
}

void print(const char *producer, const char *every, int periodS, const Result &r)
{
    const qint64 longest = r.delays.empty() ? -1 : *std::max_element(r.delays.begin(), r.delays.end());
    const auto perMinute = [&r](double n) {
        return n < 0 ? QByteArray("-") : QByteArray::number(n * 60000.0 / double(r.ranMs), 'f', 1);
    };
    std::printf("| %s | %s | %d s | %.0f s | %d | %d | %d | %s | %s | %s | %s |\n", producer, every, periodS,
                r.ranMs / 1000.0, r.polls, r.frames, r.torn, seconds(median(r.delays)).constData(),
                seconds(longest).constData(), perMinute(double(r.looks)).constData(),
                perMinute(double(r.wakeUps)).constData());
    std::fflush(stdout);
}

// Runs one producer: schedule() sets its writes up to the end of the run.
Result runCase(SimSign &sign, const QString &folder, const QString &pty, int periodS, int runS,
               const std::function<void(Run &)> &schedule, const QString &name = {}, const QString &file = {})
{
    Run run(folder, pty, periodS, name, file);
    if (!run.connected) {
        std::fprintf(stderr, "bench_datafile: cannot open %s\n", qPrintable(pty));
        std::exit(1);
    }
    sign.setTimeSource(&run.time);
    run.watch(sign);
    run.feed->setTimerOn(true);
    if (QFileInfo(QFileInfo(run.m_file).absolutePath()).isDir())
        run.rename(0);
    schedule(run);
    watchLooksAt(QFile::encodeName(run.m_path).toStdString());
    const qint64 woken = run.time.wakeUps;
    run.runTo(qint64(runS) * 1000);
    run.result.ranMs = qint64(runS) * 1000;
    run.result.polls = runS / periodS; // the polls due
    run.result.looks = looksSoFar();
    run.result.wakeUps = run.time.wakeUps - woken;
    watchLooksAt(std::string());
    run.unwatch();
    sign.setTimeSource(nullptr);
    return run.result;
}

// ------------------------------------------------------------ on the real clock

// The producer, in a process of its own: a new file renamed over the data
// file every 1.5 s, and meanwhile, every 10 ms, other names in the folder
// renamed over (namesPerS a second) or another file in it written
// (writesPerS a second). Generation g of the data file is whole(g).
pid_t startProducer(const QString &folder, int namesPerS, int writesPerS)
{
    const std::string dir = QFile::encodeName(folder).toStdString();
    std::vector<QByteArray> versions;
    for (int g = 0; g < 1000; ++g)
        versions.push_back(whole(g));
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // ends with the bench, however it ends
    const std::string data = dir + "/text.dat", temp = dir + "/text.dat.new";
    const std::string other = dir + "/other.dat", otherTemp = dir + "/other.tmp";
    const int log = ::open((dir + "/other.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    for (int slot = 0;; ++slot) {
        if (slot % 150 == 0) {
            const QByteArray &v = versions[size_t(slot / 150) % versions.size()];
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0 && ::write(fd, v.constData(), size_t(v.size())) == v.size())
                ::rename(temp.c_str(), data.c_str());
            if (fd >= 0)
                ::close(fd);
        }
        for (int i = 0; i < namesPerS / 100; ++i) {
            const int fd = ::open(otherTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
                ::rename(otherTemp.c_str(), other.c_str());
            }
        }
        for (int i = 0; i < writesPerS / 100 && log >= 0; ++i) {
            if (::write(log, "x", 1) != 1)
                break;
        }
        next.tv_nsec += 10000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

void runReal(SimSign &sign, const QString &folder, const QString &pty, int seconds, const char *what, int namesPerS,
             int writesPerS)
{
    const QString prod = folder + QStringLiteral("/real");
    QDir(prod).removeRecursively();
    QDir().mkpath(prod);
    Run run(folder, pty, 2, prod + QStringLiteral("/text.dat"), {}, true);
    if (!run.connected) {
        std::fprintf(stderr, "bench_datafile: cannot open %s\n", qPrintable(pty));
        std::exit(1);
    }
    std::vector<QByteArray> blocks;
    for (int g = 0; g < 1000; ++g)
        blocks.push_back(EnvDisplay::BuildEnvDisplay(_STMeasureRec::parse(record(g)), EnvDisplay::Limits::from(run.setup)));
    int frames = 0, torn = 0;
    sign.setTimeSource(nullptr);
    const auto counted = QObject::connect(&sign, &SimSign::frameReceived, [&](const SimSign::Frame &f) {
        if (f.command != 'U')
            return;
        ++frames;
        torn += std::find(blocks.begin(), blocks.end(), f.data) == blocks.end();
    });
    const pid_t producer = startProducer(prod, namesPerS, writesPerS);
    run.feed->setTimerOn(true);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    QElapsedTimer ran;
    ran.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const qint64 ms = ran.elapsed();
    ::kill(producer, SIGKILL);
    ::waitpid(producer, nullptr, 0);
    QObject::disconnect(counted);
    const auto cpu = [](const rusage &r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    std::printf("| %s | %.0f s | %d / %lld | %d | %.2f | %.0f |\n", what, ms / 1000.0, frames, ms / 2000, torn,
                (cpu(after) - cpu(before)) * 60000.0 / double(ms),
                double(after.ru_nvcsw - before.ru_nvcsw) * 60000.0 / double(ms));
    std::fflush(stdout);
    run.feed->setTimerOn(false);
    QDir(prod).removeRecursively();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    SimSign sign;
    const QString pty = sign.openPty();
    if (pty.isEmpty() || !folder.isValid()) {
        std::fprintf(stderr, "bench_datafile: no simulated sign or folder\n");
        return 1;
    }
    if (argc > 1 && QByteArrayView(argv[1]) == "real") {
        const int seconds = argc > 2 ? std::max(10, std::atoi(argv[2])) : 60;
        std::printf("| beside the renaming producer (a rename every 1.5 s, poll 2 s) | run | frames / polls | torn | "
                    "CPU s a minute | wake-ups a minute |\n|---|---|---|---|---|---|\n");
        runReal(sign, folder.path(), pty, seconds, "nothing else", 0, 0);
        runReal(sign, folder.path(), pty, seconds, "other names renamed 550 times a second", 550, 0);
        runReal(sign, folder.path(), pty, seconds, "another file written 3,000 times a second", 0, 3000);
        return 0;
    }
    std::printf("| producer | every | poll | run | polls due | frames | torn | median delay s | longest delay s | "
                "looks/min | wake-ups/min |\n|---|---|---|---|---|---|---|---|---|---|---|\n");

    // Renamed over at a fixed rate.
    const struct {
        int everyMs;
        int periodS;
        int runS;
    } renames[] = {{500, 2, 60}, {1500, 2, 30}, {300, 2, 120}, {2500, 3, 36}, {25000, 60, 200}};
    for (const auto &c : renames) {
        const Result r = runCase(sign, folder.path(), pty, c.periodS, c.runS, [&c](Run &run) {
            for (int g = 1; qint64(g) * c.everyMs < qint64(c.runS) * 1000; ++g)
                run.at(qint64(g) * c.everyMs, [&run, g] { run.rename(g); });
        });
        print("rename", QByteArray::number(c.everyMs / 1000.0, 'f', 1).append(" s").constData(), c.periodS, r);
    }

    // Written in place in two halves: a pause inside each version, a rest after it.
    const struct {
        const char *every;
        int periodS;
        int runS;
        int pauseMin, pauseMax, restMin, restMax;
    } halves[] = {
        {"0.3 s, halves 0.15-0.25 s apart (never still)", 2, 120, 150, 250, 50, 150},
        {"0.3 s, halves 0.15-0.25 s apart (never still)", 60, 600, 150, 250, 50, 150},
        {"pauses 1.05-1.8 s, rests 4-8 s", 2, 600, 1050, 1800, 4000, 8000},
        {"pauses 1.05-1.8 s, rests 4-8 s", 60, 3600, 1050, 1800, 4000, 8000},
    };
    for (const auto &c : halves) {
        const Result r = runCase(sign, folder.path(), pty, c.periodS, c.runS, [&c](Run &run) {
            qint64 t = 1000;
            for (int g = 1; t < qint64(c.runS) * 1000; ++g) {
                // A fixed walk through each range, the same for every version of the feed.
                const qint64 pause = c.pauseMin + (g * 7919) % (c.pauseMax - c.pauseMin + 1);
                const qint64 rest = c.restMin + (g * 104729) % (c.restMax - c.restMin + 1);
                run.at(t, [&run, g] { run.piece(g, 0); });
                run.at(t + pause, [&run, g] { run.piece(g, 1); });
                t += pause + rest;
            }
        });
        print("halves in place", c.every, c.periodS, r);
    }

    // Renamed in whole, then at once the next version written in place through
    // the same name in two halves: the first half lands before the program
    // has run again (as on a busy machine, where its notices are read late).
    for (const int periodS : {1, 2}) {
        const Result r = runCase(sign, folder.path(), pty, periodS, 120, [](Run &run) {
            for (int k = 1; qint64(k) * 4000 < 118000; ++k) {
                const qint64 t = qint64(k) * 4000 + (k * 370) % 1000;
                const qint64 pause = 500 + (k * 7919) % 1001;
                run.at(t, [&run, k] {
                    run.rename(2 * k);
                    run.piece(2 * k + 1, 0);
                });
                run.at(t + pause, [&run, k] { run.piece(2 * k + 1, 1); });
            }
        });
        print("rename, then the next version in place in halves 0.5-1.5 s apart", "4 s", periodS, r);
    }

    // Renamed over every 1.5 s (poll 2 s, 30 s) or every 1.5 s (poll 5 s, 45 s; poll 60 s,
    // 600 s) where the folder or the name is not what it was when the polling began.
    {
        const QString prod = folder.path() + QStringLiteral("/prod");
        const QString name = prod + QStringLiteral("/text.dat");
        const auto renames = [](int runS) {
            return [runS](Run &run) {
                for (int g = 1; qint64(g) * 1500 < qint64(runS) * 1000; ++g)
                    run.at(qint64(g) * 1500, [&run, g] {
                        if (QFileInfo(QFileInfo(run.m_file).absolutePath()).isDir())
                            run.rename(g);
                    });
            };
        };
        const auto fresh = [&prod] {
            QDir(prod).removeRecursively();
            QDir().mkpath(prod);
        };
        // Another file in the folder written n times every 100 ms.
        const auto busy = [prod](int runS, int n) {
            return [runS, n, prod](Run &run) {
                for (qint64 t = 50; t < qint64(runS) * 1000; t += 100)
                    run.at(t, [n, prod] {
                        QFile f(prod + QStringLiteral("/other.log"));
                        for (int i = 0; i < n; ++i) {
                            if (f.open(QIODevice::WriteOnly | QIODevice::Append))
                                f.write("x");
                            f.close();
                        }
                    });
            };
        };
        const auto both = [](std::function<void(Run &)> a, std::function<void(Run &)> b) {
            return [a, b](Run &run) {
                a(run);
                b(run);
            };
        };
        fresh();
        QFile::remove(folder.path() + QStringLiteral("/link.dat"));
        QFile::link(prod + QStringLiteral("/out.dat"), folder.path() + QStringLiteral("/link.dat"));
        print("rename, the data file a link into its folder", "1.5 s", 2,
              runCase(sign, folder.path(), pty, 2, 30, renames(30), folder.path() + QStringLiteral("/link.dat"),
                      prod + QStringLiteral("/out.dat")));
        fresh();
        print("rename, its folder renamed away and made anew at 5.1 s", "1.5 s", 2,
              runCase(sign, folder.path(), pty, 2, 30, both(renames(30), [prod](Run &run) {
                          run.at(5100, [prod] {
                              QDir(prod + QStringLiteral(".old")).removeRecursively();
                              QDir().rename(prod, prod + QStringLiteral(".old"));
                              QDir().mkpath(prod);
                          });
                      }), name));
        fresh();
        print("rename, its folder removed and made anew at 5.1 s", "1.5 s", 2,
              runCase(sign, folder.path(), pty, 2, 30, both(renames(30), [fresh](Run &run) { run.at(5100, fresh); }),
                      name));
        QDir(prod).removeRecursively();
        print("rename, its folder made at 5.1 s", "1.5 s", 2,
              runCase(sign, folder.path(), pty, 2, 30,
                      both(renames(30), [prod](Run &run) { run.at(5100, [prod] { QDir().mkpath(prod); }); }), name));
        fresh();
        print("rename, another file in its folder written 3,000 times a second", "1.5 s", 5,
              runCase(sign, folder.path(), pty, 5, 45, both(renames(45), busy(45, 300)), name));
        fresh();
        print("rename, another file in its folder written 300 times a second", "1.5 s", 60,
              runCase(sign, folder.path(), pty, 60, 600, both(renames(600), busy(600, 30)), name));
        QDir(prod).removeRecursively();
        QDir(prod + QStringLiteral(".old")).removeRecursively();
    }

    // Nothing changes after the first version.
    for (const int periodS : {2, 60}) {
        Result r = runCase(sign, folder.path(), pty, periodS, 1200, [](Run &) {});
        r.delays.clear(); // the first version's only
        print("idle", "-", periodS, r);
    }

    // One change, the file still before and after it, at 20 points of the cycle.
    for (const bool inPlace : {false, true}) {
        for (const int periodS : {2, 60}) {
            Result all;
            for (int phase = 0; phase < 20; ++phase) {
                Run run(folder.path(), pty, periodS);
                sign.setTimeSource(&run.time);
                run.feed->setTimerOn(true);
                run.rename(0);
                // Long enough for the first file to be sent and the next poll to find it unchanged.
                const qint64 settled = 3 * (qint64(periodS) * 1000 + 2000);
                run.runTo(settled);
                run.watch(sign);
                const qint64 when = settled + phase * (qint64(periodS) * 1000) / 20 + 13;
                run.at(when, [&run, inPlace] {
                    if (inPlace) {
                        run.piece(1, 0);
                        run.piece(1, 1);
                    } else {
                        run.rename(1);
                    }
                });
                run.runTo(when + 3 * (qint64(periodS) * 1000 + 2000));
                run.unwatch();
                sign.setTimeSource(nullptr);
                all.frames += run.result.frames;
                all.torn += run.result.torn;
                all.delays.insert(all.delays.end(), run.result.delays.begin(), run.result.delays.end());
                all.ranMs += run.time.nowMs() - settled;
                all.polls += int((run.time.nowMs() - settled) / (periodS * 1000));
            }
            print(inPlace ? "once, in place" : "once, renamed", "-", periodS, all);
        }
    }
    return 0;
}
