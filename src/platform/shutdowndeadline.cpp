#include "platform/shutdowndeadline.h"

#include <memory>
#include <unistd.h>

ShutdownDeadline::~ShutdownDeadline()
{
    std::thread thread;
    {
        const std::lock_guard lock(m_mutex);
        m_disarmed = true;
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void ShutdownDeadline::setLastWords(LastWords words)
{
    // Waits while the last words run: what they use is still there.
    const std::lock_guard lock(m_mutex);
    m_lastWords = std::move(words);
}

bool ShutdownDeadline::armed() const
{
    const std::lock_guard lock(m_mutex);
    return m_thread.joinable();
}

void ShutdownDeadline::arm(std::chrono::milliseconds within, const QString &why)
{
    const std::lock_guard lock(m_mutex);
    if (m_thread.joinable() || m_disarmed)
        return;
    m_thread = std::thread([this, within, why] {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, within, [this] { return m_disarmed; }))
            return;
        // The lock stays held: nothing the last words use can go meanwhile.
        endNow(why);
    });
}

void ShutdownDeadline::endNow(const QString &why)
{
    static const char message[] = "lumor: shut-down did not finish in time; ending now\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    if (m_lastWords) {
        // On a thread of their own, so that a log on a disk that hangs cannot keep the process.
        struct Done {
            std::mutex mutex;
            std::condition_variable wake;
            bool done = false;
        };
        auto done = std::make_shared<Done>();
        std::thread([done, words = m_lastWords, why] {
            words(why);
            const std::lock_guard lock(done->mutex);
            done->done = true;
            done->wake.notify_all();
        }).detach();
        std::unique_lock lock(done->mutex);
        done->wake.wait_for(lock, LastWordsTime, [&] { return done->done; });
    }
    ::_exit(0);
}
