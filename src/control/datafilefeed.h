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

// The polled data file: every ReceiveGolfTime ticks the data timer looks at
// the file's time of last change; when it differs from DataTime the file is
// loaded, copied to ServerData.dat and its measurement record (the last 80
// bytes) is sent as a six-line text with command 'U' to the sign or to every
// sign of the list. A changed file is sent only once it has stayed the same
// (size, inode, times to the nanosecond) from one poll to the next: a
// producer that writes it in pieces may be between two of them when a poll
// looks, and half a file must not reach the sign.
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

signals:
    void polled(); // a poll finished (for tests)

private:
    friend class DataFileFeedProbe; // what the tests look at and the seam they use
    bool timerOn() const { return m_timerOn; }
    QString text(const char *english, const char *korean) const;
    void poll();
    // LoadDataFile, refusing as Changing a file that is no longer as settled says.
    LoadResult load(const std::optional<FileStamp> &settled);
    void refuseNotRegular(const QString &path);
    // Logs why the file was refused, once for each state of it (its path,
    // size and time of change, and the kind of refusal).
    void logRefusal(const QString &state, const QString &line);

    FeedContext m_ctx;
    SourceTimer m_timer; // on the protocol layer's time source
    bool m_timerOn = false;
    QString m_refusedState; // the data file's state last refused (logged once)
    PeerLogLimiter m_limiter; // a sign out of reach at every poll is counted, not repeated
    std::optional<FileStamp> m_settling; // the changed file as the last poll saw it, not sent yet
    std::optional<FileStamp> m_sent;     // the file as it was when last sent
    std::function<void()> m_afterRead; // runs between the read and the second look at the file
};
