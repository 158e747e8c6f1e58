#pragma once

#include "common/sourcetimer.h"
#include "control/feedcontext.h"
#include "control/peerloglimiter.h"
#include "platform/filestamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class QFileInfo;

// The polled data file: every ReceiveGolfTime ticks the data timer looks at
// the file's time of last change; when it differs from DataTime the file is
// loaded, copied to ServerData.dat and its measurement record (the last 80
// bytes) is sent as a six-line text with command 'U' to the sign or to every
// sign of the list. A poll that finds the file changed sends it once it has
// held still (size, inode, times to the nanosecond) for SettleMs: a producer
// that writes it in pieces may be between two of them when the poll looks,
// and half a file must not reach the sign. The stamp is looked at on a short
// timer of its own while the feed runs, so a file that has held still since
// its last change goes at once; one that has not goes as soon as it has.
// The wait holds neither the link nor the gate, and the count of the next
// poll starts at the poll that found the change, so the polls keep their pace.
// A file that never holds still that long is sent at every second poll, from
// a read during which it did not change.
class DataFileFeed : public QObject
{
    Q_OBJECT
public:
    explicit DataFileFeed(const FeedContext &context, QObject *parent = nullptr);

    // Local time of a file's last change, "yyyymmddhhnnss".
    static QString FileTimeText(const QDateTime &fileTime);

    enum class LoadResult { Ok, Missing, Unreadable, TooShort, TooLarge, NotRegular, Changing };
    // Reads the data file (its exact name) into DataFileBuf and copies it to
    // ServerData.dat. A file shorter than one record, and anything but a
    // regular file, is refused; so is one that changed while it was read (its
    // producer writes it in place), which the next poll reads again. The
    // status bar says why it failed.
    LoadResult LoadDataFile();
    // The 246-byte display text of the record at the end of DataFileBuf.
    QByteArray sendBlock() const;
    // Sends the block: multi-sign mode to every sign of the list (firstOnly:
    // the first sign only), else over the configured link. showFailure lets the
    // send-and-wait layer show its failure box (the hand send).
    void sendToSigns(const QByteArray &block, bool firstOnly, bool showFailure);

    // --- the data timer ---
    int TimerCnt = 0; // this feed's own tick counter
    void setTimerOn(bool on);
    // One tick (the timer calls it every second).
    void GolfTimerTimer();
    // The dialog's hand send: load and send without touching DataTime.
    bool sendNow();

    QByteArray DataFileBuf;
    int DataFileLen = 0;
    // Largest data file read.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
    // How long a changed file must hold still before a poll sends it: one tick
    // of the data timer, so never longer than the poll interval.
    static constexpr int SettleMs = 1000;
    // How often its stamp is looked at meanwhile.
    static constexpr int SettleCheckMs = SettleMs / 10;
    // How long a poll waits for the file to hold still before it gives up.
    static constexpr int SettleWindowMs = 3 * SettleMs;

signals:
    void polled(); // a poll finished (for tests)

private:
    friend class DataFileFeedProbe; // what the tests look at and the seam they use
    bool timerOn() const { return m_timerOn; }
    QString text(const char *english, const char *korean) const;
    void poll();
    // A poll that found no regular file: says so; the count stays, so the next tick looks again.
    void refuseAbsent(const QString &path, const QFileInfo &info);
    // Ends the poll: the count starts again and the timer runs as ReceiveAuto says.
    void pollDone();
    // Looks at the file's stamp: how long it has held still.
    void watch();
    void startWatching();
    // At the watch's tick while a changed file waits to hold still.
    void settleCheck();
    // Sends the settled file (or, after a poll that found it never still, the
    // file as one read finds it), holding the link.
    void sendSettled();
    void showChangedWhileRead();
    qint64 nowMs() const { return m_watchTimer.timeSource().nowMs(); }
    // The file as watched has stayed as it is for SettleMs.
    bool heldStill() const { return m_watch && nowMs() - m_watch->sinceMs >= SettleMs; }
    // Drops a settle under way; nothing is sent.
    void dropSettle();
    // Reads the data file; read gets the stamp of what was read. A file that
    // changed while it was read, or is no longer as settled says, is Changing.
    LoadResult load(const std::optional<FileStamp> &settled, std::optional<FileStamp> *read = nullptr);
    void refuseNotRegular(const QString &path);
    // Logs why the file was refused, once for each state of it (its path,
    // size and time of change, and the kind of refusal).
    void logRefusal(const QString &state, const QString &line);

    FeedContext m_ctx;
    SourceTimer m_timer; // on the protocol layer's time source
    bool m_timerOn = false;
    QString m_refusedState; // the data file's state last refused (logged once)
    PeerLogLimiter m_limiter; // a sign out of reach at every poll is counted, not repeated
    // The file as last looked at, and since when it has been so. Watched
    // every SettleCheckMs while the data timer runs, so a poll knows at once
    // whether a changed file has held still long enough to be sent.
    struct Watch {
        std::optional<FileStamp> seen;
        qint64 sinceMs = 0;
    };
    std::optional<Watch> m_watch;
    SourceTimer m_watchTimer;
    // When a poll found the file changed and began to wait for it to hold still.
    std::optional<qint64> m_settleStartedMs;
    quint64 m_settleRun = 0;    // counts settles, so that a job queued for a dropped one does nothing
    bool m_unsettled = false;   // the last settle found the file never still: the next poll sends it as it is
    std::optional<FileStamp> m_sent; // the file as it was when last sent
    std::function<void()> m_afterRead; // runs between the read and the second look at the file
};
