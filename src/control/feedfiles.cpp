#include "control/feedfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace FeedFiles {

QString backupName(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString backup = dot < 0 ? name + QStringLiteral(".~") : name.left(dot + 1) + QLatin1Char('~') + name.mid(dot + 1);
    const QString folder = path.left(path.size() - name.size());
    return folder + backup;
}

bool saveWithBackup(const QString &path, const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return fail(temp.errorString());
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        return fail(temp.errorString());
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    temp.close();
    const QString backup = backupName(path);
    bool movedOld = false;
    if (QFileInfo::exists(path)) {
        QFile::remove(backup);
        movedOld = QFile::rename(path, backup);
    }
    std::error_code ec;
    std::filesystem::rename(temp.fileName().toStdString(), path.toStdString(), ec);
    if (ec) {
        if (movedOld)
            QFile::rename(backup, path);
        return fail(QString::fromStdString(ec.message()));
    }
    temp.setAutoRemove(false);
    return true;
}

Read readFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    QFile f(path);
    if (!f.exists())
        return Read::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return Read::Unreadable;
    if (f.size() > maxBytes)
        return Read::TooLarge;
    bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return Read::TooLarge;
    return f.error() == QFileDevice::NoError ? Read::Ok : Read::Unreadable;
}

} // namespace FeedFiles
