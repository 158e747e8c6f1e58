// The data feeds: weather tables and frame, the FTP fetch against a local
// server, the data server's listening port, the polled data file, production
// data and the colour table.
#include "common/backupsave.h"
#include "control/envdisplay.h"
#include "control/feedfiles.h"
#include "control/peerloglimiter.h"
#include "control/serverline.h"
#include "control/weatherdata.h"
#include "feedtesthelpers.h"
#include "language/systemerrortext.h"
#include "peers/dataserverclient.h"
#include "peers/ftpserverpeer.h"
#include "platform/codepage.h"
#include "signlink/frames.h"
#include "support/countedtime.h"
#include "support/deadport.h"

#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ------------------------------------------------------------ weather values

TEST(WeatherData, PacksValueTexts)
{
    struct Case {
        const char *text;
        const char *packed;
    } cases[] = {
        {"21.5", "bb 21 a5"},      {"", "bb bb bb"},        {"-1", "bb bb b1"},
        {"1234567", "12 34 56"},   {"12.5", "bb 12 a5"},    {"1 2", "bb b1 b2"},
        {"0.03  ", "bb 0a 03"},    {"999999", "99 99 99"},  {"가1", "bb bb b1"},
    };
    for (const Case &c : cases) {
        const std::array<quint8, 3> p = WeatherData::packValue(QString::fromUtf8(c.text));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(p.data()), 3).toHex(' '), QByteArray(c.packed)) << c.text;
    }
}

TEST(WeatherData, CompassNamesGiveDegrees)
{
    struct Case {
        const char *name;
        double degrees;
        const char *text;
    } cases[] = {{"북", 0, "0"},         {"북북동", 22.5, "22.5"}, {"남", 180, "180"},
                 {"남남서", 202.5, "202.5"}, {"북북서", 337.5, "337.5"}, {"north", -1, "-1"}, {"", -1, "-1"}};
    for (const Case &c : cases) {
        const double d = WeatherData::CompassToDegrees(QString::fromUtf8(c.name));
        EXPECT_EQ(d, c.degrees) << c.name;
        EXPECT_EQ(WeatherData::degreesText(d), QString::fromLatin1(c.text));
    }
}

TEST(WeatherData, FrameOfEmptyEntriesHasItsCheckByte)
{
    std::vector<_STWeatherItem> items(8);
    for (int i = 0; i < 8; ++i)
        items[i].Id = quint8(2 + i);
    const QByteArray frame = WeatherData::weatherFrame(5, items);
    ASSERT_EQ(frame.size(), 65);
    QByteArray expected = hexBytes("10 02 05 00 39 54");
    for (int id = 2; id <= 9; ++id)
        expected += char(id) + hexBytes("bb bb bb bb bb bb");
    // 0x00 ^ 0x39 ^ 0x54 = 0x6d; the ids 2..9 cancel out, and so do the six 0xbb of each entry.
    expected += hexBytes("10 03 6d");
    EXPECT_EQ(frame.toHex(' '), expected.toHex(' '));
}

// One weather and one environment record in their files.
QByteArray weatherTable()
{
    _STWeatherRec a;
    a.RegionName = QStringLiteral("인천");
    _STWeatherRec b;
    b.RegionName = QStringLiteral("서울");
    b.FieldA = QStringLiteral("21.5");
    b.WindDirection = QStringLiteral("남");
    b.FieldB = QStringLiteral("3");
    b.FieldC = QStringLiteral("60");
    return a.serialize() + b.serialize();
}

QByteArray envTable()
{
    _STEnvRec e;
    e.RegionName = QStringLiteral("중구");
    e.Value = {QStringLiteral("0.03"), QStringLiteral("45"), QStringLiteral("0.5"),
               QStringLiteral("12"),   QStringLiteral("1"),  QStringLiteral("-1")};
    return e.serialize();
}

// The frame of those two records to address 5, written out from the tables of entries.
const char *const ExpectedWeatherFrame =
    "10 02 05 00 39 54 02 bb b1 80 bb bb b3 03 bb 21 a5 bb bb 60 04 bb bb 12 bb bb bb 05 bb bb 45 bb bb bb "
    "06 bb b0 a5 bb bb bb 07 bb 0a 03 bb bb bb 08 bb bb b1 bb bb bb 09 bb bb b1 bb bb bb 10 03 40";

TEST(WeatherData, TablesGiveTheEntriesOfTheRegions)
{
    WeatherTables tables;
    tables.setWeatherBytes(weatherTable());
    tables.setEnvBytes(envTable());
    EXPECT_EQ(tables.FindRegionIndex(QStringLiteral("서울"), 0), 1);
    EXPECT_EQ(tables.FindRegionIndex(QStringLiteral("중구"), 1), 0);
    EXPECT_EQ(tables.FindRegionIndex(QStringLiteral("서울 "), 0), -1);

    std::vector<_STWeatherItem> items;
    ASSERT_TRUE(tables.buildItems(QStringLiteral("서울  "), QStringLiteral("중구"), items));
    EXPECT_EQ(WeatherData::weatherFrame(5, items).toHex(' '), QByteArray(ExpectedWeatherFrame));

    int missing = -1;
    EXPECT_FALSE(tables.buildItems(QStringLiteral("부산"), QStringLiteral("중구"), items, &missing));
    EXPECT_EQ(missing, 0);
    EXPECT_FALSE(tables.buildItems(QStringLiteral("서울"), QStringLiteral("남구"), items, &missing));
    EXPECT_EQ(missing, 1);
}

TEST(WeatherData, MissingWeatherFileKeepsBothTables)
{
    QTemporaryDir dir;
    WeatherTables tables;
    tables.setWeatherBytes(weatherTable());
    tables.setEnvBytes(envTable());
    QFile env(dir.filePath(QStringLiteral("EnvData.dat")));
    ASSERT_TRUE(env.open(QIODevice::WriteOnly));
    env.write(QByteArray(8000, '\0'));
    env.close();
    EXPECT_EQ(tables.LoadWeatherData(dir.path()), WeatherTables::Load::WeatherMissing);
    EXPECT_EQ(tables.FindRegionIndex(QStringLiteral("중구"), 1), 0);
    EXPECT_EQ(tables.FindRegionIndex(QStringLiteral("서울"), 0), 1);
}

// Random changes to valid tables: every region a table names builds a whole frame.
TEST(WeatherData, MutatedTablesBuildWholeFrames)
{
    std::mt19937 rng(2107);
    const QByteArray weatherSeed = weatherTable();
    const QByteArray envSeed = envTable();
    for (int round = 0; round < 2000; ++round) {
        QByteArray w = weatherSeed;
        QByteArray e = envSeed;
        for (int k = 0; k < 6; ++k) {
            QByteArray &b = k % 2 ? e : w;
            if (b.isEmpty())
                continue;
            const int pos = int(rng() % b.size());
            if (rng() % 3 == 0)
                b.truncate(pos);
            else if (!b.isEmpty())
                b[pos] = char(rng());
        }
        // The download check takes any bytes; a table it passes holds a whole record.
        if (WeatherData::checkWeatherTable(w).isEmpty()) {
            ASSERT_GE(w.size(), _STWeatherRec::Size);
        }
        if (WeatherData::checkEnvTable(e).isEmpty()) {
            ASSERT_GE(e.size(), _STEnvRec::Size);
        }
        WeatherTables tables;
        tables.setWeatherBytes(w);
        tables.setEnvBytes(e);
        std::vector<_STWeatherItem> items;
        if (tables.buildItems(tables.WeatherRecs()[1].RegionName, tables.EnvRecs()[0].RegionName, items)) {
            ASSERT_EQ(WeatherData::weatherFrame(0, items).size(), WeatherData::FrameSize);
        }
    }
}

TEST(WeatherData, DownloadedTablesAreChecked)
{
    QByteArray noRegion = weatherTable();
    noRegion.replace(0, 31, QByteArray(31, '\0'));
    noRegion.replace(101, 31, QByteArray(31, ' '));
    QByteArray binary = weatherTable();
    binary[101 + 31 + 2] = '\x01';
    struct Case {
        QByteArray bytes;
        bool env;
        const char *why; // "" when the table may replace the old one
    } cases[] = {
        {weatherTable(), false, ""},
        {envTable(), true, ""},
        {weatherTable() + QByteArray(50, '\0'), false, ""}, // a part record after whole ones
        {QByteArray(), false, "the file is empty"},
        {QByteArray(100, 'a'), false, "the file is shorter than one record (100 of 101 bytes)"},
        {QByteArray(80, '\0'), true, "no region name in the table"},
        {noRegion, false, "no region name in the table"},
        {binary, false, "control byte 0x01 at byte 134: not a table"},
        {QByteArray(160, '\xff'), true, "control byte 0x7f at byte 0: not a table"},
        // Bytes that are no text, and text where the frame needs numbers.
        {QByteArray(202, '\xff'), false, "no text of the code page at byte 0: not a table"},
        {QByteArray(160, '\xff'), true, "no text of the code page at byte 0: not a table"},
        {QByteArray("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
                    "labore et dolore magna aliqua."),
         false, "no number at byte 31: not a table"},
        {envTable().replace(30, 2, "4x"), true, "no number at byte 30: not a table"},
        // Numbers with a sign or a point, and dashes for a missing value, are numbers.
        {envTable().replace(20, 10, QByteArray("-.5").leftJustified(10, ' ')).replace(30, 10, QByteArray("--").leftJustified(10, '\0')),
         true, ""},
    };
    cases[8].bytes[0] = '\x7f';
    for (const Case &c : cases) {
        const QString why = c.env ? WeatherData::checkEnvTable(c.bytes) : WeatherData::checkWeatherTable(c.bytes);
        EXPECT_EQ(why, QString::fromLatin1(c.why)) << c.bytes.left(20).toHex().toStdString();
    }
}

TEST(WeatherData, FtpHostTakesAPort)
{
    QString host;
    quint16 port = 0;
    ASSERT_TRUE(FtpFetcher::parseHost(QStringLiteral("ftp.example.com"), host, port));
    EXPECT_EQ(host, QStringLiteral("ftp.example.com"));
    EXPECT_EQ(port, 21);
    ASSERT_TRUE(FtpFetcher::parseHost(QStringLiteral("127.0.0.1:2121"), host, port));
    EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(port, 2121);
    for (const char *bad : {"", "a b", "host:0", "host:70000", "user@host", "host/x", "ftp://host", "h:1:2"})
        EXPECT_FALSE(FtpFetcher::parseHost(QString::fromLatin1(bad), host, port)) << bad;
}

// ------------------------------------------------------------ weather by FTP

class WeatherFetch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.startFeeds(0);
        h.sign.setExpectCheckByte(true);
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(root.filePath(QStringLiteral("lumor/Weather")));
        ASSERT_TRUE(h.writeFile(root.filePath(QStringLiteral("lumor/Weather/WeatherData.dat")), weatherTable()));
        ASSERT_TRUE(h.writeFile(root.filePath(QStringLiteral("lumor/Weather/EnvData.dat")), envTable()));
        feed = std::make_unique<WeatherFeed>(*h.context);
        h.setup.WeatherRegion = QStringLiteral("서울");
        h.setup.EnvRegion = QStringLiteral("중구");
        h.setup.ServerID = QStringLiteral("lumor");
        h.setup.ServerPass = QStringLiteral("s3cret!pass");
    }

    void serve(const QStringList &options = {})
    {
        QString error;
        const quint16 port = server.start(root.path(), QStringLiteral("lumor"), QStringLiteral("s3cret!pass"), options,
                                          &error);
        ASSERT_NE(port, 0) << error.toStdString();
        h.setup.ServerHost = QStringLiteral("127.0.0.1:%1").arg(port);
    }

    void fetch()
    {
        QSignalSpy done(feed.get(), &WeatherFeed::fetchDone);
        ASSERT_TRUE(feed->FetchWeatherData());
        ASSERT_TRUE(done.wait(DataServerClient::WaitMs));
    }

    QByteArray local(const char *name) { return h.fileBytes(h.sysDir + QLatin1Char('/') + QLatin1String(name)); }

    FeedHarness h;
    QTemporaryDir root;
    FtpServerPeer server;
    std::unique_ptr<WeatherFeed> feed;
};

TEST_F(WeatherFetch, SendsTheFrameOfTheFetchedTables)
{
    serve();
    fetch();
    EXPECT_EQ(local("WeatherData.dat"), weatherTable());
    EXPECT_EQ(local("EnvData.dat"), envTable());
    ASSERT_TRUE(waitUntil([&] { return h.sign.frames().size() >= 1; }));
    EXPECT_EQ(h.sign.frames().first().raw.toHex(' '), QByteArray(ExpectedWeatherFrame));
    EXPECT_TRUE(h.reporter.boxes.isEmpty());
    EXPECT_TRUE(h.reporter.logs.contains(QStringLiteral("Weather data sent to the sign")));
    for (const QString &line : h.reporter.logs + h.reporter.statuses)
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();
}

TEST_F(WeatherFetch, WrongPasswordKeepsTheOldFilesAndSaysSo)
{
    const QByteArray oldWeather = weatherTable() + QByteArray(101, 'x');
    ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/WeatherData.dat"), oldWeather));
    ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/EnvData.dat"), envTable()));
    serve();
    h.setup.ServerPass = QStringLiteral("wrong");
    fetch();
    EXPECT_EQ(local("WeatherData.dat"), oldWeather);
    ASSERT_EQ(h.reporter.boxes.size(), 1);
    EXPECT_TRUE(h.reporter.boxes.first().text.contains(h.language.message(5)));
    // What is on disk is still sent.
    ASSERT_TRUE(waitUntil([&] { return h.sign.frames().size() >= 1; }));
    EXPECT_EQ(h.sign.frames().first().command, 'T');
}

TEST_F(WeatherFetch, DownloadCutShortKeepsTheOldFile)
{
    QByteArray newer = weatherTable();
    newer.append(WeatherData::WeatherFileSize - newer.size(), '\0');
    ASSERT_TRUE(h.writeFile(root.filePath(QStringLiteral("lumor/Weather/WeatherData.dat")), newer));
    const QByteArray oldWeather = weatherTable();
    ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/WeatherData.dat"), oldWeather));
    serve({QStringLiteral("--cut"), QStringLiteral("WeatherData.dat:5000")});
    fetch();
    EXPECT_EQ(local("WeatherData.dat"), oldWeather);
    EXPECT_EQ(local("EnvData.dat"), envTable());
    EXPECT_TRUE(h.reporter.boxes.isEmpty());
    bool logged = false;
    for (const QString &line : h.reporter.logs)
        logged |= line.startsWith(QStringLiteral("Download failed: WeatherData.dat"));
    EXPECT_TRUE(logged) << h.reporter.logs.join(QLatin1Char('\n')).toStdString();
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(h.sysDir).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("EnvData.dat"), QStringLiteral("WeatherData.dat")}));
}

// After a good login a stall, a dropped connection and a server that
// trickles are each said as what they are, within their bounds; the old
// table stays and the other table still comes.
TEST_F(WeatherFetch, StallDropAndTrickleAfterTheLoginAreSaidAsSuch)
{
    QByteArray newer = weatherTable();
    newer.append(WeatherData::WeatherFileSize - newer.size(), '\0');
    ASSERT_TRUE(h.writeFile(root.filePath(QStringLiteral("lumor/Weather/WeatherData.dat")), newer));
    const QByteArray oldWeather = weatherTable();
    // The bounds are libcurl's, on real time: short ones here.
    const struct {
        QStringList options;
        int lowSpeedTimeS;
        int wholeTimeS;
        const char *said;
    } rows[] = {
        {{QStringLiteral("--stall"), QStringLiteral("WeatherData.dat:0")}, 1, 60, "the transfer stalled (less than 1 byte/s for 1 s)"},
        {{QStringLiteral("--drop"), QStringLiteral("WeatherData.dat")}, 1, 60, "the server dropped the connection"},
        {{QStringLiteral("--trickle"), QStringLiteral("WeatherData.dat")}, 60, 3, "the download took longer than 3 s and was given up"},
    };
    for (const auto &row : rows) {
        feed->lowSpeedTimeS = row.lowSpeedTimeS;
        feed->wholeTimeS = row.wholeTimeS;
        SCOPED_TRACE(row.said);
        h.reporter.clear();
        ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/WeatherData.dat"), oldWeather));
        QFile::remove(h.sysDir + QStringLiteral("/EnvData.dat"));
        serve(row.options);
        fetch();
        server.stop();
        EXPECT_EQ(local("WeatherData.dat"), oldWeather);
        EXPECT_EQ(local("EnvData.dat"), envTable());
        EXPECT_TRUE(h.reporter.boxes.isEmpty());
        bool said = false;
        for (const QString &line : h.reporter.logs) {
            said |= line.startsWith(QStringLiteral("Download failed: WeatherData.dat: ") + QString::fromLatin1(row.said));
            EXPECT_FALSE(line.contains(h.language.message(5))) << line.toStdString();
        }
        EXPECT_TRUE(said) << h.reporter.logs.join(QLatin1Char('\n')).toStdString();
    }
}

// A link planted under a table's name is replaced by the download, not followed.
TEST_F(WeatherFetch, LinkAtATableIsReplacedNotFollowed)
{
    const QString victim = h.dir.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(h.writeFile(victim, "keep"));
    ASSERT_TRUE(QFile::link(victim, h.sysDir + QStringLiteral("/WeatherData.dat")));
    serve();
    fetch();
    EXPECT_EQ(h.fileBytes(victim), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(h.sysDir + QStringLiteral("/WeatherData.dat")).isSymLink());
    EXPECT_EQ(local("WeatherData.dat"), weatherTable());
}

// A table downloaded whole that cannot be put in place (a folder under its
// name) is said with the system's reason, in the language in use.
TEST_F(WeatherFetch, ATableThatCannotBePutInPlaceIsSaidWithTheSystemsReason)
{
    const QString table = h.sysDir + QStringLiteral("/WeatherData.dat");
    ASSERT_TRUE(QDir().mkpath(table + QStringLiteral("/inside")));
    serve();
    const QString english = QString::fromLocal8Bit(std::strerror(EISDIR));
    for (const bool korean : {false, true}) {
        SCOPED_TRACE(korean ? "ko" : "en");
        h.language.loadBuiltIn(korean, QStringLiteral("1.0.0.0"));
        h.reporter.clear();
        fetch();
        const QString said = korean ? QStringLiteral("다운로드 실패: WeatherData.dat: 폴더입니다")
                                    : QStringLiteral("Download failed: WeatherData.dat: ") + english;
        EXPECT_TRUE(h.reporter.logs.contains(said)) << h.reporter.logs.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(QFileInfo(table).isDir());
        EXPECT_EQ(local("EnvData.dat"), envTable());
    }
}

TEST_F(WeatherFetch, NoServerAndNoSignAreSaidAndTheTablesOnDiskAreUsed)
{
    ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/WeatherData.dat"), weatherTable()));
    ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/EnvData.dat"), envTable()));
    h.sign.close();
    for (const char *host : {"", "ftp://127.0.0.1", "user:pw@127.0.0.1"}) {
        h.reporter.clear();
        h.setup.ServerHost = QString::fromLatin1(host);
        fetch();
        ASSERT_EQ(h.reporter.boxes.size(), 1) << host;
        EXPECT_TRUE(h.reporter.boxes.first().text.contains(h.language.message(5)));
        EXPECT_EQ(h.reporter.logs.last(), QStringLiteral("Weather data not sent: the sign's link is not open"));
        for (const QString &line : h.reporter.logs)
            EXPECT_FALSE(line.contains(QStringLiteral("pw@"))) << line.toStdString();
    }
    EXPECT_EQ(WeatherFeedProbe::WeatherItems(*feed).size(), 8u);
}

// An empty or garbage table from the server never replaces the one we have.
TEST_F(WeatherFetch, EmptyOrGarbageTablesKeepTheLocalOnes)
{
    ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/WeatherData.dat"), weatherTable()));
    ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/EnvData.dat"), envTable()));
    ASSERT_TRUE(h.writeFile(root.filePath(QStringLiteral("lumor/Weather/WeatherData.dat")), QByteArray()));
    ASSERT_TRUE(h.writeFile(root.filePath(QStringLiteral("lumor/Weather/EnvData.dat")),
                            QByteArray("<html><body>Not found</body></html>\r\n").repeated(5)));
    serve();
    fetch();
    EXPECT_EQ(local("WeatherData.dat"), weatherTable());
    EXPECT_EQ(local("EnvData.dat"), envTable());
    EXPECT_TRUE(h.reporter.logs.contains(
        QStringLiteral("Downloaded table refused, the old file is kept: WeatherData.dat: the file is empty")));
    EXPECT_TRUE(h.reporter.logs.contains(QStringLiteral(
        "Downloaded table refused, the old file is kept: EnvData.dat: no number at byte 20: not a table")));
    EXPECT_TRUE(h.reporter.boxes.isEmpty());
    // The kept tables are what is sent.
    ASSERT_TRUE(waitUntil([&] { return h.sign.frames().size() >= 1; }));
    EXPECT_EQ(h.sign.frames().first().raw.toHex(' '), QByteArray(ExpectedWeatherFrame));
    EXPECT_EQ(QDir(h.sysDir).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("EnvData.dat"), QStringLiteral("WeatherData.dat")}));
}

TEST_F(WeatherFetch, RegionNotFoundSendsNothingAndLogsIt)
{
    serve();
    h.setup.WeatherRegion = QStringLiteral("부산");
    fetch();
    EXPECT_TRUE(h.sign.frames().isEmpty());
    EXPECT_TRUE(h.reporter.logs.contains(QStringLiteral("Weather region not found: \"부산\"")));
}

TEST_F(WeatherFetch, BootTimerFetchesOnceTheHourMarkHasPassed)
{
    serve();
    Clock::setOverride([] { return QDateTime(QDate(2026, 5, 1), QTime(10, 5, 0)); });
    feed->setAutoFetch(true);
    EXPECT_TRUE(WeatherFeedProbe::bootTimerOn(*feed));
    QSignalSpy done(feed.get(), &WeatherFeed::fetchDone);
    feed->BootTimerTimer(); // BootFirst
    EXPECT_FALSE(WeatherFeedProbe::bootTimerOn(*feed));
    EXPECT_EQ(feed->BootTimerCnt, 1981);
    ASSERT_TRUE(done.wait(DataServerClient::WaitMs));
    EXPECT_TRUE(WeatherFeedProbe::bootTimerOn(*feed));
    // Minute 16 second 0 is missed; the tick at 10:16:03 still fetches.
    Clock::setOverride([] { return QDateTime(QDate(2026, 5, 1), QTime(10, 15, 59)); });
    feed->BootTimerTimer();
    EXPECT_EQ(done.size(), 1);
    Clock::setOverride([] { return QDateTime(QDate(2026, 5, 1), QTime(10, 16, 3)); });
    feed->BootTimerTimer();
    EXPECT_EQ(feed->BootTimerCnt, 4);
    ASSERT_TRUE(done.wait(DataServerClient::WaitMs));
    Clock::setOverride([] { return QDateTime(QDate(2026, 5, 1), QTime(10, 16, 4)); });
    feed->BootTimerTimer();
    EXPECT_FALSE(feed->fetching());
    // Manual stops the timer.
    feed->setAutoFetch(false);
    EXPECT_FALSE(WeatherFeedProbe::bootTimerOn(*feed));
    Clock::reset();
}

// ------------------------------------------------------------ data server lines

TEST(ServerLineParse, ReadingsAndTheirText)
{
    struct Case {
        const char *line;
        const char *r1, *r2, *r4;
        int wind;
    } cases[] = {
        {"x#2150#0#0#0#", "-28.5", "0", "0", 0},
        {"x#7150#6523#18000#1000#", "21.5", "65.2300033569336", "10", 8},
        {"#5000#abc#1125#", "0", "0", "0", 1},     // a bad number counts as 0, the fourth is unended
        {"no numbers", "-50", "0", "0", 0},
        {"p#1#2", "-49.9900016784668", "0", "0", 0}, // unended second number
        {"p#5000#0#34875##", "0", "0", "0", 15},
        {"p#1e999#0#0#0#", "-50", "0", "0", 0},
    };
    for (const Case &c : cases) {
        const ServerLine::Readings r = ServerLine::parse(QByteArray(c.line));
        EXPECT_EQ(ServerLine::readingText(r.reading1), QLatin1String(c.r1)) << c.line;
        EXPECT_EQ(ServerLine::readingText(r.reading2), QLatin1String(c.r2)) << c.line;
        EXPECT_EQ(ServerLine::readingText(r.reading4), QLatin1String(c.r4)) << c.line;
        EXPECT_EQ(ServerLine::windIndex(r.wind), c.wind) << c.line;
    }
}

TEST(ServerLineParse, WindNameThresholdsRise)
{
    EXPECT_EQ(ServerLine::windIndex(0), 0);
    EXPECT_EQ(ServerLine::windIndex(11.2f), 0);
    EXPECT_EQ(ServerLine::windIndex(11.25f), 1);
    EXPECT_EQ(ServerLine::windIndex(180), 8);
    EXPECT_EQ(ServerLine::windIndex(326.25f), 15);
    EXPECT_EQ(ServerLine::windIndex(359), 15);
    EXPECT_EQ(ServerLine::windName(0), CodePage::toCp949(QStringLiteral("  북  ")));
    EXPECT_EQ(ServerLine::windName(1).size(), 6);
}

// The 82-byte line of "x#7150#6523#18000#1000#".
QByteArray expectedLine()
{
    return QByteArray("21.5") + QByteArray(16, ' ') + QByteArray("65.2300033569336") + QByteArray(5, ' ')
           + CodePage::toCp949(QStringLiteral("  남  ")) + QByteArray(14, ' ') + QByteArray("10")
           + QByteArray(19, ' ');
}

TEST(ServerLineParse, LineAndReplyLayouts)
{
    const QByteArray line = ServerLine::weatherLine(ServerLine::parse(QByteArray("x#7150#6523#18000#1000#")));
    EXPECT_EQ(line, expectedLine());
    std::array<QString, 10> texts;
    EXPECT_EQ(ServerLine::reply(texts), QByteArray("STX!01020304050607080910\n") + QByteArray(41, '\0'));
    texts.fill(ServerLine::slotBad());
    const QByteArray full = ServerLine::reply(texts);
    ASSERT_EQ(full.size(), 66);
    EXPECT_EQ(full.at(64), '\n');
    EXPECT_EQ(full.at(65), '\0');
    texts.fill(QStringLiteral("아주 긴 상태 글자"));
    EXPECT_EQ(ServerLine::reply(texts).size(), 66);
}

TEST(ServerLineParse, SplitterCutsLines)
{
    using E = ServerLine::Splitter::Event;
    struct Case {
        QList<QByteArray> writes;
        QList<QByteArray> lines;
        int longLines;
        bool bad;
    } cases[] = {
        {{"STX!a#1#\n"}, {"a#1#"}, 0, false},
        {{"STX!a#1#\r\n"}, {"a#1#"}, 0, false},
        {{"STX!a\rb\nc\r\nd\n"}, {"a", "b", "c", "d"}, 0, false},
        {{"STX!a#1", "#2#\r", "\nb\n"}, {"a#1#2#", "b"}, 0, false},
        {{"ST", "X", "!", "q\n"}, {"q"}, 0, false},
        {{"STX!\n\r\n\n"}, {}, 0, false},
        {{"HELLO\n"}, {}, 0, true},
        {{"S", "TY"}, {}, 0, true},
        {{"STX!" + QByteArray(600, 'a') + "\nok\n"}, {"ok"}, 1, false},
        {{"STX!" + QByteArray(512, 'a') + "\n"}, {QByteArray(512, 'a')}, 0, false},
    };
    for (const Case &c : cases) {
        ServerLine::Splitter s;
        QList<QByteArray> lines;
        int longLines = 0;
        bool bad = false;
        for (const QByteArray &w : c.writes) {
            for (const E &e : s.feed(w)) {
                if (e.kind == E::Line)
                    lines << e.line;
                else if (e.kind == E::LongLine)
                    ++longLines;
                else
                    bad = true;
            }
        }
        EXPECT_EQ(lines, c.lines) << c.writes.join('|').left(40).toStdString();
        EXPECT_EQ(longLines, c.longLines);
        EXPECT_EQ(bad, c.bad);
    }
}

TEST(ServerLineParse, SplitterStopsWhereItsReaderHasNoRoom)
{
    ServerLine::Splitter s;
    const QByteArray bytes = "STX!a\r\nb\nc#1";
    qsizetype used = 0;
    QList<ServerLine::Splitter::Event> events = s.feed(bytes, 1, &used);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].line, QByteArray("a"));
    EXPECT_EQ(used, 6); // up to and with the CR; its LF is skipped next time
    EXPECT_FALSE(s.midLine());
    events = s.feed(QByteArrayView(bytes).sliced(used), 0, &used);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(used, 0);
    events = s.feed(QByteArrayView(bytes).sliced(6), 5, &used);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].line, QByteArray("b"));
    EXPECT_EQ(used, 6);
    EXPECT_TRUE(s.midLine()); // "c#1" has begun
    EXPECT_EQ(s.lineEnds(), 3); // the opening, a and b
}

// Random changes to valid records: the splitter and the parser never crash, and
// what they give stays within its bounds.
TEST(ServerLineParse, MutatedRecordsStayBounded)
{
    std::mt19937 rng(2108);
    const QByteArray seeds[] = {"STX!a#7150#6523#18000#1000#\r\nb#1#2#3#4#\n", "STX!\n", "STX!x#2150#0#0#0#\r"};
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = seeds[round % 3];
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            const int pos = bytes.isEmpty() ? 0 : int(rng() % bytes.size());
            switch (rng() % 4) {
            case 0:
                if (!bytes.isEmpty())
                    bytes[pos] = char(rng());
                break;
            case 1:
                bytes.insert(pos, char(rng()));
                break;
            case 2:
                bytes.remove(pos, 1);
                break;
            default:
                bytes.insert(pos, QByteArray(int(rng() % 700), char(rng() % 2 ? '#' : '9')));
            }
        }
        ServerLine::Splitter s;
        int at = 0;
        while (at < bytes.size()) {
            const int n = 1 + int(rng() % 16);
            for (const ServerLine::Splitter::Event &ev : s.feed(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(n, bytes.size() - at)))) {
                ASSERT_LE(ev.line.size(), ServerLine::MaxLineBytes);
                if (ev.kind != ServerLine::Splitter::Event::Line)
                    continue;
                ASSERT_FALSE(ev.line.isEmpty());
                ASSERT_FALSE(ev.line.contains('\r') || ev.line.contains('\n'));
                ASSERT_EQ(ServerLine::weatherLine(ServerLine::parse(ev.line)).size(), ServerLine::WeatherLineSize);
            }
            at += n;
        }
    }
}

// ------------------------------------------------------------ data server link

class DataServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.startFeeds(0);
        h.setup.ServerListenAddress = QStringLiteral("127.0.0.1");
        h.setup.ServerPort = 0;
        feed = std::make_unique<DataServerFeed>(*h.context, server);
        ASSERT_TRUE(feed->listenOn(QHostAddress::LocalHost, 0));
    }

    void connectClient()
    {
        ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
        ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::hasClient(*feed); }));
    }

    // The port takes a new client and answers it.
    void expectNextClientServed()
    {
        DataServerClient next;
        ASSERT_TRUE(next.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
        next.send(DataServerClient::record({"x#2150#0#0#0#"}));
        ASSERT_TRUE(next.waitForReplies(1));
    }

    // A port no one listens on, on any address, kept for the program to
    // listen on for the rest of the test.
    int freePort()
    {
        freePorts.push_back(std::make_unique<FreePortForListening>());
        return freePorts.back()->port();
    }

    // A client that knocks while the allowed peers are this value is turned away.
    void knockRefused(const QString &allowedPeers)
    {
        h.setup.ServerAllowedPeers = allowedPeers;
        DataServerClient knock;
        ASSERT_TRUE(knock.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
        ASSERT_TRUE(knock.waitForClose());
    }

    // The configured sign on the pty: a send then costs no virtual time (no
    // connection set up per frame), so tests can time a peer to the millisecond.
    void useSerialSign()
    {
        h.setup.ComKind = false;
        h.setup.PortUse1 = h.ptyPath;
        h.syncOptions();
        ASSERT_EQ(h.links->ConnectSign(SignLinkTarget::configuredSign(h.setup), false), LinkOutcome::Connected);
    }

    QList<SimSign::Frame> uFrames() const
    {
        QList<SimSign::Frame> out;
        for (const SimSign::Frame &f : h.sign.frames()) {
            if (f.command == 'U')
                out << f;
        }
        return out;
    }

    std::vector<std::unique_ptr<FreePortForListening>> freePorts;
    FeedHarness h;
    QTcpServer server;
    std::unique_ptr<DataServerFeed> feed;
    DataServerClient client;
};

TEST_F(DataServer, OneRecordReachesTheSignAndIsAnswered)
{
    connectClient();
    client.send(DataServerClient::record({"x#7150#6523#18000#1000#"}));
    ASSERT_TRUE(client.waitForReplies(1));
    ASSERT_EQ(uFrames().size(), 1);
    EXPECT_EQ(uFrames().first().data, expectedLine());
    EXPECT_EQ(uFrames().first().address, 5);
    EXPECT_EQ(client.replies().first(), QByteArray("STX!01020304050607080910\n") + QByteArray(41, '\0'));
    EXPECT_TRUE(h.reporter.logs.contains(QStringLiteral("서버 데이터 받음")));
    EXPECT_TRUE(h.reporter.logs.contains(h.language.logMessage(4)));
    EXPECT_EQ(h.fileBytes(h.sysDir + QStringLiteral("/ServerData.dat")), QByteArray("x#7150#6523#18000#1000#"));
}

TEST_F(DataServer, LinesOfOneWriteSplitWritesAndCrLf)
{
    connectClient();
    client.send(DataServerClient::record({"a#2150#0#0#0#", "b#7150#0#0#0#"}, "\r\n"));
    ASSERT_TRUE(client.waitForReplies(2));
    client.send("c#50");
    QCoreApplication::processEvents();
    client.send("00#0#0#0#\r");
    client.send("\n");
    ASSERT_TRUE(client.waitForReplies(3));
    ASSERT_TRUE(waitUntil([&] { return uFrames().size() >= 3; }));
    // Give a stray fourth handling the chance to show.
    QTimer::singleShot(50, [] {});
    waitUntil([] { return false; }, 100);
    const QList<SimSign::Frame> frames = uFrames();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].data.left(5), QByteArray("-28.5"));
    EXPECT_EQ(frames[1].data.left(5), QByteArray("21.5 "));
    EXPECT_EQ(frames[2].data.left(5), QByteArray("0    "));
    EXPECT_EQ(client.replies().size(), 3);
    EXPECT_EQ(h.fileBytes(h.sysDir + QStringLiteral("/ServerData.dat")), QByteArray("c#5000#0#0#0#"));
    EXPECT_EQ(h.fileBytes(h.sysDir + QStringLiteral("/ServerData.~dat")), QByteArray("b#7150#0#0#0#"));
}

TEST_F(DataServer, JunkAndEmptyLinesSendNothing)
{
    connectClient();
    client.send("STX!\n\r\n");
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(uFrames().isEmpty());
    EXPECT_TRUE(client.replies().isEmpty());
    EXPECT_TRUE(DataServerFeedProbe::hasClient(*feed));
    client.send("x\n" + QByteArray(5000, 'z') + "\ny#2150#0#0#0#\n");
    ASSERT_TRUE(client.waitForReplies(2));
    EXPECT_EQ(uFrames().size(), 2);
    EXPECT_TRUE(h.reporter.logs.contains(QStringLiteral("Data server: line too long, dropped")));

    DataServerClient junk;
    client.close();
    ASSERT_TRUE(waitUntil([&] { return !DataServerFeedProbe::hasClient(*feed); }));
    ASSERT_TRUE(junk.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    junk.send("GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(junk.waitForClose());
    EXPECT_TRUE(h.reporter.logs.contains(QStringLiteral("서버 데이터 받기 실패")));
    EXPECT_EQ(uFrames().size(), 2);
}

TEST_F(DataServer, RefusedPeerAndSecondClient)
{
    h.setup.ServerAllowedPeers = QStringLiteral("192.0.2.7");
    ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    client.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(client.waitForClose());
    EXPECT_FALSE(DataServerFeedProbe::hasClient(*feed));
    EXPECT_TRUE(uFrames().isEmpty());
    EXPECT_TRUE(h.reporter.logs.contains(QStringLiteral("Data server: connection refused, peer not allowed: 127.0.0.1")));

    knockRefused(QStringLiteral("not-an-address"));
    EXPECT_TRUE(h.reporter.logs.contains(
        QStringLiteral("Data server: the allowed peers setting is not a list of addresses: not-an-address")));

    h.setup.ServerAllowedPeers = QStringLiteral("127.0.0.1");
    DataServerClient first;
    DataServerClient second;
    ASSERT_TRUE(first.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::hasClient(*feed); }));
    ASSERT_TRUE(second.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    ASSERT_TRUE(second.waitForClose());
    first.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(first.waitForReplies(1));
}

TEST_F(DataServer, RecordDuringATransferWaitsForItsEnd)
{
    h.transferRunning = true;
    connectClient();
    client.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::waitingLines(*feed) == 1; }));
    EXPECT_TRUE(uFrames().isEmpty());
    EXPECT_FALSE(h.protocol.CancelFlag());
    h.transferRunning = false;
    h.gate->released();
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(uFrames().size(), 1);
}

TEST_F(DataServer, RecordDuringAWaitNeitherCancelsItNorNests)
{
    connectClient();
    // The sign holds back its answer to the first line; a second line comes meanwhile.
    h.sign.addFault({SimSign::Fault::Late, 1, 'U', 0x15, 200, {}});
    client.send(DataServerClient::record({"a#2150#0#0#0#"}));
    ASSERT_TRUE(waitUntil([&] { return uFrames().size() == 1; }));
    client.send("b#7150#0#0#0#\n");
    ASSERT_TRUE(client.waitForReplies(2));
    EXPECT_EQ(uFrames().size(), 2);
    // Both answered: the second read did not end the first wait (the second
    // success is counted into the minute's summary line).
    EXPECT_EQ(h.reporter.logs.count(h.language.logMessage(4)), 1);
    h.time.advance(PeerLogLimiter::PeriodMs);
    EXPECT_TRUE(h.reporter.logs.contains(h.language.logMessage(4) + QStringLiteral(" (1 more in the last minute)")));
}

TEST_F(DataServer, IdleClientIsClosedAfterAMinute)
{
    feed.reset();
    h.useVirtualTime();
    feed = std::make_unique<DataServerFeed>(*h.context, server);
    ASSERT_TRUE(feed->listenOn(QHostAddress::LocalHost, 0));
    connectClient();
    h.virtualTime->advance(59000);
    EXPECT_TRUE(DataServerFeedProbe::hasClient(*feed));
    client.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(client.waitForReplies(1));
    h.virtualTime->advance(59000); // the answer started the minute again
    EXPECT_TRUE(DataServerFeedProbe::hasClient(*feed));
    h.virtualTime->advance(1000);
    EXPECT_FALSE(DataServerFeedProbe::hasClient(*feed));
    ASSERT_TRUE(client.waitForClose());
    EXPECT_TRUE(h.reporter.logs.last().endsWith(QStringLiteral("no data: connection closed")));
}

TEST_F(DataServer, RepliesCarryEachSignsState)
{
    _STSignBoard dead = h.tcpSign(QStringLiteral("Dead"));
    const DeadLocalPort closed;
    ASSERT_NE(closed.port(), 0);
    dead.BaudPort = QString::number(closed.port());
    h.useSigns({h.tcpSign(QStringLiteral("Hall")), dead, h.tcpSign(QStringLiteral("Gate"))});
    connectClient();
    client.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(client.waitForReplies(1));
    const QByteArray good = CodePage::toCp949(ServerLine::slotGood());
    const QByteArray bad = CodePage::toCp949(ServerLine::slotBad());
    QByteArray expected = "STX!01" + good + "02" + bad + "03" + good + "04050607080910\n";
    expected.append(66 - expected.size(), '\0');
    EXPECT_EQ(client.replies().first(), expected);
    EXPECT_EQ(uFrames().size(), 2);
    EXPECT_TRUE(h.reporter.logs.contains(QStringLiteral("Hall : 서버 데이터 전송 성공")));
}

// The crash sequence: a record of two lines in one write, then the close. The
// lines still reach the sign; the socket is never freed under its own handler,
// also when the sign cannot be reached.
TEST_F(DataServer, CloseRightAfterARecordKeepsItsLines)
{
    QSignalSpy ended(feed.get(), &DataServerFeed::connectionEnded);
    for (const bool signUp : {true, false}) {
        SCOPED_TRACE(signUp ? "sign up" : "sign down");
        if (!signUp)
            h.sign.close();
        const int before = uFrames().size();
        QFile::remove(h.sysDir + QStringLiteral("/ServerData.dat"));
        DataServerClient once;
        ASSERT_TRUE(once.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
        once.send(DataServerClient::record({"a#2150#0#0#0#", "b#7150#0#0#0#"}));
        once.close();
        ASSERT_TRUE(ended.wait(DataServerClient::WaitMs));
        ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::waitingLines(*feed) == 0 && !h.gate->busy(); }));
        EXPECT_EQ(uFrames().size() - before, signUp ? 2 : 0);
        EXPECT_EQ(h.fileBytes(h.sysDir + QStringLiteral("/ServerData.dat")), QByteArray("b#7150#0#0#0#"));
    }
}

// A close at every point of a record: every line ended before the close is
// sent, nothing else, and the port takes the next client.
TEST_F(DataServer, CloseAtEveryPointOfARecord)
{
    const QByteArray record = DataServerClient::record({"a#2150#0#0#0#", "b#7150#0#0#0#"}, "\r\n");
    QSignalSpy ended(feed.get(), &DataServerFeed::connectionEnded);
    int expected = 0;
    for (int cut = 0; cut <= record.size(); ++cut) {
        const QByteArray part = record.left(cut);
        int lines = 0;
        ServerLine::Splitter count;
        for (const ServerLine::Splitter::Event &e : count.feed(part))
            lines += e.kind == ServerLine::Splitter::Event::Line;
        expected += lines;
        DataServerClient once;
        ASSERT_TRUE(once.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
        if (!part.isEmpty())
            once.send(part);
        once.close();
        ASSERT_TRUE(waitUntil([&] { return ended.size() == cut + 1 && DataServerFeedProbe::waitingLines(*feed) == 0; })) << "cut " << cut;
        ASSERT_EQ(uFrames().size(), expected) << "cut " << cut;
    }
    connectClient();
    client.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(client.waitForReplies(1));
}

// Every way a peer can end its connection: each complete line it sent
// before reaches the sign in order, and a peer that can still read gets an
// answer for each.
TEST_F(DataServer, ResetAfterABurstLosesNoLine)
{
    useSerialSign();
    QSignalSpy ended(feed.get(), &DataServerFeed::connectionEnded);
    connectClient();
    QList<QByteArray> lines;
    for (int i = 0; i < 2500; ++i)
        lines << "r#" + QByteArray::number(10000 + i) + "#" + QByteArray::number(i) + "#0#0#";
    // The peer resets while the sign holds back its answer to the first line:
    // most lines are still unread on our side then, and the answer we write
    // next finds the peer gone.
    h.sign.addFault({SimSign::Fault::Late, 1, 'U', 0x15, 500, {}});
    bool deliveredAtReset = false;
    bool reset = false;
    QObject::connect(&h.sign, &SimSign::frameReceived, &client, [&](const SimSign::Frame &f) {
        if (f.command == 'U' && !reset) {
            reset = true;
            deliveredAtReset = client.delivered();
            client.reset();
        }
    });
    client.send(DataServerClient::record(lines));
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1 && DataServerFeedProbe::waitingLines(*feed) == 0; }));
    EXPECT_TRUE(deliveredAtReset);
    const QList<SimSign::Frame> frames = uFrames();
    ASSERT_EQ(frames.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(frames[i].data, ServerLine::weatherLine(ServerLine::parse(lines[i]))) << i;
    EXPECT_FALSE(DataServerFeedProbe::hasClient(*feed));
    EXPECT_EQ(DataServerFeedProbe::heldConnections(*feed), 0);
    EXPECT_EQ(h.fileBytes(h.sysDir + QStringLiteral("/ServerData.dat")), lines.last());
}

TEST_F(DataServer, HalfCloseStillGetsEveryAnswer)
{
    useSerialSign();
    QSignalSpy ended(feed.get(), &DataServerFeed::connectionEnded);
    connectClient();
    // More lines than wait at once, so some are still unread at the close.
    QList<QByteArray> lines;
    for (int i = 0; i < 2 * DataServerFeed::MaxWaitingLines + 8; ++i)
        lines << "h#" + QByteArray::number(5000 + i) + "#0#0#0#";
    client.send(DataServerClient::record(lines) + "h#1"); // and a line left unended
    client.shutdownWrite();
    ASSERT_TRUE(client.waitForReplies(lines.size()));
    ASSERT_TRUE(client.waitForClose());
    EXPECT_EQ(client.replies().size(), lines.size());
    EXPECT_EQ(uFrames().size(), lines.size());
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(h.reporter.logs.contains(
        QStringLiteral("Data server: 127.0.0.1: closed inside a line, its start was dropped")));
    expectNextClientServed();
}

// A client that closes and connects again at once, before we have seen its
// close: the new connection is taken, its lines follow the old one's. More
// than are held at once wait in the listening queue.
TEST_F(DataServer, ReconnectRightAfterACloseIsTaken)
{
    useSerialSign();
    QSignalSpy ended(feed.get(), &DataServerFeed::connectionEnded);
    const int clients = 5 * DataServerFeed::MaxHeldConnections;
    std::vector<std::unique_ptr<DataServerClient>> once;
    QList<QByteArray> sent;
    for (int i = 0; i < clients; ++i) {
        // The first sends more than waits at once, so it is unread when the others come.
        QList<QByteArray> lines;
        for (int k = 0; k < (i == 0 ? 3 * DataServerFeed::MaxWaitingLines : 2); ++k)
            lines << "c#" + QByteArray::number(i) + "#" + QByteArray::number(k) + "#0#0#";
        sent += lines;
        once.push_back(std::make_unique<DataServerClient>());
        ASSERT_TRUE(once.back()->connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
        once.back()->send(DataServerClient::record(lines));
        once.back()->close();
    }
    ASSERT_TRUE(waitUntil([&] { return ended.size() == clients && DataServerFeedProbe::waitingLines(*feed) == 0; }));
    const QList<SimSign::Frame> frames = uFrames();
    ASSERT_EQ(frames.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i)
        ASSERT_EQ(frames[i].data, ServerLine::weatherLine(ServerLine::parse(sent[i]))) << i;
    for (const QString &line : h.reporter.logs)
        EXPECT_FALSE(line.contains(QStringLiteral("refused"))) << line.toStdString();

    // A client that is still connected keeps the slot.
    connectClient();
    DataServerClient second;
    ASSERT_TRUE(second.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    ASSERT_TRUE(second.waitForClose());
    client.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(client.waitForReplies(1));
    // The feed going away closes its client.
    feed.reset();
    EXPECT_TRUE(client.waitForClose());
}

// A link planted under the record's file (or its backup's) is replaced; the
// file it points to is never written.
TEST_F(DataServer, LinkAtServerDataIsReplacedNotFollowed)
{
    const QString victim = h.dir.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(h.writeFile(victim, "keep"));
    const QString file = h.sysDir + QStringLiteral("/ServerData.dat");
    const QString backup = h.sysDir + QStringLiteral("/ServerData.~dat");
    ASSERT_TRUE(QFile::link(victim, file));
    ASSERT_TRUE(QFile::link(victim, backup));
    connectClient();
    client.send(DataServerClient::record({"x#2150#0#0#0#", "y#7150#0#0#0#"}));
    ASSERT_TRUE(client.waitForReplies(2));
    EXPECT_EQ(h.fileBytes(victim), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_FALSE(QFileInfo(backup).isSymLink());
    EXPECT_EQ(h.fileBytes(file), QByteArray("y#7150#0#0#0#"));
    EXPECT_EQ(h.fileBytes(backup), QByteArray("x#2150#0#0#0#"));
}

// The port closed elsewhere (the program shutting down) takes no one any
// more: no socket of ours listens there, whoever else may listen there now.
// Listening again serves as before.
TEST_F(DataServer, PortClosedElsewhereStopsAcceptingAndListensAgain)
{
    const quint16 port = server.serverPort();
    ASSERT_TRUE(listeningHereOn(port));
    server.close();
    EXPECT_TRUE(waitUntil([&] { return !listeningHereOn(port); }));
    ASSERT_TRUE(feed->listenOn(QHostAddress::LocalHost, 0));
    connectClient();
    client.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(client.waitForReplies(1));
}

// The address taken at accept names the peer in the log, also when it has
// already gone by then.
TEST_F(DataServer, LogNamesAPeerThatResetAtOnce)
{
    DataServerClient gone;
    ASSERT_TRUE(gone.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    gone.reset();
    ASSERT_TRUE(waitUntil([&] { return h.reporter.logs.contains(QStringLiteral("Data server: connected: 127.0.0.1")); }));
    ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::heldConnections(*feed) == 0; }));
    connectClient();
    DataServerClient second;
    ASSERT_TRUE(second.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    second.reset();
    EXPECT_TRUE(waitUntil([&] {
        return h.reporter.logs.contains(QStringLiteral("Data server: second connection refused: 127.0.0.1"));
    }));
    for (const QString &line : h.reporter.logs)
        EXPECT_FALSE(line.endsWith(QStringLiteral(": "))) << line.toStdString();
}

// Lines pipelined far past the queue: none is dropped, each is sent and
// answered in order.
TEST_F(DataServer, PipelinedLinesAreAllHandledInOrder)
{
    useSerialSign();
    connectClient();
    const int count = 5 * DataServerFeed::MaxWaitingLines;
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i)
        lines << "p#" + QByteArray::number(5000 + i) + "#0#0#0#";
    client.send(DataServerClient::record(lines));
    ASSERT_TRUE(client.waitForReplies(count, 60000));
    const QList<SimSign::Frame> frames = uFrames();
    ASSERT_EQ(frames.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(frames[i].data, ServerLine::weatherLine(ServerLine::parse(lines[i]))) << i;
    for (const QString &line : h.reporter.logs)
        EXPECT_FALSE(line.contains(QStringLiteral("dropped")) || line.contains(QStringLiteral("waiting")))
            << line.toStdString();
}

// The peer tool as a sign on a pty, its printed log going into a pipe of one
// page that nobody reads after the pty's path: a burst of lines outgrows that
// pipe many times over, and every line is still answered by the sign at once.
// (The sign used to print on the thread that answers: once the pipe was full
// it stalled until someone read, and each line then waited out its 5 s.)
TEST_F(DataServer, BurstIntoASignWhoseLogNobodyReadsLosesNoLine)
{
    int logPipe[2];
    ASSERT_EQ(::pipe2(logPipe, O_CLOEXEC), 0);
    ::fcntl(logPipe[0], F_SETPIPE_SZ, 4096);
    QProcess peer;
    peer.setProgram(QStringLiteral(LUMOR_PEER));
    peer.setArguments({QStringLiteral("sign"), QStringLiteral("--pty")});
    peer.setStandardOutputFile(QProcess::nullDevice());
    peer.setChildProcessModifier([fd = logPipe[1]] { ::dup2(fd, STDOUT_FILENO); });
    peer.start();
    ::close(logPipe[1]);
    ASSERT_TRUE(peer.waitForStarted());
    QByteArray first;
    while (!first.endsWith('\n')) {
        pollfd p{logPipe[0], POLLIN, 0};
        char c = 0;
        ASSERT_EQ(::poll(&p, 1, DataServerClient::WaitMs), 1);
        ASSERT_EQ(::read(logPipe[0], &c, 1), 1);
        first += c;
    }
    ASSERT_TRUE(first.startsWith("pty "));
    // A name of this test's own for the peer's device: the port's lock file is
    // named after it, and another process may hold the device number's.
    QTemporaryDir names(QStringLiteral("/tmp/pty-XXXXXX"));
    ASSERT_TRUE(names.isValid());
    h.ptyPath = names.filePath(QStringLiteral("sign"));
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(first.mid(4).trimmed()), h.ptyPath));
    h.protocol.setTimeSource(nullptr); // the sign is another process: its answers take real time
    useSerialSign();
    connectClient();

    // A line at a time, so that the first line that fails ends the test.
    const int count = 200; // some 40 KB of the peer's log
    const QString failed = h.language.logMessage(3);
    for (int i = 0; i < count && !h.reporter.logs.contains(failed); ++i) {
        client.send(DataServerClient::record({"q#" + QByteArray::number(5000 + i) + "#0#0#0#"}));
        ASSERT_TRUE(client.waitForReplies(i + 1));
    }
    EXPECT_EQ(client.replies().size(), count);
    EXPECT_FALSE(h.reporter.logs.contains(failed));
    EXPECT_TRUE(h.reporter.logs.contains(h.language.logMessage(4)));
    peer.kill();
    peer.waitForFinished();
    ::close(logPipe[0]);
}

// The simulated sign answers into a pty whose program side reads nothing for
// a while: the sign goes on taking frames (its answers wait for room rather
// than spin in its loop), and once the program reads, every answer is there.
TEST(SimulatedSign, AnswersWaitForRoomInAPtyNobodyReads)
{
    SimSign sign;
    const QString path = sign.openPty();
    ASSERT_FALSE(path.isEmpty());
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QByteArray frame = Frames::frame(0, 5, Frames::CMD_INFO_DATA, QByteArray(20, 'x'));
    const QByteArray reply = sign.replyFor(5, Frames::CMD_INFO_DATA);
    const int count = 20000; // some 180 KB of answers: more than the pty holds
    for (int sent = 0; sent < count;) {
        if (::write(fd, frame.constData(), size_t(frame.size())) == frame.size())
            ++sent;
        else
            ASSERT_TRUE(waitUntil([&] { return sign.frames().size() >= sent; }));
        if (sent % 100 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return sign.frames().size() == count; }));
    QByteArray answers;
    ASSERT_TRUE(waitUntil([&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            answers.append(buf, n);
        return answers.size() >= count * reply.size();
    }));
    EXPECT_EQ(answers, reply.repeated(count));
    ::close(fd);
}

// A line that arrives while the one before is being sent is handled when that
// send ends, with no further bytes from the peer.
TEST_F(DataServer, LineArrivingDuringASendNeedsNoMoreData)
{
    useSerialSign();
    connectClient();
    h.sign.addFault({SimSign::Fault::Late, 1, 'U', 0x15, 3000, {}});
    bool sentSecond = false;
    QObject::connect(&h.sign, &SimSign::frameReceived, &client, [&](const SimSign::Frame &f) {
        if (f.command == 'U' && !sentSecond) {
            sentSecond = true;
            client.send("b#7150#0#0#0#\n"); // the sign has the first line and not yet answered it
        }
    });
    client.send(DataServerClient::record({"a#2150#0#0#0#"}));
    ASSERT_TRUE(client.waitForReplies(2));
    ASSERT_EQ(uFrames().size(), 2);
    EXPECT_EQ(uFrames()[1].data.left(5), QByteArray("21.5 "));
}

// A line has ten seconds from its first byte; the slot is then free again.
TEST_F(DataServer, SlowLineIsClosedAndFreesTheSlot)
{
    useSerialSign();
    connectClient();
    client.send("STX!x#21");
    h.time.settle();
    h.time.advance(5000);
    client.send("50");
    h.time.settle();
    h.time.advance(4900);
    EXPECT_TRUE(DataServerFeedProbe::hasClient(*feed));
    h.time.advance(100);
    EXPECT_FALSE(DataServerFeedProbe::hasClient(*feed));
    ASSERT_TRUE(client.waitForClose());
    EXPECT_TRUE(h.reporter.logs.last().endsWith(QStringLiteral("line not ended within 10 s: connection closed")));
    EXPECT_TRUE(uFrames().isEmpty());

    // Each line has its own ten seconds; the opening too.
    DataServerClient next;
    ASSERT_TRUE(next.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::hasClient(*feed); }));
    next.send("STX!a#2150#0#0#0#\nb#7");
    ASSERT_TRUE(next.waitForReplies(1));
    h.time.advance(9000);
    next.send("150#0#0#0#\nc");
    ASSERT_TRUE(next.waitForReplies(2));
    h.time.advance(9000);
    EXPECT_TRUE(DataServerFeedProbe::hasClient(*feed));
    h.time.advance(1000);
    EXPECT_FALSE(DataServerFeedProbe::hasClient(*feed));
    DataServerClient opening;
    ASSERT_TRUE(opening.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::hasClient(*feed); }));
    opening.send("S");
    h.time.settle();
    h.time.advance(10000);
    EXPECT_FALSE(DataServerFeedProbe::hasClient(*feed));
}

// A line left unended past its time while the lines before it wait for the
// sign (the only time-out of ours that can meet waiting lines: the idle time
// runs only while none waits): each of them is still sent and answered, and
// the connection closes after the last answer.
TEST_F(DataServer, LinesReadBeforeOurTimeOutAreStillAnswered)
{
    connectClient();
    // A transfer holds the link: the lines wait, and the peer's time runs out meanwhile.
    h.transferRunning = true;
    QList<QByteArray> lines;
    for (int i = 0; i < 40; ++i)
        lines << "w#" + QByteArray::number(6000 + i) + "#0#0#0#";
    client.send(DataServerClient::record(lines) + "w#21");
    ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::waitingLines(*feed) == lines.size(); }));
    h.time.settle();
    h.time.advance(feed->lineTimeoutMs);
    ASSERT_FALSE(DataServerFeedProbe::hasClient(*feed));
    EXPECT_TRUE(h.reporter.logs.last().endsWith(QStringLiteral("line not ended within 10 s: connection closed")));
    // What the peer sends after that is read away, not answered, and resets nothing.
    client.send("1#0#0#0#\nlate#2150#0#0#0#\n");
    h.transferRunning = false;
    h.gate->released();
    ASSERT_TRUE(client.waitForReplies(lines.size()));
    ASSERT_TRUE(client.waitForClose());
    EXPECT_EQ(client.replies().size(), lines.size());
    EXPECT_EQ(uFrames().size(), lines.size());
    ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::heldConnections(*feed) == 0; }));
    expectNextClientServed();
}

// Out of descriptors: the client already connected is still read and
// answered; the next one waits in the listening queue and is taken once
// descriptors are free again.
TEST_F(DataServer, OutOfDescriptorsKeepsServingTheClientAndTakesTheNextLater)
{
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
    // The sanitizers test whether memory can be read through a pipe: with no
    // descriptor left, their own checks fail on sound objects.
    GTEST_SKIP() << "needs descriptors the sanitizers' checks take";
#endif
    useSerialSign();
    connectClient();
    DataServerClient next;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Every descriptor in use but one, which the next client's own socket takes.
    std::vector<int> filler;
    rlimit tight = saved;
    tight.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 4096);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    for (int fd; (fd = ::dup(0)) >= 0;)
        filler.push_back(fd);
    ASSERT_FALSE(filler.empty());
    ::close(filler.back());
    filler.pop_back();
    const bool nextConnected = next.connectTo(QStringLiteral("127.0.0.1"), server.serverPort());
    QList<QByteArray> lines;
    for (int i = 0; i < 3; ++i)
        lines << "d#" + QByteArray::number(6000 + i) + "#0#0#0#";
    client.send(DataServerClient::record(lines));
    const bool answered = client.waitForReplies(lines.size());
    h.time.advance(1000); // the accept is tried again: still no descriptor
    const bool stillHeld = DataServerFeedProbe::heldConnections(*feed) == 1;
    for (const int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(nextConnected);
    EXPECT_TRUE(answered);
    EXPECT_EQ(client.replies().size(), lines.size());
    EXPECT_EQ(uFrames().size(), lines.size());
    EXPECT_TRUE(stillHeld);
    client.close();
    ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::heldConnections(*feed) == 0; }));
    h.time.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return DataServerFeedProbe::hasClient(*feed); }));
    next.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(next.waitForReplies(1));
}

// The program ending: the answers of the lines it has handled reach the
// peer, and the peer sees the connection close.
TEST_F(DataServer, ShutDownAnswersWhatWasHandledAndCloses)
{
    connectClient();
    QList<QByteArray> lines;
    for (int i = 0; i < 3; ++i)
        lines << "s#" + QByteArray::number(6000 + i) + "#0#0#0#";
    client.send(DataServerClient::record(lines) + "s#1");
    ASSERT_TRUE(waitUntil([&] { return uFrames().size() == lines.size() && !h.gate->busy(); }));
    feed.reset();
    ASSERT_TRUE(client.waitForClose());
    EXPECT_EQ(client.replies().size(), lines.size());
}

// What a peer makes us log: each kind once, then one count a minute.
TEST_F(DataServer, LogLinesOfOnePeerAreCountedNotRepeated)
{
    connectClient();
    QByteArray junk = "STX!";
    for (int i = 0; i < 50; ++i)
        junk += QByteArray(600, 'z') + "\n" + "x#" + QByteArray::number(5000 + i) + "#0#0#0#\n";
    client.send(junk);
    ASSERT_TRUE(client.waitForReplies(50));
    for (int i = 0; i < 20; ++i) {
        DataServerClient refused;
        ASSERT_TRUE(refused.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
        ASSERT_TRUE(refused.waitForClose());
    }
    const auto count = [&](const QString &text) { return int(h.reporter.logs.count(text)); };
    EXPECT_EQ(count(QStringLiteral("Data server: line too long, dropped")), 1);
    EXPECT_EQ(count(QStringLiteral("서버 데이터 받음")), 1);
    EXPECT_EQ(count(h.language.logMessage(4)), 1);
    EXPECT_EQ(count(QStringLiteral("Data server: second connection refused: 127.0.0.1")), 1);
    h.time.advance(PeerLogLimiter::PeriodMs);
    EXPECT_EQ(count(QStringLiteral("Data server: line too long, dropped (49 more in the last minute)")), 1);
    EXPECT_EQ(count(QStringLiteral("서버 데이터 받음 (49 more in the last minute)")), 1);
    EXPECT_EQ(count(QStringLiteral("Data server: second connection refused: 127.0.0.1 (19 more in the last minute)")),
              1);
    // A quiet minute: nothing more is said, and the next one is logged in full.
    const int lines = h.reporter.logs.size();
    h.time.advance(2 * PeerLogLimiter::PeriodMs);
    EXPECT_EQ(h.reporter.logs.size(), lines);
    DataServerClient again;
    ASSERT_TRUE(again.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    again.send("STX!" + QByteArray(600, 'z') + "\n");
    ASSERT_TRUE(waitUntil([&] { return h.reporter.logs.last().startsWith(QStringLiteral("Data server: line")); }));
    EXPECT_EQ(h.reporter.logs.last(), QStringLiteral("Data server: line too long, dropped"));
}

// Peers without end (each refusal names its peer): the log still gets a
// bounded number of lines a minute.
TEST(PeerLogLimiterCounts, ManyPeersShareOneCount)
{
    ControlReporter reporter;
    FLanguage language;
    language.loadBuiltIn(false, QStringLiteral("1.0.0.0"));
    VirtualTimeSource time;
    time.setQuietMs(0);
    PeerLogLimiter limiter(reporter, language, time);
    for (int round = 0; round < 3; ++round) {
        for (int p = 0; p < 1000; ++p) {
            const QString peer = QStringLiteral("192.0.2.%1").arg(p);
            limiter.log(peer, QString(), QStringLiteral("refused: ") + peer);
        }
    }
    EXPECT_EQ(reporter.logs.size(), PeerLogLimiter::MaxKinds);
    time.advance(PeerLogLimiter::PeriodMs);
    EXPECT_EQ(reporter.logs.count(QStringLiteral("refused: 192.0.2.0 (2 more in the last minute)")), 1);
    EXPECT_EQ(reporter.logs.last(),
              QStringLiteral("%1 more log lines of further peers in the last minute").arg(3 * 1000 - 3 * PeerLogLimiter::MaxKinds));
    EXPECT_EQ(reporter.logs.size(), 2 * PeerLogLimiter::MaxKinds + 1);
    // A quiet minute forgets every kind.
    time.advance(PeerLogLimiter::PeriodMs);
    limiter.log(QStringLiteral("192.0.2.999"), QStringLiteral("Hall : "), QStringLiteral("x"));
    EXPECT_EQ(reporter.logs.last(), QStringLiteral("Hall : x"));
}

TEST_F(DataServer, AllowedPeersThatAreNoListLetNobodyIn)
{
    QList<QHostAddress> peers;
    EXPECT_TRUE(DataServerFeed::parsePeers(QStringLiteral(" 127.0.0.1, ::1;192.0.2.7 "), peers));
    EXPECT_EQ(peers, (QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("::1")),
                                          QHostAddress(QStringLiteral("192.0.2.7"))}));
    // Leading zeros are decimal, not octal.
    EXPECT_TRUE(DataServerFeed::parsePeers(QStringLiteral("127.0.0.010 010.000.000.001"), peers));
    EXPECT_EQ(peers, (QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.10")), QHostAddress(QStringLiteral("10.0.0.1"))}));
    EXPECT_TRUE(DataServerFeed::parsePeers(QStringLiteral("  "), peers));
    EXPECT_TRUE(peers.isEmpty());
    for (const char *bad : {"127.0.0.1, foo", "10", "127.1", "1.2.3", "127.0.0.1/8", "127.0.0.256", "0x7f.0.0.1",
                            "127.0.0.0001", "127..0.1", "+1.2.3.4", ",", ";;", " , ; ", "::1::2"})
        EXPECT_FALSE(DataServerFeed::parsePeers(QString::fromLatin1(bad), peers)) << bad;
    QHostAddress listenOn;
    EXPECT_TRUE(DataServerFeed::parseListenAddress(QStringLiteral(" 127.000.000.001 "), listenOn));
    EXPECT_EQ(listenOn, QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(DataServerFeed::parseListenAddress(QString(), listenOn));
    EXPECT_EQ(listenOn, QHostAddress(QHostAddress::Any));
    for (const char *bad : {"1.2.3", "127.1", "localhost", "1.2.3.4.5"})
        EXPECT_FALSE(DataServerFeed::parseListenAddress(QString::fromLatin1(bad), listenOn)) << bad;

    h.setup.ServerAllowedPeers = QStringLiteral("127.0.0.1, foo");
    for (int i = 0; i < 3; ++i) {
        DataServerClient refused;
        ASSERT_TRUE(refused.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
        refused.send(DataServerClient::record({"x#2150#0#0#0#"}));
        ASSERT_TRUE(refused.waitForClose());
    }
    EXPECT_TRUE(uFrames().isEmpty());
    EXPECT_EQ(h.reporter.logs.count(QStringLiteral(
                  "Data server: the allowed peers setting is not a list of addresses: 127.0.0.1, foo")),
              1);
    // A value of separators alone names nobody.
    knockRefused(QStringLiteral(";;"));
    EXPECT_TRUE(h.reporter.logs.contains(
        QStringLiteral("Data server: the allowed peers setting is not a list of addresses: ;;")));
    // 127.0.0.010 is 127.0.0.10, not the peer at 127.0.0.8.
    knockRefused(QStringLiteral("127.0.0.010"));
    h.setup.ServerAllowedPeers = QStringLiteral("127.0.0.001");
    connectClient();
}

// A peer is let in only by its own address; an IPv4 peer may come
// IPv4-mapped on a port of both kinds.
TEST(DataServerPeers, OnlyTheSameAddressMatches)
{
    const struct {
        const char *listed;
        const char *peer;
        bool same;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"127.0.0.1", "::1", false},
        {"::1", "127.0.0.1", false},
        {"1.2.3.4", "::1.2.3.4", false},
        {"::1.2.3.4", "1.2.3.4", false},
        {"1.2.3.4", "::ffff:1.2.3.4", true},
        {"::ffff:1.2.3.4", "1.2.3.4", true},
        {"::ffff:1.2.3.4", "::ffff:1.2.3.4", true},
        {"1.2.3.4", "::ffff:1.2.3.5", false},
        {"1.2.3.4", "2002:102:304::1", false},
        {"::1", "::1", true},
        {"2001:db8::1", "2001:db8:0:0:0:0:0:1", true},
        {"2001:db8::1", "2001:db8::2", false},
        {"0.0.0.0", "::", false},
        {"0.0.0.0", "::ffff:0.0.0.0", true},
        {"fe80::1%1", "fe80::1%1", true},
        {"fe80::1%1", "fe80::1%2", false},
        {"fe80::1", "fe80::1%2", true},
        // A zone by name or by index names one interface (lo is 1).
        {"fe80::5%lo", "fe80::5%lo", true},
        {"fe80::5%lo", "fe80::5%1", true},
        {"fe80::5%1", "fe80::5%lo", true},
        {"fe80::5%lo", "fe80::5%4242", false},
        {"fe80::5%lo", "fe80::6%lo", false},
        {"fe80::5%lo", "fe80::5", false},
        {"fe80::5", "fe80::5%lo", true},
        {"fe80::5%nosuch0", "fe80::5%nosuch0", false},
        {"fe80::5%0", "fe80::5", false},
    };
    for (const auto &c : cases) {
        QList<QHostAddress> listed;
        ASSERT_TRUE(DataServerFeed::parsePeers(QString::fromLatin1(c.listed), listed)) << c.listed;
        const QHostAddress peer(QString::fromLatin1(c.peer));
        ASSERT_FALSE(peer.isNull()) << c.peer;
        EXPECT_EQ(DataServerFeed::samePeer(listed.first(), peer), c.same) << c.listed << " / " << c.peer;
    }
}

// A scoped address is one entry of the list and a listen address; the zone
// comes after one '%' and is not empty. An accepted peer keeps its interface.
TEST(DataServerPeers, ScopedAddressesAreReadAndAcceptedPeersKeepTheirZone)
{
    QList<QHostAddress> peers;
    ASSERT_TRUE(DataServerFeed::parsePeers(QStringLiteral("fe80::5%lo, fe80::5%1 127.0.0.1"), peers));
    ASSERT_EQ(peers.size(), 3);
    EXPECT_EQ(peers[0].scopeId(), QStringLiteral("lo"));
    EXPECT_EQ(peers[0].toString(), QStringLiteral("fe80::5%lo"));
    EXPECT_EQ(peers[1].scopeId(), QStringLiteral("1"));
    for (const char *bad : {"fe80::5%", "fe80::5%lo%1", "127.0.0.1%lo", "%lo"})
        EXPECT_FALSE(DataServerFeed::parsePeers(QString::fromLatin1(bad), peers)) << bad;
    QHostAddress listenOn;
    ASSERT_TRUE(DataServerFeed::parseListenAddress(QStringLiteral("fe80::5%lo"), listenOn));
    EXPECT_EQ(listenOn.toString(), QStringLiteral("fe80::5%lo"));

    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    ASSERT_EQ(::inet_pton(AF_INET6, "fe80::5", &v6.sin6_addr), 1);
    const auto accepted = [&v6](quint32 index) {
        v6.sin6_scope_id = index;
        return DataServerFeed::peerAddress(reinterpret_cast<const sockaddr *>(&v6)).toString();
    };
    EXPECT_EQ(accepted(1), QStringLiteral("fe80::5%lo"));
    EXPECT_EQ(accepted(0), QStringLiteral("fe80::5"));
    EXPECT_EQ(accepted(424242), QStringLiteral("fe80::5%424242")); // an interface gone by now
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(DataServerFeed::peerAddress(reinterpret_cast<const sockaddr *>(&v4)), QHostAddress(QHostAddress::LocalHost));
}

// 127.0.0.1 listed does not let in ::1 (the same host, another address).
TEST_F(DataServer, AllowedPeerIsComparedByItsAddress)
{
    ASSERT_TRUE(feed->listenOn(QHostAddress::Any, 0));
    h.setup.ServerAllowedPeers = QStringLiteral("127.0.0.1");
    DataServerClient v6;
    ASSERT_TRUE(v6.connectTo(QStringLiteral("::1"), server.serverPort()));
    ASSERT_TRUE(v6.waitForClose());
    EXPECT_TRUE(h.reporter.logs.contains(QStringLiteral("Data server: connection refused, peer not allowed: ::1")));
    // The IPv4 peer comes IPv4-mapped on this port, and is let in.
    connectClient();
    client.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(client.waitForReplies(1));
}

// A link-local address of this host, listened on with its zone and listed
// with it: its own peer is let in whether the list names the interface or its
// index, an entry of another interface refuses it, and the log keeps the zone.
// Loopback has no link-local address, so this takes an interface that has one.
TEST_F(DataServer, ScopedAllowedPeerLetsInItsOwnPeer)
{
    QString plain;
    QString name;
    int index = 0;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            if (plain.isEmpty() && (i.flags() & QNetworkInterface::IsUp) && e.ip().isLinkLocal()
                && e.ip().protocol() == QAbstractSocket::IPv6Protocol) {
                QHostAddress a = e.ip();
                a.setScopeId(QString());
                plain = a.toString();
                name = i.name();
                index = i.index();
            }
        }
    }
    if (plain.isEmpty())
        GTEST_SKIP() << "no interface of this machine has a link-local IPv6 address";
    const QString scoped = plain + QLatin1Char('%') + name;
    ASSERT_TRUE(feed->listenOn(QHostAddress(scoped), 0)) << scoped.toStdString();
    const QString connected = QStringLiteral("Data server: connected: ") + scoped;
    for (const QString &allowed : {scoped, plain + QLatin1Char('%') + QString::number(index), plain}) {
        h.setup.ServerAllowedPeers = allowed;
        DataServerClient peer;
        ASSERT_TRUE(peer.connectTo(scoped, server.serverPort()));
        peer.send(DataServerClient::record({"x#2150#0#0#0#"}));
        ASSERT_TRUE(peer.waitForReplies(1)) << allowed.toStdString();
        peer.close();
        ASSERT_TRUE(waitUntil([&] { return !DataServerFeedProbe::hasClient(*feed); }));
    }
    EXPECT_TRUE(h.reporter.logs.contains(connected));
    h.setup.ServerAllowedPeers = plain + QStringLiteral("%lo");
    DataServerClient refused;
    ASSERT_TRUE(refused.connectTo(scoped, server.serverPort()));
    ASSERT_TRUE(refused.waitForClose());
    EXPECT_TRUE(h.reporter.logs.contains(QStringLiteral("Data server: connection refused, peer not allowed: ") + scoped))
        << h.reporter.logs.join(QLatin1Char('\n')).toStdString();
}

// A listen address that is well written but cannot be bound is logged with
// the reason; one of the host's own is taken. Binding sends nothing.
TEST_F(DataServer, ListenAddressThatCannotBeBoundIsLogged)
{
    feed.reset();
    server.close();
    feed = std::make_unique<DataServerFeed>(*h.context, server);
    h.setup.ServerPort = freePort();
    const QString port = QString::number(h.setup.ServerPort);
    for (const char *address : {"::ffff:127.0.0.1", "192.0.2.1", "fe80::5%lo"}) {
        h.reporter.logs.clear();
        h.setup.ServerListenAddress = QString::fromLatin1(address);
        EXPECT_FALSE(feed->listen()) << address;
        ASSERT_EQ(h.reporter.logs.size(), 1) << address;
        EXPECT_TRUE(h.reporter.logs.first().startsWith(QStringLiteral("Data server: cannot listen on ") + QLatin1String(address)
                                                       + QStringLiteral(" port ") + port + QStringLiteral(": ")))
            << h.reporter.logs.first().toStdString();
    }
    h.reporter.logs.clear();
    h.setup.ServerListenAddress = QStringLiteral("127.0.0.1");
    h.setup.ServerPort = 70000;
    EXPECT_FALSE(feed->listen());
    EXPECT_EQ(h.reporter.logs, QStringList{QStringLiteral("Data server: not a port to listen on: 70000")});
    // 127.0.0.2 is the loopback's too.
    h.reporter.logs.clear();
    h.setup.ServerListenAddress = QStringLiteral("127.0.0.2");
    h.setup.ServerPort = freePort();
    ASSERT_TRUE(feed->listen());
    EXPECT_TRUE(h.reporter.logs.isEmpty());
    ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.2"), server.serverPort()));
    client.send(DataServerClient::record({"x#2150#0#0#0#"}));
    ASSERT_TRUE(client.waitForReplies(1));
}

// An empty listen address takes IPv4 and IPv6 peers; "::" IPv6 ones only and
// "0.0.0.0" IPv4 ones only, as written.
TEST_F(DataServer, ListenAddressKindDecidesWhoCanConnect)
{
    const struct {
        const char *listen;
        bool v4;
        bool v6;
    } cases[] = {{"", true, true}, {"::", false, true}, {"0.0.0.0", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.listen);
        h.setup.ServerListenAddress = QString::fromLatin1(c.listen);
        h.setup.ServerPort = freePort();
        ASSERT_TRUE(feed->listen());
        for (const char *peer : {"127.0.0.1", "::1"}) {
            const bool v6 = QString::fromLatin1(peer).contains(QLatin1Char(':'));
            DataServerClient probe;
            EXPECT_EQ(probe.connectTo(QString::fromLatin1(peer), server.serverPort(), 5000), v6 ? c.v6 : c.v4) << peer;
        }
    }
}

// The abuse run: the crash sequence, 10,000 pipelined lines ended by a reset,
// junk, a reconnect right after a close, a half-close, refused connections
// and a slow peer, on one port. Afterwards the program still answers, every
// complete line reached the sign in order, every peer that could still read
// got its answers, and the log stayed small.
TEST_F(DataServer, AbuseRunLeavesItAliveAndTheLogSmall)
{
    useSerialSign();
    QList<QByteArray> sent; // every complete line, in the order the sign must get them
    QSignalSpy ended(feed.get(), &DataServerFeed::connectionEnded);
    const auto settled = [&](int connections) {
        return waitUntil([&] { return ended.size() == connections && DataServerFeedProbe::waitingLines(*feed) == 0; });
    };

    DataServerClient crash;
    ASSERT_TRUE(crash.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    crash.send(DataServerClient::record({"a#2150#0#0#0#", "b#7150#0#0#0#"}));
    crash.close();
    sent << "a#2150#0#0#0#" << "b#7150#0#0#0#";
    ASSERT_TRUE(settled(1));

    // A burst larger than the socket buffers, ended by a reset once the
    // kernel has taken all of it.
    connectClient();
    client.limitSendBuffer(8192);
    QList<QByteArray> burst;
    for (int i = 0; i < 10000; ++i)
        burst << "p#" + QByteArray::number(100000 + i) + "#" + QByteArray::number(i % 36000) + "#0#0#";
    client.send(DataServerClient::record(burst));
    EXPECT_GT(client.unsentBytes(), 0);
    sent += burst;
    // Meanwhile others knock: all refused.
    for (int i = 0; i < 30; ++i) {
        DataServerClient other;
        ASSERT_TRUE(other.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
        ASSERT_TRUE(other.waitForClose());
    }
    ASSERT_TRUE(client.waitUntilDelivered(300000));
    client.reset();
    ASSERT_TRUE(settled(2));

    // Junk: long lines, bytes of every value, empty lines; then a close and,
    // before we can have seen it, the next connection, which half-closes with
    // more lines waiting than we read at once.
    std::mt19937 rng(26);
    QByteArray junk;
    for (int i = 0; i < 200; ++i) {
        QByteArray line;
        const int n = i % 2 ? 600 + int(rng() % 2000) : 1 + int(rng() % 100);
        for (int k = 0; k < n; ++k) {
            char c = char(rng());
            line += c == '\r' || c == '\n' ? 'x' : c;
        }
        junk += line + "\r\n\n";
        if (n <= ServerLine::MaxLineBytes)
            sent << line;
    }
    DataServerClient junkClient;
    ASSERT_TRUE(junkClient.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    junkClient.send("STX!" + junk);
    junkClient.close();
    DataServerClient half;
    ASSERT_TRUE(half.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    QList<QByteArray> halfLines;
    for (int i = 0; i < 5 * DataServerFeed::MaxWaitingLines; ++i)
        halfLines << "q#" + QByteArray::number(7000 + i) + "#0#0#0#";
    half.send(DataServerClient::record(halfLines));
    half.shutdownWrite();
    sent += halfLines;
    ASSERT_TRUE(half.waitForReplies(halfLines.size(), 120000));
    ASSERT_TRUE(half.waitForClose());
    EXPECT_EQ(half.replies().size(), halfLines.size());
    for (const QByteArray &reply : half.replies())
        ASSERT_EQ(reply, QByteArray("STX!01020304050607080910\n") + QByteArray(41, '\0'));
    ASSERT_TRUE(settled(4));

    // Not a record at all, then a peer that sends one byte now and then.
    for (int i = 0; i < 20; ++i) {
        DataServerClient noise;
        ASSERT_TRUE(noise.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
        noise.send(QByteArray("\x16\x03\x01\x02\x00", 5) + QByteArray(3000, '\xff'));
        ASSERT_TRUE(noise.waitForClose());
    }
    DataServerClient slow;
    ASSERT_TRUE(slow.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    for (int i = 0; i < 5 && !slow.closedByPeer(); ++i) {
        slow.send(QByteArray(1, "STX!x"[i]));
        h.time.settle();
        h.time.advance(50000);
    }
    EXPECT_TRUE(slow.waitForClose());
    h.time.advance(PeerLogLimiter::PeriodMs);

    // Still alive.
    DataServerClient last;
    ASSERT_TRUE(last.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
    last.send(DataServerClient::record({"z#2150#0#0#0#"}));
    sent << "z#2150#0#0#0#";
    ASSERT_TRUE(last.waitForReplies(1));

    const QList<SimSign::Frame> frames = uFrames();
    ASSERT_EQ(frames.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i)
        ASSERT_EQ(frames[i].data, ServerLine::weatherLine(ServerLine::parse(sent[i]))) << i;
    // A log file line is the time stamp, a tab, the text and its end.
    qint64 logBytes = 0;
    for (const QString &line : h.reporter.logs)
        logBytes += 16 + line.toUtf8().size() + 2;
    EXPECT_LT(logBytes, 100 * 1024);
    RecordProperty("logBytes", int(logBytes));
}

// ------------------------------------------------------------ polled data file

// ------------------------------------------------------------ polled data file

// A data file whose last 80 bytes hold the record.
QByteArray dataFile(int leading, quint16 fineDust, quint16 co)
{
    QByteArray rec(80, '\0');
    rec[2] = 5;
    rec[3] = 12;
    rec[4] = 7;
    auto word = [&rec](int at, quint16 v) {
        rec[at] = char(v & 0xFF);
        rec[at + 1] = char(v >> 8);
    };
    word(16, 35);   // NO2 0.035
    word(20, 1200); // O3 1.200
    word(22, co);
    word(30, 4);    // SO2 0.004
    word(32, 140);  // total dust
    word(46, fineDust);
    return QByteArray(leading, 'h') + rec;
}

TEST(EnvDisplayText, SixLinesOfTheRecord)
{
    _STSetup setup;
    setup.MaxValue2 = 2.0f;
    setup.MinValue2 = 1.0f;
    setup.MaxValue5 = 100;
    setup.MinValue5 = 50;
    const QByteArray block =
        EnvDisplay::BuildEnvDisplay(_STMeasureRec::parse(dataFile(0, 45, 12)), EnvDisplay::Limits::from(setup));
    ASSERT_EQ(block.size(), 246);
    const QByteArray header = "05  12  07          ";
    auto line = [&](char digit, const char *reading) {
        return QByteArray(1, digit) + header + QByteArray(reading) + QByteArray(15, ' ');
    };
    EXPECT_EQ(block.mid(0, 41), line('2', "0.035"));
    EXPECT_EQ(block.mid(41, 41), line('1', "1.200"));
    EXPECT_EQ(block.mid(82, 41), line('2', "1.2  "));
    EXPECT_EQ(block.mid(123, 41), line('2', "0.004"));
    EXPECT_EQ(block.mid(164, 41), line('0', "  45 "));
    EXPECT_EQ(block.mid(205, 41), line('2', " 140 "));
    const QByteArray zeroDust =
        EnvDisplay::BuildEnvDisplay(_STMeasureRec::parse(dataFile(0, 0, 0)), EnvDisplay::Limits::from(_STSetup{}));
    EXPECT_EQ(zeroDust.mid(164 + 21, 5), QByteArray(5, ' '));
    EXPECT_EQ(zeroDust.mid(82 + 21, 5), QByteArray("0.0  "));
}

TEST(EnvDisplayText, MutatedRecordsGiveWholeBlocks)
{
    std::mt19937 rng(2109);
    for (int round = 0; round < 2000; ++round) {
        QByteArray rec(80, '\0');
        for (char &c : rec)
            c = char(rng());
        const QByteArray block =
            EnvDisplay::BuildEnvDisplay(_STMeasureRec::parse(rec), EnvDisplay::Limits::from(_STSetup{}));
        ASSERT_EQ(block.size(), 246);
        ASSERT_FALSE(block.contains('\0'));
    }
}

class DataFilePoll : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.startFeeds(0);
        path = h.dir.filePath(QStringLiteral("text.dat"));
        h.setup.DataFile = path;
        h.setup.ReceiveGolfTime = 3;
        h.setup.ReceiveAuto = true;
        h.setup.DataTime = QStringLiteral("20000101000000");
        feed = std::make_unique<DataFileFeed>(*h.context);
        feed->setTimerOn(true);
    }

    // Ticks until a poll has run; a poll that finds the file changed ends
    // once it has held still (virtual time runs meanwhile).
    void pollOnce()
    {
        QSignalSpy polled(feed.get(), &DataFileFeed::polled);
        for (int i = 0; i < 10 && polled.isEmpty(); ++i) {
            feed->GolfTimerTimer();
            while (polled.isEmpty() && DataFileFeedProbe::settling(*feed) && h.time.runNext()) {
            }
        }
        ASSERT_EQ(polled.size(), 1);
    }

    int uCount() const
    {
        int n = 0;
        for (const SimSign::Frame &f : h.sign.frames())
            n += f.command == 'U';
        return n;
    }

    FeedHarness h;
    QString path;
    std::unique_ptr<DataFileFeed> feed;
};

TEST_F(DataFilePoll, ChangedFileIsSentOnce)
{
    ASSERT_TRUE(h.writeFile(path, dataFile(20, 45, 12)));
    feed->GolfTimerTimer();
    feed->GolfTimerTimer();
    EXPECT_EQ(uCount(), 0); // the period is three ticks
    pollOnce();
    ASSERT_EQ(uCount(), 1);
    EXPECT_EQ(h.sign.frames().last().data.size(), 246);
    EXPECT_EQ(h.sign.frames().last().data.mid(164, 41).mid(21, 5), QByteArray("  45 "));
    EXPECT_EQ(h.setup.DataTime, DataFileFeed::FileTimeText(QFileInfo(path).lastModified()));
    EXPECT_EQ(h.fileBytes(h.sysDir + QStringLiteral("/ServerData.dat")), dataFile(20, 45, 12));
    EXPECT_TRUE(DataFileFeedProbe::timerOn(*feed));
    // Counted from the poll that found it changed: the next poll is due at the latest.
    EXPECT_LE(feed->TimerCnt, h.setup.ReceiveGolfTime);

    pollOnce();
    EXPECT_EQ(uCount(), 1); // unchanged: nothing

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QFileInfo(path).lastModified().addSecs(5), QFileDevice::FileModificationTime);
    f.close();
    pollOnce();
    EXPECT_EQ(uCount(), 2);
}

// A file too short or too large is refused, logged once while it stays as it
// is (the timer looks every second), and again once it has changed.
TEST_F(DataFilePoll, ShortFileIsRefused)
{
    ASSERT_TRUE(h.writeFile(path, QByteArray(79, 'a')));
    pollOnce();
    EXPECT_EQ(uCount(), 0);
    ASSERT_FALSE(h.reporter.logs.isEmpty());
    EXPECT_TRUE(h.reporter.logs.last().contains(QStringLiteral("80")));
    EXPECT_TRUE(DataFileFeedProbe::timerOn(*feed));
    EXPECT_FALSE(QFileInfo::exists(h.sysDir + QStringLiteral("/ServerData.dat")));

    const QString tooShort = QStringLiteral("Data file shorter than one record (80 bytes): ") + path;
    const QString tooLarge = QStringLiteral("Data file too large: ") + path;
    const auto count = [&](const QString &line) { return int(h.reporter.logs.count(line)); };
    for (int i = 0; i < 5; ++i)
        pollOnce();
    EXPECT_EQ(count(tooShort), 1);
    ASSERT_TRUE(h.writeFile(path, QByteArray(40, 'a')));
    pollOnce();
    pollOnce();
    EXPECT_EQ(count(tooShort), 2);
    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(DataFileFeed::MaxFileBytes + 1));
    }
    for (int i = 0; i < 5; ++i)
        pollOnce();
    EXPECT_EQ(count(tooLarge), 1);
    EXPECT_EQ(uCount(), 0);
}

TEST_F(DataFilePoll, ExactNameOnly)
{
    ASSERT_TRUE(h.writeFile(path + QStringLiteral(".tmp"), dataFile(0, 1, 1)));
    pollOnce();
    EXPECT_EQ(uCount(), 0);
    EXPECT_TRUE(h.reporter.statuses.last().endsWith(h.language.message(6)));
    EXPECT_TRUE(DataFileFeedProbe::timerOn(*feed));
}

TEST_F(DataFilePoll, BadDataTimeIsLoggedAndPollingGoesOn)
{
    h.setup.DataTime = QStringLiteral("yesterday");
    ASSERT_TRUE(h.writeFile(path, dataFile(0, 45, 12)));
    pollOnce();
    EXPECT_EQ(uCount(), 1);
    EXPECT_TRUE(h.reporter.logs.first().contains(QStringLiteral("yesterday")));
    EXPECT_TRUE(DataFileFeedProbe::timerOn(*feed));
    pollOnce();
    EXPECT_EQ(uCount(), 1);
}

// A FIFO, a device or a socket under the data file's name is refused at once,
// never opened for reading (a FIFO without a writer would block the window).
TEST_F(DataFilePoll, OnlyRegularFilesAreRead)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_FALSE(feed->sendNow());
    pollOnce();
    pollOnce();
    EXPECT_EQ(uCount(), 0);
    int refusals = 0;
    for (const QString &line : h.reporter.logs)
        refusals += line == QStringLiteral("Data file is not a regular file (a FIFO, device or socket), not read: ") + path;
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(DataFileFeedProbe::timerOn(*feed));
    EXPECT_FALSE(QFileInfo::exists(h.sysDir + QStringLiteral("/ServerData.dat")));

    struct Case {
        QString path;
        FeedFiles::Read read;
    } cases[] = {
        {path, FeedFiles::Read::NotRegular},
        {QStringLiteral("/dev/zero"), FeedFiles::Read::NotRegular},
        {h.dir.path(), FeedFiles::Read::NotRegular},
        {h.dir.filePath(QStringLiteral("none.dat")), FeedFiles::Read::Missing},
        {h.dir.filePath(QStringLiteral("none/none.dat")), FeedFiles::Read::Missing},
    };
    for (const Case &c : cases) {
        QByteArray bytes;
        EXPECT_EQ(FeedFiles::readFile(c.path, 1000, bytes), c.read) << c.path.toStdString();
        EXPECT_TRUE(bytes.isEmpty());
    }
    // A regular file behind a link is read.
    const QString real = h.dir.filePath(QStringLiteral("real.dat"));
    ASSERT_TRUE(h.writeFile(real, dataFile(0, 45, 12)));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(real, path));
    QByteArray bytes;
    EXPECT_EQ(FeedFiles::readFile(path, 1000, bytes), FeedFiles::Read::Ok);
    EXPECT_EQ(bytes, dataFile(0, 45, 12));
    EXPECT_EQ(FeedFiles::readFile(path, 10, bytes), FeedFiles::Read::TooLarge);
}

TEST(DataFileTimer, PollsEveryPeriodOnVirtualTime)
{
    FeedHarness h;
    h.startFeeds(0);
    h.useVirtualTime();
    const QString path = h.dir.filePath(QStringLiteral("text.dat"));
    ASSERT_TRUE(h.writeFile(path, dataFile(0, 45, 12)));
    h.setup.DataFile = path;
    h.setup.ReceiveGolfTime = 60;
    h.setup.ReceiveAuto = true;
    h.setup.DataTime = QStringLiteral("20000101000000");
    DataFileFeed feed(*h.context);
    QSignalSpy polled(&feed, &DataFileFeed::polled);
    feed.setTimerOn(true);
    h.virtualTime->advance(59000);
    EXPECT_EQ(polled.size(), 0);
    h.virtualTime->advance(1000);
    // Changed, and not known to have come whole: sent once it has held still
    // for the settle time from the poll on.
    EXPECT_EQ(h.sign.frames().size(), 0);
    h.virtualTime->advance(DataFileFeed::SettleMs);
    ASSERT_EQ(polled.size(), 1);
    EXPECT_EQ(h.sign.frames().size(), 1);
    h.virtualTime->advance(60000);
    EXPECT_EQ(polled.size(), 2);
    EXPECT_EQ(h.sign.frames().size(), 1); // unchanged since
}

// Producers that change the polled file in more than one write, a pause
// between them, polled every second on virtual time: every frame at the sign
// is one whole generation of the file, in order, and each generation gets
// there (a file is sent once it has held still for the settle time).
// The file's times are the producer's clock, as on a disk each write has its own.
TEST(DataFileTimer, FileWrittenInPiecesIsNeverSentTorn)
{
    // Generation g: its own header (hour) and readings (CO g, fine dust 10 g);
    // a torn record has one generation's CO beside another's fine dust.
    const auto record = [](int g) {
        QByteArray r = dataFile(0, quint16(10 * g), quint16(g));
        r[4] = char(g % 24);
        return r;
    };
    constexpr int Leading = 20;    // bytes before the first record
    constexpr int Split = 30;      // where in the record the first piece ends: after CO, before fine dust
    constexpr int Generations = 20;
    constexpr int EveryMs = 5000;  // a new generation every 5 s
    struct Producer {
        const char *name;
        // The writes of generation g onto a file holding generation g - 1.
        std::function<QList<std::function<bool(QFile &)>>(int)> writes;
    };
    const auto whole = [&](int g) { return QByteArray(Leading, 'h') + record(g); };
    const auto at = [](qint64 offset, QByteArray bytes) {
        return std::function<bool(QFile &)>([offset, bytes](QFile &f) {
            return f.seek(offset) && f.write(bytes) == bytes.size();
        });
    };
    const Producer producers[] = {
        {"rewrites in place in two halves",
         [&](int g) {
             const QByteArray b = whole(g);
             return QList<std::function<bool(QFile &)>>{at(0, b.left(Leading + Split)),
                                                        at(Leading + Split, b.mid(Leading + Split))};
         }},
        {"appends a record in two pieces",
         [&](int g) {
             const qint64 end = Leading + qint64(g) * 80; // generations 0 .. g - 1 are there
             return QList<std::function<bool(QFile &)>>{at(end, record(g).left(Split)),
                                                        at(end + Split, record(g).mid(Split))};
         }},
        {"truncates, then writes the whole",
         [&](int g) {
             return QList<std::function<bool(QFile &)>>{[](QFile &f) { return f.resize(0); }, at(0, whole(g))};
         }},
    };
    for (const Producer &producer : producers) {
        SCOPED_TRACE(producer.name);
        FeedHarness h;
        h.startFeeds(0);
        h.useVirtualTime();
        const QString path = h.dir.filePath(QStringLiteral("text.dat"));
        ASSERT_TRUE(h.writeFile(path, whole(0)));
        h.setup.DataFile = path;
        h.setup.ReceiveGolfTime = 1;
        h.setup.ReceiveAuto = true;
        h.setup.DataTime = QStringLiteral("20000101000000");
        DataFileFeed feed(*h.context);
        QList<QByteArray> expected; // the frame of each generation
        for (int g = 0; g < Generations; ++g) {
            feed.DataFileBuf = record(g);
            expected << feed.sendBlock();
        }
        // The producer's clock: one second on it is one of the virtual time.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
        const auto stampFile = [&] {
            const qint64 ms = start.toMSecsSinceEpoch() + h.virtualTime->nowMs();
            const timespec times[2] = {{0, UTIME_OMIT}, {ms / 1000, (ms % 1000) * 1000000}};
            return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
        };
        ASSERT_TRUE(stampFile());
        bool wrote = true;
        for (int g = 1; g < Generations; ++g) {
            // The pieces fall at every phase of the poll, their pauses shorter than its period.
            const qint64 first = qint64(g) * EveryMs + (g * 370) % 1000;
            const qint64 pause = 100 + (g * 130) % 800;
            const QList<std::function<bool(QFile &)>> writes = producer.writes(g);
            for (qsizetype i = 0; i < writes.size(); ++i) {
                h.virtualTime->callAfter(first + i * pause, nullptr, [&, write = writes[i]] {
                    QFile f(path);
                    wrote = wrote && f.open(QIODevice::ReadWrite) && write(f);
                    f.close();
                    wrote = wrote && stampFile();
                });
            }
        }
        feed.setTimerOn(true);
        h.virtualTime->advance(qint64(Generations + 1) * EveryMs);
        ASSERT_TRUE(wrote);
        QList<QByteArray> frames;
        int torn = 0;
        for (const SimSign::Frame &f : h.sign.frames()) {
            if (f.command != 'U')
                continue;
            frames << f.data;
            torn += !expected.contains(f.data);
        }
        EXPECT_EQ(torn, 0);
        EXPECT_TRUE(frames == expected) << frames.size() << " frames for " << Generations << " generations";
        for (const QString &line : h.reporter.logs)
            EXPECT_FALSE(line.contains(QStringLiteral("shorter"))) << line.toStdString();
    }
}

TEST_F(DataFilePoll, WaitsWhileATransferHoldsTheLink)
{
    ASSERT_TRUE(h.writeFile(path, dataFile(0, 45, 12)));
    h.transferRunning = true;
    for (int i = 0; i < 5; ++i)
        feed->GolfTimerTimer();
    EXPECT_EQ(uCount(), 0);
    h.transferRunning = false;
    pollOnce();
    EXPECT_EQ(uCount(), 1);
}

// ------------------------------------------------------------ data file settle

// The data file polled on virtual time while a producer writes it at set
// times. Generation g is a whole file of its own readings; a frame at the
// sign that is no generation's is torn. The file's times follow the
// producer's clock (one second of it is one of the virtual time).
class SettledFeed
{
public:
    explicit SettledFeed(int periodS)
    {
        h.startFeeds(0);
        h.virtualTime = std::make_unique<CountedTime>();
        h.virtualTime->setQuietMs(20);
        h.protocol.setTimeSource(h.virtualTime.get());
        path = h.dir.filePath(QStringLiteral("text.dat"));
        file = path;
        h.setup.DataFile = path;
        h.setup.ReceiveGolfTime = periodS;
        h.setup.ReceiveAuto = true;
        h.setup.DataTime = QStringLiteral("20000101000000");
        // The sign on the pty: a frame costs no virtual time (no connection
        // set up for each), so the times are the feed's own.
        h.setup.ComKind = false;
        h.setup.PortUse1 = h.ptyPath;
        h.syncOptions();
        connected = h.links->ConnectSign(SignLinkTarget::configuredSign(h.setup), false) == LinkOutcome::Connected;
        // A loaded machine may hold a frame or its answer in the pty longer
        // than the quiet period: time stands still until it got there, or the
        // wait for the answer would jump to the next due call and every later
        // poll would come that much later.
        h.virtualTraffic = std::make_unique<LinkTraffic>(*h.virtualTime);
        h.virtualTraffic->watch(h.protocol);
        feed = std::make_unique<DataFileFeed>(*h.context);
        QObject::connect(feed.get(), &DataFileFeed::polled, [this] { ++polls; });
        QObject::connect(&h.sign, &SimSign::frameReceived, [this](const SimSign::Frame &f) {
            if (f.command == 'U')
                frames.append({h.virtualTime->nowMs(), generationOf(f.data)});
        });
    }

    static constexpr int Leading = 20; // bytes before the record
    static QByteArray record(int g)
    {
        QByteArray r = dataFile(0, quint16(10 * g % 60000), quint16(g % 60000));
        r[4] = char(g % 24);
        return r;
    }
    static QByteArray whole(int g) { return QByteArray(Leading, 'h') + record(g); }
    // The generation a frame carries, -1 when it is none (torn).
    int generationOf(const QByteArray &data)
    {
        for (int g = int(blocks.size()); g <= m_written + 1; ++g)
            blocks << EnvDisplay::BuildEnvDisplay(_STMeasureRec::parse(record(g)), EnvDisplay::Limits::from(h.setup));
        const qsizetype at = blocks.indexOf(data);
        return at < 0 ? -1 : int(at);
    }

    bool stamp() { return stamp(file); }
    bool stamp(const QString &file)
    {
        const qint64 ms = m_clock.toMSecsSinceEpoch() + h.virtualTime->nowMs();
        const timespec times[2] = {{0, UTIME_OMIT}, {ms / 1000, (ms % 1000) * 1000000}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
    }
    qint64 wakeUps() const { return static_cast<const CountedTime &>(*h.virtualTime).wakeUps; }
    // A new file renamed over the old one.
    void rename(int g)
    {
        const QString temp = file + QStringLiteral(".new");
        m_written = std::max(m_written, g);
        ok = ok && h.writeFile(temp, whole(g)) && stamp(temp);
        ok = ok && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) == 0;
    }
    // One write into the file as it is (through name, if given).
    void write(qint64 offset, const QByteArray &bytes, int g, bool truncate = false, const QString &name = {})
    {
        m_written = std::max(m_written, g);
        // Its times set through the same name (a time set by hand is a notice of that name).
        const QString written = name.isEmpty() ? file : name;
        QFile f(written);
        ok = ok && f.open(QIODevice::ReadWrite) && (!truncate || f.resize(0)) && f.seek(offset)
             && f.write(bytes) == bytes.size();
        f.close();
        ok = ok && stamp(written);
    }
    // The file removed and made anew in place, its first bytes written.
    void remake(const QByteArray &bytes, int g)
    {
        m_written = std::max(m_written, g);
        ok = ok && QFile::remove(file);
        write(0, bytes, g);
    }
    void at(qint64 ms, std::function<void()> fn) { h.virtualTime->callAfter(ms - h.virtualTime->nowMs(), nullptr, fn); }
    // The polling begins, and the producer's first version comes.
    void start(int g = 0)
    {
        ASSERT_TRUE(connected);
        feed->setTimerOn(true);
        rename(g);
    }
    void runTo(qint64 ms) { h.virtualTime->advance(ms - h.virtualTime->nowMs()); }

    // Frames torn, sent twice, or out of order.
    int torn() const { return int(std::count_if(frames.begin(), frames.end(), [](const Sent &s) { return s.g < 0; })); }
    bool inOrder() const
    {
        for (qsizetype i = 1; i < frames.size(); ++i) {
            if (frames[i].g <= frames[i - 1].g)
                return false;
        }
        return true;
    }

    struct Sent {
        qint64 ms;
        int g;
    };
    FeedHarness h;
    QString path; // the data file's name, as configured
    QString file; // the producer's file (the same, unless the name is a link to it)
    std::unique_ptr<DataFileFeed> feed;
    QList<Sent> frames;
    QList<QByteArray> blocks;
    int polls = 0;
    bool ok = true;
    bool connected = false;

private:
    // Ahead of the real clock: a write in place never leaves its change time
    // after its time of last change, which would mark a file renamed in.
    QDateTime m_clock = QDateTime::currentDateTimeUtc().addDays(1);
    int m_written = 0;
};

// A producer that renames a new file over the old one, faster or slower than
// the poll, never holding still or resting between versions: every poll that
// finds a new version sends it at once, whole (none is swallowed by a wait).
TEST(DataFileSettle, RenamingProducerOfAnyPaceIsSentAtEveryPoll)
{
    const struct {
        int everyMs;
        int periodS;
        int runS;
    } cases[] = {{300, 2, 60}, {500, 2, 60}, {1500, 2, 30}, {2500, 3, 36}, {500, 60, 600}, {25000, 60, 200},
                 {3100, 2, 62}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "every " << c.everyMs << " ms, poll " << c.periodS << " s");
        SettledFeed run(c.periodS);
        run.start();
        int last = 0;
        for (int g = 1; qint64(g) * c.everyMs < c.runS * 1000; ++g)
            run.at(qint64(g) * c.everyMs, [&run, &last, g] { run.rename(last = g); });
        run.runTo(c.runS * 1000);
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.polls, c.runS / c.periodS);
        EXPECT_EQ(run.torn(), 0);
        EXPECT_TRUE(run.inOrder());
        if (c.everyMs < c.periodS * 1000) {
            EXPECT_EQ(run.frames.size(), run.polls);
        } else {
            // Slower than the poll: each version once, at the first poll after it.
            EXPECT_EQ(run.frames.size(), last + 1);
        }
        for (const SettledFeed::Sent &f : run.frames)
            EXPECT_EQ(f.ms % (c.periodS * 1000), 0) << "a frame between the polls, at " << f.ms;
    }
}

// Producers that write the file in place in pieces, the pauses between them
// shorter than the settle time, at every phase of the poll and its settle:
// every frame is one whole generation, in order, and the last one gets there.
TEST(DataFileSettle, InPlaceProducerWithPausesUnderTheSettleTimeIsNeverSentTorn)
{
    constexpr int Split = 30; // after CO, before fine dust: a torn record mixes generations
    constexpr int Generations = 24;
    const struct {
        const char *name;
        // The writes of generation g onto a file holding g - 1.
        std::function<void(SettledFeed &, int g, int piece)> write;
        int pieces;
    } producers[] = {
        {"rewrites in two halves",
         [](SettledFeed &r, int g, int piece) {
             const QByteArray b = SettledFeed::whole(g);
             if (piece == 0)
                 r.write(0, b.left(SettledFeed::Leading + Split), g);
             else
                 r.write(SettledFeed::Leading + Split, b.mid(SettledFeed::Leading + Split), g);
         },
         2},
        {"appends a record in two pieces",
         [](SettledFeed &r, int g, int piece) {
             const qint64 end = SettledFeed::Leading + qint64(g) * 80;
             r.write(piece == 0 ? end : end + Split,
                     piece == 0 ? SettledFeed::record(g).left(Split) : SettledFeed::record(g).mid(Split), g);
         },
         2},
        {"truncates, then writes the whole",
         [](SettledFeed &r, int g, int piece) {
             if (piece == 0)
                 r.write(0, QByteArray(), g, true);
             else
                 r.write(0, SettledFeed::whole(g), g);
         },
         2},
        {"removes it, makes it anew and writes it in two halves",
         [](SettledFeed &r, int g, int piece) {
             const QByteArray b = SettledFeed::whole(g);
             if (piece == 0)
                 r.remake(b.left(SettledFeed::Leading + Split), g);
             else
                 r.write(SettledFeed::Leading + Split, b.mid(SettledFeed::Leading + Split), g);
         },
         2},
        {"rewrites in three pieces",
         [](SettledFeed &r, int g, int piece) {
             const QByteArray b = SettledFeed::whole(g);
             const int cut[] = {0, SettledFeed::Leading + 10, SettledFeed::Leading + Split, int(b.size())};
             r.write(cut[piece], b.mid(cut[piece], cut[piece + 1] - cut[piece]), g);
         },
         3},
    };
    // Pauses up to just under the settle time, and the 1.05-1.8 s a producer
    // was seen to make, resting 4-8 s between versions.
    const struct {
        const char *name;
        std::function<qint64(int g)> pause;
        std::function<qint64(int g)> rest;
    } paces[] = {
        {"pauses 0.1 s to the settle time",
         [](int g) { return 100 + (g * 130) % (DataFileFeed::SettleMs - 100); }, [](int) { return 4700; }},
        {"pauses 1.05-1.8 s, rests 4-8 s", [](int g) { return 1050 + (g * 290) % 751; },
         [](int g) { return 4000 + (g * 1370) % 4001; }},
    };
    for (const int periodS : {2, 3}) {
        for (const auto &pace : paces) {
            for (const auto &p : producers) {
                SCOPED_TRACE(testing::Message() << p.name << ", " << pace.name << ", poll " << periodS << " s");
                SettledFeed run(periodS);
                // The appending producer starts from a file holding generation 0 after the leading bytes.
                run.start();
                qint64 first = 5000;
                for (int g = 1; g < Generations; ++g) {
                    first += (g * 370) % 1000; // at every phase of the poll
                    const qint64 pause = pace.pause(g);
                    for (int piece = 0; piece < p.pieces; ++piece)
                        run.at(first + piece * pause, [&run, &p, g, piece] { p.write(run, g, piece); });
                    first += (p.pieces - 1) * pause + pace.rest(g);
                }
                run.runTo(first + 10000);
                ASSERT_TRUE(run.ok);
                EXPECT_EQ(run.torn(), 0);
                EXPECT_TRUE(run.inOrder());
                ASSERT_FALSE(run.frames.isEmpty());
                EXPECT_EQ(run.frames.last().g, Generations - 1);
                // Most versions reach the sign: the wait loses one only to the next.
                EXPECT_GE(run.frames.size(), Generations / 2);
            }
        }
    }
}

// A file written in place that never holds still for the settle time (a
// version every 0.3 s, in two halves 0.15-0.25 s apart, or made anew each
// time) is never sent: the log says once since when, the sign keeps the last
// whole record, and once the producer rests, or renames a whole file over
// it, that goes.
TEST(DataFileSettle, InPlaceProducerThatNeverHoldsStillIsNotSentAndSaidOnce)
{
    constexpr int Split = SettledFeed::Leading + 30;
    const QString restless = QStringLiteral("Data file has not held still for %1 s since ").arg(DataFileFeed::SettleMs / 1000);
    const struct {
        const char *name;
        std::function<void(SettledFeed &, int g, int piece)> write;
    } producers[] = {
        {"rewrites in two halves",
         [](SettledFeed &r, int g, int piece) {
             const QByteArray b = SettledFeed::whole(g);
             r.write(piece ? Split : 0, piece ? b.mid(Split) : b.left(Split), g);
         }},
        {"makes it anew and writes it in two halves",
         [](SettledFeed &r, int g, int piece) {
             const QByteArray b = SettledFeed::whole(g);
             if (piece)
                 r.write(Split, b.mid(Split), g);
             else
                 r.remake(b.left(Split), g);
         }},
        {"rewrites it whole in one write", [](SettledFeed &r, int g, int) { r.write(0, SettledFeed::whole(g), g); }},
    };
    const struct {
        const char *name;
        std::function<void(SettledFeed &, int g)> end; // what ends the restless spell
    } ends[] = {
        {"the producer rests: the last version goes once it has held still", [](SettledFeed &, int) {}},
        {"a whole file is renamed over it: it goes at the next poll", [](SettledFeed &r, int g) { r.rename(g); }},
    };
    for (const int periodS : {2, 60}) {
        for (const auto &p : producers) {
            for (const auto &e : ends) {
                SCOPED_TRACE(testing::Message() << p.name << ", poll " << periodS << " s; " << e.name);
                SettledFeed run(periodS);
                run.start();
                const qint64 begin = periodS * 1000 + DataFileFeed::SettleMs + 1000;
                const qint64 stop = begin + 3 * periodS * 1000 + 9000; // restless over three polls at least
                run.runTo(begin); // generation 0 reaches the sign
                ASSERT_EQ(run.frames.size(), 1);
                int g = 1;
                for (qint64 t = begin; t < stop; t += 300, ++g) {
                    const qint64 pause = 150 + (g * 37) % 101;
                    run.at(t, [&run, &p, g] { p.write(run, g, 0); });
                    run.at(t + pause, [&run, &p, g] { p.write(run, g, 1); });
                }
                run.runTo(stop);
                ASSERT_TRUE(run.ok);
                EXPECT_EQ(run.frames.size(), 1) << "sent while it never held still";
                EXPECT_EQ(run.torn(), 0);
                int said = 0;
                for (const QString &line : run.h.reporter.logs)
                    said += line.startsWith(restless) && line.endsWith(run.path);
                EXPECT_EQ(said, 1);
                EXPECT_TRUE(DataFileFeedProbe::settling(*run.feed));
                // The sign keeps generation 0; what ends the spell brings the latest.
                const int latest = g - 1;
                e.end(run, latest + 1);
                run.runTo(stop + (periodS + DataFileFeed::SettleMs / 1000 + 1) * 1000);
                ASSERT_EQ(run.frames.size(), 2);
                EXPECT_EQ(run.torn(), 0);
                EXPECT_GE(run.frames.last().g, latest);
                EXPECT_FALSE(DataFileFeedProbe::watching(*run.feed));
            }
        }
    }
}

// A file renamed in before the polling began, where the folder's word about
// it is not there: the change time after its last write marks it whole, so it
// goes at the first poll; one written in place waits to hold still.
TEST(DataFileSettle, FileRenamedInBeforeThePollingBeganGoesAtTheFirstPoll)
{
    for (const bool renamed : {true, false}) {
        SCOPED_TRACE(renamed ? "renamed in" : "written in place");
        SettledFeed run(2);
        ASSERT_TRUE(run.connected);
        const QString temp = run.path + QStringLiteral(".new");
        const QString written = renamed ? temp : run.path;
        ASSERT_TRUE(run.h.writeFile(written, SettledFeed::whole(0)));
        // Times of the real clock: a rename moves the change time on past the last write.
        const timespec past[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() - 60, 0}};
        if (renamed) {
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(temp).constData(), past, 0), 0);
            ASSERT_EQ(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(run.path).constData()), 0);
        }
        const std::optional<FileStamp> stamp = fileStampOf(run.path);
        ASSERT_TRUE(stamp);
        ASSERT_EQ(stamp->changedNs > stamp->modifiedNs, renamed);
        run.feed->setTimerOn(true);
        run.runTo(2000);
        EXPECT_EQ(run.frames.size(), renamed ? 1 : 0);
        run.runTo(2000 + DataFileFeed::SettleMs);
        ASSERT_EQ(run.frames.size(), 1);
        EXPECT_EQ(run.frames[0].g, 0);
    }
}

// One change to a file that then holds still reaches the sign at most a poll
// interval after it was made when it was renamed in, and at most a poll
// interval and the settle time when it was written in place, wherever in the
// poll's cycle it falls.
TEST(DataFileSettle, DelayOfOneChangeIsAtMostPollPlusSettle)
{
    for (const int periodS : {1, 2, 3, 60}) {
        const qint64 cycle = qint64(periodS) * 1000 + DataFileFeed::SettleMs;
        qint64 longest = 0;
        for (int phase = 0; phase < 10; ++phase) {
            SCOPED_TRACE(testing::Message() << "poll " << periodS << " s, phase " << phase);
            SettledFeed run(periodS);
            run.start();
            run.runTo(cycle + 1); // the first file is sent
            ASSERT_EQ(run.frames.size(), 1);
            const qint64 changed = run.h.virtualTime->nowMs() + phase * cycle / 10 + 37;
            for (const bool inPlace : {false, true}) {
                const int g = inPlace ? 2 : 1;
                const qint64 when = changed + (inPlace ? 3 * cycle : 0);
                run.at(when, [&run, inPlace, g] {
                    if (inPlace)
                        run.write(0, SettledFeed::whole(g), g);
                    else
                        run.rename(g);
                });
                run.runTo(when + 2 * cycle + 1000);
                ASSERT_TRUE(run.ok);
                ASSERT_EQ(run.frames.size(), g + 1);
                EXPECT_EQ(run.frames.last().g, g);
                const qint64 delay = run.frames.last().ms - when;
                longest = std::max(longest, delay);
                EXPECT_LE(delay, qint64(periodS) * 1000 + (inPlace ? DataFileFeed::SettleMs : 0));
                EXPECT_GE(delay, inPlace ? DataFileFeed::SettleMs : 1);
            }
        }
        RecordProperty("longestDelayMsAtPoll" + std::to_string(periodS), int(longest));
    }
}

// An unchanged file costs the poll's look alone, as before the wait existed: over
// 20 minutes the only timer that wakes is the data timer's second, and the
// watch never runs; a change starts it, and it stops once the file is sent.
// The folder's notices wake nothing either, not even while another file in
// it is written all the time.
TEST(DataFileSettle, AnUnchangedFileWakesNothingButTheDataTimer)
{
    for (const int periodS : {2, 60}) {
        SCOPED_TRACE(testing::Message() << "poll " << periodS << " s");
        SettledFeed run(periodS);
        run.start();
        const QString other = run.h.dir.filePath(QStringLiteral("other.log"));
        ASSERT_TRUE(run.h.writeFile(other, "x"));
        run.runTo(periodS * 1000 + DataFileFeed::SettleMs + 1000); // the first file goes
        ASSERT_EQ(run.frames.size(), 1);
        EXPECT_FALSE(DataFileFeedProbe::watching(*run.feed));
        const qint64 from = run.h.virtualTime->nowMs();
        const qint64 woken = run.wakeUps();
        const int polls = run.polls;
        constexpr qint64 Minutes = 20;
        for (qint64 t = from + 500; t < from + Minutes * 60000; t += 500) {
            run.runTo(t);
            ASSERT_FALSE(DataFileFeedProbe::watching(*run.feed)) << "at " << t;
            // The write's notice waits in the queue, events handled meanwhile,
            // until the data timer's second reads it: it woke nothing.
            const int waiting = DataFileFeedProbe::arrivals(*run.feed)->waiting();
            if ((t - from) % 1000 != 0 && t > from + 500)
                ASSERT_GT(waiting, 0) << "at " << t;
            else
                ASSERT_EQ(waiting, 0) << "at " << t;
            QFile f(other);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write("x") == 1);
        }
        run.runTo(from + Minutes * 60000);
        EXPECT_EQ(run.wakeUps() - woken, Minutes * 60); // one a second
        EXPECT_EQ(run.polls - polls, Minutes * 60 / periodS);
        EXPECT_EQ(run.frames.size(), 1);

        run.write(0, SettledFeed::whole(1), 1);
        run.runTo(run.h.virtualTime->nowMs() + periodS * 1000 + DataFileFeed::SettleMs + 1000);
        ASSERT_EQ(run.frames.size(), 2);
        EXPECT_FALSE(DataFileFeedProbe::watching(*run.feed));
    }
}

// Every way a wait for the file to hold still can end. The file is written
// in place at 1.75 s, the poll comes at 2 s and finds it changed; it would go
// at 2 s plus the settle time. At 2.45 s something happens.
TEST(DataFileSettle, EveryWayASettleEnds)
{
    const QString fifo = QStringLiteral("Data file is not a regular file (a FIFO, device or socket), not read: ");
    const QString folder = QStringLiteral("Data file is a folder, not read: ");
    constexpr qint64 due = 2000 + DataFileFeed::SettleMs;
    const struct {
        const char *name;
        std::function<void(SettledFeed &)> happen; // at 2.45 s
        std::function<void(SettledFeed &)> check;  // at 10 s
    } cases[] = {
        {"nothing: it goes once it has held still", [](SettledFeed &) {},
         [](SettledFeed &r) {
             ASSERT_EQ(r.frames.size(), 1);
             EXPECT_EQ(r.frames[0].ms, due);
             EXPECT_FALSE(DataFileFeedProbe::watching(*r.feed));
         }},
        {"it is written again: the newer contents go, once they hold still",
         [](SettledFeed &r) { r.write(0, SettledFeed::whole(1), 1); },
         [](SettledFeed &r) {
             ASSERT_EQ(r.frames.size(), 1);
             EXPECT_EQ(r.frames[0].g, 1);
             EXPECT_EQ(r.frames[0].ms, 2500 + DataFileFeed::SettleMs);
         }},
        {"a whole file is renamed over it: it goes at the next poll, without waiting",
         [](SettledFeed &r) { r.rename(1); },
         [](SettledFeed &r) {
             ASSERT_EQ(r.frames.size(), 1);
             EXPECT_EQ(r.frames[0].g, 1);
             EXPECT_EQ(r.frames[0].ms, 4000);
             EXPECT_FALSE(DataFileFeedProbe::watching(*r.feed));
         }},
        {"it disappears: nothing goes, and every tick looks again",
         [](SettledFeed &r) { QFile::remove(r.path); },
         [](SettledFeed &r) {
             EXPECT_TRUE(r.frames.isEmpty());
             EXPECT_TRUE(r.h.reporter.statuses.last().endsWith(r.h.language.message(6)));
             EXPECT_GE(r.polls, 7); // the count stays: a poll at every tick
             EXPECT_FALSE(DataFileFeedProbe::watching(*r.feed));
             r.rename(3);
             r.runTo(12000);
             ASSERT_EQ(r.frames.size(), 1);
             EXPECT_EQ(r.frames[0].g, 3);
             EXPECT_LE(r.frames[0].ms, 11000); // renamed in: at the poll
         }},
        {"it becomes a FIFO: refused and logged once",
         [](SettledFeed &r) {
             QFile::remove(r.path);
             ASSERT_EQ(::mkfifo(QFile::encodeName(r.path).constData(), 0600), 0);
         },
         [fifo](SettledFeed &r) {
             EXPECT_TRUE(r.frames.isEmpty());
             EXPECT_EQ(r.h.reporter.logs.count(fifo + r.path), 1);
             EXPECT_TRUE(DataFileFeedProbe::timerOn(*r.feed));
             EXPECT_FALSE(DataFileFeedProbe::watching(*r.feed));
         }},
        {"it becomes a folder: refused and logged once",
         [](SettledFeed &r) {
             QFile::remove(r.path);
             ASSERT_TRUE(QDir().mkpath(r.path));
         },
         [folder](SettledFeed &r) {
             EXPECT_TRUE(r.frames.isEmpty());
             EXPECT_EQ(r.h.reporter.logs.count(folder + r.path), 1);
         }},
        {"the feed is switched off (manual, or a transfer begins): nothing goes until it is on again",
         [](SettledFeed &r) { r.feed->setTimerOn(false); },
         [](SettledFeed &r) {
             EXPECT_TRUE(r.frames.isEmpty());
             EXPECT_FALSE(DataFileFeedProbe::settling(*r.feed));
             EXPECT_FALSE(DataFileFeedProbe::watching(*r.feed));
             r.feed->setTimerOn(true);
             r.runTo(16000);
             ASSERT_EQ(r.frames.size(), 1); // the count stays: polled again within a poll interval
             EXPECT_LE(r.frames[0].ms, 12000 + DataFileFeed::SettleMs);
         }},
        {"the dialog applies automatic polling, and the timer ticks: still one frame",
         [](SettledFeed &r) {
             r.feed->setTimerOn(true);
             r.feed->TimerCnt = 0;
             for (int i = 0; i < 5; ++i)
                 r.feed->GolfTimerTimer();
         },
         [](SettledFeed &r) {
             ASSERT_EQ(r.frames.size(), 1);
             EXPECT_EQ(r.frames[0].ms, due);
             EXPECT_GE(r.polls, 3); // the polls after it find it unchanged
         }},
        {"the program ends",
         [](SettledFeed &r) { r.feed.reset(); },
         [](SettledFeed &r) { EXPECT_TRUE(r.frames.isEmpty()); }},
        {"a transfer holds the gate: the file goes once it is free, if it is still as it was",
         [](SettledFeed &r) { r.h.transferRunning = true; },
         [](SettledFeed &r) {
             EXPECT_TRUE(r.frames.isEmpty());
             EXPECT_TRUE(DataFileFeedProbe::settling(*r.feed));
             r.h.transferRunning = false;
             r.h.gate->released();
             r.runTo(10000 + DataFileFeed::SettleCheckMs);
             ASSERT_EQ(r.frames.size(), 1);
             EXPECT_EQ(r.frames[0].g, 0);
         }},
        {"another exchange runs meanwhile: the wait holds neither the link nor the gate",
         [](SettledFeed &r) {
             EXPECT_FALSE(r.h.gate->busy());
             EXPECT_TRUE(r.feed->sendNow());
         },
         [](SettledFeed &r) {
             ASSERT_EQ(r.frames.size(), 2);
             EXPECT_EQ(r.frames[0].ms, 2450);
             EXPECT_EQ(r.frames[1].ms, due);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettledFeed run(2);
        run.start();
        run.at(1750, [&] { run.write(0, SettledFeed::whole(0), 0); });
        run.runTo(2000);
        ASSERT_TRUE(DataFileFeedProbe::settling(*run.feed));
        ASSERT_TRUE(DataFileFeedProbe::watching(*run.feed));
        ASSERT_EQ(run.polls, 0);
        run.at(2450, [&] { c.happen(run); });
        run.runTo(10000);
        ASSERT_TRUE(run.ok);
        c.check(run);
    }
}

// A renaming producer that renames again during every read is never sent as
// read: the status bar says why, and it goes once a read finds it whole.
TEST(DataFileSettle, RenamedOverDuringEveryReadIsNotSent)
{
    SettledFeed run(2);
    run.start();
    int g = 0;
    for (int t = 300; t < 30000; t += 300)
        run.at(t, [&run, &g] { run.rename(++g); });
    bool changeWhileRead = true;
    DataFileFeedProbe::afterRead(*run.feed, [&] {
        if (changeWhileRead)
            run.rename(++g);
    });
    run.runTo(20000);
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.frames.isEmpty());
    // Said at every poll.
    EXPECT_GE(run.h.reporter.statuses.count(
                  QStringLiteral("1:Data file changed while it was read; it is read again at the next poll: ") + run.path),
              9);
    changeWhileRead = false;
    run.runTo(30000);
    EXPECT_EQ(run.frames.size(), 5); // at every poll from then on
    EXPECT_EQ(run.torn(), 0);
}

// ------------------------------------------------------------ data file: the folder's notices

namespace {

// Descriptors of this process that watch folders (inotify instances).
int folderWatches()
{
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64];
        const ssize_t k = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        n += k > 0 && QByteArray(target, k) == "anon_inode:inotify";
    }
    return n;
}

// Other names made and removed in a folder, as a busy folder's other files are.
bool churnNames(const QString &folder, int pairs)
{
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/other.tmp"));
    for (int i = 0; i < pairs; ++i) {
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 || ::close(fd) != 0 || ::unlink(name.constData()) != 0)
            return false;
    }
    return true;
}

// Another file in the folder written again and again.
bool churnWrites(const QString &folder, int writes)
{
    QFile f(folder + QStringLiteral("/other.log"));
    for (int i = 0; i < writes; ++i) {
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write("x") != 1)
            return false;
        f.close();
    }
    return true;
}

const QString restlessLine = QStringLiteral("Data file has not held still");
const QString replacedLine = QStringLiteral("Data file's folder was made, removed, renamed away, replaced or mounted on");
const QString lostLine = QStringLiteral("Data file's folder had more change notices");

int linesStartingWith(const QStringList &logs, const QString &start)
{
    return int(std::count_if(logs.begin(), logs.end(), [&start](const QString &l) { return l.startsWith(start); }));
}

} // namespace

// A producer that renames a new file over its file every 1.5 s reaches the
// sign at every poll that finds a new version, whatever becomes of its folder
// between two polls: the data file a link into another folder, the folder
// renamed away or removed and made anew, made after the polling began, a
// flood of notices of other files. A folder removed or renamed away is
// watched anew as soon as its notice is read. Where a change left the
// renames of one interval unknown (a version renamed in before the new
// folder was watched), that one poll's version waits (and the next rename
// goes); the log says so once. Never a torn frame, never "has not held
// still" about a renaming producer, and one watch, on the folder there now.
TEST(DataFileNotices, RenamingProducerGetsEveryPollWhateverBecomesOfItsFolder)
{
    const struct {
        const char *name;
        int periodS;
        std::function<void(SettledFeed &, const QString &prod)> before; // the setup before the polling
        std::function<void(SettledFeed &, const QString &prod)> change; // at changeMs
        qint64 changeMs;
        bool renameAfter; // a version renamed in right after the change, the last before the next poll
        int missed;       // polls finding a new version that send nothing
        QString said;     // what the log says once (empty: nothing of the notices)
    } cases[] = {
        {"the data file is a link to the producer's file in another folder", 2,
         [](SettledFeed &r, const QString &prod) {
             r.path = r.h.dir.filePath(QStringLiteral("text.dat"));
             r.file = prod + QStringLiteral("/out.dat");
             ASSERT_TRUE(QFile::link(r.file, r.path));
         },
         nullptr, 0, false, 0, {}},
        {"the data file's name becomes a link to the producer's file while polling", 2,
         [](SettledFeed &r, const QString &prod) {
             r.path = r.h.dir.filePath(QStringLiteral("text.dat"));
             r.file = prod + QStringLiteral("/out.dat");
         },
         [](SettledFeed &r, const QString &) { ASSERT_TRUE(QFile::link(r.file, r.path)); },
         9500, true, 1, {}},
        {"the producer's folder is renamed away and made anew, and a version renamed in at once", 2, nullptr,
         [](SettledFeed &, const QString &prod) {
             ASSERT_TRUE(QDir().rename(prod, prod + QStringLiteral(".old")));
             ASSERT_TRUE(QDir().mkpath(prod));
         },
         9500, true, 1, replacedLine},
        {"the producer's folder is removed and made anew, and a version renamed in at once", 2, nullptr,
         [](SettledFeed &, const QString &prod) {
             ASSERT_TRUE(QDir(prod).removeRecursively());
             ASSERT_TRUE(QDir().mkpath(prod));
         },
         9500, true, 1, replacedLine},
        {"the producer's folder is renamed away and made anew between two renames: it is watched at once", 2,
         nullptr,
         [](SettledFeed &, const QString &prod) {
             ASSERT_TRUE(QDir().rename(prod, prod + QStringLiteral(".old")));
             ASSERT_TRUE(QDir().mkpath(prod));
         },
         8100, false, 0, {}},
        {"the producer's folder is removed and made anew between two renames: it is watched at once", 2, nullptr,
         [](SettledFeed &, const QString &prod) {
             ASSERT_TRUE(QDir(prod).removeRecursively());
             ASSERT_TRUE(QDir().mkpath(prod));
         },
         8100, false, 0, {}},
        {"the producer's folder is made after the polling began", 2,
         [](SettledFeed &, const QString &prod) { ASSERT_TRUE(QDir(prod).removeRecursively()); },
         [](SettledFeed &, const QString &prod) { ASSERT_TRUE(QDir().mkpath(prod)); }, 9500, true, 1, replacedLine},
        {"notices of other names overflow the queue right before a rename", 2, nullptr,
         [](SettledFeed &, const QString &prod) { ASSERT_TRUE(churnNames(prod, 10000)); }, 9500, true, 1, lostLine},
        {"other names in the folder come and go 4,000 times a second", 5, nullptr,
         [](SettledFeed &r, const QString &prod) {
             for (qint64 t = 100; t < 45000; t += 100)
                 r.at(t, [&r, prod] { r.ok = r.ok && churnNames(prod, 200); });
         },
         50, false, 0, {}},
        {"another file in the folder is written 2,000 times a second", 5, nullptr,
         [](SettledFeed &r, const QString &prod) {
             for (qint64 t = 100; t < 45000; t += 100)
                 r.at(t, [&r, prod] { r.ok = r.ok && churnWrites(prod, 200); });
         },
         50, false, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettledFeed run(c.periodS);
        ASSERT_TRUE(run.connected);
        const QString prod = run.h.dir.filePath(QStringLiteral("prod"));
        ASSERT_TRUE(QDir().mkpath(prod));
        run.path = prod + QStringLiteral("/text.dat");
        run.file = run.path;
        if (c.before)
            c.before(run, prod);
        if (HasFatalFailure())
            return;
        run.h.setup.DataFile = run.path;
        const int watchesBefore = folderWatches();
        run.feed->setTimerOn(true);
        // Renames every 1.5 s from 0.25 s on into the producer's folder while
        // it is there; the first one the data file's name reaches counts.
        const qint64 runMs = qint64(c.periodS) * 9000;
        int next = 0;
        qint64 first = -1;
        const auto produce = [&] {
            if (!QFileInfo(QFileInfo(run.file).absolutePath()).isDir())
                return;
            run.rename(next++);
            if (first < 0 && QFileInfo(run.path).isFile())
                first = run.h.virtualTime->nowMs();
        };
        for (qint64 t = 250; t < runMs; t += 1500)
            run.at(t, produce);
        if (c.change) {
            run.at(c.changeMs, [&] {
                c.change(run, prod);
                if (c.renameAfter)
                    produce();
            });
        }
        // The sign's line holds the third poll's frame for a while, as a
        // loaded machine does: the polls keep their times all the same.
        const qint64 periodMs = c.periodS * 1000;
        run.at(3 * periodMs - 10, [&run] { run.h.sign.stallPty(100); });
        run.runTo(runMs);
        ASSERT_TRUE(run.ok);
        ASSERT_GE(first, 0);
        // Every poll after the first version finds a new one.
        const int withNew = int(runMs / periodMs - first / periodMs);
        EXPECT_EQ(run.frames.size(), withNew - c.missed);
        for (const SettledFeed::Sent &f : run.frames)
            EXPECT_EQ(f.ms % periodMs, 0) << "a frame between the polls, at " << f.ms;
        EXPECT_EQ(run.torn(), 0);
        EXPECT_TRUE(run.inOrder());
        EXPECT_EQ(linesStartingWith(run.h.reporter.logs, restlessLine), 0);
        for (const QString &said : {replacedLine, lostLine})
            EXPECT_EQ(linesStartingWith(run.h.reporter.logs, said), said == c.said ? 1 : 0) << said.toStdString();
        // One watch, on the folder that holds the producer's file now.
        EXPECT_EQ(folderWatches(), watchesBefore + 1);
        ASSERT_NE(DataFileFeedProbe::arrivals(*run.feed), nullptr);
        EXPECT_EQ(DataFileFeedProbe::arrivals(*run.feed)->folder(), prod);
        run.feed->setTimerOn(false);
        EXPECT_EQ(folderWatches(), watchesBefore);
    }
}

// A version renamed in is whole, and only that one: written in place
// afterwards, through its own name or through another name of the same file
// (a producer keeping its working file in another folder, or beside it), in
// two halves, each later version is sent only once it has held still.
TEST(DataFileNotices, ARenameMakesWholeOnlyTheVersionItBroughtIn)
{
    const struct {
        const char *name;
        const char *work; // the working file, linked to the data file (null: none, written through its name)
    } ways[] = {
        {"through a link in another folder", "work/text.work"},
        {"through a link in the same folder", "text.work"},
        {"through its name", nullptr},
    };
    for (const auto &way : ways) {
        for (const qint64 pause : {500, 900}) {
            SCOPED_TRACE(testing::Message() << way.name << ", halves " << pause << " ms apart");
            SettledFeed run(2);
            ASSERT_TRUE(run.connected);
            const QString work = run.h.dir.filePath(QLatin1String(way.work ? way.work : "text.work"));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(work).absolutePath()));
            run.feed->setTimerOn(true);
            // The working file, linked under a temporary name and renamed over the data file.
            const QString temp = run.path + QStringLiteral(".new");
            ASSERT_TRUE(run.h.writeFile(work, SettledFeed::whole(0)) && run.stamp(work));
            ASSERT_EQ(::link(QFile::encodeName(work).constData(), QFile::encodeName(temp).constData()), 0);
            ASSERT_EQ(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(run.path).constData()), 0);
            const QString through = way.work ? work : run.path;
            constexpr int Split = SettledFeed::Leading + 30;
            constexpr int Versions = 9;
            for (int g = 1; g <= Versions; ++g) {
                const qint64 t = 2300 + (g - 1) * 5000 + (g * 370) % 1000;
                run.at(t, [&run, g, through] { run.write(0, SettledFeed::whole(g).left(Split), g, false, through); });
                run.at(t + pause,
                       [&run, g, through] { run.write(Split, SettledFeed::whole(g).mid(Split), g, false, through); });
            }
            run.runTo(2300 + Versions * 5000 + 6000);
            ASSERT_TRUE(run.ok);
            EXPECT_EQ(run.torn(), 0);
            EXPECT_TRUE(run.inOrder());
            ASSERT_EQ(run.frames.size(), Versions + 1);
            EXPECT_EQ(run.frames.last().g, Versions);
        }
    }
}

// A new name for the data file counts from the moment it is set: the old
// name's mark says nothing of it. Set while the new file is half written, that
// half is never sent; set through the dialog's path, a whole file renamed in
// under the new name afterwards goes at the next poll.
TEST(DataFileNotices, ANewNameCountsFromWhenItIsSet)
{
    const struct {
        const char *name;
        std::function<void(SettledFeed &, const QString &other)> happen; // at 2.5 s
        int firstNew;  // the generation the new name's first frame carries
        qint64 firstAt; // and when it comes
    } cases[] = {
        {"set while the new file is half written: it goes once it has held still",
         [](SettledFeed &r, const QString &other) {
             r.write(0, SettledFeed::whole(1).left(SettledFeed::Leading + 30), 1, false, other);
             r.h.setup.DataFile = other;
             r.at(4500, [&r, other] {
                 r.write(SettledFeed::Leading + 30, SettledFeed::whole(1).mid(SettledFeed::Leading + 30), 1, false,
                         other);
             });
         },
         1, 6500},
        {"set in the dialog, then a whole file renamed in under it: it goes at the next poll",
         [](SettledFeed &r, const QString &other) {
             r.feed->setDataFile(other);
             r.file = other;
             r.rename(2);
         },
         2, 4000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettledFeed run(2);
        const QString other = run.h.dir.filePath(QStringLiteral("other.dat"));
        ASSERT_TRUE(run.h.writeFile(other, SettledFeed::whole(0)));
        run.start(); // the first name's file renamed in: sent at 2 s
        run.at(2500, [&] { c.happen(run, other); });
        run.runTo(12000);
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.torn(), 0);
        ASSERT_EQ(run.frames.size(), 2);
        EXPECT_EQ(run.frames[1].g, c.firstNew);
        EXPECT_EQ(run.frames[1].ms, c.firstAt);
        // The watch is on the new name's folder for the new name alone.
        EXPECT_EQ(DataFileFeedProbe::arrivals(*run.feed)->name(), QByteArray("other.dat"));
    }
}

// A whole version renamed over the data file and, at once, the next version
// written in place through the same name, in two halves 0.5-1.5 s apart: the
// first half lands before the folder's notices are read. It comes after the
// rename in their queue, so the file is written in place and waits to hold
// still; no frame is torn, and the renamed versions that were overwritten
// before a poll found them are the only ones that never get there.
TEST(DataFileNotices, AWriteThroughTheNameRightAfterItsRenameIsNotTakenForIt)
{
    constexpr int Split = SettledFeed::Leading + 30;
    for (const int periodS : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "poll " << periodS << " s");
        SettledFeed run(periodS);
        run.start();
        constexpr int Cycles = 12;
        for (int k = 1; k <= Cycles; ++k) {
            // Versions 2k (renamed in) and 2k + 1 (its halves written in place over it).
            const qint64 t = qint64(k) * 5000 + (k * 170) % 1000;
            const qint64 pause = 500 + (k * 290) % 1001;
            run.at(t, [&run, k] {
                run.rename(2 * k);
                run.write(0, SettledFeed::whole(2 * k + 1).left(Split), 2 * k + 1);
            });
            run.at(t + pause, [&run, k] { run.write(Split, SettledFeed::whole(2 * k + 1).mid(Split), 2 * k + 1); });
        }
        run.runTo((Cycles + 1) * 5000 + 4000);
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.torn(), 0);
        EXPECT_TRUE(run.inOrder());
        // Every version written in place gets there once it has held still.
        ASSERT_EQ(run.frames.size(), Cycles + 1);
        for (int k = 1; k <= Cycles; ++k)
            EXPECT_EQ(run.frames[k].g, 2 * k + 1);
        EXPECT_EQ(linesStartingWith(run.h.reporter.logs, restlessLine), 0);
    }
}

// The data file made anew in place while the watch works, whole only after a
// second write 1.0-1.6 s later: removed and made again with its first half, or
// its name made as a link to a working file elsewhere that is still being
// written; 20 ms later its mode is changed (a producer's chmod, a backup
// tool), which moves its change time past its last write. The folder said
// the name was made, not renamed in: it waits to hold still, and goes whole.
TEST(DataFileNotices, AFileMadeAnewInPlaceWaitsWhateverItsChangeTimeSays)
{
    constexpr int Split = SettledFeed::Leading + 30;
    // The producer's first pass: its own header and readings up to the split,
    // the old version's after it (a torn record if sent).
    const QByteArray firstPass = SettledFeed::whole(1).left(Split) + SettledFeed::whole(0).mid(Split);
    const struct {
        const char *name;
        bool link;
        qint64 secondAfterMs;
    } cases[] = {
        {"removed and made anew, the second half 1.0 s later", false, 1000},
        {"removed and made anew, the second half 1.6 s later", false, 1600},
        {"made as a link to a working file elsewhere, the second half 1.0 s later", true, 1000},
        {"made as a link to a working file elsewhere, the second half 1.6 s later", true, 1600},
    };
    for (const auto &c : cases) {
        for (const qint64 made : {2500, 3100, 3700}) {
            SCOPED_TRACE(testing::Message() << c.name << ", made at " << made << " ms");
            SettledFeed run(2);
            run.start(); // version 0 renamed in, sent at 2 s
            const QString work = run.h.dir.filePath(QStringLiteral("work/text.work"));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(work).absolutePath()));
            const QString written = c.link ? work : run.path;
            // Times of the real clock, a minute back: the change of mode moves the change time past them.
            const timespec past[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() - 60, 0}};
            // The old file stays open (a reader has it), so that the new one gets another inode.
            QFile old(run.path);
            run.at(made, [&] {
                run.ok = run.ok && old.open(QIODevice::ReadOnly);
                run.ok = run.ok && QFile::remove(run.path) && run.h.writeFile(written, firstPass)
                         && ::utimensat(AT_FDCWD, QFile::encodeName(written).constData(), past, 0) == 0;
                if (c.link)
                    run.ok = run.ok && ::link(QFile::encodeName(work).constData(), QFile::encodeName(run.path).constData()) == 0;
            });
            run.at(made + 20, [&] { run.ok = run.ok && ::chmod(QFile::encodeName(run.path).constData(), 0640) == 0; });
            run.at(made + c.secondAfterMs,
                   [&] { run.write(Split, SettledFeed::whole(1).mid(Split), 1, false, written); });
            run.runTo(made + c.secondAfterMs + 2 * DataFileFeed::SettleMs + 2000);
            ASSERT_TRUE(run.ok);
            EXPECT_EQ(run.torn(), 0);
            ASSERT_EQ(run.frames.size(), 2);
            EXPECT_EQ(run.frames[1].g, 1);
        }
    }
}

// Where renames cannot be told, the log says so once an episode: when it
// begins, not again while it lasts, and again when it comes back after the
// notices told in between. The data file's name a link swapped to each new
// whole file (as ln -sfn does): each version waits to hold still, and the log
// says why rather than that the file has not held still. The producer's
// folder replaced twice, renames told in between: said twice.
TEST(DataFileNotices, WhereRenamesCannotBeToldTheLogSaysSoOnceAnEpisode)
{
    const QString relinkedLine = QStringLiteral("Data file's name is a link that now leads to another file, so "
                                                "renames cannot be told here");
    for (const qint64 everyMs : {5000, 1000}) {
        SCOPED_TRACE(testing::Message() << "a link swapped to a new whole file every " << everyMs << " ms");
        SettledFeed run(2);
        ASSERT_TRUE(run.connected);
        const QString prod = run.h.dir.filePath(QStringLiteral("prod"));
        ASSERT_TRUE(QDir().mkpath(prod));
        run.feed->setTimerOn(true);
        int g = 0;
        const auto swap = [&run, &g, prod] {
            const QString file = prod + QStringLiteral("/v%1.dat").arg(g);
            const QString temp = run.path + QStringLiteral(".lnk");
            // Written whole under its own name, then the link swapped to it.
            run.ok = run.ok && run.h.writeFile(file, QByteArray());
            run.file = file;
            run.write(0, SettledFeed::whole(g), g);
            run.ok = run.ok && QFile::link(file, temp)
                     && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(run.path).constData()) == 0;
            ++g;
        };
        for (qint64 t = 300; t < 30000; t += everyMs)
            run.at(t, swap);
        run.runTo(36000);
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.torn(), 0);
        EXPECT_TRUE(run.inOrder());
        EXPECT_EQ(linesStartingWith(run.h.reporter.logs, relinkedLine), 1);
        EXPECT_EQ(linesStartingWith(run.h.reporter.logs, restlessLine), 0);
        // Slower than the settle time: each version gets there once it has held still.
        if (everyMs > DataFileFeed::SettleMs) {
            ASSERT_FALSE(run.frames.isEmpty());
            EXPECT_EQ(run.frames.size(), g);
        }
    }

    SettledFeed run(2);
    ASSERT_TRUE(run.connected);
    const QString prod = run.h.dir.filePath(QStringLiteral("prod"));
    ASSERT_TRUE(QDir().mkpath(prod));
    run.path = prod + QStringLiteral("/text.dat");
    run.file = run.path;
    run.h.setup.DataFile = run.path;
    run.feed->setTimerOn(true);
    int next = 0;
    for (qint64 t = 250; t < 30000; t += 1500)
        run.at(t, [&] { run.rename(next++); });
    // Replaced at 9.5 s, right before a rename; renames told at 10.75 s; replaced again at 21.5 s.
    for (const qint64 t : {9400, 21400}) {
        run.at(t, [&] {
            run.ok = run.ok && QDir(prod).removeRecursively() && QDir().mkpath(prod);
            run.rename(next++);
        });
    }
    run.runTo(30000);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.torn(), 0);
    EXPECT_EQ(linesStartingWith(run.h.reporter.logs, replacedLine), 2);
    EXPECT_EQ(linesStartingWith(run.h.reporter.logs, restlessLine), 0);
}

// A folder that gives no notices says why, once, in the language in use: the
// system's limit of watches reached (the watch refused for lack of room) is
// said as that, not as a full disk; any other refusal in the system's own
// words. Once the same folder can be watched again (its mode given back, the
// limit raised) the log says that, once, never that the folder was replaced,
// and renames count again: the version renamed in after it goes at its poll.
// Renamed away and made anew since the last refusal, it is said as replaced.
TEST(DataFileNotices, AFolderWithoutNoticesSaysWhyAndWhenItCanBeWatchedAgain)
{
    const struct {
        const char *name;
        bool korean;
        int error;
        const char *reason; // as the log says it; null: the system's words in the language in use
        bool replaced;      // renamed away and made anew between the last refusal and the watch armed
    } cases[] = {
        {"the system's limit of watches", false, ENOSPC,
         "the system's limit of folder watches is reached: fs.inotify.max_user_watches", false},
        {"the system's limit of watches, in Korean", true, ENOSPC,
         "시스템의 폴더 감시 수 한도에 이르렀습니다: fs.inotify.max_user_watches", false},
        {"a folder the program may not read", false, EACCES, nullptr, false},
        {"a folder the program may not read, in Korean", true, EACCES, nullptr, false},
        {"a folder the program may not read, renamed away and made anew", false, EACCES, nullptr, true},
        {"a folder the program may not read, renamed away and made anew, in Korean", true, EACCES, nullptr, true},
    };
    struct Unfaulted {
        ~Unfaulted() { RenamedInWatch::setWatchFault(nullptr); }
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder refuses a watch until 11 s; the last refusal is at the poll at 10 s.
        bool refusing = true;
        const Unfaulted unfaulted;
        SettledFeed run(2);
        ASSERT_TRUE(run.connected);
        run.h.language.loadBuiltIn(c.korean, QStringLiteral("1.0.0.0"));
        const auto said = [&c](const char *english, const char *korean) {
            return QString::fromUtf8(c.korean ? korean : english);
        };
        const QString reason = c.reason ? QString::fromUtf8(c.reason) : systemErrorText(c.error, run.h.language);
        const QString noNotices = said("Data file's folder gives no change notices (",
                                       "데이터 파일 폴더가 변경 알림을 주지 않아(")
                                  + reason + QLatin1Char(')');
        const QString regained = said("Data file's folder can be watched again: it gives change notices from now on",
                                      "데이터 파일 폴더를 다시 감시할 수 있어 지금부터 변경 알림을 받고");
        const QString replaced = said("Data file's folder was made, removed, renamed away, replaced or mounted on",
                                      "데이터 파일 폴더가 지난 확인 뒤에 새로 만들어졌거나");
        const QString prod = run.h.dir.filePath(QStringLiteral("prod"));
        ASSERT_TRUE(QDir().mkpath(prod));
        run.path = prod + QStringLiteral("/text.dat");
        run.file = run.path;
        run.h.setup.DataFile = run.path;
        RenamedInWatch::setWatchFault([&refusing, prod, error = c.error](const QString &folder) {
            return refusing && folder == prod ? error : 0;
        });
        run.feed->setTimerOn(true);
        int next = 0;
        for (qint64 t = 250; t < 20000; t += 1500)
            run.at(t, [&] { run.rename(next++); });
        if (c.replaced)
            run.at(10500, [&] {
                run.ok = run.ok && QDir().rename(prod, prod + QStringLiteral(".old")) && QDir().mkpath(prod);
            });
        run.at(11000, [&] { refusing = false; });
        run.runTo(20000);
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.torn(), 0);
        EXPECT_EQ(linesStartingWith(run.h.reporter.logs, noNotices), 1) << run.h.reporter.logs.join('\n').toStdString();
        EXPECT_EQ(linesStartingWith(run.h.reporter.logs, regained), c.replaced ? 0 : 1);
        EXPECT_EQ(linesStartingWith(run.h.reporter.logs, replaced), c.replaced ? 1 : 0);
        EXPECT_EQ(linesStartingWith(run.h.reporter.logs, restlessLine), 0);
        if (c.error == ENOSPC) {
            for (const QString &line : run.h.reporter.logs) {
                EXPECT_FALSE(line.contains(systemErrorText(ENOSPC, run.h.language))) << line.toStdString();
                EXPECT_FALSE(line.contains(QStringLiteral("No space left"))) << line.toStdString();
            }
        }
        // Renamed every 1.5 s, no version held still while renames could not be
        // told; the one found when the watch was armed waits, and every poll
        // from the next one on sends what was renamed in.
        ASSERT_EQ(run.frames.size(), 4);
        EXPECT_EQ(run.frames[0].ms, 14000);
        EXPECT_TRUE(run.inOrder());
        EXPECT_EQ(DataFileFeedProbe::arrivals(*run.feed)->folder(), prod);
    }
}

// ------------------------------------------------------------ production data and colour table

TEST(ProductionFields, StoredAndShownAgain)
{
    QByteArray block(ProductionData::BlockSize, 'q');
    ProductionData::setField(block, ProductionData::Quantity, QStringLiteral("12345"));
    EXPECT_EQ(block.mid(126, 6), QByteArray("12345\0", 6));
    EXPECT_EQ(block.at(125), 'q');
    EXPECT_EQ(block.at(148), 'q');
    ProductionData::setField(block, ProductionData::Quantity, QString(22, QLatin1Char('9')));
    EXPECT_EQ(block.mid(126, 22), QByteArray(22, '9'));
    EXPECT_EQ(ProductionData::field(block, ProductionData::Quantity), QString(22, QLatin1Char('9')));
    ProductionData::setField(block, ProductionData::WorkRate, QStringLiteral("가나다라"));
    EXPECT_EQ(ProductionData::field(block, ProductionData::WorkRate), QStringLiteral("가나다"));
    EXPECT_EQ(block.size(), ProductionData::BlockSize);
}

class Production : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.startFeeds(0);
        h.setup.DataFile = QStringLiteral("text.dat");
        data = std::make_unique<ProductionData>(*h.context);
    }
    FeedHarness h;
    std::unique_ptr<ProductionData> data;
};

TEST_F(Production, FiguresGoToTheSignInFiveParts)
{
    QByteArray old(540, '\x07');
    ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/text.dat"), old));
    ASSERT_EQ(data->loadBlock(), ProductionData::FileResult::Ok);
    ASSERT_EQ(data->sendFigures(QStringLiteral("1500"), QStringLiteral("62.5"), QStringLiteral("98")),
              ProductionData::FileResult::Ok);
    const QByteArray block = h.fileBytes(h.sysDir + QStringLiteral("/text.dat"));
    ASSERT_EQ(block.size(), 540);
    EXPECT_EQ(block.mid(126, 5), QByteArray("1500\0", 5));
    EXPECT_EQ(block.mid(186, 5), QByteArray("62.5\0", 5));
    EXPECT_EQ(h.fileBytes(h.sysDir + QStringLiteral("/text.~dat")), old);
    ASSERT_EQ(h.sign.frames().size(), 5);
    QByteArray joined;
    for (int n = 0; n < 5; ++n) {
        const SimSign::Frame &f = h.sign.frames()[n];
        EXPECT_EQ(f.command, 'U');
        ASSERT_EQ(f.data.size(), 109);
        EXPECT_EQ(quint8(f.data.at(0)), n);
        joined += f.data.mid(1);
    }
    EXPECT_EQ(joined, block);
}

// Multi-sign mode: the configured sign is out of reach. Both sends say where
// and why in the log, send nothing and wait for no answer; the figures are
// still stored.
TEST_F(Production, UnreachableConfiguredSignIsLoggedAndNotWaitedFor)
{
    h.useSigns({h.tcpSign(QStringLiteral("Hall"))});
    const DeadLocalPort closed;
    ASSERT_NE(closed.port(), 0);
    h.setup.IPAddress = QStringLiteral("127.0.0.1");
    h.setup.IPPort = closed.port();
    const QString where = QStringLiteral("127.0.0.1:") + QString::number(h.setup.IPPort);
    const qint64 before = h.time.nowMs();
    ASSERT_EQ(data->sendFigures(QStringLiteral("1500"), QStringLiteral("62.5"), QStringLiteral("98")),
              ProductionData::FileResult::Ok);
    ASSERT_EQ(data->sendColorTable(), ProductionData::FileResult::Ok);
    EXPECT_LT(h.time.nowMs() - before, 10000); // the tries to connect, and no wait for answers
    EXPECT_TRUE(h.sign.frames().isEmpty());
    EXPECT_EQ(ProductionData::field(h.fileBytes(h.sysDir + QStringLiteral("/text.dat")), ProductionData::Quantity),
              QStringLiteral("1500"));
    int said = 0;
    for (const QString &line : h.reporter.logs)
        said += line.contains(where);
    EXPECT_EQ(said, 2);
}

TEST_F(Production, ColourSendSendsTheTableJustRead)
{
    QByteArray table(600, '\0');
    for (int i = 0; i < 600; ++i)
        table[i] = char(i % 251);
    ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/TextColor.dat"), table));
    ASSERT_EQ(data->sendColorTable(), ProductionData::FileResult::Ok);
    ASSERT_EQ(h.sign.frames().size(), 1);
    const SimSign::Frame &f = h.sign.frames().first();
    EXPECT_EQ(f.command, 'V');
    EXPECT_EQ(f.raw.size(), 106);
    EXPECT_EQ(f.raw.mid(0, 8).toHex(' '), QByteArray("10 02 05 00 63 56 00 00"));
    EXPECT_EQ(f.raw.mid(8, 96), table.left(96));
    EXPECT_EQ(h.fileBytes(h.sysDir + QStringLiteral("/TextColor.dat")), table);
    EXPECT_EQ(h.fileBytes(h.sysDir + QStringLiteral("/TextColor.~dat")), table);
}

TEST_F(Production, ColourButtonWithoutTableSendsZeros)
{
    ASSERT_EQ(data->SendFormClick(), ProductionData::FileResult::Ok);
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.sign.frames().first().raw.mid(8, 96), QByteArray(96, '\0'));
    ASSERT_EQ(data->sendColorTable(), ProductionData::FileResult::Ok);
    EXPECT_EQ(h.fileBytes(h.sysDir + QStringLiteral("/TextColor.dat")), QByteArray(600, '\0'));
}

TEST(FeedFilesBackup, NamesAndReplaces)
{
    EXPECT_EQ(backupFileName(QStringLiteral("/a/ServerData.dat")), QStringLiteral("/a/ServerData.~dat"));
    EXPECT_EQ(backupFileName(QStringLiteral("/a/b.c/x")), QStringLiteral("/a/b.c/x.~"));
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("f.dat"));
    ASSERT_TRUE(replaceWithBackup(p, "one"));
    ASSERT_TRUE(replaceWithBackup(p, "two"));
    ASSERT_TRUE(replaceWithBackup(p, "three"));
    QFile a(p), b(dir.filePath(QStringLiteral("f.~dat")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("three"));
    EXPECT_EQ(b.readAll(), QByteArray("two"));
}


// ------------------------------------------------------------ per-sign outcomes

// A data file that changed since it was last sent, polled once: the poll sees
// it changed and sends it once it has held still.
void pollAChangedDataFile(FeedHarness &h)
{
    h.setup.DataFile = h.dir.filePath(QStringLiteral("text.dat"));
    h.setup.ReceiveGolfTime = 1;
    h.setup.DataTime = QStringLiteral("20000101000000");
    ASSERT_TRUE(h.writeFile(h.setup.DataFile, dataFile(20, 45, 12)));
    DataFileFeed poller(*h.context);
    QSignalSpy polled(&poller, &DataFileFeed::polled);
    poller.GolfTimerTimer();
    while (polled.isEmpty() && h.time.runNext()) {
    }
    ASSERT_EQ(polled.size(), 1);
}

// Multi-sign mode: each feed that serves every sign of the list logs one line
// per sign: taken, refused, silent (no answer), or not reached and why.
TEST(FeedsInMultiSignMode, EachSignGetsALineOfItsOutcome)
{
    const struct {
        const char *feed;
        int command;
        const char *sent;
        const char *refused;
        const char *silent;
    } cases[] = {
        {"data server", 'U', "서버 데이터 전송 성공", "서버 데이터 전송 실패 (refused by the sign)",
         "서버 데이터 전송 실패 (no answer in 5 s)"},
        {"data file", 'U', "Success Transfer Server Data", "Failed Transfer Server Data (refused by the sign)",
         "Failed Transfer Server Data (no answer in 5 s)"},
        {"colour button", 'V', "Colour table sent", "Colour table not sent (refused by the sign)",
         "Colour table not sent (no answer in 5 s)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.feed);
        FeedHarness h;
        h.startFeeds(0);
        h.useSigns({h.tcpSign(QStringLiteral("Nak")), h.unreachableTcpSign(QStringLiteral("Dead")),
                    h.serialSign(QStringLiteral("Odd"), QStringLiteral("SignBoardXY")), h.tcpSign(QStringLiteral("Mute")),
                    h.tcpSign(QStringLiteral("Hall"))});
        h.sign.addFault({SimSign::Fault::ReplyCode, 1, c.command, 0x15, 0, {}});
        h.sign.addFault({SimSign::Fault::NoReply, 1, c.command, 0, 0, {}});
        const QString feed = QString::fromLatin1(c.feed);
        QTcpServer server;
        std::unique_ptr<DataServerFeed> dataServer;
        DataServerClient client;
        if (feed == QLatin1String("data server")) {
            dataServer = std::make_unique<DataServerFeed>(*h.context, server);
            ASSERT_TRUE(dataServer->listenOn(QHostAddress::LocalHost, 0));
            ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
            client.send(DataServerClient::record({"x#2150#0#0#0#"}));
            ASSERT_TRUE(client.waitForReplies(1));
            // The reply says the same: only the last sign took the line.
            const QByteArray good = CodePage::toCp949(ServerLine::slotGood());
            const QByteArray bad = CodePage::toCp949(ServerLine::slotBad());
            QByteArray expected = "STX!01" + bad + "02" + bad + "03" + bad + "04" + bad + "05" + good + "0607080910\n";
            expected.append(66 - expected.size(), '\0');
            EXPECT_EQ(client.replies().first(), expected);
        } else if (feed == QLatin1String("data file")) {
            ASSERT_NO_FATAL_FAILURE(pollAChangedDataFile(h));
        } else {
            ProductionData production(*h.context);
            ASSERT_EQ(production.SendFormClick(), ProductionData::FileResult::Ok);
        }
        QStringList lines;
        for (const char *sign : {"Nak : ", "Dead : ", "Odd : ", "Mute : ", "Hall : "})
            lines += h.logsOf(QString::fromLatin1(sign));
        ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Nak : ") + QString::fromUtf8(c.refused));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Dead : Failed connect Board ("))) << lines[1].toStdString();
        EXPECT_EQ(lines[2], QStringLiteral("Odd : Failed connect Board (Wrong signboard setup format.)"));
        EXPECT_EQ(lines[3], QStringLiteral("Mute : ") + QString::fromUtf8(c.silent));
        EXPECT_EQ(lines[4], QStringLiteral("Hall : ") + QString::fromUtf8(c.sent));
    }
}

// A sign whose serial device is missing gets the feed's line with the reason,
// in the language in use.
TEST(FeedsInMultiSignMode, AMissingDeviceIsSaidInEachFeedsLine)
{
    for (const bool korean : {false, true}) {
        for (const char *feed : {"data server", "data file", "colour button"}) {
            SCOPED_TRACE(std::string(feed) + (korean ? ", Korean" : ", English"));
            FeedHarness h;
            h.startFeeds(0);
            h.language.loadBuiltIn(korean, QStringLiteral("1.0.0.0"));
            _STSignBoard gone = h.serialSign(QStringLiteral("Gone"), QStringLiteral("SignBoard01"));
            gone.ComIP = missingDevicePath();
            h.useSigns({gone, h.tcpSign(QStringLiteral("Hall"))});
            QTcpServer server;
            std::unique_ptr<DataServerFeed> dataServer;
            DataServerClient client;
            if (QLatin1String(feed) == QLatin1String("data server")) {
                dataServer = std::make_unique<DataServerFeed>(*h.context, server);
                ASSERT_TRUE(dataServer->listenOn(QHostAddress::LocalHost, 0));
                ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.serverPort()));
                client.send(DataServerClient::record({"x#2150#0#0#0#"}));
                ASSERT_TRUE(client.waitForReplies(1));
            } else if (QLatin1String(feed) == QLatin1String("data file")) {
                ASSERT_NO_FATAL_FAILURE(pollAChangedDataFile(h));
            } else {
                ProductionData production(*h.context);
                ASSERT_EQ(production.SendFormClick(), ProductionData::FileResult::Ok);
            }
            const QStringList lines = h.logsOf(QStringLiteral("Gone : "));
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(lines.first(), QStringLiteral("Gone : ") + h.language.logMessage(6) + QStringLiteral(" (")
                                         + (korean ? QStringLiteral("포트를 열 수 없음 (장치가 없음)")
                                                   : QStringLiteral("the port does not open (no such device)"))
                                         + QLatin1Char(')'));
            EXPECT_EQ(h.logsOf(QStringLiteral("Hall : ")).size(), 1);
        }
    }
}

// A sign out of reach at every record is said once, then counted a minute at a time.
TEST_F(DataServer, SignOutOfReachAtEveryRecordIsCounted)
{
    h.useSigns({h.unreachableTcpSign(QStringLiteral("Dead")), h.tcpSign(QStringLiteral("Hall"))});
    connectClient();
    for (int i = 1; i <= 3; ++i) {
        client.send(DataServerClient::record({"x#2150#0#0#0#"}).mid(i == 1 ? 0 : 4));
        ASSERT_TRUE(client.waitForReplies(i));
    }
    const QStringList dead = h.logsOf(QStringLiteral("Dead : "));
    ASSERT_EQ(dead.size(), 1);
    h.time.advance(PeerLogLimiter::PeriodMs);
    EXPECT_TRUE(h.reporter.logs.contains(dead.first() + QStringLiteral(" (2 more in the last minute)")));
}

// The poll meets a sign out of reach at every changed file: said once, then
// counted a minute at a time; the sign it reaches gets its line each time.
TEST_F(DataFilePoll, SignOutOfReachAtEveryPollIsCounted)
{
    h.useSigns({h.unreachableTcpSign(QStringLiteral("Dead")), h.tcpSign(QStringLiteral("Hall"))});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(h.writeFile(path, dataFile(20, quint16(45 + i), 12)));
        h.setup.DataTime = QStringLiteral("20000101000000");
        pollOnce();
    }
    const QStringList dead = h.logsOf(QStringLiteral("Dead : "));
    ASSERT_EQ(dead.size(), 1);
    EXPECT_EQ(h.reporter.logs.count(QStringLiteral("Hall : Success Transfer Server Data")), 3);
    h.time.advance(PeerLogLimiter::PeriodMs);
    EXPECT_TRUE(h.reporter.logs.contains(dead.first() + QStringLiteral(" (2 more in the last minute)")));
}

// The recorded data time counts whole seconds: a file written again within
// the second it was sent in is still told apart, and sent.
TEST_F(DataFilePoll, FileWrittenAgainWithinTheSecondItWasSentInIsSentAgain)
{
    const auto writeAt = [&](const QByteArray &bytes, long nsec) {
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite) || f.write(bytes) != bytes.size())
            return false;
        f.close();
        const timespec times[2] = {{1500000000, nsec}, {1500000000, nsec}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    };
    ASSERT_TRUE(writeAt(dataFile(20, 45, 12), 100));
    pollOnce();
    ASSERT_EQ(uCount(), 1);
    ASSERT_TRUE(writeAt(dataFile(20, 77, 34), 900));
    pollOnce();
    ASSERT_EQ(uCount(), 2);
    feed->DataFileBuf = dataFile(20, 77, 34);
    EXPECT_EQ(h.sign.frames().last().data, feed->sendBlock());
    pollOnce();
    EXPECT_EQ(uCount(), 2);
}

// ------------------------------------------------------------ data file read whole

// A data file that changes while it is read is not sent as read: the poll
// waits for it to hold still again and sends the new contents whole, once.
// The change comes through a seam between the read and the second look at the file.
TEST_F(DataFilePoll, FileChangedWhileReadIsSentWholeOnceItHoldsStillAgain)
{
    const QByteArray before = dataFile(20, 45, 12);
    const QByteArray after = dataFile(20, 77, 34);
    const auto setTimes = [](const QString &file, qint64 sec, long nsec) {
        const timespec times[2] = {{sec, nsec}, {sec, nsec}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
    };
    const struct {
        const char *name;
        std::function<bool(const QString &)> change; // empty: the file stays as it is
    } cases[] = {
        {"rewritten in place, same size",
         [&](const QString &file) {
             QFile f(file);
             return f.open(QIODevice::ReadWrite) && f.write(after) == after.size();
         }},
        {"cut short and written again",
         [&](const QString &file) {
             QFile f(file);
             return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(after + "more") > 0;
         }},
        {"only its time of change moved by a nanosecond",
         [&](const QString &file) { return setTimes(file, 1500000000, 2); }},
        {"replaced by a rename",
         [&](const QString &file) {
             const QString temp = file + QStringLiteral(".new");
             QFile f(temp);
             if (!f.open(QIODevice::WriteOnly) || f.write(after) != after.size())
                 return false;
             f.close();
             return ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) == 0;
         }},
        {"unchanged", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int sentBefore = uCount();
        h.setup.DataTime = QStringLiteral("20000101000000");
        ASSERT_TRUE(h.writeFile(path, before));
        // Written long before the poll, as a producer's last version is.
        ASSERT_TRUE(setTimes(path, 1500000000, 1));
        bool changed = false;
        qint64 changedAt = -1;
        DataFileFeedProbe::afterRead(*feed, [&] {
            if (c.change && !changed) {
                changed = c.change(path);
                changedAt = h.time.nowMs();
            }
        });
        qint64 sentAt = -1;
        const QMetaObject::Connection onFrame =
            QObject::connect(&h.sign, &SimSign::frameReceived, [&] { sentAt = h.time.nowMs(); });
        pollOnce();
        QObject::disconnect(onFrame);
        ASSERT_EQ(uCount() - sentBefore, 1);
        const QByteArray expected = EnvDisplay::BuildEnvDisplay(
            _STMeasureRec::parse(QByteArrayView(h.fileBytes(path)).last(_STMeasureRec::Size)),
            EnvDisplay::Limits::from(h.setup));
        EXPECT_EQ(h.sign.frames().last().data, expected);
        EXPECT_EQ(h.setup.DataTime, DataFileFeed::FileTimeText(QFileInfo(path).lastModified()));
        if (!c.change)
            continue;
        ASSERT_TRUE(changed);
        EXPECT_GE(sentAt - changedAt, DataFileFeed::SettleMs); // it held still again first
        pollOnce();
        EXPECT_EQ(uCount() - sentBefore, 1);
    }
    // The hand send reads the same way.
    const int sentBefore = uCount();
    DataFileFeedProbe::afterRead(*feed, [&] { setTimes(path, 1500000000, 3); });
    EXPECT_FALSE(feed->sendNow());
    EXPECT_EQ(uCount(), sentBefore);
    EXPECT_EQ(h.reporter.statuses.last(),
              QStringLiteral("1:Data file changed while it was read; it is read again at the next poll: ") + path);
}

} // namespace

// The production figures' block and the colour table: a link planted under
// their names (to a file elsewhere, or to nothing) is replaced by the file the
// program writes, never written through.
TEST_F(Production, LinksUnderTheFigureAndColourFilesAreReplacedNotWrittenThrough)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    const struct {
        const char *file;
        std::function<ProductionData::FileResult()> save;
    } files[] = {
        {"text.dat",
         [&] { return data->sendFigures(QStringLiteral("1500"), QStringLiteral("62.5"), QStringLiteral("98")); }},
        {"TextColor.dat", [&] { return data->sendColorTable(); }},
    };
    for (const auto &f : files) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(f.file) + (dangling ? " (link to nothing)" : ""));
            const QString path = h.sysDir + QLatin1Char('/') + QLatin1String(f.file);
            QFile::remove(path);
            QFile::remove(victim);
            if (!dangling) {
                ASSERT_TRUE(h.writeFile(victim, QByteArray(600, 'v')));
            }
            ASSERT_TRUE(QFile::link(victim, path));
            EXPECT_EQ(f.save(), ProductionData::FileResult::Ok);
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            EXPECT_EQ(QFileInfo::exists(victim), !dangling);
            EXPECT_EQ(h.fileBytes(victim), dangling ? QByteArray() : QByteArray(600, 'v'));
        }
    }
}
