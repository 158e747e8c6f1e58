// lumor-stuck LOGFOLDER FIFO GRACE_MS (block|loop): a process wired for
// shut-down signals as the program is, whose main thread then either blocks
// for good in a read of FIFO or runs its event loop. Prints "ready" once the
// signals are watched.
#include "common/logwriter.h"
#include "platform/shutdowndeadline.h"
#include "platform/shutdownsignals.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    LogWriter log(QString::fromLocal8Bit(argv[1]));
    log.setLogAutoSave(true);
    log.setExitLine(QStringLiteral("Exit Program"));
    ShutdownDeadline deadline;
    deadline.setLastWords(log.lastWords());
    ShutdownSignals signals_(nullptr, &deadline, std::chrono::milliseconds(std::atoi(argv[3])));
    if (!signals_.isActive())
        return 3;
    // The orderly end, where the loop runs.
    QObject::connect(&signals_, &ShutdownSignals::received, &app, [&log](int number) {
        log.addLogLine(QString(), QStringLiteral("Shut down by ") + ShutdownSignals::name(number));
        log.closeLog(QStringLiteral("Exit Program"));
        QCoreApplication::quit();
    });
    log.addLogLine(QString(), QStringLiteral("Started"));
    std::puts("ready");
    std::fflush(stdout);
    if (std::string_view(argv[4]) == "loop")
        return app.exec();
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &byte, 1);
    log.addLogLine(QString(), QStringLiteral("The read returned"));
    return 4;
}
