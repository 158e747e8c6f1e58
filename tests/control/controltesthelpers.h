#pragma once

#include "common/setup.h"
#include "common/stparam.h"
#include "common/virtualtimesource.h"
#include "control/signcontrol.h"
#include "language/flanguage.h"
#include "peers/linktraffic.h"
#include "peers/simsign.h"
#include "platform/clock.h"
#include "signlink/protocoltesthelpers.h"
#include "signlink/signlinks.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// A failure line ends with the sign and the outcome: "Failed Power On (Hall
// (127.0.0.1:5000): no answer in 5 s)". These take it apart.
inline const QRegularExpression &outcomeTail()
{
    static const QRegularExpression tail(QStringLiteral(" \\(([^()]*\\([^()]*\\)): ([^()]*)\\)$"));
    return tail;
}
inline QString withoutOutcome(const QString &line)
{
    const QRegularExpressionMatch m = outcomeTail().match(line);
    return m.hasMatch() ? line.left(m.capturedStart()) : line;
}
inline QStringList withoutOutcome(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << withoutOutcome(line);
    return out;
}
// The outcome words of such a line ("no answer in 5 s"), empty when it has none.
inline QString outcomeOf(const QString &line)
{
    return outcomeTail().match(line).captured(2);
}

// A serial device name nobody has, unique to this process: the serial port
// takes a lock file named after it, which tests running at once must not share.
// Short, as a sign record keeps 30 characters of a port name.
inline QString missingDevicePath()
{
    static int count = 0;
    return QStringLiteral("/dev/lumor-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

// Records reports; message boxes answer from boxResults in turn (then the first button).
class ControlReporter : public RecordingReporter
{
public:
    int showMessageBox(const MessageBoxRequest &request) override
    {
        RecordingReporter::showMessageBox(request);
        return boxResults.isEmpty() ? MbFirst : boxResults.takeFirst();
    }
    // The log lines without the link layer's own connection notes.
    QStringList ownLogs() const
    {
        QStringList out;
        for (const QString &line : logs) {
            if (!line.endsWith(QLatin1String(": Connected.")) && !line.endsWith(QLatin1String(": Connded.")))
                out << line;
        }
        return out;
    }
    QList<int> boxResults;
};

// The control commands against the simulated sign, on TCP and a pty, in the
// framing of the test parameter (0 DLE, 1 STX). Waits and the sign's timed
// answers run on virtual time.
class ControlHarness
{
public:
    ControlHarness() = default;

    void start(int protocolKind)
    {
        ASSERT_TRUE(dir.isValid());
        kind = protocolKind;
        sign.setProtocolKind(kind);
        port = sign.listenTcp();
        ASSERT_NE(port, 0);
        ptyPath = sign.openPty();
        ASSERT_FALSE(ptyPath.isEmpty());
        language.loadBuiltIn(false, QStringLiteral("1.0.0.0"));
        setup.ComKind = true;
        setup.Controler1 = 5;
        setup.DelayTime = 50;
        setup.ModuleWidth = 6;
        setup.ModuleHeight = 2;
        protocol.setTimeSource(&time);
        sign.setTimeSource(&time);
        protocol.setReporter(&reporter);
        links = std::make_unique<SignLinks>(protocol, reporter, language, setup);
        links->setSignList(&signs);
        traffic.watch(protocol);
        // The configured sign's address, as start-up connects it; the first
        // frame connects again on demand.
        setup.IPAddress = QStringLiteral("127.0.0.1");
        setup.IPPort = port;
        ASSERT_EQ(links->ConnectSign(SignLinkTarget::configuredSign(setup), false), LinkOutcome::Connected);
        links->closeTcp();
        sign.clearLog();
        paramPath = dir.filePath(QStringLiteral("PARAM000.LMX"));
        syncOptions();
        control = std::make_unique<SignControl>(
            ControlContext{setup, signs, *links, protocol, reporter, language, param, paramPath});
    }

    void syncOptions()
    {
        ProtocolOptions o;
        o.ProtocolKind = kind;
        o.Controler1 = setup.Controler1;
        o.ComKind = setup.ComKind;
        o.ConfiguredLink = SignTarget::configuredSign(setup).link;
        o.Multi = setup.Multi;
        o.DelayRun = setup.DelayRun;
        o.DelayTime = setup.DelayTime;
        protocol.setOptions(o);
    }

    // Multi-sign mode with the given signs (a sign list file loaded).
    void useSigns(const QList<_STSignBoard> &boards)
    {
        QByteArray file;
        for (const _STSignBoard &b : boards)
            file += b.serialize();
        const QString path = dir.filePath(QStringLiteral("signs.Ssf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        ASSERT_EQ(signs.load(path), SignList::LoadResult::Ok);
        setup.Multi = true;
        syncOptions();
    }

    _STSignBoard tcpSign(const QString &name) const
    {
        _STSignBoard b;
        b.BoardName = name;
        b.LinkKind = lkLan;
        b.ComIP = QStringLiteral("127.0.0.1");
        b.BaudPort = QString::number(port);
        b.BoardSize = QStringLiteral("0206");
        b.BoardNo = QStringLiteral("SignBoard01");
        return b;
    }
    _STSignBoard serialSign(const QString &name, const QString &boardNo) const
    {
        _STSignBoard b;
        b.BoardName = name;
        b.LinkKind = lkSerial;
        b.ComIP = ptyPath;
        b.BaudPort = QStringLiteral("9600");
        b.BoardSize = QStringLiteral("0206");
        b.BoardNo = boardNo;
        return b;
    }

    // The frames the sign got, as hex text, one per frame.
    QStringList framesHex() const
    {
        QStringList out;
        for (const SimSign::Frame &f : sign.frames())
            out << QString::fromLatin1(f.raw.toHex(' '));
        return out;
    }

    QByteArray fileBytes(const QString &path) const { return readAll(path); }

    QTemporaryDir dir;
    int kind = 0;
    VirtualTimeSource time;
    SimSign sign;
    quint16 port = 0;
    QString ptyPath;
    _STSetup setup;
    FLanguage language;
    SignList signs;
    SignProtocol protocol;
    ControlReporter reporter;
    std::unique_ptr<SignLinks> links;
    _STParam param;
    QString paramPath;
    std::unique_ptr<SignControl> control;
    LinkTraffic traffic{time};
};
