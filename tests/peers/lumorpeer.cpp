// lumor-peer: the simulated sign or modem as a small command-line tool, for
// trying the program by hand.
//   lumor-peer sign --tcp PORT [--stx] [--check-byte] [--nak]   (PORT 0 picks a free one)
//   lumor-peer sign --pty [--stx] [--check-byte] [--nak]
//   lumor-peer modem [--error | --silent | --ok-only]
#include "peers/simmodem.h"
#include "peers/simsign.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

static int usage()
{
    std::fprintf(stderr,
                 "usage: lumor-peer sign (--tcp PORT | --pty) [--stx] [--check-byte] [--nak]\n"
                 "       lumor-peer modem [--error | --silent | --ok-only]\n");
    return 2;
}

static void out(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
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
        QObject::connect(&sign, &SimSign::logLine, &out);
        QObject::connect(&sign, &SimSign::frameReceived, [](const SimSign::Frame &f) {
            out(QStringLiteral("  %1").arg(QString::fromLatin1(f.raw.left(64).toHex(' '))));
        });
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
            const QString path = sign.openPty();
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
        const QString path = modem.openPty();
        if (path.isEmpty()) {
            std::fprintf(stderr, "lumor-peer: cannot open a pty\n");
            return 1;
        }
        out(QStringLiteral("pty %1").arg(path));
        return app.exec();
    }
    return usage();
}
