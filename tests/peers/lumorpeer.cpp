// lumor-peer: the simulated sign or modem as a small command-line tool, for
// trying the program by hand.
//   lumor-peer sign (--tcp PORT | --pty) [--stx] [--check-byte] [--nak]   (PORT 0 picks a free one)
//                   [--baud RATE] [--card DIR] [--board WxH] [--fault KIND,CMD,SKIP,TIMES]...
//   lumor-peer dataserver --port PORT [--host HOST] LINE...   (one record, prints its replies)
// --baud paces the answers like a serial line at RATE (8N1). --card writes the
// files the sign reassembled from a transfer into DIR whenever the transfer's
// closing display command ('E' 1) comes; --board WxH (modules) cuts the zero
// padding of the last block off them. --fault makes the sign misbehave: KIND is
// noreply, nak, drop or late (2 s), CMD one command letter or '*', SKIP the
// frames of that command let through first, TIMES how many it hits (-1 always).
//   lumor-peer modem [--error | --silent | --ok-only]
#include "peers/dataserverclient.h"
#include "peers/lineoutput.h"
#include "peers/simmodem.h"
#include "peers/simsign.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

static int usage()
{
    std::fprintf(stderr,
                 "usage: lumor-peer sign (--tcp PORT | --pty) [--stx] [--check-byte] [--nak]\n"
                 "                       [--baud RATE] [--card DIR] [--board WxH] [--fault KIND,CMD,SKIP,TIMES]...\n"
                 "       lumor-peer dataserver --port PORT [--host HOST] LINE...\n"
                 "       lumor-peer modem [--error | --silent | --ok-only]\n");
    return 2;
}

// What the tool prints; the sign answers on whether or not anyone reads it.
static LineOutput *g_output = nullptr;

static void out(const QString &line)
{
    g_output->writeLine(line.toLocal8Bit());
}

int main(int argc, char **argv)
{
    LineOutput output(STDOUT_FILENO);
    g_output = &output;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();

    if (args.first() == QLatin1String("sign")) {
        SimSign sign;
        sign.setProtocolKind(args.contains(QLatin1String("--stx")) ? 1 : 0);
        sign.setExpectCheckByte(args.contains(QLatin1String("--check-byte")));
        if (args.contains(QLatin1String("--nak")))
            sign.addFault({SimSign::Fault::ReplyCode, -1, -1, 0x15, 0, {}});
        for (int i = 0; i + 1 < args.size(); ++i) {
            if (args.at(i) != QLatin1String("--fault"))
                continue;
            const QStringList p = args.at(i + 1).split(QLatin1Char(','));
            static const QStringList kinds{QStringLiteral("noreply"), QStringLiteral("nak"), QStringLiteral("drop"),
                                           QStringLiteral("late")};
            bool ok1 = false, ok2 = false;
            if (p.size() != 4 || !kinds.contains(p.at(0)) || p.at(1).size() != 1)
                return usage();
            SimSign::Fault f;
            const QString kind = p.at(0);
            f.kind = kind == QLatin1String("noreply") ? SimSign::Fault::NoReply
                     : kind == QLatin1String("nak")   ? SimSign::Fault::ReplyCode
                     : kind == QLatin1String("drop")  ? SimSign::Fault::Drop
                                                      : SimSign::Fault::Late;
            f.delayMs = 2000;
            f.command = p.at(1) == QLatin1String("*") ? -1 : p.at(1).at(0).toLatin1();
            const int skip = p.at(2).toInt(&ok1);
            f.times = p.at(3).toInt(&ok2);
            if (!ok1 || !ok2 || skip < 0)
                return usage();
            sign.addFault(f, skip);
        }
        const int baudArg = int(args.indexOf(QLatin1String("--baud")));
        if (baudArg >= 0) {
            bool ok = false;
            const int baud = baudArg + 1 < args.size() ? args.at(baudArg + 1).toInt(&ok) : 0;
            if (!ok || baud <= 0)
                return usage();
            sign.setBaudRate(baud);
        }
        const int boardArg = int(args.indexOf(QLatin1String("--board")));
        if (boardArg >= 0) {
            const QStringList wh = boardArg + 1 < args.size() ? args.at(boardArg + 1).split(QLatin1Char('x'))
                                                              : QStringList();
            bool ok1 = false, ok2 = false;
            const int w = wh.size() == 2 ? wh.at(0).toInt(&ok1) : 0;
            const int h = wh.size() == 2 ? wh.at(1).toInt(&ok2) : 0;
            if (!ok1 || !ok2 || w <= 0 || h <= 0)
                return usage();
            sign.card().setFrameBytes(w * h * 64);
        }
        const int cardArg = int(args.indexOf(QLatin1String("--card")));
        const QString cardDir = cardArg >= 0 && cardArg + 1 < args.size() ? args.at(cardArg + 1) : QString();
        if (cardArg >= 0 && cardDir.isEmpty())
            return usage();
        QObject::connect(&sign, &SimSign::logLine, &out);
        QObject::connect(&sign, &SimSign::frameReceived, [](const SimSign::Frame &f) {
            out(QStringLiteral("  %1").arg(QString::fromLatin1(f.raw.left(64).toHex(' '))));
        });
        if (!cardDir.isEmpty()) {
            QObject::connect(&sign, &SimSign::frameReceived, [&sign, cardDir](const SimSign::Frame &f) {
                if (f.command != 'E' || f.data.isEmpty() || f.data.at(0) != 1)
                    return;
                QString error;
                const SimCard &card = sign.card();
                if (!card.writeTo(cardDir, &error))
                    out(QStringLiteral("card: %1").arg(error));
                else
                    out(QStringLiteral("card: %1 blocks, %2 duplicates, %3 written to %4")
                            .arg(card.blocks())
                            .arg(card.duplicates())
                            .arg(card.complete() ? QStringLiteral("complete") : QStringLiteral("incomplete"))
                            .arg(cardDir));
            });
        }
        const int tcp = int(args.indexOf(QLatin1String("--tcp")));
        if (tcp >= 0) {
            bool ok = false;
            const int port = tcp + 1 < args.size() ? args.at(tcp + 1).toInt(&ok) : 0;
            if (!ok || port < 0 || port > 65535)
                return usage();
            const quint16 bound = sign.listenTcp(quint16(port));
            if (!bound) {
                std::fprintf(stderr, "lumor-peer: cannot listen on 127.0.0.1:%d\n", port);
                return 1;
            }
            out(QStringLiteral("port %1").arg(bound));
        } else if (args.contains(QLatin1String("--pty"))) {
            // The device, not the pair's link: the link goes with this process,
            // and one killed would leave it behind.
            const QString path = sign.openPtyDevice();
            if (path.isEmpty()) {
                std::fprintf(stderr, "lumor-peer: cannot open a pty\n");
                return 1;
            }
            out(QStringLiteral("pty %1").arg(path));
        } else {
            return usage();
        }
        return app.exec();
    }

    if (args.first() == QLatin1String("dataserver")) {
        // lumor-peer dataserver --port PORT [--host HOST] LINE...: one record of the lines, then its replies.
        const int portArg = int(args.indexOf(QLatin1String("--port")));
        bool ok = false;
        const int port = portArg >= 0 && portArg + 1 < args.size() ? args.at(portArg + 1).toInt(&ok) : 0;
        if (!ok || port < 1 || port > 65535)
            return usage();
        const int hostArg = int(args.indexOf(QLatin1String("--host")));
        const QString host = hostArg >= 0 && hostArg + 1 < args.size() ? args.at(hostArg + 1)
                                                                        : QStringLiteral("127.0.0.1");
        QList<QByteArray> lines;
        for (int i = 1; i < args.size(); ++i) {
            if (i == portArg || i == portArg + 1 || (hostArg >= 0 && (i == hostArg || i == hostArg + 1)))
                continue;
            lines << args.at(i).toLatin1();
        }
        DataServerClient client;
        if (!client.connectTo(host, quint16(port))) {
            std::fprintf(stderr, "lumor-peer: cannot connect to %s:%d\n", qPrintable(host), port);
            return 1;
        }
        client.send(DataServerClient::record(lines));
        const bool all = client.waitForReplies(int(lines.size()), 30000);
        for (const QByteArray &reply : client.replies())
            out(QStringLiteral("reply %1").arg(QString::fromLatin1(reply.toHex(' '))));
        if (client.closedByPeer())
            out(QStringLiteral("closed by the program"));
        return all ? 0 : 1;
    }

    if (args.first() == QLatin1String("modem")) {
        SimModem modem;
        if (args.contains(QLatin1String("--error")))
            modem.setMode(SimModem::Error);
        else if (args.contains(QLatin1String("--silent")))
            modem.setMode(SimModem::Silent);
        else if (args.contains(QLatin1String("--ok-only")))
            modem.setMode(SimModem::OkOnly);
        QObject::connect(&modem, &SimModem::smsReceived, [](const SimModem::Sms &sms) {
            out(QStringLiteral("sms to %1 from %2: %3")
                    .arg(QString::fromLatin1(sms.destination), QString::fromLatin1(sms.modemNumber),
                         QString::fromLatin1(sms.body)));
        });
        const QString path = modem.openPtyDevice();
        if (path.isEmpty()) {
            std::fprintf(stderr, "lumor-peer: cannot open a pty\n");
            return 1;
        }
        out(QStringLiteral("pty %1").arg(path));
        return app.exec();
    }
    return usage();
}
