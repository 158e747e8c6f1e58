#pragma once

#include "common/sourcetimer.h"
#include "control/feedcontext.h"
#include "control/peerloglimiter.h"
#include "platform/filestamp.h"
#include "platform/renamedinwatch.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QFileInfo;

// The polled data file: every ReceiveGolfTime ticks the data timer looks at
// the file's time of last change; when it differs from DataTime the file is
// loaded, copied to ServerData.dat and its measurement record (the last 80
// bytes) is sent as a six-line text with command 'U' to the sign or to every
// sign of the list.
// A file that came whole, renamed over the old one since the last read, goes
// at the poll that finds it: the folder's notices, read in their order, say
// that the last thing that happened to the name was a rename (a write
// through it comes after the rename in the same queue), and its stamp is
// still the one it had when that notice was read (a write through another
// name of the file, in this folder or another, changes it). Only where the notices cannot tell (the file
// came before the watch, or while notices were lost, or the folder gives
// none, is remote, or the name's link leads elsewhere now) a new inode whose
// change time is after its last write counts as renamed in; the log says
// why, once an episode. One written in place may be between two of its
// producer's writes: it goes once it has held still (size, inode, times to
// the nanosecond) for SettleMs, looked at on a short timer that runs only
// while such a wait lasts, so an unchanged file costs the poll's look alone. The
// wait holds neither the link nor the gate, and the polls keep their pace
// meanwhile. One that never holds still is not sent: the log says so once
// and the sign keeps the last whole record.
class DataFileFeed : public QObject
{
    Q_OBJECT
public:
    explicit DataFileFeed(const FeedContext &context, QObject *parent = nullptr);
    ~DataFileFeed() override;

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
    // The data file's name, chosen in the dialog: it counts from now on.
    void setDataFile(const QString &path);

    QByteArray DataFileBuf;
    int DataFileLen = 0;
    // Largest data file read.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
    // How long a file written in place must hold still before it is sent:
    // longer than the pauses a producer makes inside one version of it.
    static constexpr int SettleMs = 2000;
    // How often its stamp is looked at meanwhile.
    static constexpr int SettleCheckMs = 100;
    // How long a wait lasts (and at least a poll interval) before the log
    // says the file does not hold still.
    static constexpr int RestlessLogMs = 3 * SettleMs;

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
    // The file now is a new one renamed over the last one read, and nothing
    // has written it since.
    bool cameWhole(const std::optional<FileStamp> &now);
    // What the folder said of the file since the last look, and its stamp
    // right after: a version renamed in is marked whole.
    std::optional<FileStamp> lookAtArrivals(const QString &path);
    // The log says once for each kind why renames were not known at a poll.
    void sayNoticesUnknown(const QString &path);
    // Why the folder gives no notices, from the error arming the watch met.
    QString noNoticesReason(int error) const;
    // Reads and sends a file that came whole; false when it was written during the read.
    bool sendWhole();
    // At the watch's tick while a changed file waits to hold still.
    void watch();
    // Sends the file that held still, holding the link.
    void sendSettled();
    // Begins or goes on with the wait for a file written in place.
    void waitForStill(const std::optional<FileStamp> &now);
    void endWait();
    // The log says once that the file has not held still since the wait began.
    void sayRestless();
    void showChangedWhileRead();
    qint64 nowMs() const { return m_watchTimer.timeSource().nowMs(); }
    bool heldStill() const { return m_wait && nowMs() - m_wait->sinceMs >= SettleMs; }
    // Reads the data file; read gets the stamp of what was read. A file that
    // changed while it was read, or is no longer as expected says, is Changing.
    LoadResult load(const std::optional<FileStamp> &expected, std::optional<FileStamp> *read = nullptr);
    void sent(const std::optional<FileStamp> &read);
    void refuseNotRegular(const QString &path);
    // Logs why the file was refused, once for each state of it (its path,
    // size and time of change, and the kind of refusal).
    void logRefusal(const QString &state, const QString &line);

    FeedContext m_ctx;
    SourceTimer m_timer; // on the protocol layer's time source
    bool m_timerOn = false;
    QString m_refusedState; // the data file's state last refused (logged once)
    PeerLogLimiter m_limiter; // a sign out of reach at every poll is counted, not repeated
    // A poll found the file changed, written in place: it goes once it has
    // stayed as it is (seen) for SettleMs since sinceMs.
    struct Wait {
        qint64 startedMs = 0;
        std::optional<FileStamp> seen;
        qint64 sinceMs = 0;
        bool said = false; // the log said it does not hold still
        quint64 run = 0;   // a job queued for an ended wait does nothing
    };
    std::optional<Wait> m_wait;
    quint64 m_waits = 0;
    SourceTimer m_watchTimer; // runs only while m_wait lasts
    std::unique_ptr<RenamedInWatch> m_arrivals; // how the file got under its name (while the timer is on)
    RenamedInWatch::Answer m_arrival;           // what it said at the last look
    QString m_saidUnknown; // why renames cannot be told, as the log said it in this episode (empty: none)
    std::optional<FileStamp> m_sent; // the file as it was when last sent
    std::function<void()> m_afterRead; // runs between the read and the second look at the file
};
