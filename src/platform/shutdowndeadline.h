#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The last guard of a shut-down nobody watches: once armed, the process ends
// with exit code 0 when it is still there after the given time, whatever the
// event loop is stuck in. The saves it may cut are written to a temporary file
// and renamed, so an end at any instant leaves the old or the new file.
// Going out of scope disarms it.
class ShutdownDeadline
{
public:
    ShutdownDeadline() = default;
    ~ShutdownDeadline();
    ShutdownDeadline(const ShutdownDeadline &) = delete;
    ShutdownDeadline &operator=(const ShutdownDeadline &) = delete;

    // Starts the wait; a second call changes nothing.
    void arm(std::chrono::milliseconds within);
    bool armed() const { return m_thread.joinable(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_disarmed = false;
    std::thread m_thread;
};
