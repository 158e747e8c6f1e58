#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The last guard of a shut-down nobody watches: once armed, the process ends
// with exit code 0 when it is still there after the given time, whatever the
// main thread is stuck in (a read that never returns, a dialog's loop). The
// saves it may cut are written to a temporary file and renamed, so an end at
// any instant leaves the old or the new file. Going out of scope disarms it.
class ShutdownDeadline
{
public:
    // What the end says (the log's last lines), on the deadline's own thread:
    // it must not wait for the main thread. It gets LastWordsTime at most;
    // then the process ends whether it returned or not.
    using LastWords = std::function<void(const QString &why)>;
    static constexpr std::chrono::milliseconds LastWordsTime{1000};

    ShutdownDeadline() = default;
    ~ShutdownDeadline();
    ShutdownDeadline(const ShutdownDeadline &) = delete;
    ShutdownDeadline &operator=(const ShutdownDeadline &) = delete;

    // Any thread; an empty function removes them (before what they use goes).
    void setLastWords(LastWords words);
    // Starts the wait, from any thread; a second call changes nothing. why
    // (the signal's name) goes to the last words.
    void arm(std::chrono::milliseconds within, const QString &why = QString());
    bool armed() const;

private:
    void endNow(const QString &why);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_disarmed = false;
    LastWords m_lastWords;
    std::thread m_thread;
};
