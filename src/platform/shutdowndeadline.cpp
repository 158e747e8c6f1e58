#include "platform/shutdowndeadline.h"

#include <unistd.h>

ShutdownDeadline::~ShutdownDeadline()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_disarmed = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ShutdownDeadline::arm(std::chrono::milliseconds within)
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this, within] {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, within, [this] { return m_disarmed; }))
            return;
        static const char message[] = "lumor: shut-down did not finish in time; ending now\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
        ::_exit(0);
    });
}
