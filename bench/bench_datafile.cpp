// The polled data file against producers, on virtual time: how many frames
// reach the sign per poll and how long a change takes to get there.
// Producers:
//   rename    a new file renamed over the old one every E ms
//   pieces    the file rewritten in place in two writes 300 ms apart, every E ms
//   once      one change to a file that then holds still, at 20 points of the poll's cycle
// Each generation of the file carries its own readings, so a frame at the
// sign tells which generation it is, or that it is none (torn). The file's
// times follow the producer's clock (one of its seconds is one of the
// virtual time). The sign is the simulated one on a pty: a frame costs no
// virtual time, so the delays are the feed's own.
// Run: bench_datafile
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

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <vector>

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
};

class Run
{
public:
    Run(const QString &folder, const QString &pty, int periodS)
    {
        m_path = folder + QStringLiteral("/text.dat");
        QFile::remove(m_path);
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
        protocol.setTimeSource(&time);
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
    void stamp()
    {
        const qint64 ms = m_clock.toMSecsSinceEpoch() + time.nowMs();
        const timespec times[2] = {{0, UTIME_OMIT}, {ms / 1000, (ms % 1000) * 1000000}};
        ::utimensat(AT_FDCWD, QFile::encodeName(m_path).constData(), times, 0);
    }
    void rename(int g)
    {
        const QString temp = m_path + QStringLiteral(".new");
        QFile f(temp);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(whole(g));
        f.close();
        ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_path).constData());
        wrote(g);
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
    void at(qint64 ms, std::function<void()> fn) { time.callAfter(ms - time.nowMs(), nullptr, std::move(fn)); }
    void runTo(qint64 ms) { time.advance(ms - time.nowMs()); }

    QString m_path;
    FLanguage language;
    QuietReporter reporter;
    VirtualTimeSource time;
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
    // On a whole second, so that every run finds the same files in the same second.
    QDateTime m_clock = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 86400);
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

void print(const char *producer, int everyMs, int periodS, const Result &r)
{
    const qint64 longest = r.delays.empty() ? -1 : *std::max_element(r.delays.begin(), r.delays.end());
    std::printf("| %s | %.1f s | %d s | %.0f s | %d | %d | %.2f | %.1f | %s | %s | %d |\n", producer,
                everyMs / 1000.0, periodS, r.ranMs / 1000.0, r.polls, r.frames,
                r.polls ? double(r.frames) / r.polls : 0.0, r.ranMs ? r.frames * 60000.0 / double(r.ranMs) : 0.0,
                seconds(median(r.delays)).constData(), seconds(longest).constData(), r.torn);
    std::fflush(stdout);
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
    std::printf("| producer | every | poll | run | polls | frames | frames/poll | frames/min | median delay s | "
                "longest delay s | torn |\n|---|---|---|---|---|---|---|---|---|---|---|\n");

    struct Case {
        const char *producer;
        int everyMs;
        int periodS;
        int runS;
    };
    const Case cases[] = {
        {"rename", 1500, 2, 30},    {"rename", 2500, 3, 36},   {"rename", 25000, 60, 200},
        {"rename", 1500, 2, 600},   {"rename", 2500, 3, 600},  {"rename", 25000, 60, 3600},
        {"rename", 300, 2, 120},    {"pieces", 4700, 2, 600},  {"pieces", 4700, 3, 600},
        {"pieces", 25000, 60, 3600},
    };
    for (const Case &c : cases) {
        Run run(folder.path(), pty, c.periodS);
        if (!run.connected) {
            std::fprintf(stderr, "bench_datafile: cannot open %s\n", qPrintable(pty));
            return 1;
        }
        sign.setTimeSource(&run.time);
        run.watch(sign);
        const bool pieces = QByteArray(c.producer) == "pieces";
        run.rename(0);
        for (int g = 1; qint64(g) * c.everyMs < qint64(c.runS) * 1000; ++g) {
            // The pieces fall at every phase of the poll.
            const qint64 first = qint64(g) * c.everyMs + (pieces ? (g * 370) % 1000 : 0);
            if (pieces) {
                run.at(first, [&run, g] { run.piece(g, 0); });
                run.at(first + 300, [&run, g] { run.piece(g, 1); });
            } else {
                run.at(first, [&run, g] { run.rename(g); });
            }
        }
        run.feed->setTimerOn(true);
        run.runTo(qint64(c.runS) * 1000);
        run.result.ranMs = qint64(c.runS) * 1000;
        run.unwatch();
        sign.setTimeSource(nullptr);
        print(c.producer, c.everyMs, c.periodS, run.result);
    }

    // One change, the file still before and after it, at 20 points of the cycle.
    for (const int periodS : {2, 3, 60}) {
        Result all;
        for (int phase = 0; phase < 20; ++phase) {
            Run run(folder.path(), pty, periodS);
            sign.setTimeSource(&run.time);
            run.rename(0);
            run.feed->setTimerOn(true);
            // Long enough for the first file to be sent and the next poll to find it unchanged.
            const qint64 settled = 3 * (qint64(periodS) * 1000 + 2000);
            run.runTo(settled);
            run.watch(sign);
            const qint64 when = settled + phase * (qint64(periodS) * 1000 + 1000) / 20 + 13;
            run.at(when, [&run] { run.rename(1); });
            run.runTo(when + 3 * (qint64(periodS) * 1000 + 2000));
            run.unwatch();
            sign.setTimeSource(nullptr);
            all.polls += run.result.polls;
            all.frames += run.result.frames;
            all.torn += run.result.torn;
            all.delays.insert(all.delays.end(), run.result.delays.begin(), run.result.delays.end());
            all.ranMs += run.time.nowMs() - settled;
        }
        print("once", 0, periodS, all);
    }
    return 0;
}
