#include "control/feedfiles.h"

#include "common/backupsave.h"
#include "common/reporter.h"
#include "control/feedcontext.h"
#include "language/flanguage.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FeedFiles {

bool saveServerData(const FeedContext &context, const QByteArray &bytes)
{
    // Rewritten for every record a peer sends: a kill cannot tear it, and a
    // flush each time would let the peer set the pace of the disk.
    if (replaceWithBackup(context.sysDir + QStringLiteral("/ServerData.dat"), bytes, nullptr, Durability::Kill))
        return true;
    context.reporter.showStatus(QStringLiteral("ServerData.dat ") + context.language.message(32));
    return false;
}

Read readFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    // O_NONBLOCK: opening a FIFO with no writer, or a device, must not hang
    // the window; what was opened is then looked at before a byte is read.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Read::Missing : Read::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Read::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Read::NotRegular;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return Read::TooLarge;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Read::Unreadable;
    }
    bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return Read::TooLarge;
    return f.error() == QFileDevice::NoError ? Read::Ok : Read::Unreadable;
}

} // namespace FeedFiles
