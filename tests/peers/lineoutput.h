#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Lines for a descriptor (the peer tool's standard output) written by a thread
// of their own, so that a reader that is slow, paused or gone never stalls the
// caller: a simulated sign whose log nobody reads still answers every frame.
// Past MaxQueuedBytes waiting, lines are dropped and counted; the next line
// that goes out is preceded by that count. What is queued when the object goes
// is written first.
class LineOutput
{
public:
    static constexpr qsizetype MaxQueuedBytes = 4 * 1024 * 1024;

    explicit LineOutput(int fd);
    ~LineOutput();
    LineOutput(const LineOutput &) = delete;
    LineOutput &operator=(const LineOutput &) = delete;

    // Queues the line and its line end; never waits for the descriptor.
    void writeLine(const QByteArray &line);
    // Lines dropped so far because too much waited.
    qint64 droppedLines() const;

private:
    void run();

    const int m_fd;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue;
    qsizetype m_queuedBytes = 0;
    qint64 m_dropped = 0;
    qint64 m_droppedUntold = 0;
    bool m_stopping = false;
    std::thread m_writer;
};
