/*
 * The constructor starts a writer thread that drains a byte-limited queue to the descriptor, while
 * writeLine only appends under the mutex and wakes that thread. The destructor sets m_stopping and
 * joins the thread. run returns only when the queue is empty, so every queued line goes out before
 * the object is gone.
 */
#include "peers/lineoutput.h"

#include <cerrno>
#include <unistd.h>

LineOutput::LineOutput(int fd)
    : m_fd(fd)
    , m_writer([this] { run(); })
{
}

LineOutput::~LineOutput()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

void LineOutput::writeLine(const QByteArray &line)
{
    {
        const std::lock_guard lock(m_mutex);
        // A line counts as its bytes plus one for the line end.
        if (m_queuedBytes + line.size() + 1 > MaxQueuedBytes) {
            ++m_dropped;
            ++m_droppedUntold;
            return;
        }
        // The count of dropped lines goes in just ahead of the first line accepted after them.
        if (m_droppedUntold > 0) {
            const QByteArray note = "(" + QByteArray::number(m_droppedUntold) + " lines not shown)\n";
            m_queue.push_back(note);
            m_queuedBytes += note.size();
            m_droppedUntold = 0;
        }
        m_queue.push_back(line + '\n');
        m_queuedBytes += line.size() + 1;
    }
    m_wake.notify_one();
}

qint64 LineOutput::droppedLines() const
{
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}

void LineOutput::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, and all is out
        const QByteArray bytes = std::move(m_queue.front());
        m_queue.pop_front();
        // The lock is released during the write, so writeLine never waits on the descriptor.
        lock.unlock();
        // Blocks while the reader does not read: only this thread waits.
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break; // the reader is gone: the line is lost
        }
        lock.lock();
        // Bytes are released only after the write, so a line still being written counts against
        // the limit.
        m_queuedBytes -= bytes.size();
    }
}
