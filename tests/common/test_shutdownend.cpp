// A shut-down signal ends the process within the grace time also when the
// main thread never comes back to its event loop, and the log ends with the
// exit line either way.
#include "support/testfiles.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(ShutdownEnd, ASignalEndsAProcessWhoseMainThreadIsBlocked)
{
    constexpr int GraceMs = 400;
    // What a loaded machine may add to starting the end and reaping the child.
    constexpr int MarginMs = 3000;
    const struct {
        int number;
        const char *name;
    } signals_[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const char *mode : {"block", "loop"}) {
        for (const auto &sig : signals_) {
            SCOPED_TRACE(std::string(sig.name) + " " + mode);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
            ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
            // Held open for writing, so the child's open returns and its read waits for ever.
            const int writer = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(writer, 0);

            QProcess child;
            child.start(QStringLiteral(LUMOR_STUCK_PROCESS),
                        {dir.path(), QFile::decodeName(fifo), QString::number(GraceMs), QString::fromLatin1(mode)});
            ASSERT_TRUE(child.waitForStarted(10000));
            while (!child.canReadLine() && child.state() == QProcess::Running)
                child.waitForReadyRead(10000);
            ASSERT_EQ(child.readLine().trimmed(), "ready");

            QElapsedTimer clock;
            clock.start();
            ASSERT_EQ(::kill(pid_t(child.processId()), sig.number), 0);
            const bool ended = child.waitForFinished(GraceMs + MarginMs);
            const qint64 took = clock.elapsed();
            ::close(writer);
            if (!ended) {
                child.kill();
                child.waitForFinished(10000);
            }
            ASSERT_TRUE(ended) << "still running after " << took << " ms";
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0);

            const QByteArray log = readAll(dir.filePath(QDate::currentDate().toString("yyyyMMdd") + ".log"));
            QList<QByteArray> lines = log.split('\n');
            ASSERT_GE(lines.size(), 3) << log.toStdString();
            EXPECT_TRUE(lines.takeLast().isEmpty());
            EXPECT_TRUE(lines.takeLast().endsWith("\t Exit Program\r")) << log.toStdString();
            EXPECT_TRUE(lines.takeLast().contains(QByteArray("Shut down by ") + sig.name)) << log.toStdString();
            EXPECT_FALSE(log.contains("The read returned"));
        }
    }
}
