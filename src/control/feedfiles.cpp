#include "control/feedfiles.h"

#include "common/backupsave.h"
#include "common/reporter.h"
#include "control/feedcontext.h"
#include "language/flanguage.h"
#include "platform/readablefile.h"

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
    ReadableFile file(path, ReadableFile::Kind::DataFile);
    if (file.isOpen() && file.size() > maxBytes)
        return Read::TooLarge;
    bytes = file.read(maxBytes + 1);
    switch (file.refusal()) {
    case ReadableFile::Refusal::None:
        break;
    case ReadableFile::Refusal::Missing:
        return Read::Missing;
    case ReadableFile::Refusal::Folder:
    case ReadableFile::Refusal::Fifo:
    case ReadableFile::Refusal::Socket:
    case ReadableFile::Refusal::Device:
        return Read::NotRegular;
    case ReadableFile::Refusal::TooLarge:
        return Read::TooLarge;
    case ReadableFile::Refusal::Unreadable:
        return Read::Unreadable;
    }
    return bytes.size() > maxBytes ? Read::TooLarge : Read::Ok;
}

} // namespace FeedFiles
