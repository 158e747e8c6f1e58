// A transfer of a 60-page 12 x 4 schedule to the simulated sign paced like a
// serial line (8N1) at 115200 and 9600 baud, over a pty, against the pure wire
// time of the same frames and answers. The ratio is what the waiting costs.
// Run: bench_transfer [pages]   (the 9600 baud run takes minutes, as the line does)
#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "peers/simsign.h"
#include "schedule/schedule.h"
#include "schedule/signdatatransfer.h"
#include "signlink/seriallink.h"
#include "signlink/signprotocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Reporter for a run with no one at the screen. Status text is dropped, only the last log line's
// text is kept, and every message box is answered with the first button, so the transfer never
// stops to wait on a person.
class QuietReporter : public Reporter
{
public:
    void showStatus(const QString &, int) override {}
    void addLogLine(const QString &, const QString &text) override { last = text; }
    int showMessageBox(const MessageBoxRequest &) override { return MbFirst; }
    QString last;
};

// Result of one run. ms is the measured time of the transfer alone, wireMs is the time the same
// bytes need on the line, frames counts the frames the sign saw, and done stays false unless the
// transfer completed.
struct Run {
    double ms = 0;
    double wireMs = 0;
    int frames = 0;
    bool done = false;
};

// Writes a schedule of pages one-page entries, builds the sign data from it, links a serial port
// at baud to a simulated sign over a pty, and times the transfer. Any failure before the timer
// starts returns run with done still false, which main reports as an incomplete transfer.
Run transferAt(int baud, int pages)
{
    Run run;
    QTemporaryDir home;
    const QString exeDir = home.path() + QLatin1Char('/');
    // The schedule file is written into Data/Sch, so the folder has to exist first.
    QDir().mkpath(exeDir + QStringLiteral("Data/Sch"));
    _STSetup setup;
    setup.ModuleWidth = 12;
    setup.ModuleHeight = 4;
    setup.FormWidth = 2;
    setup.PacketKind = 1;
    setup.LastSchName = exeDir + QStringLiteral("Data/Sch/Bench.Sch");
    FLanguage language;
    language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
    QuietReporter reporter;
    Schedule schedule(setup, language, reporter);
    schedule.Folders.ExeDir = exeDir;
    QByteArray records;
    // Each entry is one page of Message1 starting at page p, so 60 pages give 60 records.
    for (int p = 0; p < pages; ++p) {
        _STSchItem i;
        i.Send = 1;
        i.FileType = ftMessage1;
        i.FileName = QStringLiteral("Message1");
        i.StartPage = p;
        i.PageCount = 1;
        i.Speed = 20;
        i.Time = 2;
        i.LeftEffect = NoZone;
        i.RightEffect = NoZone;
        records += i.serialize();
    }
    QFile sch(setup.LastSchName);
    if (!sch.open(QIODevice::WriteOnly) || sch.write(records) != records.size())
        return run;
    sch.close();
    if (!schedule.SignData.BuildSignData(setup.LastSchName))
        return run;

    SimSign sign;
    sign.setBaudRate(baud);
    SerialLink serial;
    // The port and the sign run at the same baud, so the sign's pacing matches the rate used for
    // wireMs.
    serial.setPortName(sign.openPty());
    serial.setBaudRate(baud);
    if (!serial.open())
        return run;
    SignProtocol protocol;
    protocol.setSerialLink(&serial);
    ProtocolOptions o;
    o.PacketKind = 1;
    protocol.setOptions(o);
    SignDataTransfer transfer(schedule, protocol);

    // Only the transfer is timed, not the build or the opening of the port.
    QElapsedTimer t;
    t.start();
    run.done = transfer.TransferSignData(SignTarget::serial(0), QString()).complete();
    run.ms = double(t.nsecsElapsed()) / 1e6;
    qint64 bytes = 0;
    // The wire carries each frame's raw bytes and the reply the sign sends for that frame's
    // address and command, so both count.
    for (const SimSign::Frame &f : sign.frames())
        bytes += f.raw.size() + sign.replyFor(f.address, f.command).size();
    run.frames = int(sign.frames().size());
    // Each byte takes 10 bits on an 8N1 line. For example, 1152 bytes at 9600 baud give 1152 * 10
    // * 1000 / 9600 = 1200 ms.
    run.wireMs = double(bytes) * 10 * 1000 / baud;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The page count is at least 1, so an argument atoi reads as 0 or less becomes 1.
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    for (int baud : {115200, 9600}) {
        const Run r = transferAt(baud, pages);
        // The first incomplete run ends the program with 1, before the slower baud rate is tried.
        if (!r.done) {
            std::printf("%6d baud: transfer did not complete\n", baud);
            return 1;
        }
        std::printf("%6d baud: %d frames, %.0f ms, pure wire time %.0f ms, ratio %.4f\n", baud, r.frames, r.ms,
                    r.wireMs, r.ms / r.wireMs);
        // Flushing shows the 115200 result before the 9600 run, which takes minutes.
        std::fflush(stdout);
    }
    return 0;
}
