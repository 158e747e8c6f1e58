#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// What a site may leave under a file's name that is no file to read: every
// reader is tried with each of them and must refuse it at once, naming the
// file and saying why.
enum class NotAFile { Fifo, Folder, Device, LinkToDevice, OverSize };
inline constexpr NotAFile EveryNotAFile[] = {NotAFile::Fifo, NotAFile::Folder, NotAFile::Device,
                                             NotAFile::LinkToDevice, NotAFile::OverSize};

// "FIFO", "folder", ... for test names and traces.
const char *notAFileName(NotAFile kind);
// Puts it at path, in place of whatever is there (its folder is made):
// a FIFO nobody writes to, a folder, a link to /dev/null, a link to
// /dev/zero, or a sparse regular file of overSizeBytes.
bool makeNotAFile(NotAFile kind, const QString &path, qint64 overSizeBytes);
// The words a refusal of it says ("is not a regular file (a FIFO)", "is a folder", ...),
// in English or in Korean.
QString refusalWords(NotAFile kind, bool korean = false);

// Ends the test run with a message when the guarded code has not finished
// after some seconds: a reader that blocks on a FIFO fails the run instead of
// hanging it.
class HangWatchdog
{
public:
    explicit HangWatchdog(std::string what, int seconds = 20);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
