#pragma once

#include "schedule/moviefilehead.h"
#include "schedule/stschdata.h"
#include "schedule/stschwindow.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

#include <optional>

struct SignTarget;

class Schedule;
struct FoundFile;
class SignProtocol;

// Sends the sign data of the schedule to one sign, block by block, waiting for
// the sign's answer after each: the animation files ticked for sending ('W'),
// the frame file behind its 7-byte head ('R', or 'X' when SendInforImage is
// set) and the schedule stream ('Q'). A block that is not answered, or is
// refused, goes out again after pauses of up to 1, 2 and 3 seconds; a fourth
// failure ends the transfer. Every end is a Result, shown and logged.
//
// The progress dialog reads the public progress values; progressChanged says
// when they changed. Nothing here touches a window.
class SignDataTransfer : public QObject
{
    Q_OBJECT
public:
    enum class Stage { Start, Animation, Frame, Schedule };
    enum class Outcome {
        Done,        // every block answered
        Cancelled,   // the user's cancel
        Failed,      // a block went out four times without an accepted answer
        MissingFile, // a file to send does not exist
        Unreadable,  // a file to send cannot be read
        Refused,     // the data does not fit what the sign takes (nothing was sent)
    };
    struct Result {
        Outcome outcome = Outcome::Done;
        Stage stage = Stage::Start;
        int block = -1;  // the block that failed
        QString file;    // the file of a file outcome
        QString reason;  // words for the log
        bool complete() const { return outcome == Outcome::Done; }
    };

    // Most animation frames and schedule entries the sign's one-byte counts hold.
    static constexpr int MaxCount = 255;

    SignDataTransfer(Schedule &schedule, SignProtocol &protocol, QObject *parent = nullptr);

    // Sends to the sign over its link. The
    // sign data files must have been built. signName (the sign's BoardName)
    // makes the prefix of the log lines and the dialog's sign label in
    // multi-sign mode.
    Result TransferSignData(const SignTarget &to, const QString &signName);
    // What TransferSignData checks before its first block, for a caller that
    // must know before it tells the sign anything: the frame file and every
    // animation to send exist, each animation's head agrees with its size,
    // and the counts fit what a sign takes. Empty when the transfer may run;
    // otherwise the refusal, shown and logged like every end of a transfer.
    std::optional<Result> CheckSignData(const QString &signName);
    // The schedule file the sign data was built from, which the end line
    // names; until set, the last schedule of the settings.
    void setScheduleFile(const QString &path) { m_scheduleFile = path; }
    QString scheduleFile() const;

    // The user's cancel: the wait in progress ends and the transfer stops.
    // Nothing else cancels a transfer.
    void cancel();
    bool running() const { return m_running; }
    bool cancelled() const { return m_cancel; }

    // ---- progress, for the dialog ----
    int TransferUnits = 0;            // animation records + 2
    float TransferTotalPercent = 0;   // shown truncated
    double TransferFilePercent = 0;   // shown truncated
    QString LabelName;                // "AniFile Data1", "FrameFile Data", "ScheduleFile Data"
    QString SignLabel;                // the sign's name; empty in single-sign mode
    int ResendCount = 0;
    // The end line of the last transfer, as logged (without the sign's prefix).
    QString EndLine;
    // Blocks written and resends of the last transfer.
    int BlocksSent = 0;
    int Resends = 0;

    // ---- pure helpers ----
    // Blocks of q bytes that hold n bytes, one more when q is 512 and the count is odd.
    static int blockCount(qint64 bytes, int q);
    // The 7-byte head of the frame file: 1, the block count twice (big-endian), frame count 0.
    static QByteArray frameHeader(int blockCount);
    // The schedule stream: 0, total pages (big-endian), the entry count, bytes
    // 0..12 of each entry (byte 6 = 240 for a one-zone grid), then with
    // windows the date window of each entry in BCD (the week mask as it is).
    static QByteArray scheduleStream(const QVector<_STSchData> &entries, const QVector<_STSchWindow> &windows,
                                     quint16 totalPages, bool withWindows, bool oneZone);
    // The prefix of a sign's log lines: its name (20 characters at most,
    // trailing blanks cut) and " : "; none for a sign without a name.
    static QString signPrefix(const QString &signName);
    // A stored value's decimal digits read as two hexadecimal digits (23 -> 0x23).
    static quint8 bcd(int value);

    // The note that ends the log line of an outcome (after the schedule's file name).
    QString outcomeText(const Result &result) const;

signals:
    // The transfer began: the dialog is shown.
    void started();
    // Progress values changed; with raise, the dialog is shown again and
    // brought to the front (after an answered block).
    void progressChanged(bool raise);
    void finished(const SignDataTransfer::Result &result);
    // The preview starts again at its first item.
    void previewReset();

private:
    struct Send;
    // What the checks found: the files to send and the counts to announce.
    struct Plan {
        struct Movie {
            int record = 0;  // its schedule record
            QString name;    // as the record names it
            QString path;
            int frames = 0;  // from its head
        };
        QString framePath;
        QVector<Movie> movies; // the animations to send, in record order
        qint64 totalBlocks = 0;
        qint64 pages = 0;      // frames in the frame file
    };
    void begin(const QString &signName);
    std::optional<Result> check(Plan &plan);
    bool korean() const;
    QSize boardModules() const;
    bool sendWithResends(const Send &send, Stage stage, int block, Result &result);
    Result end(Result result);
    // "name No file found.", or, when something that is no file stands at
    // path (a link to nothing), the name and what is there.
    Result missing(const QString &name, Stage stage, const QString &path = QString());
    // A file that could not be had: missing, or its folder cannot be read (told as such).
    Result notFound(const FoundFile &file, const QString &name, Stage stage);
    Result unreadable(const QString &name, const QString &why, Stage stage);
    Result refused(const QString &text);
    Result tooManyFrames(const QString &name, qint64 frames); // an animation longer than a sign takes
    void showProgress(bool raise);
    QString text(const char *english, const char *korean) const;
    QString stageName(Stage stage, int fileNumber) const;

    Schedule &m_schedule;
    SignProtocol &m_protocol;
    bool m_running = false;
    bool m_cancel = false;
    bool m_multi = false;
    QString m_prefix;
    int m_fileNumber = 0;
    // Animation records left unticked in the options window: their schedule
    // entries go out, their files do not.
    int m_moviesLeftOut = 0;
    bool m_lastWasNak = false;
    bool m_failureBox = false;
    QString m_scheduleFile;
};
