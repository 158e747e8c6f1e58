#pragma once

#include "common/sourcetimer.h"
#include "control/feedcontext.h"
#include "control/ftpfetcher.h"
#include "control/weatherdata.h"

#include <QDateTime>
#include <QObject>

#include <vector>

// The weather and environment feed: downloads the two tables from the data
// server by FTP, builds the eight entries of the chosen regions and sends the
// weather frame to the configured sign. The boot timer fetches at its first
// tick after an automatic apply, then once each hour when minute 16 has come,
// and whenever its own counter reaches 3600.
class WeatherFeed : public QObject
{
    Q_OBJECT
public:
    explicit WeatherFeed(const FeedContext &context, QObject *parent = nullptr);

    WeatherTables &tables() { return m_tables; }

    // Reloads the tables from Sys; a missing file is reported in the status bar.
    void LoadWeatherData();
    // Downloads, reloads, builds and sends. The download runs in the
    // background; the rest follows when it ends. False when a fetch still runs.
    bool FetchWeatherData();
    bool fetching() const { return m_fetcher.running(); }
    // Builds the frame of the first count entries and writes it to the
    // configured link (TCP connected on demand); the outcome is logged.
    void SendWeatherFrame(const SignTarget &to, int count);

    // --- the boot timer ---
    // Automatic fetching (the settings dialog's switch; held for the run).
    bool autoFetch() const { return m_auto; }
    // Automatic: the timer runs and its next tick fetches. Manual: it stops.
    void setAutoFetch(bool on);
    bool BootFirst = false;
    int BootTimerCnt = 0; // this feed's own tick counter
    void setBootTimerOn(bool on);
    // One tick of the boot timer (the timer calls it every second).
    void BootTimerTimer();
    // Remote folder and the time-outs of the download (tests shorten them).
    QString remoteDir = QStringLiteral("lumor//Weather");
    int connectTimeoutS = 15;
    int lowSpeedTimeS = 30;
    int wholeTimeS = 120;

signals:
    // A fetch ended (the frame sent or not); for tests and the dialog.
    void fetchDone();

private:
    friend class WeatherFeedProbe; // what the tests look at
    const std::vector<_STWeatherItem> &WeatherItems() const { return m_items; }
    bool bootTimerOn() const { return m_bootOn; }
    void fetchFinished(const FtpFetcher::Result &result);
    void buildAndSend();
    QString text(const char *english, const char *korean) const;
    // The last hour mark (minute 16, second 0) at or before t.
    static QDateTime hourMark(const QDateTime &t);

    FeedContext m_ctx;
    WeatherTables m_tables;
    std::vector<_STWeatherItem> m_items;
    FtpFetcher m_fetcher;
    SourceTimer m_bootTimer; // on the protocol layer's time source
    bool m_bootOn = false;
    bool m_auto = false;
    bool m_fromTimer = false;
    QDateTime m_lastMark;
};
