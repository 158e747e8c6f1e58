#pragma once

#include "common/notice.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

// One line of the run's log.
struct LogEntry {
    QDateTime time;
    QString stamp;  // "MM/DD hh:nn:ss" with the locale's separators
    QString prefix; // "" or a sign's name followed by " : "
    QString text;
    QColor color;

    // The line as the in-memory list holds it: stamp, tab, prefix, blank, text.
    QString listLine() const;
    // The line as the day's file holds it: "[stamp]", tab, prefix, blank, text, CR LF.
    QString fileLine() const;
};

// The program's log: keeps the run's lines in memory and, when LogAutoSave is
// on, appends each line to the day's file "YYYYMMDD.log" in the log folder.
class LogWriter
{
public:
    // Lines kept in memory; older ones are dropped so a long run stays bounded
    // (the day's file still gets every line).
    static constexpr int DefaultMaxLines = 5000;

    explicit LogWriter(const QString &logFolder = QString());

    // The folder of the day's files, with a trailing '/'.
    void setLogFolder(const QString &folder);
    QString logFolder() const { return m_folder; }

    // LogAutoSave: either a fixed value, or the caller's setting, read at each line.
    void setLogAutoSave(bool on);
    void bindLogAutoSave(const bool *setting);
    bool logAutoSave() const;

    void setMaxLines(int maxLines);
    // Locale whose separators the time stamps use (the system's by default).
    void setLocale(const QLocale &locale);

    void addLogLine(const QString &prefix, const QString &text, const QColor &color = Qt::black);

    // A line the day's file does not take (a link or anything but a plain
    // file under its name, a folder that takes no file, a full disk) stays in
    // the list only. The first of a run of such lines is told once: on
    // standard error, and to the notice (the status bar) with lossText(); the
    // next line that reaches the file comes after one that says how many are
    // missing there and why.
    void setLossNotice(std::function<void()> notice);
    // Lines lost since the last one the file took.
    int lostLines() const;
    // What the notice shows: why the day's file takes no lines, and the file.
    NoticeItem lossNotice() const;
    // The same on one line, the file last.
    QString lossText() const { return lossNotice().text(); }
    // The language of the texts above.
    void setKorean(bool korean);

    // The run's last line is the exit line: once it is written (closeLog),
    // every later line is dropped, so nothing that winds down after it can
    // come below it.
    void closeLog(const QString &exitLine);
    bool isClosed() const { return m_closed; }
    // The exit line in the language in use, for an end that is not orderly.
    void setExitLine(const QString &text);
    // From any thread, when the process is about to end without the main
    // thread: appends why and the exit line to the day's file and closes the
    // log. Waits for a line being written only a short while; false when
    // nothing was written (the log closed already, no file, or that wait ran out).
    bool closeFromAnyThread(const QString &why);
    // What a ShutdownDeadline says when it ends the process: that the shut-down
    // asked for by what (a signal's name) did not end in time, then the exit line.
    std::function<void(const QString &what)> lastWords();

    const std::deque<LogEntry> &entries() const { return m_entries; }

    QString dayFilePath(const QDate &date) const;
    // Creates the day's file from the list's lines of that day, in the file's
    // own line format. False when the file exists already or cannot be written.
    bool createDayFileFromList(const QDate &date) const;

    static QString timeStamp(const QDateTime &time, const QLocale &locale);
    static QString dateSeparator(const QLocale &locale);
    static QString timeSeparator(const QLocale &locale);

    // Deletes the ".log" files (any letter case) of the log folder last
    // written logLife days ago or earlier, and logs one line naming what went
    // (and one for what could not go); nothing when logLife is 0 or less or
    // the folder is "" or " ".
    void purgeLogFiles(int logLife);

private:
    QString m_folder;
    bool m_autoSave = true;
    const bool *m_boundAutoSave = nullptr;
    int m_maxLines = DefaultMaxLines;
    QLocale m_locale;
    std::deque<LogEntry> m_entries;

    // Held while a line goes to the file and while the folder, the locale or
    // the exit line change, so another thread's last lines fit in between.
    std::timed_mutex m_fileMutex;
    bool m_fileOn = false; // the day's file takes lines (as of the last line or setting)
    // Lines the day's file did not take since it last took one, the first
    // one's file and why (an errno or one of the program's own reasons).
    int m_lostLines = 0;
    QString m_lossFile;
    int m_lossError = 0;
    std::atomic<bool> m_korean{false}; // read by the last words from another thread
    std::function<void()> m_lossNotice;
    QString m_exitLine;
    std::atomic<bool> m_closed = false;
};
