#include "scheduletesthelpers.h"
#include "jpegwriter.h"

#include "common/workingfolders.h"
#include "language/filetexts.h"
#include "language/systemerrortext.h"
#include "platform/systemerror.h"
#include "platform/clock.h"
#include "schedule/bitmapfile.h"
#include "schedule/deletefolder.h"
#include "schedule/effectcode.h"
#include "schedule/schedulecommands.h"
#include "schedule/signdatabuilder.h"
#include "schedule/textimage.h"
#include "common/stparam.h"
#include "support/killatrename.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <sched.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A frame of a 2 x 1 board (64 bytes a plane) with the given bytes set.
QByteArray frame(std::initializer_list<std::pair<int, uchar>> red, std::initializer_list<std::pair<int, uchar>> green)
{
    QByteArray f(128, '\0');
    for (auto [i, v] : red)
        f[i] = char(v);
    for (auto [i, v] : green)
        f[64 + i] = char(v);
    return f;
}

class SignDataTest : public ScheduleTest
{
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        QDir().mkpath(path(QStringLiteral("SD_Memory")));
        setup.ModuleWidth = 2;
        setup.ModuleHeight = 1;
        setup.Direct = true;
        setup.Reverse = false;
        setup.ScheduleTime = true;
        setup.Controler1 = 3;
        setup.OnOffWeekMask = 0x41;
        setup.StartTime.Hour = 6;
        setup.StartTime.Minute = 30;
        setup.EndTime.Hour = 23;
        setup.EndTime.Minute = 5;
        setup.DDayYear = 2007;
        setup.DDayMonth = 12;
        setup.DDayDay = 25;
        setup.BrightR1 = 10;
        setup.BrightR2 = 20;
        setup.BrightR3 = 30;
        setup.BrightR4 = 40;
        setup.btTime1 = QStringLiteral("7");
        setup.btTime2 = QStringLiteral("zz");
        setup.btTime3 = QStringLiteral("18");
        setup.btTime4 = QString();
        setup.BrightnessAuto = true;
        setup.CDSMin = 5;
        setup.CDSMax = 200;
        setup.BrightLow = 1;
        setup.BrightHigh = 15;
        Clock::setOverride([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); });
    }
    void TearDown() override { Clock::reset(); }

    static _STSchItem item(quint8 kind, const QString &name, qint32 startPage, qint32 pages)
    {
        _STSchItem it;
        it.FileType = kind;
        it.FileName = name;
        it.StartPage = startPage;
        it.PageCount = pages;
        it.Speed = 20;
        it.Time = 2;
        return it;
    }

    QString writeSchedule(const QVector<_STSchItem> &items)
    {
        QByteArray bytes;
        for (const _STSchItem &it : items)
            bytes += it.serialize();
        writeFile(QStringLiteral("Data/Sch/test.Sch"), bytes);
        return path(QStringLiteral("Data/Sch/test.Sch"));
    }

    void writeImage(const QString &relative, const QImage &img) const
    {
        writeFile(relative, encodeBmp24(img));
    }

    // The golden content: a picture with three lit pixels, a message page, a
    // two-part text of two pages, an animation and an empty row.
    QVector<_STSchItem> goldenContent()
    {
        QImage pic(32, 16, QImage::Format_RGB32);
        pic.fill(Qt::black);
        pic.setPixel(0, 0, qRgb(255, 0, 0));
        pic.setPixel(9, 0, qRgb(0, 200, 0));
        pic.setPixel(31, 15, qRgb(255, 255, 0));
        writeImage(QStringLiteral("Data/Image/pic.bmp"), pic);

        // Text|Text, side 1 module, 2 pages: 16 + 2 * 16 pixels wide.
        QImage bzp(48, 16, QImage::Format_RGB32);
        bzp.fill(Qt::black);
        bzp.setPixel(0, 0, qRgb(255, 0, 0));     // side part
        bzp.setPixel(20, 5, qRgb(0, 255, 0));    // page 0
        bzp.setPixel(40, 10, qRgb(255, 255, 0)); // page 1
        writeImage(QStringLiteral("Data/Text/two.bzp"), bzp);
        writeFile(QStringLiteral("Data/Text/two.rbc"), hex("000000 000000 000000 02 02 02 01") + QByteArray(111, '\0'));

        writeFile(QStringLiteral("Data/Movie/anim.lmx"), QByteArray("animation\0\x01\x02", 12));

        _STSchItem picture = item(ftImage, QStringLiteral("pic.bmp"), 0, 1);
        picture.MainEffect = 1; // Shift
        picture.MainDirect = 1; // Up
        picture.LeftEffect = NoZone;
        picture.LeftDirect = NoZone;
        picture.WeekMask = 0x02;
        picture.OnMonth = 3;
        picture.OnDay = 4;
        picture.OnHour = 5;
        picture.OffMonth = 6;
        picture.OffDay = 7;
        picture.OffHour = 8;
        _STSchItem message = item(7, QStringLiteral("Message3"), 1, 1);
        _STSchItem text = item(ftText, QStringLiteral("two.lag"), 2, 2);
        text.PartCount = 2;
        text.SideFormSize = 1;
        text.MainEffect = 7;  // Scroll
        text.MainDirect = 22; // 5Line
        text.LeftEffect = 2;  // Wipe
        text.LeftDirect = 7;  // ClearLeft
        _STSchItem anim = item(ftFrame, QStringLiteral("anim.lmx"), 0, 1);
        _STSchItem empty = item(ftNone, QString(), 0, 0);
        return {picture, message, text, anim, empty};
    }

    // Save of a schedule of the golden picture and animation, as the Save button does it.
    void saveAPictureAndAnAnimation()
    {
        goldenContent();
        ScheduleCommands commands(schedule);
        setItems({QStringLiteral("pic.bmp"), QStringLiteral("anim.lmx")});
        setup.LastSchName = path(QStringLiteral("Data/Sch/saved.Sch"));
        schedule.CurSchName = setup.LastSchName;
        commands.BSaveClick();
    }

    QStringList sdFiles() const { return QDir(path(QStringLiteral("SD_Memory"))).entryList(QDir::Files, QDir::Name); }

    SignDataBuilder builder{schedule};
};

} // namespace

TEST_F(SignDataTest, GoldenBuildOfASmallBoard)
{
    // The parameter block keeps only its unnamed byte 1 from the file there.
    writeFile(QStringLiteral("SD_Memory/PARAM000.LMX"), QByteArray(31, '\x5A'));
    ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));

    const QByteArray frames = frame({{0, 0x01}, {63, 0x80}}, {{1, 0x02}, {63, 0x80}}) // picture
                              + frame({}, {})                                          // message page
                              + frame({{0, 0x01}}, {{22, 0x10}})                       // text page 0
                              + frame({{0, 0x01}, {43, 0x01}}, {{43, 0x01}});          // text page 1
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/FRAME000.LMX")).toHex(), frames.toHex());
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/MOVIE000.lmx")), QByteArray("animation\0\x01\x02", 12));
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/SCHED000.LMX")), QByteArray(4 * 16 + 2, '\0'));
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/PARAM000.LMX")).toHex(),
              hex("03 5a 41 06 30 23 05 07 12 25 02 01 00 0a 14 1e 28 07 10 18 22 01 05 c8 01 0f 00 00 01 00 00").toHex());

    ASSERT_EQ(builder.SchDataCount, 4);
    const char *entries[] = {
        "0000 01 00 00 00 f0 83 14 02 00 01 ff 000000",
        "0001 01 40 02 00 00 80 14 02 00 01 ff 000000",
        "0002 02 00 00 42 05 23 14 02 00 01 ff 000000",
        "0000 00 80 00 00 f0 00 14 02 00 01 f0 000000",
    };
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(builder.SchData[e].serialize().toHex(), hex(entries[e]).toHex()) << "entry " << e;
    EXPECT_EQ(builder.SchWindows[0].serialize().toHex(), hex("02 03 04 05 06 07 08").toHex());
    EXPECT_EQ(builder.SchWindows[1].serialize(), QByteArray(7, '\0'));
    EXPECT_EQ(builder.MovieCount, 1);
    EXPECT_EQ(sdFiles(), (QStringList{"FRAME000.LMX", "MOVIE000.lmx", "PARAM000.LMX", "SCHED000.LMX"}));
    EXPECT_TRUE(reporter.boxes.isEmpty());
}

TEST_F(SignDataTest, EntriesOfEveryKind)
{
    struct Case {
        const char *name;
        _STSchItem item;
        const char *entry;
    };
    auto with = [](_STSchItem it, auto change) {
        change(it);
        return it;
    };
    const Case cases[] = {
        {"information page 17", with(item(17, "x", 9, 1), [](_STSchItem &) {}), "0002 01 20 02 00 00 80 14 02 00 02 ff 000000"},
        {"message page 14", with(item(14, "x", 300, 1), [](_STSchItem &) {}), "012c 01 40 09 00 00 80 14 02 00 02 ff 000000"},
        {"movie 1", item(ftFrame, "m", 1, 5), "0000 00 81 00 00 f0 00 14 02 00 02 f0 000000"},
        {"movie 0x123", item(ftFrame, "m", 0x123, 5), "0000 00 83 01 00 f0 00 14 02 00 02 f0 000000"},
        {"two parts, side 3", with(item(ftText, "t", 4, 3), [](_STSchItem &i) { i.PartCount = 2; i.SideFormSize = 3; }),
         "0004 03 00 00 46 00 80 14 02 00 02 ff 000000"},
        {"three parts, side 40", with(item(ftText, "t", 0, 1), [](_STSchItem &i) { i.PartCount = 3; i.SideFormSize = 40; }),
         "0000 01 00 00 d0 00 80 14 02 00 02 ff 000000"},
        {"speed and time low bytes", with(item(ftImage, "p", 0x12345, 1), [](_STSchItem &i) { i.Speed = 0x1FF; i.Time = 0x102; }),
         "2345 01 00 00 00 00 80 ff 02 00 02 ff 000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SignDataBuilder::entryOf(c.item, 2).serialize().toHex(), hex(c.entry).toHex());
    }
}

TEST(EffectCodeTable, CodesForMainAndLeftParts)
{
    struct Case {
        int effect, direction;
        int main, left;
    };
    // Directions: 0 NoDir, 1 Up, 2 Down, 3 Left, 4 Right, 5..8 Clear up/down/left/right,
    // 9 Down&Up, 10 Up&Down, 11 Right&Left, 12 Left&Right, 15 Reverse, 16 Red, 17 Green, 18..22 1..5Line.
    const Case cases[] = {
        {0, 0, 128, 0},    {0, 3, 128, 0},
        {1, 1, 131, 1},    {1, 2, 132, 1},   {1, 3, 129, 1},   {1, 4, 130, 1},
        {1, 5, 3, 3},      {1, 6, 4, 4},     {1, 7, 1, 1},     {1, 8, 2, 2},     {1, 0, 1, 1},
        {2, 1, 135, 7},    {2, 2, 136, 7},   {2, 3, 133, 7},   {2, 4, 134, 7},
        {2, 5, 7, 7},      {2, 6, 8, 8},     {2, 7, 5, 5},     {2, 8, 6, 6},
        {3, 1, 143, 15},   {3, 4, 142, 15},  {3, 6, 16, 16},   {3, 7, 13, 13},   {3, 8, 14, 14},   {3, 0, 15, 15},
        {4, 9, 18, 18},    {4, 10, 17, 17},  {4, 11, 20, 20},  {4, 12, 19, 19},  {4, 0, 19, 19},
        {5, 15, 24, 24},   {5, 16, 21, 21},  {5, 17, 22, 22},  {5, 1, 23, 23},
        {6, 0, 30, 30},    {6, 4, 30, 30},
        {7, 18, 31, 31},   {7, 19, 32, 32},  {7, 20, 33, 33},  {7, 21, 34, 34},  {7, 22, 35, 35},  {7, 0, 35, 35},
        {8, 1, 53, 53},    {8, 2, 54, 54},   {8, 3, 51, 51},   {8, 4, 52, 52},   {8, 0, 51, 53},
        {9, 1, 139, 11},   {9, 2, 140, 11},  {9, 3, 137, 11},  {9, 4, 138, 11},
        {9, 6, 12, 12},    {9, 7, 9, 9},     {9, 8, 10, 10},   {9, 5, 11, 11},
        {10, 3, 25, 25},
        {11, 0, 240, 240}, {255, 255, 240, 240},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EffectCode(c.effect, c.direction, EffectZone::Main), c.main) << c.effect << "/" << c.direction;
        EXPECT_EQ(EffectCode(c.effect, c.direction, EffectZone::Left), c.left) << c.effect << "/" << c.direction;
    }
}

TEST_F(SignDataTest, FailuresReportTheFileAndLeaveTheLastBuildAsItWas)
{
    ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
    const QStringList names = sdFiles();
    QMap<QString, QByteArray> before;
    for (const QString &n : names)
        before[n] = readFile(QStringLiteral("SD_Memory/") + n);
    const QVector<_STSchData> entries = builder.SchData;

    struct Case {
        const char *name;
        std::function<void()> spoil;
        QString boxText; // empty: no box, a status text instead
        QString status = QStringLiteral("two.bzp Can't read file.");
    };
    const QVector<_STSchItem> golden = goldenContent();
    const Case cases[] = {
        {"animation missing", [&] { QFile::remove(path("Data/Movie/anim.lmx")); }, "anim.lmx No file found."},
        {"picture missing", [&] { QFile::remove(path("Data/Image/pic.bmp")); }, "pic.bmp No file found."},
        // Something under the name is no missing file: the box says what is there.
        {"picture a link to nothing",
         [&] {
             QFile::remove(path("Data/Image/pic.bmp"));
             QFile::link(path("Data/Image/gone.bmp"), path("Data/Image/pic.bmp"));
         },
         "pic.bmp is a link to nothing"},
        {"picture a FIFO",
         [&] {
             QFile::remove(path("Data/Image/pic.bmp"));
             ::mkfifo(QFile::encodeName(path("Data/Image/pic.bmp")).constData(), 0600);
         },
         "pic.bmp is not a regular file (a FIFO)"},
        {"animation a link to nothing",
         [&] {
             QFile::remove(path("Data/Movie/anim.lmx"));
             QFile::link(path("Data/Movie/gone.lmx"), path("Data/Movie/anim.lmx"));
         },
         QString(), "anim.lmx Can't read file. (is a link to nothing)"},
        {"animation a folder",
         [&] {
             QFile::remove(path("Data/Movie/anim.lmx"));
             QDir().mkpath(path("Data/Movie/anim.lmx"));
         },
         QString(), "anim.lmx Can't read file. (is a folder)"},
        {"text bitmap a link to nothing",
         [&] {
             QFile::remove(path("Data/Text/two.bzp"));
             QFile::link(path("Data/Text/gone.bzp"), path("Data/Text/two.bzp"));
         },
         "two.bzp is a link to nothing"},
        {"picture unreadable", [&] { writeFile("Data/Image/pic.bmp", "not a picture"); },
         "pic.bmp: not a picture that can be read (Unsupported image format)"},
        {"text bitmap missing", [&] { QFile::remove(path("Data/Text/two.bzp")); }, "two.lag No file found."},
        {"layout record missing", [&] { QFile::remove(path("Data/Text/two.rbc")); }, "two.rbc No file found."},
        {"text bitmap unreadable", [&] { writeFile("Data/Text/two.bzp", "BM"); },
         "two.bzp: not a picture that can be read"},
        {"text bitmap of another board without its parts",
         [&] { writeFile("Data/Text/two.bzp", encodeBmp24(QImage(64, 16, QImage::Format_RGB32))); }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // What a case put under a content name goes, so the content can be written again.
        for (const char *spoilt : {"Data/Image/pic.bmp", "Data/Movie/anim.lmx", "Data/Text/two.bzp"}) {
            QDir(path(spoilt)).removeRecursively();
            QFile::remove(path(spoilt));
        }
        goldenContent();
        c.spoil();
        reporter.boxes.clear();
        reporter.statuses.clear();
        EXPECT_FALSE(builder.BuildSignData(writeSchedule(golden)));
        if (c.boxText.isEmpty()) {
            EXPECT_TRUE(reporter.boxes.isEmpty());
            EXPECT_EQ(reporter.lastStatus(), c.status);
        } else {
            ASSERT_EQ(reporter.boxes.size(), 1);
            EXPECT_EQ(reporter.boxes[0].text, "\r\n" + c.boxText + "\r\n") << reporter.boxes[0].text.toStdString();
            EXPECT_EQ(reporter.boxes[0].button1, QStringLiteral("Confirm"));
            EXPECT_EQ(reporter.boxes[0].chars, c.boxText.toUtf8().size() - 2);
            EXPECT_EQ(reporter.boxes[0].lines, 3);
        }
        EXPECT_EQ(sdFiles(), names);
        for (const QString &n : names)
            EXPECT_EQ(readFile(QStringLiteral("SD_Memory/") + n), before[n]) << n.toStdString();
        EXPECT_EQ(builder.SchData, entries);
    }
    EXPECT_EQ(QDir(exeDir).entryList(QStringList{"SD_Memory*"}, QDir::AllEntries), QStringList{"SD_Memory"});
    EXPECT_EQ(QDir(path("SD_Memory")).entryList({QStringLiteral("*lumor*")}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

// A build the card cannot take says, on the status bar and in a box (every
// build follows a button), the frame file's old words first and then which
// file failed and why, in the language in use; the last build stays as it
// was, and nothing of the failed one is left. A leftover that is no journal
// of ours at the journal's name is named and left as it is.
TEST_F(SignDataTest, CardFailuresSayTheFileAndWhy)
{
    const QString sd = path(QStringLiteral("SD_Memory"));
    const QString journal = sd + QStringLiteral("/FRAME000.LMX.lumor-commit");
    struct Case {
        const char *what;
        std::function<void()> spoil;
        DiskStep step;
        QString faultAt; // the file (or folder) a fault is injected at, relative to SD_Memory; empty: none
        int code;
        const char *english;
        const char *korean;
        bool sdIsAFolder;
    };
    const Case cases[] = {
        {"a full card", nullptr, DiskStep::Write, "MOVIE000.lmx", ENOSPC, "MOVIE000.lmx: the card is full.",
         "MOVIE000.lmx: 카드가 가득 찼습니다.", true},
        {"a card removed (a read error)", nullptr, DiskStep::Write, "FRAME000.LMX", EIO,
         "FRAME000.LMX: the card was removed or cannot be read (Input/output error).",
         "FRAME000.LMX: 카드가 빠졌거나 읽을 수 없습니다", true},
        {"a card removed (gone)", nullptr, DiskStep::Write, "SCHED000.LMX", ENOENT,
         "SCHED000.LMX: the card was removed or cannot be read (No such file or directory).",
         "SCHED000.LMX: 카드가 빠졌거나 읽을 수 없습니다", true},
        // The build's record is a name the user never saw: the frame file is told.
        {"a full card at the build's record", nullptr, DiskStep::Write, "FRAME000.LMX.lumor-commit", ENOSPC,
         "FRAME000.LMX: the card is full.", "FRAME000.LMX: 카드가 가득 찼습니다.", true},
        {"a folder flush that fails", nullptr, DiskStep::Flush, ".", EIO,
         "SD_Memory: the card was removed or cannot be read (Input/output error).", "SD_Memory: 카드가 빠졌거나",
         true},
        {"a folder at the journal's name", [&] { QDir().mkpath(journal + "/inside"); }, DiskStep::Write, QString(),
         0, "A leftover FRAME000.LMX.lumor-commit is in the way; remove it or move it elsewhere, then try again.",
         "남아 있는 FRAME000.LMX.lumor-commit 때문에 저장할 수 없습니다.", true},
        {"a hand-made file at the journal's name", [&] { writeAll(journal, "X\tnotes.txt\n"); }, DiskStep::Write,
         QString(), 0, "A leftover FRAME000.LMX.lumor-commit is in the way", "남아 있는 FRAME000.LMX.lumor-commit",
         true},
        {"SD_Memory a file",
         [&] {
             QDir(sd).removeRecursively();
             writeAll(sd, "a file");
         },
         DiskStep::Write, QString(), 0, "SD_Memory is not a folder (a file).", "SD_Memory 폴더가 아닙니다 (파일).",
         false},
        {"SD_Memory a FIFO",
         [&] {
             QDir(sd).removeRecursively();
             ASSERT_EQ(::mkfifo(QFile::encodeName(sd).constData(), 0600), 0);
         },
         DiskStep::Write, QString(), 0, "SD_Memory is not a folder (a FIFO).", "SD_Memory 폴더가 아닙니다 (FIFO).",
         false},
        {"SD_Memory a link to nothing",
         [&] {
             QDir(sd).removeRecursively();
             ASSERT_TRUE(QFile::link(path("no-card"), sd));
         },
         DiskStep::Write, QString(), 0, "SD_Memory is not a folder (a link to nothing).",
         "SD_Memory 폴더가 아닙니다 (가리키는 곳이 없는 링크).", false},
    };
    for (const bool korean : {false, true}) {
        language.loadBuiltIn(korean, QStringLiteral("1.0.0.1"));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (korean ? " (Korean)" : ""));
            QFile::remove(sd);
            QDir(sd).removeRecursively();
            QDir().mkpath(sd);
            ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
            const QStringList names = sdFiles();
            QMap<QString, QByteArray> before;
            for (const QString &n : names)
                before[n] = readAll(sd + "/" + n);
            const QVector<_STSchData> entries = builder.SchData;
            if (c.spoil)
                c.spoil();
            reporter.boxes.clear();
            reporter.statuses.clear();
            setDiskFault([&](DiskStep step, const QString &at) {
                return !c.faultAt.isEmpty() && step == c.step
                               && QFileInfo(at).absoluteFilePath() == QFileInfo(sd + "/" + c.faultAt).absoluteFilePath()
                           ? c.code
                           : 0;
            });
            const bool built = builder.BuildSignData(writeSchedule(goldenContent()));
            setDiskFault(nullptr);
            EXPECT_FALSE(built);
            const QString said = language.message(32);
            const QString status = reporter.lastStatus();
            EXPECT_TRUE(status.startsWith(QStringLiteral("FRAME000.LMX ") + said)) << status.toStdString();
            EXPECT_TRUE(status.contains(QString::fromUtf8(korean ? c.korean : c.english))) << status.toStdString();
            ASSERT_EQ(reporter.boxes.size(), 1);
            EXPECT_TRUE(reporter.boxes[0].text.contains(status)) << reporter.boxes[0].text.toStdString();
            EXPECT_EQ(builder.LastFailure, status);
            EXPECT_EQ(builder.SchData, entries);
            if (c.sdIsAFolder) {
                QStringList now = sdFiles();
                now.removeAll(QStringLiteral("FRAME000.LMX.lumor-commit"));
                EXPECT_EQ(now, names);
                for (const QString &n : names)
                    EXPECT_EQ(readAll(sd + "/" + n), before[n]) << n.toStdString();
                QStringList left = QDir(sd).entryList({QStringLiteral("*lumor*")}, QDir::AllEntries | QDir::Hidden);
                left.removeAll(QStringLiteral("FRAME000.LMX.lumor-commit"));
                EXPECT_EQ(left, QStringList());
            }
        }
    }
    QFile::remove(sd);
}

// An old file of the last build that cannot be removed once the new files
// are in: the build is done and is the one in memory (what the transfer
// sends), said on the status bar and in the log; the next build completes the
// journal first and says so in the log, and the next start has nothing to do.
TEST_F(SignDataTest, ALeftOverOldFileStillMakesTheNewBuildTheSavedOne)
{
    const QString sd = path(QStringLiteral("SD_Memory"));
    ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
    const QVector<_STSchData> oldEntries = builder.SchData;
    QVector<_STSchItem> shorter = goldenContent();
    shorter.removeAt(1); // the message page
    setDiskFault([](DiskStep step, const QString &) { return step == DiskStep::Remove ? EIO : 0; });
    reporter.boxes.clear();
    const bool built = builder.BuildSignData(writeSchedule(shorter));
    setDiskFault(nullptr);
    EXPECT_TRUE(built);
    EXPECT_TRUE(reporter.boxes.isEmpty());
    EXPECT_EQ(builder.SchDataCount, oldEntries.size() - 1);
    EXPECT_EQ(builder.SchData, (QVector<_STSchData>{oldEntries[0], oldEntries[2], oldEntries[3]}));
    EXPECT_EQ(builder.LastFailure, QString());
    EXPECT_TRUE(reporter.lastStatus().startsWith(QStringLiteral("FRAME000.LMX saved; an old file could not be removed")))
        << reporter.lastStatus().toStdString();
    EXPECT_EQ(readAll(sd + "/SCHED000.LMX").size(), 3 * 16 + 2);
    ASSERT_FALSE(reporter.logs.isEmpty());
    EXPECT_TRUE(reporter.logs.last().contains(QStringLiteral("saved; an old file could not be removed")))
        << reporter.logs.last().toStdString();

    reporter.logs.clear();
    ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
    EXPECT_EQ(builder.SchData, oldEntries);
    EXPECT_TRUE(reporter.logs.join(u'\n').contains(QStringLiteral("completed an interrupted save of ") + sd
                                                    + QStringLiteral("/FRAME000.LMX")))
        << reporter.logs.join(u'\n').toStdString();
    EXPECT_EQ(QDir(sd).entryList({QStringLiteral("*lumor*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    QStringList removed;
    EXPECT_EQ(WorkingFolders(exeDir).completeInterruptedSaves(&removed), QStringList());
    EXPECT_EQ(removed, QStringList());
}

// The card as an early version left it, killed mid-build: its record notes
// nothing of the files, the frame file is new and the schedule still old.
// The start finishes the build all the same, keeps the old schedule aside
// (it cannot tell it unread) and says so in the language in use; the next
// build goes in.
TEST_F(SignDataTest, AnOlderVersionsBuildCutShortIsFinishedAtTheStart)
{
    const QString sd = path(QStringLiteral("SD_Memory"));
    for (const bool korean : {false, true}) {
        SCOPED_TRACE(korean ? "Korean" : "English");
        language.loadBuiltIn(korean, QStringLiteral("1.0.0.1"));
        QDir(sd).removeRecursively();
        QDir().mkpath(sd);
        ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
        const QByteArray schedule = readAll(sd + "/SCHED000.LMX");
        ASSERT_TRUE(QFile::rename(sd + "/FRAME000.LMX", sd + "/FRAME000.LMX.lumor-save-backup"));
        writeAll(sd + "/FRAME000.LMX", "frames of the interrupted build");
        writeAll(sd + "/SCHED000.LMX.lumor-save-backup", schedule);
        writeAll(sd + "/SCHED000.LMX.lumor-save-Ab12Cd", "schedule of the interrupted build");
        writeAll(sd + "/FRAME000.LMX.lumor-commit",
                 "R\tFRAME000.LMX.lumor-save-Zz99Yy\tFRAME000.LMX\nR\tSCHED000.LMX.lumor-save-Ab12Cd\tSCHED000.LMX\n"
                 "X\tFRAME000.LMX.lumor-save-backup\nX\tSCHED000.LMX.lumor-save-backup\n");

        QList<FileProblem> done;
        const QList<FileProblem> start = WorkingFolders(exeDir).completeInterruptedSaves(&done);
        EXPECT_TRUE(start.isEmpty());
        ASSERT_EQ(done.size(), 2);
        EXPECT_EQ(done[0].kind, FileProblem::Kind::KeptUnnoted);
        EXPECT_EQ(done[1].kind, FileProblem::Kind::Completed);
        const QString kept = done[0].other;
        EXPECT_EQ(readAll(kept), schedule);
        EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("SCHED000.LMX.kept-")) << kept.toStdString();
        const QString line = fileProblemText(done[0], language);
        EXPECT_TRUE(line.startsWith(sd + "/SCHED000.LMX: ")) << line.toStdString();
        EXPECT_TRUE(line.contains(QFileInfo(kept).fileName())) << line.toStdString();
        EXPECT_TRUE(line.contains(korean ? QStringLiteral("옮겨 두었습니다") : QStringLiteral("kept as")))
            << line.toStdString();
        EXPECT_EQ(readAll(sd + "/SCHED000.LMX"), "schedule of the interrupted build");
        EXPECT_EQ(QDir(sd).entryList({"*.lumor-*"}, QDir::Files | QDir::Hidden), QStringList());

        reporter.boxes.clear();
        EXPECT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
        EXPECT_TRUE(reporter.boxes.isEmpty());
        EXPECT_EQ(readAll(sd + "/SCHED000.LMX"), schedule);
        EXPECT_EQ(readAll(kept), schedule) << "the kept file stays";
    }
    language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
}

// A build killed once its record is in (before its renames, and after the
// first), then the whole program folder copied with cp -a or moved to another
// disk, as a restore or a new machine does: the start there finishes the build
// as it would have where it was, and the card holds the new sign data.
TEST_F(SignDataTest, ABuildCutShortFinishesAfterTheProgramFolderIsCopiedOrMoved)
{
    const QString sd = path(QStringLiteral("SD_Memory"));
    QVector<_STSchItem> next = goldenContent();
    next[0].FileName = QStringLiteral("pic2.bmp");
    QImage pic(32, 16, QImage::Format_RGB32);
    pic.fill(Qt::red);
    writeImage(QStringLiteral("Data/Image/pic2.bmp"), pic);
    const QString nextSchedule = path(QStringLiteral("Data/Sch/next.Sch"));
    {
        QByteArray bytes;
        for (const _STSchItem &it : next)
            bytes += it.serialize();
        writeAll(nextSchedule, bytes);
    }
    ASSERT_TRUE(builder.BuildSignData(nextSchedule));
    const QByteArray nextFrames = readAll(sd + "/FRAME000.LMX");
    QTemporaryDir otherDisk(QStringLiteral("/dev/shm/lumor-test-XXXXXX"));
    for (const bool move : {false, true}) {
        if (move && !otherDisk.isValid())
            continue;
        for (const int killedAt : {2, 3}) {
            SCOPED_TRACE(testing::Message() << (move ? "moved to another disk" : "copied with cp -a")
                                            << ", killed at rename " << killedAt);
            ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
            ASSERT_NE(readAll(sd + "/FRAME000.LMX"), nextFrames);
            ASSERT_EQ(saveKilledAtRename(killedAt, [&] { builder.BuildSignData(nextSchedule); }),
                      KillOutcome::Killed);
            ASSERT_TRUE(QFileInfo::exists(sd + "/FRAME000.LMX.lumor-commit"));
            const QString carried = (move ? otherDisk.path() : QFileInfo(home.path()).absolutePath()) + "/carried-"
                                    + QString::number(killedAt);
            ASSERT_EQ(QProcess::execute(move ? "mv" : "cp", move ? QStringList{home.path(), carried}
                                                                 : QStringList{"-a", home.path(), carried}),
                      0);
            QStringList done;
            EXPECT_EQ(WorkingFolders(carried + "/").completeInterruptedSaves(&done), QStringList());
            EXPECT_EQ(readAll(carried + "/SD_Memory/FRAME000.LMX"), nextFrames);
            EXPECT_EQ(QDir(carried + "/SD_Memory").entryList({"*.lumor-*"}, QDir::AllEntries | QDir::Hidden),
                      QStringList());
            if (move)
                ASSERT_EQ(QProcess::execute("mv", {carried, home.path()}), 0);
            else
                QDir(carried).removeRecursively();
            WorkingFolders(exeDir).completeInterruptedSaves();
        }
    }
}

// A build whose new files cannot be made to last (the folder flush after the
// renames fails) and whose turn back cannot be written either leaves the new
// files in, not yet safe, until the next start or build: the box says that the
// card holds the new sign data, and not to take the card out, in the language
// in use, the system's words included. The next build completes the journal
// first and goes in.
TEST_F(SignDataTest, ABuildThatCannotBeMadeToLastSaysTheCardHoldsTheNewDataAndTheNextBuildFinishesIt)
{
    const QString sd = path(QStringLiteral("SD_Memory"));
    const QString journal = sd + QStringLiteral("/FRAME000.LMX.lumor-commit");
    for (const bool korean : {false, true}) {
        SCOPED_TRACE(korean ? "Korean" : "English");
        language.loadBuiltIn(korean, QStringLiteral("1.0.0.1"));
        ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
        QVector<_STSchItem> shorter = goldenContent();
        shorter.removeAt(1);
        int folderFlushes = 0;
        int journalWrites = 0;
        setDiskFault([&](DiskStep step, const QString &at) {
            if (step == DiskStep::Flush && QFileInfo(at).absoluteFilePath() == QFileInfo(sd).absoluteFilePath())
                return ++folderFlushes == 3 ? EIO : 0;
            if (step == DiskStep::Write && at == journal)
                return ++journalWrites == 2 ? EIO : 0;
            return 0;
        });
        reporter.boxes.clear();
        const bool built = builder.BuildSignData(writeSchedule(shorter));
        setDiskFault(nullptr);
        EXPECT_FALSE(built);
        ASSERT_EQ(reporter.boxes.size(), 1);
        const QString box = reporter.boxes[0].text;
        EXPECT_TRUE(box.contains(unsettledCardText(language, CommitResult::Holds::New))) << box.toStdString();
        EXPECT_TRUE(box.contains(systemErrorText(EIO, language))) << box.toStdString();
        if (korean) {
            EXPECT_FALSE(box.contains(systemError(EIO))) << box.toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(journal));

        ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
        EXPECT_EQ(QDir(sd).entryList({QStringLiteral("*lumor*")}, QDir::AllEntries | QDir::Hidden), QStringList());
        QStringList removed;
        EXPECT_EQ(WorkingFolders(exeDir).completeInterruptedSaves(&removed), QStringList());
    }
    language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
}

// A build that finds another program saving the card's files (their record
// held, as a running save or the completion of one holds it) says so in a
// sentence of its own, which record is held and what to do, and then that
// the card's files were kept, in either language; once the other program
// ends, the build goes in.
TEST_F(SignDataTest, ABuildWhoseRecordIsHeldNamesItAndSaysWhatToDo)
{
    const QString sd = path(QStringLiteral("SD_Memory"));
    const QString record = sd + QStringLiteral("/FRAME000.LMX.lumor-commit");
    QVector<_STSchItem> shorter = goldenContent();
    shorter.removeAt(1);
    const struct {
        bool korean;
        QString says;
    } rows[] = {
        {false, QStringLiteral("FRAME000.LMX: another program is saving the sign data files or completing their save,"
                               " and holds their record FRAME000.LMX.lumor-commit: end that program, or the one that"
                               " is stopped, then build again. The sign data files on the card were kept as they"
                               " were.")},
        {true, QStringLiteral("FRAME000.LMX: 다른 프로그램이 전광판 데이터 파일들을 저장하거나 그 저장을 마치는"
                              " 중이며, 저장 기록 FRAME000.LMX.lumor-commit을(를) 잡고 있습니다. 그 프로그램이나"
                              " 멈춰 있는 프로그램을 끝낸 뒤 다시 만드십시오. 카드의 전광판 데이터 파일은 그대로"
                              " 두었습니다.")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.korean ? "Korean" : "English");
        language.loadBuiltIn(row.korean, QStringLiteral("1.0.0.1"));
        ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
        ASSERT_EQ(saveKilledAtRename(2, [&] { builder.BuildSignData(writeSchedule(shorter)); }), KillOutcome::Killed);
        // Held as the save that wrote it holds it: locked for writing.
        const int held = ::open(QFile::encodeName(record).constData(), O_RDWR);
        ASSERT_GE(held, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
        const QByteArray before = readAll(sd + QStringLiteral("/FRAME000.LMX"));
        reporter.boxes.clear();
        const bool built = builder.BuildSignData(writeSchedule(goldenContent()));
        ::close(held);
        EXPECT_FALSE(built);
        ASSERT_EQ(reporter.boxes.size(), 1);
        const QString box = reporter.boxes[0].text.trimmed();
        EXPECT_TRUE(box.endsWith(row.says)) << box.toStdString();
        EXPECT_EQ(readAll(sd + QStringLiteral("/FRAME000.LMX")), before);

        ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
        EXPECT_FALSE(QFileInfo::exists(record));
    }
    language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
}

// A build on a write-protected card that leaves the card part old, part
// new, or the old until the next start, tells the user to make the card
// writable and then start or build again: nothing can finish it before, and
// the card must come out for it. Another cause keeps its words (not to take
// the card out; the next start or save finishes it). In either language.
TEST_F(SignDataTest, AWriteProtectedCardLeftUnfinishedIsToBeMadeWritable)
{
    const QString sd = path(QStringLiteral("SD_Memory"));
    QVector<_STSchItem> shorter = goldenContent();
    shorter.removeAt(1);
    const struct {
        int code;
        bool korean;
        QString cause;                          // what commitFailure says of it
        std::function<QString(CommitResult::Holds)> then; // what the box says of the card
    } rows[] = {
        {EROFS, false, QStringLiteral("the card is write-protected."),
         [&](CommitResult::Holds h) { return writeProtectedCardText(language, h); }},
        {EROFS, true, QStringLiteral("카드가 쓰기 금지되어 있습니다."),
         [&](CommitResult::Holds h) { return writeProtectedCardText(language, h); }},
        {EIO, false, QStringLiteral("(%1).").arg(systemErrorText(EIO, builtInLanguage(false))),
         [&](CommitResult::Holds h) { return unsettledCardText(language, h); }},
        {EIO, true, QStringLiteral("(%1).").arg(systemErrorText(EIO, builtInLanguage(true))),
         [&](CommitResult::Holds h) { return unsettledCardText(language, h); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << (row.korean ? "Korean, " : "English, ") << std::strerror(row.code));
        language.loadBuiltIn(row.korean, QStringLiteral("1.0.0.1"));
        const QString writable = row.korean ? QStringLiteral("쓰기 금지를 푼 뒤") : QStringLiteral("make the card writable");
        const QString stayIn = row.korean ? QStringLiteral("카드를 빼지 마십시오") : QStringLiteral("do not take the card out");
        int unsettled = 0;
        // The card refuses every rename from the n-th on, its turn back too.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "from rename " << n);
            ASSERT_LT(n, 50);
            ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
            int renames = 0;
            setDiskFault([&](DiskStep step, const QString &at) {
                return step == DiskStep::Rename && at.startsWith(sd) && ++renames >= n ? row.code : 0;
            });
            reporter.boxes.clear();
            const bool built = builder.BuildSignData(writeSchedule(shorter));
            setDiskFault(nullptr);
            if (built)
                break;
            ASSERT_EQ(reporter.boxes.size(), 1);
            const QString box = reporter.boxes[0].text.trimmed();
            SCOPED_TRACE(box.toStdString());
            EXPECT_TRUE(box.contains(row.cause));
            // The cause a sentence of its own, what the card holds after it.
            const bool kept = box.endsWith(cardKeptText(language));
            if (kept) {
                EXPECT_FALSE(box.contains(writable));
                continue;
            }
            ++unsettled;
            bool said = false;
            for (const auto holds : {CommitResult::Holds::New, CommitResult::Holds::OldUntilNew,
                                     CommitResult::Holds::NewUntilOld, CommitResult::Holds::Mixed})
                said = said || box.endsWith(row.cause + QLatin1Char(' ') + row.then(holds));
            EXPECT_TRUE(said);
            EXPECT_EQ(box.contains(writable), row.code == EROFS);
            EXPECT_EQ(box.contains(stayIn), row.code != EROFS);
        }
        EXPECT_GT(unsettled, 0) << "no build left the card unfinished";
        // The card takes writes again: the next build finishes it and goes in.
        ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
        EXPECT_EQ(QDir(sd).entryList({QStringLiteral("*lumor*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    }
    language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
}

// A build that fails at any step of the disk, once or from then on: the box
// says what the card holds, as it is: the old files kept as they were, the new
// ones in but not yet safe, the old ones until the next start puts the new in,
// or part of each; and the next build goes in.
TEST_F(SignDataTest, AFailedBuildSaysWhatTheCardHolds)
{
    const QString sd = path(QStringLiteral("SD_Memory"));
    QVector<_STSchItem> shorter = goldenContent();
    shorter.removeAt(1);
    auto card = [&] {
        QMap<QString, QByteArray> files;
        for (const QString &name : QDir(sd).entryList(QDir::Files | QDir::Hidden))
            if (!name.contains(QLatin1String(".lumor-")))
                files[name] = readAll(sd + "/" + name);
        return files;
    };
    ASSERT_TRUE(builder.BuildSignData(writeSchedule(shorter)));
    const QMap<QString, QByteArray> newSet = card();
    ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
    const QMap<QString, QByteArray> oldSet = card();
    ASSERT_NE(newSet, oldSet);
    QMap<QString, int> seen;
    for (const bool persistent : {false, true}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "an error at disk step " << n << (persistent ? " and after" : " alone"));
            ASSERT_LT(n, 500);
            reporter.boxes.clear();
            ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())))
                << (reporter.boxes.isEmpty() ? reporter.lastStatus() : reporter.boxes[0].text).toStdString();
            ASSERT_EQ(card(), oldSet);
            int steps = 0;
            setDiskFault([&](DiskStep, const QString &at) {
                if (!at.startsWith(sd))
                    return 0;
                ++steps;
                return steps == n || (persistent && steps > n) ? EIO : 0;
            });
            reporter.boxes.clear();
            const bool built = builder.BuildSignData(writeSchedule(shorter));
            setDiskFault(nullptr);
            if (steps < n)
                break;
            const QMap<QString, QByteArray> now = card();
            if (built) {
                EXPECT_EQ(now, newSet);
                continue;
            }
            ASSERT_EQ(reporter.boxes.size(), 1);
            const QString box = reporter.boxes[0].text;
            auto says = [&](const QString &text) { return box.contains(text); };
            // What the box says the card holds is what it holds. (The build
            // reads nothing of the card: where some files were not replaced
            // it says part old, part new, even when a file not replaced
            // holds the same bytes as its new one.)
            QString holds;
            if (says(cardKeptText(language)) || says(unsettledCardText(language, CommitResult::Holds::OldUntilNew))) {
                holds = says(cardKeptText(language)) ? "kept" : "old until new";
                EXPECT_EQ(now, oldSet) << box.toStdString();
            } else if (says(unsettledCardText(language, CommitResult::Holds::New))
                       || says(unsettledCardText(language, CommitResult::Holds::NewUntilOld))) {
                holds = "new";
                EXPECT_EQ(now, newSet) << box.toStdString();
            } else {
                holds = "mixed";
                EXPECT_TRUE(says(unsettledCardText(language, CommitResult::Holds::Mixed))) << box.toStdString();
                EXPECT_NE(now, oldSet) << box.toStdString();
            }
            ++seen[holds];
        }
    }
    // Each outcome comes about at some step.
    EXPECT_GT(seen.value("kept"), 0);
    EXPECT_GT(seen.value("new"), 0);
    ASSERT_TRUE(builder.BuildSignData(writeSchedule(shorter)));
    EXPECT_EQ(card(), newSet);
    QStringList removed;
    EXPECT_EQ(WorkingFolders(exeDir).completeInterruptedSaves(&removed), QStringList());
}

// What a site keeps in SD_Memory beside the sign data: its own file, a
// sub-folder, the information blocks and an earlier build's animation copy.
struct CardContents {
    QString root;
    void write() const
    {
        writeAll(root + "/notes.txt", "the card's own file");
        writeAll(root + "/DCIM/photo.jpg", "a sub-folder of the card");
        writeAll(root + "/INFOR000.LMX", "information blocks");
        writeAll(root + "/MOVIE007.lmx", "an earlier build's movie");
    }
    void expectKept() const
    {
        EXPECT_EQ(readAll(root + "/notes.txt"), "the card's own file");
        EXPECT_EQ(readAll(root + "/DCIM/photo.jpg"), "a sub-folder of the card");
        EXPECT_EQ(readAll(root + "/INFOR000.LMX"), "information blocks");
        EXPECT_EQ(readAll(root + "/MOVIE007.lmx"), "an earlier build's movie");
    }
};

// SD_Memory as a plain folder, as a link to the card's folder, and on a file
// system without hard links (a FAT card): the build writes its files into it,
// and the card keeps everything else, after a restart too.
enum class SdKind { Plain, LinkToCard, NoHardLinks };

class SignDataOnTheCard : public SignDataTest, public ::testing::WithParamInterface<SdKind>
{
protected:
    void SetUp() override
    {
        SignDataTest::SetUp();
        ASSERT_TRUE(cardHome.isValid());
        sd = path(QStringLiteral("SD_Memory"));
        card.root = sd;
        if (GetParam() == SdKind::LinkToCard) {
            card.root = cardHome.filePath(QStringLiteral("card"));
            ASSERT_TRUE(QDir().mkpath(card.root));
            ASSERT_TRUE(QDir(sd).removeRecursively());
            ASSERT_TRUE(QFile::link(card.root, sd));
        }
        setHardLinksAllowed(GetParam() != SdKind::NoHardLinks);
        card.write();
    }
    void TearDown() override
    {
        setHardLinksAllowed(true);
        SignDataTest::TearDown();
    }
    // What a restart does before anything else.
    void restart() const
    {
        QStringList removed;
        EXPECT_EQ(WorkingFolders(exeDir).completeInterruptedSaves(&removed), QStringList());
        EXPECT_EQ(removed, QStringList());
        EXPECT_EQ(QFileInfo(sd).isSymLink(), GetParam() == SdKind::LinkToCard);
    }

    QTemporaryDir cardHome;
    QString sd;
    CardContents card;
};

TEST_P(SignDataOnTheCard, SaveWritesIntoItAndKeepsTheRest)
{
    saveAPictureAndAnAnimation();
    EXPECT_EQ(readAll(card.root + "/FRAME000.LMX"), frame({{0, 0x01}, {63, 0x80}}, {{1, 0x02}, {63, 0x80}}));
    EXPECT_EQ(readAll(card.root + "/MOVIE000.lmx"), QByteArray("animation\0\x01\x02", 12));
    EXPECT_EQ(readAll(card.root + "/SCHED000.LMX").size(), 2 * 16 + 2);
    EXPECT_EQ(readAll(card.root + "/PARAM000.LMX").size(), 31);
    card.expectKept();
    restart();
    restart();
    card.expectKept();
    EXPECT_EQ(readAll(card.root + "/MOVIE000.lmx"), QByteArray("animation\0\x01\x02", 12));
    EXPECT_EQ(QDir(card.root).entryList({QStringLiteral("*lumor*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(exeDir).entryList({QStringLiteral("SD_Memory*")}, QDir::AllEntries), QStringList{"SD_Memory"});
}

// kill -9 at every rename and every flush of a build, then a start: the sign
// data are those of one build, old or new, nothing of the save is left, and
// the card's other contents are untouched.
TEST_P(SignDataOnTheCard, BuildKilledAtAnyStepLeavesOneBuildAndTheRest)
{
    const QString sdFile = card.root + QLatin1Char('/');
    const QStringList files = {sdFile + "FRAME000.LMX", sdFile + "SCHED000.LMX", sdFile + "PARAM000.LMX",
                               sdFile + "MOVIE000.lmx"};
    QVector<_STSchItem> next = goldenContent();
    next[0].FileName = QStringLiteral("pic2.bmp");
    next[3].FileName = QStringLiteral("anim2.lmx");
    QImage pic(32, 16, QImage::Format_RGB32);
    pic.fill(Qt::red);
    writeImage(QStringLiteral("Data/Image/pic2.bmp"), pic);
    writeFile(QStringLiteral("Data/Movie/anim2.lmx"), "the next animation");
    const QString nextSchedule = path(QStringLiteral("Data/Sch/next.Sch"));
    {
        QByteArray bytes;
        for (const _STSchItem &it : next)
            bytes += it.serialize();
        writeAll(nextSchedule, bytes);
    }
    for (const KillStep step : {KillStep::Rename, KillStep::Flush}) {
        SCOPED_TRACE(step == KillStep::Rename ? "renames" : "flushes");
        const int steps = expectOldOrNewSetAtEveryKill(
            files, card.root,
            [&] {
                ASSERT_TRUE(builder.BuildSignData(writeSchedule(goldenContent())));
                card.write();
            },
            [&] { ASSERT_TRUE(builder.BuildSignData(nextSchedule)); },
            [&] {
                WorkingFolders(exeDir).completeInterruptedSaves();
                card.expectKept();
                EXPECT_EQ(QDir(exeDir).entryList({QStringLiteral("SD_Memory*")}, QDir::AllEntries),
                          QStringList{"SD_Memory"});
                EXPECT_EQ(QFileInfo(sd).isSymLink(), GetParam() == SdKind::LinkToCard);
            },
            step);
        EXPECT_GE(steps, step == KillStep::Rename ? 5 : 8) << "the journal and the four files";
    }
    EXPECT_EQ(readAll(sdFile + "MOVIE000.lmx"), "the next animation");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SignDataOnTheCard,
                         ::testing::Values(SdKind::Plain, SdKind::LinkToCard, SdKind::NoHardLinks),
                         [](const ::testing::TestParamInfo<SdKind> &info) {
                             switch (info.param) {
                             case SdKind::Plain:
                                 return std::string("Plain");
                             case SdKind::LinkToCard:
                                 return std::string("LinkToCard");
                             case SdKind::NoHardLinks:
                                 return std::string("NoHardLinks");
                             }
                             return std::string();
                         });

// A card mounted at SD_Memory (a mount point cannot be renamed or swapped):
// the build writes into it and the card keeps its own files, after a restart
// too. Mounting needs root in a private mount namespace, so it runs in a child
// process that reports what it found.
TEST_F(SignDataTest, ACardMountedAtSdMemoryGetsTheSignDataAndKeepsItsFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a card at SD_Memory needs root";
    const QString sd = path(QStringLiteral("SD_Memory"));
    const CardContents card{sd};
    const QString schedule = writeSchedule(goldenContent());
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        auto tell = [&](const QByteArray &what) {
            [[maybe_unused]] const ssize_t n = ::write(report[1], what.constData(), size_t(what.size()));
            ::_exit(0);
        };
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("card", QFile::encodeName(sd).constData(), "tmpfs", 0, "size=8m") != 0)
            tell("skip: " + QByteArray(::strerror(errno)));
        card.write();
        QByteArray problems;
        if (!builder.BuildSignData(schedule))
            problems += "the build failed; ";
        for (int round = 0; round < 2; ++round) {
            if (readAll(sd + "/FRAME000.LMX").isEmpty() || readAll(sd + "/MOVIE000.lmx").isEmpty())
                problems += "no sign data on the card; ";
            if (readAll(sd + "/notes.txt") != "the card's own file"
                || readAll(sd + "/DCIM/photo.jpg") != "a sub-folder of the card"
                || readAll(sd + "/MOVIE007.lmx") != "an earlier build's movie")
                problems += "the card lost its own files; ";
            if (!WorkingFolders(exeDir).completeInterruptedSaves().isEmpty())
                problems += "the start-up found problems; ";
        }
        tell(problems);
    }
    ::close(report[1]);
    QByteArray told;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(report[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            told.append(buffer, n);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (told.startsWith("skip: "))
        GTEST_SKIP() << "no private mount namespace here (" << told.mid(6).toStdString() << ")";
    EXPECT_EQ(told, QByteArray());
}

TEST_F(SignDataTest, AllRowsEmpty)
{
    writeFile(QStringLiteral("SD_Memory/FRAME000.LMX"), "old");
    ASSERT_TRUE(builder.BuildSignData(writeSchedule({item(ftNone, {}, 0, 0), item(ftNone, {}, 0, 0)})));
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/FRAME000.LMX")), QByteArray());
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/SCHED000.LMX")), QByteArray(2, '\0'));
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/PARAM000.LMX")).size(), 31);
    EXPECT_EQ(builder.SchDataCount, 0);
    EXPECT_TRUE(builder.SchData.isEmpty());
    EXPECT_TRUE(builder.SchWindows.isEmpty());

    ASSERT_TRUE(SignDataBuilder::WriteSchedFile(exeDir + QStringLiteral("SD_Memory"), 3));
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/SCHED000.LMX")), QByteArray(3 * 16 + 2, '\0'));
}

TEST_F(SignDataTest, WindowsOnlyWithScheduleTimeAndPageSizes)
{
    setup.ScheduleTime = false;
    setup.ModuleWidth = 6;
    setup.ModuleHeight = 2;
    QVector<_STSchItem> items = goldenContent();
    // Board 6 x 2: the text's bitmap is drawn for it again from its part files.
    writeFile(QStringLiteral("Data/Text/two.rbc"), hex("000000 000000 000000 00 03 01 06") + QByteArray(111, '\0'));
    writeFile(QStringLiteral("Data/Text/two.lag"), "{\\rtf1 A}");
    items[2].PageCount = 3;
    items[2].PartCount = 1;
    ASSERT_TRUE(builder.BuildSignData(writeSchedule(items)));
    // picture 768 + message page 768 + three text pages
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/FRAME000.LMX")).size(), 768 + 768 + 3 * 768);
    EXPECT_EQ(QImage(path(QStringLiteral("Data/Text/two.bzp"))).size(), QSize(288, 32));
    for (const _STSchWindow &w : builder.SchWindows)
        EXPECT_EQ(w.serialize(), QByteArray(7, '\0'));
}

TEST_F(SignDataTest, TextPagesAreCutAtTheirStride)
{
    // Text|Text on 6 x 2 with side 2: page 1 shows the side part and the
    // bitmap's columns 96..159 at columns 32..95.
    QImage bzp(32 + 2 * 64, 32, QImage::Format_RGB32);
    for (int x = 0; x < bzp.width(); ++x)
        for (int y = 0; y < 32; ++y)
            bzp.setPixel(x, y, qRgb(x, y, 0));
    _STTextForm layout;
    layout.FormKind = fkTextText;
    layout.FormCount = 2;
    layout.PartCount = 2;
    layout.SideFormSize = 2;
    ASSERT_TRUE(SignDataBuilder::bitmapFits(bzp, layout, 6, 2));
    const QImage page = SignDataBuilder::textPage(bzp, layout, 1, 6, 2);
    EXPECT_EQ(page.pixel(0, 3), qRgb(0, 3, 0));
    EXPECT_EQ(page.pixel(31, 0), qRgb(31, 0, 0));
    EXPECT_EQ(page.pixel(32, 7), qRgb(96, 7, 0));
    EXPECT_EQ(page.pixel(95, 0), qRgb(159, 0, 0));
    // A third page beyond the bitmap is black, the side part stays.
    const QImage beyond = SignDataBuilder::textPage(bzp, layout, 2, 6, 2);
    EXPECT_EQ(beyond.pixel(31, 0), qRgb(31, 0, 0));
    EXPECT_EQ(beyond.pixel(32, 0), qRgb(0, 0, 0));
    layout.SideFormSize = 3;
    EXPECT_FALSE(SignDataBuilder::bitmapFits(bzp, layout, 6, 2));
}

TEST_F(SignDataTest, AnimationsBeyondWhatTheSignAddressesAreRefused)
{
    QVector<_STSchItem> items;
    writeFile(QStringLiteral("Data/Movie/a.lmx"), "a");
    for (int i = 0; i < 17; ++i)
        items.append(item(ftFrame, QStringLiteral("a.lmx"), i, 1));
    EXPECT_FALSE(builder.BuildSignData(writeSchedule(items)));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(reporter.boxes[0].text, QStringLiteral("\r\na.lmx No more add contents.\r\n"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("SD_Memory/MOVIE000.lmx"))));

    items.resize(16);
    EXPECT_TRUE(builder.BuildSignData(writeSchedule(items)));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("SD_Memory/MOVIE015.lmx"))));
}

TEST_F(SignDataTest, NamesWithFolderPartsAreNeverJoined)
{
    QImage lit(32, 16, QImage::Format_RGB32);
    lit.fill(Qt::yellow);
    writeFile(QStringLiteral("outside.bmp"), encodeBmp24(lit));
    // The record counts as an empty row: no frame is made from the file outside.
    EXPECT_TRUE(builder.BuildSignData(writeSchedule({item(ftImage, QStringLiteral("../../outside.bmp"), 0, 1)})));
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/FRAME000.LMX")), QByteArray());
    EXPECT_EQ(builder.SchDataCount, 0);
}

TEST(DeleteFolder, RemovesProtectedFilesAndSubFoldersButNotLinkTargets)
{
    QTemporaryDir root;
    const QString dir = root.filePath(QStringLiteral("Temp"));
    QDir().mkpath(dir + QStringLiteral("/sub/deeper"));
    QFile f(dir + QStringLiteral("/sub/ro.bmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QFile::setPermissions(f.fileName(), QFile::ReadOwner);
    QFile::setPermissions(dir + QStringLiteral("/sub"), QFile::ReadOwner | QFile::ExeOwner);
    const QString kept = root.filePath(QStringLiteral("kept"));
    writeAll(kept + QStringLiteral("/file"), "the user's");
    writeAll(root.filePath(QStringLiteral("kept.txt")), "the user's");
    QFile::link(kept, dir + QStringLiteral("/link"));
    QFile::link(root.filePath(QStringLiteral("kept.txt")), dir + QStringLiteral("/sub/link.txt"));

    QStringList report;
    DeleteFolder(dir, &report);
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_EQ(report, QStringList{QStringLiteral("removed %1 (3 files or links, 3 folders)").arg(dir)});
    EXPECT_EQ(readAll(kept + QStringLiteral("/file")), "the user's");
    EXPECT_EQ(readAll(root.filePath(QStringLiteral("kept.txt"))), "the user's");

    DeleteFolder(QString());
    DeleteFolder(QStringLiteral(" "));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

// DeleteFolder on each thing a user may have under or beside the name: a link
// (to a folder, to a file) goes as a link, what it points to stays; a folder
// in other letters or of a similar name is not the one named and stays.
TEST(DeleteFolder, TakesALinkAsALinkAndNothingButTheNameGiven)
{
    enum Planted { LinkToFolder, LinkToFile, OtherCase, UsersFolder };
    for (const Planted planted : {LinkToFolder, LinkToFile, OtherCase, UsersFolder}) {
        SCOPED_TRACE(int(planted));
        QTemporaryDir root;
        const QString temp = root.filePath(QStringLiteral("Data/Image/Temp"));
        writeAll(root.filePath(QStringLiteral("card/file")), "the card's");
        writeAll(root.filePath(QStringLiteral("notes.txt")), "the user's");
        QDir().mkpath(root.filePath(QStringLiteral("Data/Image")));
        QString plantedAt = temp;
        switch (planted) {
        case LinkToFolder:
            ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("card")), temp));
            break;
        case LinkToFile:
            ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("notes.txt")), temp));
            break;
        case OtherCase:
            plantedAt = root.filePath(QStringLiteral("Data/Image/TEMP"));
            writeAll(plantedAt + QStringLiteral("/file"), "the user's");
            break;
        case UsersFolder:
            plantedAt = root.filePath(QStringLiteral("Data/Image/Temp2"));
            writeAll(plantedAt + QStringLiteral("/file"), "the user's");
            break;
        }
        QStringList report;
        DeleteFolder(temp, &report);
        EXPECT_EQ(readAll(root.filePath(QStringLiteral("card/file"))), "the card's");
        EXPECT_EQ(readAll(root.filePath(QStringLiteral("notes.txt"))), "the user's");
        if (planted == LinkToFolder || planted == LinkToFile) {
            EXPECT_FALSE(QFileInfo(temp).isSymLink());
            EXPECT_EQ(report, QStringList{QStringLiteral("removed %1 (1 files or links, 0 folders)").arg(temp)});
        } else {
            EXPECT_EQ(readAll(plantedAt + QStringLiteral("/file")), "the user's");
            EXPECT_EQ(report, QStringList());
        }
    }
}

// A card mounted inside a folder being removed is left with all it holds, and
// said; so is the folder around it. Mounting needs root in a private mount
// namespace, so it runs in a child process.
TEST(DeleteFolder, LeavesACardMountedInside)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    QTemporaryDir root;
    const QString temp = root.filePath(QStringLiteral("Temp"));
    QDir().mkpath(temp + QStringLiteral("/card"));
    writeAll(temp + QStringLiteral("/ours.bmp"), "ours");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("card", QFile::encodeName(temp + "/card").constData(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(77);
        writeAll(temp + QStringLiteral("/card/photo.jpg"), "the card's");
        QStringList report;
        DeleteFolder(temp, &report);
        const bool ok = readAll(temp + QStringLiteral("/card/photo.jpg")) == "the card's"
                        && !QFileInfo::exists(temp + QStringLiteral("/ours.bmp")) && report.size() == 2
                        && report.last().startsWith(temp + QStringLiteral("/card: another file system"));
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SignDataTest, SavingTheScheduleBuildsTheSignData)
{
    saveAPictureAndAnAnimation();

    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/FRAME000.LMX")),
              frame({{0, 0x01}, {63, 0x80}}, {{1, 0x02}, {63, 0x80}}));
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/MOVIE000.lmx")), QByteArray("animation\0\x01\x02", 12));
    EXPECT_EQ(schedule.SignData.SchDataCount, 2);
    EXPECT_EQ(schedule.SignData.SchData[1].Flags, 0x80);
}

// The sign data takes what the preview shows: names in another letter case,
// and a BMP cut short with black rows.
TEST_F(SignDataTest, PicturesAreReadAsThePreviewReadsThem)
{
    QImage lit(32, 16, QImage::Format_RGB32);
    lit.fill(qRgb(255, 0, 0));
    writeImage(QStringLiteral("Data/Image/pic.bmp"), lit);
    ASSERT_TRUE(builder.BuildSignData(writeSchedule({item(ftImage, QStringLiteral("PIC.BMP"), 0, 1)})));
    const QByteArray whole = readFile(QStringLiteral("SD_Memory/FRAME000.LMX"));
    ASSERT_EQ(whole.size(), 2 * 64);
    EXPECT_EQ(whole.left(64), QByteArray(64, '\xff')); // every red LED
    EXPECT_EQ(whole.mid(64), QByteArray(64, '\0'));

    // Half of the rows: the top half of the board stays dark.
    writeFile(QStringLiteral("Data/Image/pic.bmp"), encodeBmp24(lit).left(54 + 8 * 96));
    ASSERT_TRUE(builder.BuildSignData(writeSchedule({item(ftImage, QStringLiteral("pic.bmp"), 0, 1)})));
    const QByteArray half = readFile(QStringLiteral("SD_Memory/FRAME000.LMX"));
    ASSERT_EQ(half.size(), 2 * 64);
    EXPECT_EQ(half.left(32), QByteArray(32, '\0')); // rows 0..7 (row order)
    EXPECT_EQ(half.mid(32, 32), QByteArray(32, '\xff'));
}

namespace {

// A sound animation file: head and `frames` dark frames of width x height modules.
QByteArray darkAnimation(int frames, int width, int height)
{
    QByteArray head(12, '\0');
    head[0] = char(frames);
    head[2] = char(width);
    head[4] = char(height);
    head[10] = 5;
    QByteArray file = head;
    for (int f = 0; f < frames; ++f) {
        if (f > 0)
            file += QByteArray(2, '\0');
        file += QByteArray(2 * width * height * 32, '\0');
    }
    return file;
}

} // namespace

// After the board size changed, a build draws every text again for the new
// board (also one whose bitmap has a size the new board takes) and says which
// ones, once; an animation larger than the board is named in the same box and
// the build fails, so nothing is sent.
TEST_F(SignDataTest, ANewBoardIsToldOnceWithItsTextsAndAnimations)
{
    writeFile(QStringLiteral("Data/Text/t.lag"), "{\\rtf1 A}");
    _STTextForm layout;
    layout.FormKind = fkNormal;
    layout.FormCount = 1;
    layout.PartCount = 1;
    layout.SideFormSize = 2;
    writeFile(QStringLiteral("Data/Text/t.rbc"), layout.serialize());
    // A bitmap of the board's size that the renderer would not draw (all red).
    QImage red(32, 16, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    writeImage(QStringLiteral("Data/Text/t.bzp"), red);
    const QString sch = writeSchedule({item(ftText, QStringLiteral("t.lag"), 0, 1)});

    // The first build: the board of the last build is not known, the bitmap fits.
    ASSERT_TRUE(builder.BuildSignData(sch));
    EXPECT_TRUE(reporter.boxes.isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("Data/Text/t.bzp")), encodeBmp24(red));

    // The last build was for 3 x 1: the bitmap is drawn again though it fits 2 x 1.
    _STParam param = _STParam::parse(readFile(QStringLiteral("SD_Memory/PARAM000.LMX")));
    param.ModuleWidth = 3;
    writeFile(QStringLiteral("SD_Memory/PARAM000.LMX"), param.serialize());
    ASSERT_TRUE(builder.BuildSignData(sch));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(reporter.boxes[0].text, QStringLiteral("\r\nTexts drawn again for the board of 2 wide x 1 high modules: t.lag.\r\n"));
    EXPECT_NE(readFile(QStringLiteral("Data/Text/t.bzp")), encodeBmp24(red));
    // Told once: the next build has nothing to say.
    ASSERT_TRUE(builder.BuildSignData(sch));
    EXPECT_EQ(reporter.boxes.size(), 1);

    // The board grows to 3 x 1: the text is drawn again; an animation made for
    // 4 x 1 does not fit, one for 2 x 1 does. One box names both; nothing is built.
    setup.ModuleWidth = 3;
    writeFile(QStringLiteral("Data/Movie/big.lmx"), darkAnimation(2, 4, 1));
    writeFile(QStringLiteral("Data/Movie/small.lmx"), darkAnimation(1, 2, 1));
    const QByteArray frameBefore = readFile(QStringLiteral("SD_Memory/FRAME000.LMX"));
    const QString withMovies = writeSchedule({item(ftText, QStringLiteral("t.lag"), 0, 1),
                                              item(ftFrame, QStringLiteral("big.lmx"), 0, 1),
                                              item(ftFrame, QStringLiteral("small.lmx"), 1, 1)});
    reporter.boxes.clear();
    EXPECT_FALSE(builder.BuildSignData(withMovies));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(reporter.boxes[0].text,
              QStringLiteral("\r\nTexts drawn again for the board of 3 wide x 1 high modules: t.lag. Animations larger than the "
                             "board of 3 wide x 1 high modules, not sent: big.lmx (4 wide x 1 high modules).\r\n"));
    EXPECT_EQ(readFile(QStringLiteral("SD_Memory/FRAME000.LMX")), frameBefore);
    EXPECT_EQ(QImage(path(QStringLiteral("Data/Text/t.bzp"))).size(), QSize(48, 16));
}

// A picture-and-text bitmap of the right size drawn by an older renderer (its
// side part as wide as the picture, not the layout's side size) is drawn again.
TEST_F(SignDataTest, AnOutdatedSideLayoutIsDrawnAgain)
{
    QImage side(24, 16, QImage::Format_RGB32);
    side.fill(qRgb(0, 255, 0));
    writeImage(QStringLiteral("Data/Image/side.bmp"), side);
    writeFile(QStringLiteral("Data/Text/s.lag"), "{\\rtf1 }");
    writeFile(QStringLiteral("Data/Text/s.lag2"), "{\\rtf1 }");
    _STTextForm layout;
    layout.FormKind = fkImgText;
    layout.FormCount = 1;
    layout.PartCount = 2;
    layout.SideFormSize = 1;
    layout.ImageName = QStringLiteral("side.bmp");
    writeFile(QStringLiteral("Data/Text/s.rbc"), layout.serialize());
    ASSERT_TRUE(TFormTextImage::renderTextFile(path(QStringLiteral("Data/Text/s.lag")), 2, 1, exeDir, nullptr));
    const QByteArray current = readFile(QStringLiteral("Data/Text/s.bzp"));
    // The old geometry: the whole 24-pixel picture at the left.
    QImage old(32, 16, QImage::Format_RGB32);
    old.fill(Qt::black);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            old.setPixel(x, y, qRgb(0, 255, 0));
    ASSERT_NE(encodeBmp24(old), current);
    writeImage(QStringLiteral("Data/Text/s.bzp"), old);

    const QString sch = writeSchedule({item(ftText, QStringLiteral("s.lag"), 0, 1)});
    ASSERT_TRUE(builder.BuildSignData(sch));
    EXPECT_EQ(readFile(QStringLiteral("Data/Text/s.bzp")), current);
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(QLatin1String("s.lag")));
    // A current one is left alone, and nothing is said.
    ASSERT_TRUE(builder.BuildSignData(sch));
    EXPECT_EQ(reporter.boxes.size(), 1);
}

// Pictures that are too large are refused in those words, not as missing; a
// damaged one is built with its missing rows dark and told once per build.
TEST_F(SignDataTest, TooLargeAndDamagedPictures)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(qRgb(255, 255, 0));
    writeFile(QStringLiteral("Data/Image/lying.jpg"), claimJpegSize(encodeJpeg(small, 90, false, true), 16000, 16000));
    ASSERT_FALSE(builder.BuildSignData(writeSchedule({item(ftImage, QStringLiteral("lying.jpg"), 0, 1)})));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(reporter.boxes[0].text, QStringLiteral("\r\nlying.jpg: picture too large\r\n"));

    // Cut after the first half of its rows, shown twice in the schedule: one notice.
    QImage yellow(32, 16, QImage::Format_RGB32);
    yellow.fill(qRgb(255, 255, 0));
    const QByteArray whole = encodeJpeg(yellow, 90);
    const int scan = whole.indexOf("\xff\xda");
    writeFile(QStringLiteral("Data/Image/cut.jpg"), whole.left(scan + 14 + 12));
    reporter.boxes.clear();
    ASSERT_TRUE(builder.BuildSignData(writeSchedule({item(ftImage, QStringLiteral("cut.jpg"), 0, 1),
                                                     item(ftImage, QStringLiteral("cut.jpg"), 1, 1)})));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(reporter.boxes[0].text,
              QStringLiteral("\r\nDamaged pictures, their missing part black: cut.jpg.\r\n"));
    // The missing rows light nothing (never yellow).
    const QByteArray frame = readFile(QStringLiteral("SD_Memory/FRAME000.LMX")).left(128);
    EXPECT_EQ(frame.mid(32, 32), QByteArray(32, '\0'));
    EXPECT_EQ(frame.mid(96, 32), QByteArray(32, '\0'));
}
