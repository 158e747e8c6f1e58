#include "common/backupsave.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

QString backupFileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot + 1) + QLatin1Char('~') + path.mid(dot + 1);
    return path + QStringLiteral(".~");
}

bool replaceWithBackup(const QString &path, const QByteArray &bytes, QString *error)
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
    if (temp.write(bytes) != bytes.size() || !temp.flush() || temp.size() != bytes.size())
        return fail(temp.errorString());
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    temp.close();
    const QString backup = backupFileName(path);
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
