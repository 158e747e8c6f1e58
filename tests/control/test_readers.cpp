// Every reader of the program's files, tried with what a site may leave under
// a file's name that is no file: a FIFO nobody writes to, a folder, a device,
// a link to /dev/zero, a file larger than its kind's bound. None may block or
// read without end; each says which file and why, where it reports at all.
#include "content/cdmatext.h"
#include "content/previewloader.h"
#include "content/textfileset.h"
#include "control/feedfiles.h"
#include "control/weatherdata.h"
#include "common/stparam.h"
#include "language/flanguage.h"
#include "platform/inifile.h"
#include "platform/readablefile.h"
#include "schedule/bitmapfile.h"
#include "schedule/jpegimage.h"
#include "schedule/picturefile.h"
#include "schedule/signdatabuilder.h"
#include "schedule/stschitem.h"
#include "schedule/sttextform.h"
#include "schedule/textimage.h"
#include "signlink/ddnsresolver.h"
#include "signlink/signlist.h"
#include "support/notafile.h"

#include "schedule/scheduletesthelpers.h"

#include <QTextDocument>

#include <functional>

namespace {

using Kind = ReadableFile::Kind;

// Adds the folders and the board size that the readers need to the schedule fixture; the
// using-declarations make the fixture's members public, so the reader table's lambdas, which get
// only a reference, can reach them.
class ReaderTable : public ScheduleTest
{
public:
    using ScheduleTest::exeDir;
    using ScheduleTest::path;
    using ScheduleTest::reporter;
    using ScheduleTest::schedule;
    using ScheduleTest::setup;

protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        // With the language and memory folders in place, a reader meets the bad entry under its
        // own name instead of stopping at a missing folder.
        QDir().mkpath(exeDir + QStringLiteral("Sys/lang"));
        QDir().mkpath(exeDir + QStringLiteral("SD_Memory"));
        // A 2 x 1 module size, the same width and height the side-picture row passes to the
        // renderer.
        setup.ModuleWidth = 2;
        setup.ModuleHeight = 1;
    }

public:
    // A sound one-page text "t.lag": its part, layout record and bitmap.
    void writeText(quint8 formKind = fkNormal, const QString &imageName = QString())
    {
        // Writes the RTF part, the layout record and a 32 x 16 black bitmap, each sound, so a row
        // that spoils only one of them gets past the other two; the test body writes all three
        // before makeNotAFile replaces the file under test.
        writeFile(QStringLiteral("Data/Text/t.lag"), "{\\rtf1\\ansi\\f0\\fs20 A\\par}");
        _STTextForm layout;
        layout.FormKind = formKind;
        layout.FormCount = 1;
        layout.PartCount = 1;
        layout.SideFormSize = 1;
        layout.ImageName = imageName;
        // One form and one part are enough for the Save and Preview paths to go on to the bitmap.
        writeFile(QStringLiteral("Data/Text/t.rbc"), layout.serialize());
        QImage bitmap(32, 16, QImage::Format_RGB32);
        bitmap.fill(Qt::black);
        writeFile(QStringLiteral("Data/Text/t.bzp"), encodeBmp24(bitmap));
    }

    QString writeScheduleOf(quint8 kind, const QString &name)
    {
        _STSchItem item;
        item.FileType = kind;
        item.FileName = name;
        item.PageCount = 1;
        item.Send = 1;
        writeFile(QStringLiteral("Data/Sch/t.Sch"), item.serialize());
        return path(QStringLiteral("Data/Sch/t.Sch"));
    }

    PreviewFolders previewFolders() const
    {
        PreviewFolders folders;
        folders.exeDir = exeDir;
        return folders;
    }

    static PreviewLoadRequest previewOf(quint8 kind, const QString &name)
    {
        // A one-part item with time 1 and a 32 x 16 board, the size of the bitmap writeText
        // writes.
        PreviewLoadRequest r;
        r.item.Kind = kind;
        r.item.Time = 1;
        r.item.PartCount = 1;
        r.fileName = name;
        r.board = QSize(32, 16);
        return r;
    }

    // What the reporter was last told, box or status.
    QString reported() const
    {
        // Statuses, box texts and logs are joined, so one contains() check finds the file name and
        // the reason in whichever channel the reader used.
        QStringList all = reporter.statuses;
        for (const MessageBoxRequest &box : reporter.boxes)
            all << box.text;
        all << reporter.logs;
        return all.join(QLatin1Char('\n'));
    }
};

struct Reader {
    const char *name;
    const char *file; // under the program folder
    // The body makes an over-size entry one byte past ReadableFile::maxBytes(kind).
    Kind kind;        // its bound
    // Sets up what else the reader needs, runs it on the file and returns
    // what it reported; silent readers return their outcome's words.
    std::function<QString(ReaderTable &)> run;
    // When false, the row returns an empty string, and only its own EXPECTs on the outcome count.
    bool says = true; // the report names the file and says why
};

const QList<Reader> &readers()
{
    // Function-local static: it is built on first call, so INSTANTIATE_TEST_SUITE_P can take its
    // size while tests are being registered.
    static const QList<Reader> table = {
        {"settings file", "lumor.ini", Kind::Settings,
         [](ReaderTable &t) {
             IniFile ini(t.path(QStringLiteral("lumor.ini")));
             EXPECT_FALSE(ini.load());
             return ini.loadError();
         }},
        {"language file", "Sys/lang/langENG.ini", Kind::Language,
         [](ReaderTable &t) {
             FLanguage language;
             language.load(t.exeDir, QStringLiteral("ENG"), QStringLiteral("1.0.0.1"));
             return language.loadProblem();
         }},
        {"sign list", "Sys/Lumor.Ssf", Kind::SignList,
         [](ReaderTable &t) {
             SignList list;
             QString reason;
             EXPECT_EQ(list.load(t.path(QStringLiteral("Sys/Lumor.Ssf")), &reason), SignList::LoadResult::Unreadable);
             // The row puts the file name in front of the reason; the refusal words still come
             // from the loader.
             return QStringLiteral("Lumor.Ssf ") + reason;
         }},
        {"schedule open", "Data/Sch/s.Sch", Kind::Schedule,
         [](ReaderTable &t) {
             // s.Sch here is the bad entry that makeNotAFile put in place of the zero-filled
             // schedule the body wrote.
             EXPECT_FALSE(t.schedule.ReadScheduleFile(t.path(QStringLiteral("Data/Sch/s.Sch"))));
             return t.reported();
         }},
        {"schedule records", "Data/Sch/s.Sch", Kind::Schedule,
         [](ReaderTable &t) {
             // Returns nothing itself; whatever it has to say goes through the reporter.
             t.schedule.LoadScheduleRecords(t.path(QStringLiteral("Data/Sch/s.Sch")));
             return t.reported();
         }},
        {"layout record in Save", "Data/Text/t.rbc", Kind::Record,
         [](ReaderTable &t) {
             SignDataBuilder builder(t.schedule);
             // BuildSignData must fail; this row and the next two differ only in which of the
             // item's files makeNotAFile replaced.
             EXPECT_FALSE(builder.BuildSignData(t.writeScheduleOf(ftText, QStringLiteral("t.lag"))));
             return t.reported();
         }},
        {"text bitmap in Save", "Data/Text/t.bzp", Kind::Bitmap,
         [](ReaderTable &t) {
             SignDataBuilder builder(t.schedule);
             EXPECT_FALSE(builder.BuildSignData(t.writeScheduleOf(ftText, QStringLiteral("t.lag"))));
             return t.reported();
         }},
        {"picture in Save", "Data/Image/p.bmp", Kind::Bitmap,
         [](ReaderTable &t) {
             SignDataBuilder builder(t.schedule);
             EXPECT_FALSE(builder.BuildSignData(t.writeScheduleOf(ftImage, QStringLiteral("p.bmp"))));
             return t.reported();
         }},
        {"animation in Save", "Data/Movie/m.lmx", Kind::Animation,
         [](ReaderTable &t) {
             SignDataBuilder builder(t.schedule);
             EXPECT_FALSE(builder.BuildSignData(t.writeScheduleOf(ftFrame, QStringLiteral("m.lmx"))));
             return t.reported();
         }},
        {"parameter block in Save", "SD_Memory/PARAM000.LMX", Kind::Record,
         [](ReaderTable &t) {
             SignDataBuilder builder(t.schedule);
             // An item with no file name; the block's name is put in front of the report.
             EXPECT_FALSE(builder.BuildSignData(t.writeScheduleOf(ftNone, QString())));
             return QStringLiteral("PARAM000.LMX ") + t.reported();
         }},
        {"layout record in Preview", "Data/Text/t.rbc", Kind::Record,
         [](ReaderTable &t) {
             // For the layout record the problem must be Unreadable for every kind of bad entry,
             // an over-size one included.
             const PreviewLoad load = PreviewLoader::LoadText(ReaderTable::previewOf(PreviewKind::Text, QStringLiteral("t.lag")),
                                                              t.previewFolders());
             EXPECT_EQ(load.problem, PreviewLoad::Unreadable);
             return load.reason;
         }},
        {"text bitmap in Preview", "Data/Text/t.bzp", Kind::Bitmap,
         [](ReaderTable &t) {
             const PreviewLoad load = PreviewLoader::LoadText(ReaderTable::previewOf(PreviewKind::Text, QStringLiteral("t.lag")),
                                                              t.previewFolders());
             EXPECT_NE(load.problem, PreviewLoad::None);
             // For the bitmap either problem is accepted; on TooLarge the row returns the file's
             // name with "is larger than" rather than load.reason.
             return load.problem == PreviewLoad::TooLarge ? QStringLiteral("t.bzp is larger than") : load.reason;
         }},
        {"JPEG in Preview", "Data/Image/p.jpg", Kind::Jpeg,
         [](ReaderTable &t) {
             const PreviewLoad load = PreviewLoader::LoadImage(ReaderTable::previewOf(PreviewKind::Image, QStringLiteral("p.jpg")),
                                                               t.previewFolders());
             EXPECT_NE(load.problem, PreviewLoad::None);
             return load.problem == PreviewLoad::TooLarge ? QStringLiteral("p.jpg is larger than") : load.reason;
         }},
        {"animation in Preview", "Data/Movie/m.lmx", Kind::Animation,
         [](ReaderTable &t) {
             const PreviewLoad load = PreviewLoader::LoadMovie(ReaderTable::previewOf(PreviewKind::Movie, QStringLiteral("m.lmx")),
                                                               t.previewFolders());
             EXPECT_EQ(load.problem, PreviewLoad::Unreadable);
             return load.reason;
         }},
        {"side picture of an Img|Text text", "Data/Image/side.bmp", Kind::Bitmap,
         [](ReaderTable &t) {
             // The layout names side.bmp as its side picture, so rendering the text reaches the
             // bad entry.
             t.writeText(fkImgText, QStringLiteral("side.bmp"));
             TFormTextImage::renderTextFile(t.path(QStringLiteral("Data/Text/t.lag")), 2, 1, t.exeDir, &t.reporter);
             return t.reported();
         }},
        {"layout record of the renderer", "Data/Text/t.rbc", Kind::Record,
         [](ReaderTable &t) {
             // The editor's renderer has the layout it shows.
             TFormTextImage renderer(2, 1, t.exeDir, &t.reporter);
             _STTextForm layout;
             layout.FormCount = 1;
             layout.PartCount = 1;
             // The layout is given in memory; SaveTextBitmap is then asked to write t.bzp, and the
             // row returns whatever reached the reporter.
             renderer.setLayoutRecord(layout, false);
             renderer.SaveTextBitmap(t.path(QStringLiteral("Data/Text/t.bzp")), false);
             return t.reported();
         }},
        {"text part", "Data/Text/t.lag2", Kind::RichText,
         [](ReaderTable &t) {
             QByteArray bytes;
             QString error;
             EXPECT_FALSE(TextFileSet::readPart(t.path(QStringLiteral("Data/Text/t.lag2")), &bytes, &error));
             return error;
         }},
        {"CDMA line", "Data/Cdma/l.lag", Kind::RichText,
         [](ReaderTable &t) {
             QTextDocument line;
             QString error;
             EXPECT_FALSE(CdmaText::loadLine(t.path(QStringLiteral("Data/Cdma/l.lag")), &line, &error));
             return error;
         }},
        {"picture file", "Data/Image/p.bmp", Kind::Bitmap,
         [](ReaderTable &t) {
             const PictureFile::Picture p = PictureFile::load(t.path(QStringLiteral("Data/Image/p.bmp")));
             EXPECT_FALSE(p.ok());
             // A picture refused for size returns the file name with "is larger than"; otherwise
             // the row returns its error text.
             return p.tooLarge ? QStringLiteral("p.bmp is larger than") : p.error;
         }},
        {"JPEG file", "Data/Image/p.jpg", Kind::Jpeg,
         [](ReaderTable &t) {
             QString error;
             EXPECT_TRUE(JpegImage::load(t.path(QStringLiteral("Data/Image/p.jpg")), &error).isNull());
             return error;
         }},
        {"data file", "Data/data.dat", Kind::DataFile,
         [](ReaderTable &t) {
             QByteArray bytes;
             // readFile is handed the DataFile bound directly, and the row checks only that the
             // outcome is NotRegular or TooLarge.
             const FeedFiles::Read read = FeedFiles::readFile(t.path(QStringLiteral("Data/data.dat")),
                                                              ReadableFile::maxBytes(Kind::DataFile), bytes);
             EXPECT_TRUE(read == FeedFiles::Read::NotRegular || read == FeedFiles::Read::TooLarge);
             return QString();
         },
         false},
        {"parameter block refresh", "SD_Memory/PARAM000.LMX", Kind::Record,
         [](ReaderTable &t) {
             // One that cannot be read is left as it is, and named.
             NoticeItem problem;
             // RefreshParamFile must return false and leave a problem whose text names the file.
             EXPECT_FALSE(RefreshParamFile(t.path(QStringLiteral("SD_Memory/PARAM000.LMX")), t.setup,
                                           QDate(2026, 1, 1), nullptr, &problem));
             return problem.text();
         }},
        {"resolver configuration", "Sys/resolv.conf", Kind::Settings,
         [](ReaderTable &t) {
             // A resolver file that is no file yields no DNS server.
             EXPECT_TRUE(DdnsResolver::GetDnsServer(t.path(QStringLiteral("Sys/resolv.conf"))).isEmpty());
             return QString();
         },
         false},
        {"weather data", "Sys/WeatherData.dat", Kind::Record,
         [](ReaderTable &t) {
             WeatherTables tables;
             // The outcome must not be WeatherMissing: a bad entry under the name is not reported
             // as an absent file.
             EXPECT_NE(tables.LoadWeatherData(t.path(QStringLiteral("Sys"))), WeatherTables::Load::WeatherMissing);
             return QString();
         },
         false},
    };
    return table;
}

// Each parameter is a row index into readers() paired with one kind of entry that is not a file.
class EveryReader : public ReaderTable, public ::testing::WithParamInterface<std::tuple<int, NotAFile>>
{
};

TEST_P(EveryReader, RefusesWhatIsNoFileAtOnceAndSaysWhy)
{
    const Reader &reader = readers().at(std::get<0>(GetParam()));
    const NotAFile bad = std::get<1>(GetParam());
    // The three text files and a zero-filled schedule of one item's size exist first, so each
    // reader fails only on the entry that makeNotAFile puts under its own file.
    writeText();
    writeFile(QStringLiteral("Data/Sch/s.Sch"), QByteArray(_STSchItem::Size, '\0'));
    const QString file = path(QString::fromLatin1(reader.file));
    // An over-size entry is one byte past the kind's bound; the test stops if the entry cannot be
    // made.
    ASSERT_TRUE(makeNotAFile(bad, file, ReadableFile::maxBytes(reader.kind) + 1));
    // Messages from the setup above are dropped, so only what the reader says is checked.
    reporter.statuses.clear();
    reporter.boxes.clear();
    reporter.logs.clear();
    QString said;
    {
        // The watchdog lives only for the reader's run; a read there that blocks or never ends
        // trips it, with the reader and the entry in its label.
        const HangWatchdog watchdog(std::string(reader.name) + " on a " + notAFileName(bad));
        said = reader.run(*this);
    }
    if (!reader.says)
        return;
    // The report must name the file by its file name, not by its full path.
    EXPECT_TRUE(said.contains(QFileInfo(file).fileName())) << said.toStdString();
    // The renderer speaks Korean; a picture too large keeps its own words.
    EXPECT_TRUE(said.contains(refusalWords(bad)) || said.contains(refusalWords(bad, true))
                || (bad == NotAFile::OverSize
                    && (said.contains(QStringLiteral("picture too large")) || said.contains(QStringLiteral("너무 큽니다")))))
        << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryReader,
    ::testing::Combine(::testing::Range(0, int(readers().size())), ::testing::ValuesIn(EveryNotAFile)),
    [](const auto &info) {
        // Names join the row name and the entry name; every character other than a letter or digit
        // becomes '_', as gtest requires, and the cast to unsigned char keeps isalnum defined for
        // bytes above 127.
        std::string name = std::string(readers().at(std::get<0>(info.param)).name) + "_"
                           + notAFileName(std::get<1>(info.param));
        for (char &c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
