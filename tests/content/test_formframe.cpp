#include "common/accessiblenamer.h"
#include "common/buttonaccessible.h"
#include "common/messageboxrequest.h"
#include "common/modalseam.h"
#include "common/setup.h"
#include "common/virtualtimesource.h"
#include "common/workingfolders.h"
#include "content/formframe.h"
#include "platform/foldernames.h"
#include "platform/launcher.h"
#include "platform/systemerror.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>

#include "answeredmodals.h"
#include "support/screenshot.h"

namespace {

class FrameEditorTest : public AnsweredModalsTest
{
protected:
    void SetUp() override
    {
        // Every folder path hangs off this directory, so SetUp stops if it could not be made.
        ASSERT_TRUE(dir.isValid());
        // The root carries a trailing separator; the launch test expects the image folder plus '/'
        // as the working folder.
        folders = WorkingFolders(dir.path() + QLatin1Char('/'));
        folders.make();
        // With these module counts the tests expect a 96 x 32 preview, the size image() draws by
        // default.
        setup.ModuleWidth = 6;
        setup.ModuleHeight = 2;
        setup.PaintProgram = QStringLiteral("mtpaint");
        // The messages below are checked in Korean; both languages are checked apart.
        setup.LangCode = QStringLiteral("kor");
        // Dialogs go to the queued answers before the editor exists.
        answerModals();
        // Launches are recorded instead of run; returning true reports each one as started.
        Launcher::setRecorder([this](const Launcher::Call &c) {
            launches << c;
            return true;
        });
        time.setQuietMs(0);
        // The editor has no parent widget and reads time from the virtual source.
        editor = std::make_unique<TFormFrame>(setup, folders, nullptr, time);
    }
    void TearDown() override
    {
        // The editor goes first, while the seam and recorder it used are still in place.
        editor.reset();
        ModalSeam::reset();
        Launcher::setRecorder({});
    }

    // Writes a solid-colour BMP into the image folder; passing another size lets a test check that
    // pictures of the wrong size are refused.
    QString image(const QString &name, QColor colour, QSize size = QSize(96, 32))
    {
        const QString path = folders.path(folders.ImageDir) + QLatin1Char('/') + name;
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        EXPECT_TRUE(img.save(path, "BMP"));
        return path;
    }
    // Only builds the path; no file is made.
    QString movie(const QString &name) const { return folders.path(folders.MovieDir) + QLatin1Char('/') + name; }
    // Pictures are filled in one colour, so any pixel tells which frame is shown.
    QRgb shown() const { return editor->previewImage().pixel(3, 3); }

    QTemporaryDir dir;
    WorkingFolders folders;
    _STSetup setup;
    VirtualTimeSource time;
    std::unique_ptr<TFormFrame> editor;
    QList<Launcher::Call> launches;
};

} // namespace

TEST_F(FrameEditorTest, ANewListHasOnlyItsNameAndClosesWithoutAQuestion)
{
    EXPECT_EQ(editor->list().lines, QStringList{QStringLiteral("NewFrame.frm")});
    EXPECT_EQ(editor->CurFrameName, QStringLiteral("NewFrame.frm"));
    EXPECT_TRUE(editor->FrameFileName.isEmpty());
    EXPECT_FALSE(editor->FrameSaved);
    EXPECT_EQ(editor->PreviewWidth, 96);
    EXPECT_EQ(editor->PreviewHeight, 32);

    // With no frames, checking the preview button is undone at once and no preview starts.
    auto *preview = editor->findChild<QToolButton *>(QStringLiteral("sbFramePreview"));
    ASSERT_TRUE(preview);
    preview->setChecked(true);
    EXPECT_FALSE(preview->isChecked());
    EXPECT_FALSE(editor->previewRunning());
    // On a list holding only its name, these handlers change nothing and open no file dialog.
    editor->sbFrameDeleteClick();
    editor->sbFrameUpClick();
    editor->sbFrameDownClick();
    editor->sbImageOpenClick();
    EXPECT_EQ(editor->list().count(), 1);
    EXPECT_TRUE(fileRequests.isEmpty());

    // An empty unsaved list closes with OK and asks nothing.
    editor->BitBtnOkClick();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(editor->closedWithOk());
}

TEST_F(FrameEditorTest, SaveAsksForAFrameListNameOnceAndWritesTheFileByHand)
{
    // One picture lies in the image folder and one outside it; the saved file stores the first
    // relative to the root and the second by its full path.
    const QString one = image(QStringLiteral("one.bmp"), Qt::red);
    QTemporaryDir outside;
    const QString two = outside.filePath(QStringLiteral("two.bmp"));
    ASSERT_TRUE(QFile::copy(one, two));
    files << one;
    editor->sbNewSubFrameClick();
    files << two;
    editor->sbNewSubFrameClick();
    ASSERT_EQ(editor->list().lines, (QStringList{"NewFrame.frm", one, two}));
    EXPECT_FALSE(editor->FrameSaved);

    // The dialog offers frame lists only; a name of another kind gets ".ffd".
    files << movie(QStringLiteral("clip.lmx"));
    // The dialog returns clip.lmx, which is not a frame list, so ".ffd" is added to give
    // clip.lmx.ffd.
    ASSERT_TRUE(editor->sbSaveFrameClick());
    const ModalSeam::FileRequest &request = fileRequests.last();
    EXPECT_TRUE(request.save);
    EXPECT_TRUE(request.filter.contains(QStringLiteral("*.ffd")));
    EXPECT_FALSE(request.filter.contains(QStringLiteral("lmx"), Qt::CaseInsensitive));
    EXPECT_EQ(request.folder, folders.path(folders.MovieDir));
    const QString saved = movie(QStringLiteral("clip.lmx.ffd"));
    // The first line is the bare name, each frame follows on a tab-indented line, and every line
    // ends in CRLF.
    EXPECT_EQ(readAll(saved), QByteArray("clip.lmx.ffd\r\n\tData/Image/one.bmp\r\n\t") + two.toUtf8() + "\r\n");
    EXPECT_FALSE(QFile::exists(movie(QStringLiteral("clip.lmx"))));
    EXPECT_EQ(editor->CurFrameName, saved);
    EXPECT_EQ(editor->FrameFileName, saved);
    // The name line takes the saved file's name without its folder.
    EXPECT_EQ(editor->list().lines[0], QStringLiteral("clip.lmx.ffd"));
    EXPECT_TRUE(editor->FrameSaved);

    // Saved again without a dialog.
    const int asked = int(fileRequests.size());
    editor->selectLine(2);
    editor->sbFrameUpClick();
    EXPECT_TRUE(editor->sbSaveFrameClick());
    EXPECT_EQ(int(fileRequests.size()), asked);
    EXPECT_EQ(readAll(saved), QByteArray("clip.lmx.ffd\r\n\t") + two.toUtf8() + "\r\n\tData/Image/one.bmp\r\n");

    // Reopened, the relative path is the same picture again.
    TFormFrame other(setup, folders, nullptr, time);
    // The relative path read back resolves to the same full path of one.
    ASSERT_TRUE(other.LoadFrameFile(saved));
    EXPECT_EQ(other.list().lines, (QStringList{"clip.lmx.ffd", two, one}));
    EXPECT_TRUE(other.FrameSaved);
}

TEST_F(FrameEditorTest, SavingOverAnExistingFileAsksFirst)
{
    files << image(QStringLiteral("one.bmp"), Qt::red);
    editor->sbNewSubFrameClick();
    const QString target = movie(QStringLiteral("old.ffd"));
    writeAll(target, "keep me\r\n");

    files << target;
    // The first answer declines the overwrite, so the file keeps its bytes and the editor stays
    // unsaved under its old name.
    answers << MbSecond; // "No"
    EXPECT_FALSE(editor->sbSaveFrameClick());
    EXPECT_EQ(readAll(target), QByteArray("keep me\r\n"));
    ASSERT_EQ(messages.size(), 1);
    // The question starts with the file's name.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("old.ffd")));
    EXPECT_FALSE(editor->FrameSaved);
    EXPECT_EQ(editor->CurFrameName, QStringLiteral("NewFrame.frm"));

    files << target;
    // The first answer accepts, and the list's own name is written over the old content.
    answers << MbFirst;
    EXPECT_TRUE(editor->sbSaveFrameClick());
    EXPECT_TRUE(readAll(target).startsWith("old.ffd\r\n\t"));
}

// A list an older installation wrote names its pictures with backslashes and
// in other letters than the files have; saved under a name that differs from
// it only in case, the list there is asked about and written over.
TEST_F(FrameEditorTest, AnOlderInstallationsListInOtherLettersOpensAndIsSavedOver)
{
    const QString one = image(QStringLiteral("ONE.BMP"), Qt::red);
    const QString list = movie(QStringLiteral("OLD.FFD"));
    // Backslashes and lower case on a case-exact disk; loading still finds ONE.BMP.
    writeAll(list, "OLD.FFD\r\n\tdata\\image\\one.bmp\r\n");
    ASSERT_TRUE(editor->LoadFrameFile(list));
    EXPECT_EQ(editor->list().lines, (QStringList{"OLD.FFD", one}));

    TFormFrame other(setup, folders, nullptr, time);
    files << one;
    other.sbNewSubFrameClick();
    // The dialog names old.ffd, but the question names the existing OLD.FFD. Only that one file is
    // left, rewritten with forward slashes and the picture's real letters.
    files << movie(QStringLiteral("old.ffd"));
    answers << MbFirst;
    ASSERT_TRUE(other.sbSaveFrameClick());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("OLD.FFD")));
    EXPECT_EQ(QDir(folders.path(folders.MovieDir)).entryList(QDir::Files), QStringList{"OLD.FFD"});
    EXPECT_EQ(readAll(list), QByteArray("OLD.FFD\r\n\tData/Image/ONE.BMP\r\n"));
}

TEST_F(FrameEditorTest, YesToTheSaveQuestionCountsOnlyWhenTheSaveWorked)
{
    files << image(QStringLiteral("one.bmp"), Qt::red);
    editor->sbNewSubFrameClick();
    // A folder cannot be written as a file.
    const QString blocked = movie(QStringLiteral("blocked.ffd"));
    // A directory in place of the file makes the write fail.
    ASSERT_TRUE(QDir().mkpath(blocked));
    files << blocked;
    // Yes to saving and yes to overwriting gives three messages: the two questions and the
    // failure.
    answers << MbFirst /* save? */ << MbFirst /* overwrite? */;
    // QuerySave reports false because the save failed, even though the answer was yes.
    EXPECT_FALSE(editor->QuerySave(0));
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[2], QStringLiteral("blocked.ffd 파일을 저장할 수 없습니다."));
    EXPECT_FALSE(editor->FrameSaved);
    EXPECT_EQ(editor->CurFrameName, QStringLiteral("NewFrame.frm"));

    // Closing with OK: the same failure keeps the editor open.
    editor->show();
    files << blocked;
    answers << MbFirst << MbFirst;
    editor->BitBtnOkClick();
    EXPECT_TRUE(editor->isVisible());
    // "No" drops the list; Cancel closes without a question.
    answers << MbSecond;
    editor->BitBtnOkClick();
    EXPECT_FALSE(editor->isVisible());
    editor->show();
    const qsizetype asked = messages.size();
    // Cancel closes without adding any message.
    editor->btnCancelClick();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(messages.size(), asked);
}

TEST_F(FrameEditorTest, ListsThatCannotBeReadLeaveTheOldListAsItWas)
{
    const QString one = image(QStringLiteral("one.bmp"), Qt::red);
    const QString good = movie(QStringLiteral("good.ffd"));
    writeAll(good, "good.ffd\r\n\tData/Image/one.bmp\r\n");
    ASSERT_TRUE(editor->LoadFrameFile(good));
    const QStringList before = editor->list().lines;
    EXPECT_EQ(before, (QStringList{"good.ffd", one}));

    // pictureFolderError is an errno value that reading the pictures' folder is made to fail with.
    struct Case {
        const char *what;
        QByteArray bytes;
        QString message;
        int pictureFolderError = 0; // reading the pictures' folder fails with it
    };
    // Each case must give exactly its one message and leave the lines, CurFrameName and
    // FrameFileName of good.ffd. Three tabs mark a line two levels too deep, which makes the file
    // not a frame file.
    const Case cases[] = {
        {"second frame missing", "x.ffd\r\n\tData/Image/one.bmp\r\n\tData/Image/gone.bmp\r\n",
         QStringLiteral("gone.bmp 파일이 없습니다.")},
        // It may hold the pictures: not "missing", the folder is named.
        {"the pictures' folder cannot be read", "x.ffd\r\n\tData/Image/one.bmp\r\n",
         QStringLiteral("Data/Image 폴더를 읽을 수 없습니다: 권한이 없습니다"), EACCES},
        {"two levels too deep", "x.ffd\r\n\tData/Image/one.bmp\r\n\t\t\tData/Image/one.bmp\r\n",
         QStringLiteral("x.ffd 파일은 프레임 파일이 아닙니다.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const QString path = movie(QStringLiteral("x.ffd"));
        writeAll(path, c.bytes);
        const QString pictures = QFileInfo(one).absolutePath();
        if (c.pictureFolderError)
            FolderNames::setReadFailure([&](const QString &read) { return read == pictures ? c.pictureFolderError : 0; });
        EXPECT_FALSE(editor->LoadFrameFile(path));
        FolderNames::setReadFailure(nullptr);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(editor->list().lines, before);
        EXPECT_EQ(editor->CurFrameName, good);
        EXPECT_EQ(editor->FrameFileName, good);
    }
}

TEST_F(FrameEditorTest, PreviewShowsEachFrameOnTheTimerAndStopsOnTheLast)
{
    const QString red = image(QStringLiteral("r.bmp"), Qt::red);
    const QString green = image(QStringLiteral("g.bmp"), Qt::green);
    const QString yellow = image(QStringLiteral("y.bmp"), Qt::yellow);
    // Three paths joined by newlines stand for a multiple choice in one dialog and add three
    // frames, so the count is 4 with the name line.
    files << (red + QLatin1Char('\n') + green + QLatin1Char('\n') + yellow);
    editor->sbNewSubFrameClick();
    ASSERT_EQ(editor->list().count(), 4);
    // The last picture taken is shown until the first frame comes.
    const QRgb last = qRgb(255, 255, 0);
    auto *button = editor->findChild<QToolButton *>(QStringLiteral("sbFramePreview"));
    button->setChecked(true);
    ASSERT_TRUE(editor->previewRunning());

    struct Step {
        qint64 at;
        QRgb colour;
    };
    // 10 ms to the first frame, then 40 ms a frame at the opening speed.
    const Step steps[] = {{9, last}, {10, qRgb(255, 0, 0)}, {49, qRgb(255, 0, 0)}, {50, qRgb(0, 255, 0)},
                          {89, qRgb(0, 255, 0)}, {90, qRgb(255, 255, 0)}};
    // Step times are measured from here. The first frame comes at 10 ms, then one frame every 40
    // ms: red from 10 to 49, green from 50 to 89, yellow at 90. After that the preview stops and
    // the button unchecks.
    const qint64 start = time.nowMs();
    EXPECT_EQ(shown(), last);
    for (const Step &s : steps) {
        // Advancing by the difference makes each step's time absolute, not cumulative.
        time.advance(start + s.at - time.nowMs());
        EXPECT_EQ(shown(), s.colour) << s.at;
    }
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(editor->previewRunning());

    // After New (speed 5) the frames come 70 ms apart; a missing frame stops it.
    editor->FrameSaved = true;
    editor->sbNewFrameClick();
    files << (red + QLatin1Char('\n') + green);
    editor->sbNewSubFrameClick();
    // Green goes after it was added. At 10 + 70 = 80 ms the preview reaches it, reports it missing
    // and stops; at 79 ms it is still running with no message.
    ASSERT_TRUE(QFile::remove(green));
    button->setChecked(true);
    const qint64 again = time.nowMs();
    time.advance(10);
    EXPECT_EQ(shown(), qRgb(255, 0, 0));
    time.advance(69);
    EXPECT_TRUE(editor->previewRunning());
    EXPECT_TRUE(messages.isEmpty());
    time.advance(1);
    EXPECT_EQ(time.nowMs() - again, 80);
    EXPECT_FALSE(editor->previewRunning());
    EXPECT_EQ(messages, QStringList{QStringLiteral("g.bmp 파일이 없습니다.")});
}

TEST_F(FrameEditorTest, AddPutsSeveralFilesAfterTheSelectionAndCancelTakesNothing)
{
    // Six same-sized pictures: three added first, then three inserted.
    QStringList p;
    for (const char *n : {"1", "2", "3", "a", "b", "c"})
        p << image(QString::fromLatin1(n) + QStringLiteral(".bmp"), Qt::red);
    files << (p[0] + QLatin1Char('\n') + p[1] + QLatin1Char('\n') + p[2]);
    editor->sbNewSubFrameClick();
    editor->selectLine(2);
    files << (p[3] + QLatin1Char('\n') + p[4] + QLatin1Char('\n') + p[5]);
    editor->sbNewSubFrameClick();
    EXPECT_EQ(editor->list().lines, (QStringList{"NewFrame.frm", p[0], p[1], p[3], p[4], p[5], p[2]}));
    EXPECT_EQ(editor->list().selected, 5);

    // Cancelled: nothing is added; with two frames after it the line is selected again.
    editor->FrameSaved = true;
    editor->selectLine(2);
    editor->sbNewSubFrameClick();
    EXPECT_EQ(editor->list().count(), 7);
    EXPECT_EQ(editor->list().selected, 2);
    EXPECT_FALSE(editor->FrameSaved);

    // A picture of another size is not taken.
    const QString big = image(QStringLiteral("big.bmp"), Qt::red, QSize(128, 32));
    files << big;
    editor->sbImageOpenClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("이미지 사이즈가 다릅니다.")});
    EXPECT_EQ(editor->list().lines[2], p[1]);
}

TEST_F(FrameEditorTest, ImageEditOpensTheSelectedFrameOrABlankBoard)
{
    // With no frame selected, a blank board the size of the preview is made in the image folder.
    // It is opened in the configured paint program, and a template of the same size is made in the
    // system folder.
    editor->sbGraphicClick();
    const QString untitled = folders.path(folders.ImageDir) + QStringLiteral("/제목없음.bmp");
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].program, QStringLiteral("mtpaint"));
    EXPECT_EQ(launches[0].arguments, QStringList{untitled});
    EXPECT_EQ(launches[0].workingFolder, folders.path(folders.ImageDir) + QLatin1Char('/'));
    EXPECT_EQ(QImage(untitled).size(), QSize(96, 32));
    EXPECT_EQ(QImage(folders.path(folders.SysDir) + QStringLiteral("/Template.bmp")).size(), QSize(96, 32));

    // A name with a space is passed unchanged as one argument.
    const QString one = image(QStringLiteral("one frame.bmp"), Qt::red);
    files << one;
    editor->sbNewSubFrameClick();
    editor->sbGraphicClick();
    EXPECT_EQ(launches.last().arguments, QStringList{one});
}

// Part of the screenshot run: formframe.png.
TEST_F(FrameEditorTest, DISABLED_Screenshot)
{
    const QString red = image(QStringLiteral("r.bmp"), Qt::red);
    QImage drawn(96, 32, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    // Yellow bands 8 pixels wide on every odd band of columns, in rows 8 to 23, over black.
    for (int x = 0; x < 96; ++x)
        for (int y = 8; y < 24; ++y)
            if ((x / 8) % 2)
                drawn.setPixel(x, y, qRgb(255, 255, 0));
    const QString yellow = folders.path(folders.ImageDir) + QStringLiteral("/stripes.bmp");
    ASSERT_TRUE(drawn.save(yellow, "BMP"));
    files << (red + QLatin1Char('\n') + yellow);
    editor->sbNewSubFrameClick();
    editor->show();
    // The wait lets the window lay out and paint before it is grabbed.
    QTest::qWait(200);
    editor->grab().save(screenshotFile(QStringLiteral("formframe.png")));
}

namespace {

// Hangul syllables occupy U+AC00 to U+D7A3; a text with any of them is taken as Korean.
bool hasSyllables(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

} // namespace

// The editor speaks the language in use: its title, every caption it shows
// (groups, buttons, labels), what a screen reader gets for them, and its
// messages.
TEST_F(FrameEditorTest, CaptionsAndMessagesFollowTheLanguage)
{
    ButtonAccessible::install(); // as the program does at start
    // The English pass runs first and the Korean pass second, each with a newly built editor.
    for (const bool korean : {false, true}) {
        SCOPED_TRACE(korean ? "Korean" : "English");
        setup.LangCode = korean ? QStringLiteral("kor") : QStringLiteral("eng");
        // Accessible names are read in the pass's language; the last line of the test sets Korean
        // back for later tests.
        AccessibleNamer::readCaptionsIn(korean);
        TFormFrame frames(setup, folders, nullptr, time);
        frames.show();
        AccessibleNamer::nameControls(&frames);

        QStringList shown{frames.windowTitle()};
        for (QGroupBox *group : frames.findChildren<QGroupBox *>())
            shown << group->title();
        for (QAbstractButton *button : frames.findChildren<QAbstractButton *>())
            shown << button->text();
        for (QLabel *label : frames.findChildren<QLabel *>())
            shown << label->text();
        QStringList read;
        // The form itself is added so that its own accessible name and description are checked
        // too.
        QList<QWidget *> widgets = frames.findChildren<QWidget *>();
        widgets << &frames;
        for (QWidget *w : widgets) {
            if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w))
                read << face->text(QAccessible::Name) << face->text(QAccessible::Description);
        }
        EXPECT_EQ(hasSyllables(frames.windowTitle()), korean) << frames.windowTitle().toStdString();
        // In English, no caption and no accessible text may hold Hangul; in Korean, nothing is
        // required of them here.
        for (const QString &text : shown + read)
            EXPECT_TRUE(korean || !hasSyllables(text)) << text.toStdString();
        EXPECT_TRUE(shown.contains(korean ? QStringLiteral("미리보기화면") : QStringLiteral("Preview screen")))
            << shown.join(QLatin1Char('|')).toStdString();

        // A message: a frame whose picture is gone.
        messages.clear();
        const QString path = movie(QStringLiteral("lost.ffd"));
        // A list whose only frame is missing gives one message in the pass's language.
        writeAll(path, "lost.ffd\r\n\tData/Image/gone.bmp\r\n");
        EXPECT_FALSE(frames.LoadFrameFile(path));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], korean ? QStringLiteral("gone.bmp 파일이 없습니다.")
                                      : QStringLiteral("gone.bmp: no such file."));
    }
    AccessibleNamer::readCaptionsIn(true);
}
