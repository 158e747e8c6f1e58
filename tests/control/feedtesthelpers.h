#pragma once

#include "control/datafilefeed.h"
#include "control/dataserverfeed.h"
#include "control/feedcontext.h"
#include "control/linkgate.h"
#include "control/productiondata.h"
#include "control/weatherfeed.h"
#include "common/virtualtimesource.h"
#include "controltesthelpers.h"
#include "support/deadport.h"
#include "support/feedprobes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// Runs the event loop until done() or the time-out (network peers only); the
// limit is reached only when what is waited for never comes.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// The control harness with the data feeds on it: Sys in the temporary folder.
class FeedHarness : public ControlHarness
{
public:
    FeedHarness() = default;
    // The protocol layer outlives the virtual time: it goes back to real time first.
    ~FeedHarness() { protocol.setTimeSource(nullptr); }

    void startFeeds(int protocolKind = 0)
    {
        start(protocolKind);
        sysDir = dir.filePath(QStringLiteral("Sys"));
        QDir().mkpath(sysDir);
        gate = std::make_unique<LinkGate>(protocol);
        gate->setTransferCheck([this] { return transferRunning; });
        context = std::make_unique<FeedContext>(
            FeedContext{setup, signs, *links, protocol, reporter, language, sysDir, *gate});
    }

    // The protocol layer and the feeds made after this run on virtual time.
    void useVirtualTime()
    {
        virtualTime = std::make_unique<VirtualTimeSource>();
        virtualTime->setQuietMs(20);
        protocol.setTimeSource(virtualTime.get());
        virtualTraffic = std::make_unique<LinkTraffic>(*virtualTime);
        virtualTraffic->watch(protocol);
    }

    bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        return f.write(bytes) == bytes.size();
    }

    // A LAN sign on a port no one listens on, for the harness's whole life.
    _STSignBoard unreachableTcpSign(const QString &name)
    {
        _STSignBoard b = tcpSign(name);
        deadPorts.push_back(std::make_unique<DeadLocalPort>());
        b.BaudPort = QString::number(deadPorts.back()->port());
        return b;
    }

    // The log lines under a sign's prefix ("Name : "), without the link's connection notes.
    QStringList logsOf(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : reporter.ownLogs()) {
            if (line.startsWith(prefix))
                out << line;
        }
        return out;
    }

    QString sysDir;
    bool transferRunning = false;
    std::unique_ptr<LinkGate> gate;
    std::unique_ptr<FeedContext> context;
    std::unique_ptr<VirtualTimeSource> virtualTime;
    std::unique_ptr<LinkTraffic> virtualTraffic;
    std::vector<std::unique_ptr<DeadLocalPort>> deadPorts;
};
