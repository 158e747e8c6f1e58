/*
 * Makes a path into something other than a regular file, names each kind for messages, and gives
 * the English or Korean words expected when the program refuses it. HangWatchdog runs a thread
 * that ends the whole process if its owner is not destroyed within the given seconds.
 */
#include "support/notafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

const char *notAFileName(NotAFile kind)
{
    switch (kind) {
    case NotAFile::Fifo:
        return "FIFO";
    case NotAFile::Folder:
        return "folder";
    case NotAFile::Device:
        return "device";
    case NotAFile::LinkToDevice:
        return "link to a device";
    case NotAFile::OverSize:
        return "over-size file";
    }
    return "";
}

bool makeNotAFile(NotAFile kind, const QString &path, qint64 overSizeBytes)
{
    // Whatever is at the path goes first, so each kind is made fresh; a symlink to a folder is
    // removed as a link, its target left alone.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case NotAFile::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case NotAFile::Folder:
        return QDir().mkpath(path);
    case NotAFile::Device:
        return ::symlink("/dev/null", name.constData()) == 0;
    case NotAFile::LinkToDevice:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case NotAFile::OverSize: {
        QFile f(path);
        // The file is grown to overSizeBytes by resize alone, with nothing written into it.
        return f.open(QIODevice::WriteOnly) && f.resize(overSizeBytes);
    }
    }
    return false;
}

QString refusalWords(NotAFile kind, bool korean)
{
    switch (kind) {
    case NotAFile::Fifo:
        return korean ? QStringLiteral("일반 파일이 아닙니다(FIFO)") : QStringLiteral("is not a regular file (a FIFO)");
    case NotAFile::Folder:
        return korean ? QStringLiteral("폴더입니다") : QStringLiteral("is a folder");
    case NotAFile::Device:
    case NotAFile::LinkToDevice:
        return korean ? QStringLiteral("일반 파일이 아닙니다(장치)") : QStringLiteral("is not a regular file (a device)");
    case NotAFile::OverSize:
        // Only the start of the refusal, so a test can match it.
        return korean ? QStringLiteral("바이트보다 큽니다") : QStringLiteral("is larger than");
    }
    return {};
}

HangWatchdog::HangWatchdog(std::string what, int seconds)
    : m_thread([this, what = std::move(what), seconds] {
        std::unique_lock lock(m_mutex);
        // The predicate covers a notify that comes before the wait begins. On a timeout, _Exit
        // ends the process with code 3 without running destructors.
        if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) {
            std::fprintf(stderr, "HANG: %s did not finish within %d s\n", what.c_str(), seconds);
            std::fflush(stderr);
            std::_Exit(3);
        }
    })
{
}

HangWatchdog::~HangWatchdog()
{
    {
        // Set under the lock so that the waiting thread's predicate sees it.
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
}
