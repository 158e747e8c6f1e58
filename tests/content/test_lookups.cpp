// Every place that looks a content file up by name, against a folder that
// cannot be read, an over-size file and a missing one: a folder that cannot
// be read is named as such (it may well hold the file), an over-size picture
// is "too large", and neither is ever told as "No file found.".

#include "common/reporter.h"
#include "common/setup.h"
#include "common/workingfolders.h"
#include "content/formtext.h"
#include "content/previewloader.h"
#include "language/flanguage.h"
#include "platform/filenames.h"
#include "platform/foldernames.h"
#include "platform/systemerror.h"
#include "schedule/contentchoice.h"
#include "schedule/picturefile.h"
#include "schedule/schedule.h"
#include "schedule/schedulecommands.h"
#include "schedule/schedulelayout.h"
#include "schedule/signdatatransfer.h"
#include "schedule/signselector.h"
#include "schedule/stschitem.h"
#include "schedule/sttextform.h"
#include "schedule/textimage.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"
#include "signlink/stsignboard.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Collects what a look-up path tells the user: status texts and trimmed message-box texts go into
// said, and log lines are dropped. Each message box answers MbFirst, so any prompt proceeds with
// its first choice.
class SaidReporter : public Reporter
{
public:
    void showStatus(const QString &text, int) override { said << text; }
    void addLogLine(const QString &, const QString &) override {}
    int showMessageBox(const MessageBoxRequest &request) override
    {
        said << request.text.trimmed();
        return MbFirst;
    }
    QStringList said;
};

// The three ways a file is spoilt; each look-up path is run once for each of them.
enum class Spoil { FolderUnreadable, TooLarge, Missing };

const char *spoilName(Spoil spoil)
{
    switch (spoil) {
    case Spoil::FolderUnreadable: return "folder cannot be read";
    case Spoil::TooLarge: return "over-size";
    case Spoil::Missing: return "missing";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// Past every bound a picture or animation has, without a byte on the disk.
constexpr qint64 ThreeGigabytes = qint64(3) << 30;

// Builds a throwaway program folder before each run. It holds the Data, Sys and SD_Memory
// subfolders, one red 96x32 picture saved under three names, an animation, and a picture-and-text
// text. Every look-up finds its file until spoil breaks one.
class LookUpTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Ends in a slash because path() and the setup strings append relative names directly.
        exeDir = home.path() + QLatin1Char('/');
        for (const char *d : {"Data/Text", "Data/Image", "Data/Movie", "Data/Sch", "Sys", "SD_Memory"})
            QDir().mkpath(exeDir + QLatin1String(d));
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        setup.FormWidth = 2;
        setup.ModuleWidth = 6;
        setup.ModuleHeight = 2;
        setup.LimitSchCnt = 60;
        setup.ShowImageText = true;
        // scheduleOf writes its one-row schedule to this name, so the schedule and sign paths read
        // the same file.
        setup.LastSchName = exeDir + QStringLiteral("Data/Sch/Show.Sch");
        schedule.Folders.ExeDir = exeDir;
        schedule.setUpGrid();

        QImage picture(96, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (const char *name : {"Data/Image/logo.bmp", "Sys/DDay.bmp", "Sys/Message1.bmp"})
            ASSERT_TRUE(picture.save(exeDir + QLatin1String(name), "BMP"));
        ASSERT_TRUE(writeAll(exeDir + QStringLiteral("Data/Movie/m.lmx"), animationFile(2, 6, 2)));
        // A picture-and-text text whose side picture is logo.bmp.
        _STTextForm layout;
        layout.FormKind = fkImgText;
        layout.FormCount = 1;
        layout.PartCount = 2;
        layout.SideFormSize = 2;
        layout.ImageName = QStringLiteral("logo.bmp");
        ASSERT_TRUE(writeAll(exeDir + QStringLiteral("Data/Text/t.rbc"), layout.serialize()));
        ASSERT_TRUE(writeAll(exeDir + QStringLiteral("Data/Text/t.lag2"), "{\\rtf1 x}"));
        ASSERT_TRUE(writeAll(exeDir + QStringLiteral("Data/Text/t.lag"), "{\\rtf1 x}"));
        ASSERT_TRUE(picture.save(exeDir + QStringLiteral("Data/Text/t.bzp"), "BMP"));
    }
    // Reopens a folder left at mode 000 so the temporary tree can be listed and removed.
    void TearDown() override { reopen(); }
    void reopen()
    {
        // The root-only read hook is cleared first so later reads of the folder succeed.
        FolderNames::setReadFailure(nullptr);
        // Only the recorded folder gets owner read, write and search back; clearing closed makes a
        // second call do nothing.
        if (!closed.isEmpty())
            QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        closed.clear();
    }

    QString path(const QString &relative) const { return exeDir + relative; }

    void spoil(Spoil how, const QString &relative)
    {
        const QString file = path(relative);
        switch (how) {
        case Spoil::FolderUnreadable: {
            // Mode 000; root reads such a folder anyway, so for root the
            // failure is made as the folder's real reader meets it.
            const QString folder = QFileInfo(file).absolutePath();
            // Mode 000 does not stop root, so for root the hook makes FolderNames report EACCES
            // for this folder alone and 0 for every other folder.
            if (::geteuid() != 0) {
                // Empty Permissions() is mode 000; closed records the folder for reopen.
                ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions()));
                closed = folder;
            } else {
                FolderNames::setReadFailure(
                    [folder](const QString &read) { return QDir(read) == QDir(folder) ? EACCES : 0; });
            }
            break;
        }
        case Spoil::TooLarge: {
            QFile f(file);
            // Truncate drops the real picture first, so the file is only its declared length.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(f.resize(ThreeGigabytes));
            break;
        }
        case Spoil::Missing:
            // The removal must succeed, so each path's file has to exist when it is spoilt.
            ASSERT_TRUE(QFile::remove(file));
            break;
        }
    }

    // A schedule file of one row naming the file.
    QString scheduleOf(int kind, const QString &name)
    {
        _STSchItem item;
        item.No = 1;
        item.Send = 1;
        item.FileType = quint8(kind);
        item.FileName = name;
        item.PageCount = 1;
        item.PartCount = 1;
        item.Speed = 3;
        item.Time = 5;
        // Each call overwrites LastSchName, so a path's before step and its run see the same
        // schedule file.
        writeAll(setup.LastSchName, item.serialize());
        return setup.LastSchName;
    }

    // Row 1's Item cell, read after the run to check that the row still names the file.
    QString itemCell() const { return schedule.Grid.text(schedule.Grid.column(ColumnRole::Item), 1); }

    // What the preview's status bar shows for a load.
    static QString previewSaid(const PreviewLoad &load)
    {
        switch (load.problem) {
        case PreviewLoad::Missing: return load.file + QStringLiteral(" No file found.");
        case PreviewLoad::Unreadable:
            return load.reason.isEmpty() ? load.file + QStringLiteral(" Can't read file.") : load.reason;
        case PreviewLoad::TooLarge: return PictureFile::tooLargeText(load.file, false);
        default: return load.reason;
        }
    }
    QString preview(quint8 kind, const QString &name)
    {
        PreviewLoadRequest request;
        request.item.Kind = kind;
        request.fileName = name;
        // The board matches the 96x32 test picture.
        request.board = QSize(96, 32);
        PreviewFolders folders;
        folders.exeDir = exeDir;
        // Drops cached conversions so this load reads the disk; otherwise a picture cached in an
        // earlier round could hide the spoilt file.
        PreviewLoader::forgetPictures();
        return previewSaid(PreviewLoader::load(request, folders));
    }

    QTemporaryDir home;
    QString exeDir;
    QString closed; // the folder made unreadable
    _STSetup setup;
    FLanguage language;
    SaidReporter reporter;
    // Built from setup, language and reporter, which are declared above it and so are initialised
    // first.
    Schedule schedule{setup, language, reporter};
};

// One look-up path: the file it looks up, what runs before the file is
// spoilt, the operation, and what it says of a missing file ("": nothing).
struct LookUpPath {
    const char *name;
    const char *file;
    std::function<void(LookUpTest &)> before;
    std::function<void(LookUpTest &)> run;
    QString missingSaid = {};
    // When false, the over-size round checks only that "No file found." is not said.
    bool readsTheFile = true; // an over-size file is told (only what reads it can tell)
    bool korean = false;      // the path speaks Korean only
    // The row keeps naming the file: checked after the run.
    std::function<QString(LookUpTest &)> rowName = {};
};

} // namespace

TEST_F(LookUpTest, EveryLookUpNamesAnUnreadableFolderAndAnOverSizeFile)
{
    // Declared outside the table because the transfer entry captures it by reference.
    SignProtocol protocol;
    const QString noFile = QStringLiteral("No file found.");
    auto row = [](LookUpTest &t) { return t.itemCell(); };
    // build writes the one-row schedule and builds sign data from it; open reads the same file
    // into the grid instead.
    auto build = [](int kind, const char *name) {
        return [kind, name](LookUpTest &t) { t.schedule.SignData.BuildSignData(t.scheduleOf(kind, QLatin1String(name))); };
    };
    auto open = [](int kind, const char *name) {
        return [kind, name](LookUpTest &t) { t.schedule.ReadScheduleFile(t.scheduleOf(kind, QLatin1String(name))); };
    };
    // Reads the schedule, puts the name in row 1's Item cell and selects the row. It then clears
    // said so that only the modify command's own messages are checked.
    auto modify = [](int kind, const char *name) {
        return [kind, name](LookUpTest &t) {
            t.schedule.ReadScheduleFile(t.scheduleOf(kind, QLatin1String(name)));
            t.schedule.Grid.setCell(t.schedule.Grid.column(ColumnRole::Item), 1, QLatin1String(name));
            t.schedule.Grid.setCurrentRow(1);
            t.reporter.said.clear();
            ScheduleCommands commands(t.schedule);
            commands.BModifyClick();
        };
    };
    // The loader returns its result rather than reporting it, so the rebuilt status text is
    // appended to said.
    auto previewOf = [](quint8 kind, const char *name) {
        return [kind, name](LookUpTest &t) { t.reporter.said << t.preview(kind, QLatin1String(name)); };
    };
    // dDay chooses which picture the editor looks up: Sys/DDay.bmp when true, the side picture
    // logo.bmp when false. Loading must succeed whatever was spoilt.
    auto editor = [](bool dDay) {
        return [dDay](LookUpTest &t) {
            TFormText form(nullptr, TextEditorContext{t.setup, t.language, t.reporter, WorkingFolders(t.exeDir)});
            ASSERT_TRUE(form.LoadTextFile(t.path(QStringLiteral("Data/Text/t.lag")), dDay));
        };
    };
    // Fields after run are positional: missingSaid, readsTheFile, korean, rowName. Schedule rows
    // pass readsTheFile false, since an over-size file is told only by what reads it, and they
    // check that the row keeps the name. The transfer entry builds sign data in before, so the
    // animation is spoilt only between build and check.
    const LookUpPath paths[] = {
        {"schedule row of a picture", "Data/Image/logo.bmp", {}, open(ftImage, "logo.bmp"), "logo.bmp " + noFile,
         false, false, row},
        {"schedule row of an animation", "Data/Movie/m.lmx", {}, open(ftFrame, "m.lmx"), "m.lmx " + noFile, false, false,
         row},
        {"schedule row of a text", "Data/Text/t.lag", {}, open(ftText, "t.lag"), "t.lag " + noFile, false, false,
         row},
        {"save: picture", "Data/Image/logo.bmp", {}, build(ftImage, "logo.bmp"), "logo.bmp " + noFile},
        {"save: animation", "Data/Movie/m.lmx", {}, build(ftFrame, "m.lmx"), "m.lmx " + noFile},
        {"save: text bitmap", "Data/Text/t.bzp", {}, build(ftText, "t.lag"), "t.lag " + noFile},
        {"transfer: animation", "Data/Movie/m.lmx", build(ftFrame, "m.lmx"),
         [&protocol](LookUpTest &t) { SignDataTransfer(t.schedule, protocol).CheckSignData(QString()); },
         "m.lmx " + noFile},
        {"preview: picture", "Data/Image/logo.bmp", {}, previewOf(PreviewKind::Image, "logo.bmp"),
         "logo.bmp " + noFile},
        {"preview: animation", "Data/Movie/m.lmx", {}, previewOf(PreviewKind::Movie, "m.lmx"), "m.lmx " + noFile},
        {"preview: text bitmap", "Data/Text/t.bzp", {}, previewOf(PreviewKind::Text, "t.lag"), "t.lag " + noFile},
        {"preview: message page", "Sys/Message1.bmp", {}, previewOf(PreviewKind::FirstPage, "Message1"),
         "Message1 " + noFile},
        {"content choice: text layout", "Data/Text/t.rbc", {},
         [](LookUpTest &t) {
             // chooseFile answers as if t.lag had been picked in a dialog, and the empty
             // renderTextBitmap skips rendering, so only the layout t.rbc is looked up.
             ContentChoice choice(t.schedule);
             choice.chooseFile = [&t](const ModalSeam::FileRequest &) { return t.path(QStringLiteral("Data/Text/t.lag")); };
             choice.renderTextBitmap = [](const QString &) {};
             choice.ChooseContentFile(ftText, QString(), 1);
         },
         QString()},
        {"modify: picture", "Data/Image/logo.bmp", {}, modify(ftImage, "logo.bmp"),
         "logo.bmp Can't read file.", false},
        {"modify: text", "Data/Text/t.lag", {}, modify(ftText, "t.lag"), QString(), false},
        {"modify: animation", "Data/Movie/m.lmx", {}, modify(ftFrame, "m.lmx"), QString(), false},
        {"text renderer: side picture", "Data/Image/logo.bmp", {},
         [](LookUpTest &t) {
             // The reporter is passed in, so the renderer's messages reach said. It is the only
             // Korean path, and it expects the Korean missing-file text.
             TFormTextImage::renderTextFile(t.path(QStringLiteral("Data/Text/t.lag")), 6, 2, t.exeDir, &t.reporter);
         },
         QStringLiteral("logo.bmp 파일이 없습니다."), true, true},
        {"sign data build: the schedule's records", "Data/Sch/Show.Sch",
         [](LookUpTest &t) { t.scheduleOf(ftImage, QStringLiteral("logo.bmp")); },
         [](LookUpTest &t) { t.schedule.SignData.BuildSignData(t.setup.LastSchName); }, "Show.Sch " + noFile},
        {"sign selector: the sign's schedule", "Data/Sch/Show.Sch",
         [](LookUpTest &t) { t.scheduleOf(ftImage, QStringLiteral("logo.bmp")); },
         [](LookUpTest &t) {
             // The board record names Show.Sch, which before wrote as a one-picture schedule.
             _STSignBoard board;
             board.BoardName = QStringLiteral("Gate");
             board.SchFileName = QStringLiteral("Show.Sch");
             board.BoardSize = QStringLiteral("0206");
             ASSERT_TRUE(writeAll(t.path(QStringLiteral("Sys/Signs.Ssf")), board.serialize()));
             SignList signs;
             // The sign list must load, or the click never reaches the spoilt schedule.
             ASSERT_EQ(signs.load(t.path(QStringLiteral("Sys/Signs.Ssf"))), SignList::LoadResult::Ok);
             ScheduleCommands commands(t.schedule);
             SignSelector(t.schedule, commands, signs).cbSignClick(0, QStringLiteral("Gate"));
         },
         "Show.Sch " + noFile},
        {"text editor: side picture", "Data/Image/logo.bmp", {}, editor(false), QString()},
        {"text editor: D-Day picture", "Sys/DDay.bmp", {}, editor(true), QString()},
    };
    // Every path meets each of the three spoils, from freshly built files.
    for (const LookUpPath &p : paths) {
        for (Spoil how : {Spoil::FolderUnreadable, Spoil::TooLarge, Spoil::Missing}) {
            SCOPED_TRACE(std::string(p.name) + ", " + spoilName(how));
            // Rewrites every file, since the previous round spoilt one.
            SetUp();
            if (p.before)
                p.before(*this);
            // Cleared after before so that only the run's own messages are judged.
            reporter.said.clear();
            spoil(how, QLatin1String(p.file));
            p.run(*this);
            // Reopens before the checks so rowName can read the folder, and so the next SetUp
            // finds nothing closed.
            reopen();
            const QString said = reporter.said.join(QLatin1Char('\n'));
            // For "Data/Image/logo.bmp", name is "logo.bmp" and folder is "Data/Image", so the
            // message must contain "Data/Image cannot be read: " followed by the system text for
            // EACCES.
            const QString name = QFileInfo(QLatin1String(p.file)).fileName();
            const QString folder = QFileInfo(QLatin1String(p.file)).path();
            switch (how) {
            case Spoil::FolderUnreadable:
                EXPECT_TRUE(said.contains(folder + (p.korean ? QStringLiteral(" 폴더를 읽을 수 없습니다: ")
                                                             : QStringLiteral(" cannot be read: "))
                                          + systemError(EACCES, p.korean)))
                    << said.toStdString();
                if (p.rowName) {
                    EXPECT_EQ(p.rowName(*this), name);
                }
                break;
            case Spoil::TooLarge:
                if (p.readsTheFile) {
                    EXPECT_TRUE(said.contains(name)) << said.toStdString();
                    // Accepts any of three wordings for the size limit.
                    EXPECT_TRUE(said.contains(QStringLiteral("too large")) || said.contains(QStringLiteral("larger than"))
                                || said.contains(QStringLiteral("너무 큽니다")))
                        << said.toStdString();
                }
                if (p.rowName) {
                    EXPECT_EQ(p.rowName(*this), name);
                }
                break;
            case Spoil::Missing:
                // An empty missingSaid means the path must not claim the file is missing at all.
                if (p.missingSaid.isEmpty())
                    EXPECT_FALSE(said.contains(noFile)) << said.toStdString();
                else
                    EXPECT_TRUE(said.contains(p.missingSaid)) << said.toStdString();
                break;
            }
            // An unreadable folder or an over-size file must never be told as missing, in English
            // or in Korean.
            if (how != Spoil::Missing) {
                EXPECT_FALSE(said.contains(noFile) || said.contains(QStringLiteral("파일이 없습니다")))
                    << said.toStdString();
            }
            TearDown();
        }
    }
}
