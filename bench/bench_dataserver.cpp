// A burst of data-server lines into a sign on a serial line: a client keeps
// `ahead` one-line records in flight on the data port, the feed sends each
// line to the configured sign on a pty, and the simulated sign answers paced
// like the line (8N1) at the rate. Printed: the time, the pure wire time of
// the frames and answers, their ratio, and the lines the log calls failed.
// The sign runs in a child lumor-peer process, as when trying the program by
// hand, with --in-process in this one, or with --pty PATH the one started by
// hand (`lumor-peer sign --pty --baud RATE`, its output read as you like).
// Run: bench_dataserver [lines] [ahead] [baud] [--in-process | --pty PATH]
#include "common/reporter.h"
#include "common/setup.h"
#include "control/dataserverfeed.h"
#include "control/feedcontext.h"
#include "control/linkgate.h"
#include "control/serverline.h"
#include "language/flanguage.h"
#include "peers/dataserverclient.h"
#include "peers/simsign.h"
#include "signlink/frames.h"
#include "signlink/signlinks.h"
#include "signlink/signlinktarget.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

class CountingReporter : public Reporter
{
public:
    explicit CountingReporter(QString failedText)
        : m_failed(std::move(failedText))
    {
    }
    void showStatus(const QString &, int) override {}
    void addLogLine(const QString &, const QString &text) override
    {
        if (text.startsWith(m_failed))
            ++failed;
    }
    int showMessageBox(const MessageBoxRequest &) override { return MbFirst; }
    int failed = 0;

private:
    QString m_failed;
};

// The pty of a lumor-peer child: its first line names it.
QString startPeer(QProcess &peer, int baud)
{
    peer.setProgram(QStringLiteral(LUMOR_PEER));
    peer.setArguments({QStringLiteral("sign"), QStringLiteral("--pty"), QStringLiteral("--baud"),
                       QString::number(baud)});
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start();
    if (!peer.waitForStarted(10000))
        return {};
    while (!peer.canReadLine()) {
        if (!peer.waitForReadyRead(10000))
            return {};
    }
    const QByteArray first = peer.readLine().trimmed();
    // The peer prints a line per frame: read and dropped.
    QObject::connect(&peer, &QProcess::readyReadStandardOutput, &peer, [&peer] { peer.readAllStandardOutput(); });
    return first.startsWith("pty ") ? QString::fromLocal8Bit(first.mid(4)) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool inProcess = args.removeAll(QStringLiteral("--in-process")) > 0;
    QString ptyPath;
    if (const qsizetype at = args.indexOf(QStringLiteral("--pty")); at >= 0 && at + 1 < args.size()) {
        ptyPath = args.at(at + 1);
        args.remove(at, 2);
    }
    const int lines = args.size() > 0 ? std::max(1, args.at(0).toInt()) : 1000;
    const int ahead = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 32;
    const int baud = args.size() > 2 ? std::max(300, args.at(2).toInt()) : 115200;

    QTemporaryDir sys;
    FLanguage language;
    language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
    CountingReporter reporter(language.logMessage(3));

    SimSign sign;
    QProcess peer;
    if (!ptyPath.isEmpty()) {
        // a sign started by hand
    } else if (inProcess) {
        sign.setBaudRate(baud);
        ptyPath = sign.openPty();
    } else {
        ptyPath = startPeer(peer, baud);
    }
    if (ptyPath.isEmpty()) {
        std::fprintf(stderr, "bench_dataserver: no simulated sign\n");
        return 1;
    }

    _STSetup setup;
    setup.ComKind = false;
    setup.Controler1 = 5;
    setup.PortUse1 = ptyPath;
    setup.BaudRate1 = -1; // no entry of the rate table: the port runs at 115200
    SignList signs;
    SignProtocol protocol;
    protocol.setReporter(&reporter);
    ProtocolOptions options;
    options.Controler1 = setup.Controler1;
    protocol.setOptions(options);
    SignLinks links(protocol, reporter, language, setup);
    links.setSignList(&signs);
    if (links.ConnectSign(SignLinkTarget::configuredSign(setup), false) != LinkOutcome::Connected) {
        std::fprintf(stderr, "bench_dataserver: cannot open %s\n", qPrintable(ptyPath));
        return 1;
    }
    LinkGate gate(protocol);
    const FeedContext context{setup, signs, links, protocol, reporter, language, sys.path(), gate};
    QTcpServer server;
    DataServerFeed feed(context, server);
    if (!feed.listenOn(QHostAddress::LocalHost, 0))
        return 1;

    DataServerClient client;
    if (!client.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()))
        return 1;
    QList<QByteArray> records;
    for (int i = 0; i < lines; ++i)
        records << DataServerClient::record({"b#" + QByteArray::number(1000 + i % 9000) + "#6523#18000#1000#"});
    int sent = 0;
    QElapsedTimer t;
    qint64 lastReply = 0;
    qint64 longestGap = 0; // between two answers: a wait that ran out shows here
    int timedOut = 0;      // gaps as long as a wait for the sign: the log counts these lines, once a minute
    const auto topUp = [&] {
        const qint64 gap = t.elapsed() - lastReply;
        longestGap = std::max(longestGap, gap);
        timedOut += gap >= 5000;
        lastReply = t.elapsed();
        while (sent < lines && sent - int(client.replies().size()) < ahead)
            client.send(records.at(sent++));
    };
    QObject::connect(&client, &DataServerClient::replyReceived, &client, topUp);

    t.start();
    topUp();
    const bool all = client.waitForReplies(lines, 30 * 60 * 1000);
    const double ms = double(t.nsecsElapsed()) / 1e6;

    const QByteArray frame =
        Frames::frame(0, 5, Frames::CMD_INFO_DATA, ServerLine::weatherLine(ServerLine::parse(records.first().mid(4))));
    const qsizetype replyBytes = sign.replyFor(5, Frames::CMD_INFO_DATA).size();
    const double wireMs = double(lines) * double(frame.size() + replyBytes) * 10 * 1000 / baud;
    std::printf("%d lines (%d ahead) at %d baud, sign %s: %.0f ms, pure wire time %.0f ms, ratio %.3f, "
                "%.1f lines/s, longest gap between answers %lld ms, %d gaps of 5 s or more, %d failed lines "
                "logged%s\n",
                lines, ahead, baud, inProcess ? "in process" : "in lumor-peer", ms, wireMs, ms / wireMs,
                double(lines) * 1000 / ms, longestGap, timedOut, reporter.failed, all ? "" : ", NOT ALL ANSWERED");
    peer.kill();
    peer.waitForFinished(5000);
    return all && reporter.failed == 0 && timedOut == 0 ? 0 : 1;
}
