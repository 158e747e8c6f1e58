/*
 * Turns what lstat says of a name (size, write time and change time, never following a link) into
 * a text note, and checks a name against such a note at three strengths: every field exactly, size
 * and write time allowing coarse copies, or size alone. Each check reads the name afresh and
 * reports a name that cannot be looked at as not matching.
 */
#include "platform/fileidentity.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <sys/stat.h>

namespace FileIdentity {

namespace {

QByteArray noteOf(const struct stat &st, bool linkedWithBackup)
{
    const auto n = [](qint64 value) { return QByteArray::number(value); };
    // A 5-byte file written at 100.7 s and changed at 100.9 s gives "A5-100-7-100-9"; the H prefix
    // is the only difference for a file linked with its backup.
    return (linkedWithBackup ? 'H' : 'A') + n(qint64(st.st_size)) + '-' + n(qint64(st.st_mtim.tv_sec)) + '-'
           + n(qint64(st.st_mtim.tv_nsec)) + '-' + n(qint64(st.st_ctim.tv_sec)) + '-' + n(qint64(st.st_ctim.tv_nsec));
}

bool looked(const QString &path, struct stat *st)
{
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

} // namespace

std::optional<QByteArray> noted(const QString &path, bool linkedWithBackup)
{
    struct stat st;
    if (looked(path, &st))
        return noteOf(st, linkedWithBackup);
    // Any other error leaves errno for the caller.
    if (errno == ENOENT)
        return QByteArray(Nothing);
    return std::nullopt;
}

bool stillAsNoted(const QString &path, const QByteArray &id, const QString &backup)
{
    struct stat st;
    // A name that cannot be looked at matches only when it is missing and the note is Nothing.
    if (!looked(path, &st))
        return errno == ENOENT && id == Nothing;
    if (!(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        return false;
    const bool linked = id.startsWith('H');
    if (!linked && !id.startsWith('A'))
        return false;
    // Rebuilding the note with the same prefix compares size and both times at once.
    if (noteOf(st, linked) != id)
        return false;
    // Its backup still there, it is that file's other name; a backup removed
    // since has changed the file's change time already.
    struct stat other;
    if (linked && !backup.isEmpty() && looked(backup, &other))
        return other.st_dev == st.st_dev && other.st_ino == st.st_ino;
    return true;
}

bool looksAsNoted(const QString &path, const QByteArray &id)
{
    if (!id.startsWith('A') && !id.startsWith('H'))
        return false;
    const QList<QByteArray> fields = id.mid(1).split('-');
    struct stat st;
    if (fields.size() != 5 || !looked(path, &st) || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        || fields[0] != QByteArray::number(qint64(st.st_size)))
        return false;
    const qint64 second = fields[1].toLongLong();
    if (second == qint64(st.st_mtim.tv_sec) && fields[2] == QByteArray::number(qint64(st.st_mtim.tv_nsec)))
        return true;
    // A copy that keeps times in whole seconds (tar) or a FAT card's two.
    return st.st_mtim.tv_nsec == 0 && second - qint64(st.st_mtim.tv_sec) >= 0 && second - qint64(st.st_mtim.tv_sec) < 2;
}

bool sizeAsNoted(const QString &path, const QByteArray &id)
{
    if (!id.startsWith('A') && !id.startsWith('H'))
        return false;
    const QList<QByteArray> fields = id.mid(1).split('-');
    struct stat st;
    return fields.size() == 5 && looked(path, &st) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
           && fields[0] == QByteArray::number(qint64(st.st_size));
}

bool namesNoFile(const QByteArray &id)
{
    return id.startsWith('T');
}

} // namespace FileIdentity
