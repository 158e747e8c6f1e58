/*
 * Fetches both tables from a server into Sys, reloads them, builds the entries for the configured
 * regions and sends the weather frame to the configured sign; a one-second timer repeats the fetch
 * each hour. The control path runs from BootTimerTimer or a direct call to FetchWeatherData, on to
 * FtpFetcher's finished signal, then fetchFinished, buildAndSend, the gate and finally
 * SendWeatherFrame. m_items keeps the last entries built. While a timer-started fetch runs the
 * timer is stopped, and m_fromTimer restores it afterwards, following m_auto.
 */
#include "control/weatherfeed.h"

#include "common/messageboxrequest.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "control/linkgate.h"
#include "language/filetexts.h"
#include "language/flanguage.h"
#include "platform/clock.h"
#include "platform/trim.h"
#include "signlink/signprotocol.h"

WeatherFeed::WeatherFeed(const FeedContext &context, QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_bootTimer(context.protocol.timeSource())
{
    // The timer runs on the protocol's time source and ticks every 1000 ms; BootTimerTimer decides
    // on each tick whether a fetch is due.
    m_bootTimer.setInterval(1000);
    connect(&m_bootTimer, &SourceTimer::timeout, this, &WeatherFeed::BootTimerTimer);
    connect(&m_fetcher, &FtpFetcher::finished, this, &WeatherFeed::fetchFinished);
}

QString WeatherFeed::text(const char *english, const char *korean) const
{
    return m_ctx.language.either(english, korean);
}

void WeatherFeed::LoadWeatherData()
{
    const QString missing = m_ctx.language.message(6);
    switch (m_tables.LoadWeatherData(m_ctx.sysDir)) {
    case WeatherTables::Load::Ok:
        break;
    case WeatherTables::Load::WeatherMissing:
        m_ctx.reporter.showStatus(QStringLiteral("WeatherData.dat ") + missing);
        break;
    case WeatherTables::Load::EnvMissing:
        m_ctx.reporter.showStatus(QStringLiteral("EnvData.dat ") + missing);
        break;
    }
}

// Returns false only when a fetch is already running. A bad host still returns true, because that
// failure comes back later through fetchFinished.
bool WeatherFeed::FetchWeatherData()
{
    if (m_fetcher.running())
        return false;
    FtpFetcher::Request request;
    const bool hostOk = FtpFetcher::parseHost(trimRight(m_ctx.setup.ServerHost), request.host, request.port);
    request.user = m_ctx.setup.ServerID;
    request.password = m_ctx.setup.ServerPass;
    request.remoteDir = remoteDir;
    request.connectTimeoutS = connectTimeoutS;
    request.lowSpeedTimeS = lowSpeedTimeS;
    request.wholeTimeS = wholeTimeS;
    // Each file has a local path, its table size and its check function, so the fetcher can refuse
    // a download that is not a table.
    request.files = {{QStringLiteral("WeatherData.dat"), m_ctx.sysDir + QStringLiteral("/WeatherData.dat"),
                      WeatherData::WeatherFileSize, &WeatherData::checkWeatherTable},
                     {QStringLiteral("EnvData.dat"), m_ctx.sysDir + QStringLiteral("/EnvData.dat"),
                      WeatherData::EnvFileSize, &WeatherData::checkEnvTable}};
    if (!hostOk || !m_fetcher.start(request)) {
        FtpFetcher::Result none;
        none.error = text("not a host name or address", "서버 주소가 올바르지 않습니다");
        // Answer as a fetch that reached nothing, after the caller has returned.
        QMetaObject::invokeMethod(this, [this, none] { fetchFinished(none); }, Qt::QueuedConnection);
    }
    return true;
}

void WeatherFeed::fetchFinished(const FtpFetcher::Result &result)
{
    // Each kind of failure is logged, but the method goes on: buildAndSend still rebuilds from
    // whatever files are in Sys now.
    if (!result.connected) {
        m_ctx.reporter.addLogLine(QString(), m_ctx.language.message(5) + QStringLiteral(" (") + result.error
                                                 + QLatin1Char(')'));
        m_ctx.reporter.showMessageBox(oneButtonBox(m_ctx.language.message(5), m_ctx.language.messageButton(4)));
    }
    for (const QString &failed : result.failed)
        m_ctx.reporter.addLogLine(QString(), text("Download failed: ", "다운로드 실패: ") + failed);
    for (const FtpFetcher::Result::NotSaved &file : result.notSaved)
        m_ctx.reporter.addLogLine(QString(), text("Download failed: ", "다운로드 실패: ") + file.remoteName
                                                 + QStringLiteral(": ") + writeProblemText(file.problem, m_ctx.language));
    for (const QString &refused : result.refused)
        m_ctx.reporter.addLogLine(QString(), text("Downloaded table refused, the old file is kept: ",
                                                  "받은 표가 올바르지 않아 이전 파일을 둡니다: ")
                                                 + refused);
    buildAndSend();
    // Only a timer-started fetch turns the timer back on, and only when auto-fetch is still set;
    // fetchDone is emitted last, after the send has been handed to the gate.
    if (m_fromTimer) {
        m_fromTimer = false;
        setBootTimerOn(m_auto);
    }
    emit fetchDone();
}

void WeatherFeed::buildAndSend()
{
    LoadWeatherData();
    std::vector<_STWeatherItem> items;
    int missing = 0;
    const QString weatherRegion = trimRight(m_ctx.setup.WeatherRegion);
    const QString envRegion = trimRight(m_ctx.setup.EnvRegion);
    // A blank region name skips the lookup entirely.
    if (weatherRegion.isEmpty() || envRegion.isEmpty() || !m_tables.buildItems(weatherRegion, envRegion, items, &missing)) {
        // Picks the region to report: the weather region when its name is blank; otherwise the
        // environment region when its name is blank; otherwise whichever one *missing names. For
        // example, weather "A" with a blank environment name logs the environment region as "".
        const bool weather = weatherRegion.isEmpty() || (!envRegion.isEmpty() && missing == 0);
        const QString name = weather ? weatherRegion : envRegion;
        m_ctx.reporter.addLogLine(QString(), (weather ? text("Weather region not found: ", "기상 지역이 없습니다: ")
                                                      : text("Environment region not found: ",
                                                             "환경 지역이 없습니다: "))
                                                 + QLatin1Char('"') + name + QLatin1Char('"'));
        return;
    }
    m_items = items;
    // The closure reads m_items when the gate runs it, so it sends the latest entries built.
    m_ctx.gate.run([this] { SendWeatherFrame(SignTarget::configuredSign(m_ctx.setup), WeatherData::ItemCount); });
}

void WeatherFeed::SendWeatherFrame(const SignTarget &to, int count)
{
    if (m_items.empty())
        return; // nothing built yet
    // count is clamped to 0 … size, so ItemCount sends all eight entries.
    const std::vector<_STWeatherItem> items(m_items.begin(), m_items.begin() + qBound(0, count, int(m_items.size())));
    const QByteArray frame = WeatherData::weatherFrame(to.address, items);
    // When the sign cannot be reached, nothing is sent and this method logs nothing.
    if (!connectConfiguredSign(m_ctx))
        return;
    const bool sent = m_ctx.protocol.SendFrame(to, frame, false);
    m_ctx.reporter.addLogLine(QString(), sent ? text("Weather data sent to the sign", "기상 데이터 전송")
                                              : text("Weather data not sent: the sign's link is not open",
                                                     "기상 데이터 전송 실패: 전광판 연결 없음"));
}

void WeatherFeed::setAutoFetch(bool on)
{
    m_auto = on;
    // BootFirst makes the next tick fetch at once, without waiting for minute 16.
    if (on)
        BootFirst = true;
    setBootTimerOn(on);
}

void WeatherFeed::setBootTimerOn(bool on)
{
    m_bootOn = on;
    if (on)
        m_bootTimer.start();
    else
        m_bootTimer.stop();
}

// Minute 16 of t's hour, or of the hour before when t is earlier: 10:05 gives 09:16, and 10:20
// gives 10:16.
QDateTime WeatherFeed::hourMark(const QDateTime &t)
{
    QDateTime mark(t.date(), QTime(t.time().hour(), 16, 0));
    if (mark > t)
        mark = mark.addSecs(-3600);
    return mark;
}

void WeatherFeed::BootTimerTimer()
{
    const QDateTime now = Clock::now();
    const QDateTime mark = hourMark(now);
    // Set on the first tick only, so only a later mark counts as passed.
    if (!m_lastMark.isValid())
        m_lastMark = mark;
    // A tick may come late or be skipped: the hour's fetch is due once minute 16 has passed.
    const bool markPassed = mark > m_lastMark;
    // BootTimerCnt reaching 3600, about an hour of ticks, also triggers a fetch, even if no mark
    // has passed.
    if ((markPassed || BootFirst || BootTimerCnt >= 3600) && !m_fetcher.running()) {
        setBootTimerOn(false);
        m_fromTimer = true;
        m_lastMark = mark;
        FetchWeatherData();
        BootFirst = false;
        const QTime t = Clock::now().time();
        const int m = t.minute();
        const int s = t.second();
        // After minute 16 the count becomes the seconds past minute 16: at minute 20, second 30,
        // it is 1200 + 30 − 960 = 270.
        BootTimerCnt = m >= 16 ? 60 * m + s - 960 : 60 * m + s + 1680;
    }
    ++BootTimerCnt;
}
