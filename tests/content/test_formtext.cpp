#include "common/accessiblenamer.h"
#include "common/buttonaccessible.h"
#include "common/keyboardreach.h"
#include "common/modalseam.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "content/formseting.h"
#include "content/formtext.h"
#include "content/formtextposition.h"
#include "content/textfileset.h"
#include "language/filetexts.h"
#include "language/flanguage.h"
#include "language/systemerrortext.h"
#include "platform/foldernames.h"
#include "platform/systemerror.h"
#include "schedule/jpegwriter.h"
#include "schedule/picturefile.h"
#include "schedule/richtexttesthelpers.h"
#include "schedule/rtfreader.h"
#include "schedule/textimage.h"
#include "platform/readablefile.h"
#include "support/failingrename.h"
#include "support/notafile.h"
#include "support/testfiles.h"
#include "support/screenshot.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Message boxes answer from a queue (then "No"); every box is kept.
class BoxReporter : public Reporter
{
public:
    void showStatus(const QString &text, int) override { statuses << text; }
    void addLogLine(const QString &, const QString &) override {}
    int showMessageBox(const MessageBoxRequest &request) override
    {
        boxes << request;
        return answers.isEmpty() ? MbSecond : answers.takeFirst();
    }
    QStringList statuses;
    QList<MessageBoxRequest> boxes;
    QList<int> answers;
};

class TextEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        language.loadBuiltIn(true, QStringLiteral("1.0.0.1"));
        setup.ModuleWidth = 6;
        setup.ModuleHeight = 2;
        setup.FormWidth = 3;
        setup.ShowImageText = true;
        folders = WorkingFolders(dir.path() + QLatin1Char('/'));
        for (const QString &sub : {folders.TextDir, folders.ImageDir, folders.SysDir})
            QDir(dir.path()).mkpath(sub);
        ModalSeam::setFileAnswerer([this](const ModalSeam::FileRequest &r) {
            fileRequests << r;
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        });
    }
    void TearDown() override { ModalSeam::reset(); }

public:

    std::unique_ptr<TFormText> editor()
    {
        return std::make_unique<TFormText>(nullptr, TextEditorContext{setup, language, reporter, folders});
    }
    QString text(const QString &name) const { return folders.path(folders.TextDir + QLatin1Char('/') + name); }
    // Switches the editor to Img|Text and picks a one-colour side picture of that size.
    void pickSidePicture(TFormText &e, QSize size, const QColor &colour, const QString &name)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = folders.path(folders.ImageDir + QLatin1Char('/') + name);
        ASSERT_TRUE(picture.save(path, "BMP"));
        e.cdFormKindClick(fkImgText);
        fileAnswers << path;
        e.SpeedButtonPathClick();
    }
    static void type(QTextEdit *edit, const QString &s, const QColor &colour, int pixels, bool bold = false)
    {
        QTextCharFormat f;
        f.setForeground(colour);
        f.setProperty(QTextFormat::FontPixelSize, pixels);
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        QTextCursor c = edit->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(s, f);
        edit->setTextCursor(c);
    }
    static QString describeFile(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        QTextDocument doc;
        readRichText(f.readAll(), &doc);
        return describeDocument(doc);
    }

protected:
    QTemporaryDir dir;
    _STSetup setup;
    FLanguage language;
    BoxReporter reporter;
    WorkingFolders folders;
    QStringList fileAnswers;
    QList<ModalSeam::FileRequest> fileRequests;
};

// A two-part text: Korean and Latin runs in their own colours, sizes and styles.
void writeTwoParts(TFormText &e)
{
    const int textText = e.findChild<QComboBox *>(QStringLiteral("cdFormKind"))->findData(int(fkTextText));
    ASSERT_GE(textText, 0);
    e.cdFormKindClick(fkTextText);
    ASSERT_EQ(e.layoutKind(), fkTextText);
    TextEditorTest::type(e.part(0), QStringLiteral("오늘 "), QColor(0xFF, 0, 0), 16, true);
    TextEditorTest::type(e.part(0), QStringLiteral("Sale"), QColor(0, 0xFF, 0), 12);
    TextEditorTest::type(e.part(1), QStringLiteral("환영합니다 Welcome"), QColor(0xFF, 0xFF, 0), 13);
    e.ActivePart = 1;
    e.laBackClick(TextLayout::SignColour::Red);
}

bool onlySignColours(const QImage &image, QString *where)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            if (p != 0 && p != 0xFF0000 && p != 0x00FF00 && p != 0xFFFF00) {
                *where = QStringLiteral("%1,%2 = %3").arg(x).arg(y).arg(p, 6, 16, QLatin1Char('0'));
                return false;
            }
        }
    }
    return true;
}

} // namespace

TEST_F(TextEditorTest, NewTextOnTheBoard)
{
    auto e = editor();
    EXPECT_EQ(e->FileName, QStringLiteral("Untitled.rtf"));
    EXPECT_TRUE(e->FilePath.isEmpty());
    EXPECT_EQ(e->layoutKind(), fkNormal);
    EXPECT_EQ(e->part(0)->width(), 96);
    EXPECT_EQ(e->part(0)->height(), 32);
    EXPECT_EQ(e->minimumWidth(), 441);
    EXPECT_EQ(e->sideSize(), 6);
    // The list offers the kinds the settings allow, by caption.
    EXPECT_EQ(e->findChild<QComboBox *>(QStringLiteral("cdFormKind"))->count(), 4);
    setup.ShowImageText = false;
    setup.FormWidth = 2;
    auto narrow = editor();
    const QComboBox *kinds = narrow->findChild<QComboBox *>(QStringLiteral("cdFormKind"));
    ASSERT_EQ(kinds->count(), 2);
    EXPECT_EQ(kinds->itemData(1).toInt(), int(fkTextText));
    // A new text that nobody typed in is left without a question.
    EXPECT_TRUE(e->QuerySave());
    EXPECT_TRUE(reporter.boxes.isEmpty());
    // A new shift is a change to keep as well.
    e->findChild<QSpinBox *>(QStringLiteral("UpDownX"))->setValue(3);
    reporter.answers = {MbSecond};
    EXPECT_TRUE(e->QuerySave());
    EXPECT_EQ(reporter.boxes.size(), 1);
}

TEST_F(TextEditorTest, TwoPartKoreanTextSavedAndReopened)
{
    auto e = editor();
    writeTwoParts(*e);
    fileAnswers << text(QStringLiteral("welcome"));
    ASSERT_TRUE(e->NSaveClick()); // a new text goes to Save As
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_TRUE(fileRequests[0].save);
    EXPECT_EQ(fileRequests[0].suggestedName, QStringLiteral("2x6-"));
    const QString lag = text(QStringLiteral("welcome.lag"));
    EXPECT_EQ(e->FileName, lag);
    EXPECT_EQ(e->FilePath, lag);
    for (const char *ext : {".lag", ".lag2", ".rbc", ".bzp"})
        EXPECT_TRUE(QFile::exists(withExtension(lag, QLatin1String(ext)))) << ext;
    EXPECT_FALSE(QFile::exists(withExtension(lag, QStringLiteral(".lag3"))));

    const QString part1 = describeFile(lag);
    const QString part2 = describeFile(TextFileSet::partPath(lag, 1));
    EXPECT_TRUE(part1.contains(QStringLiteral("\"오늘 \" 굴림체/129 12pt bold #ff0000"))) << part1.toStdString();
    EXPECT_TRUE(part1.contains(QStringLiteral("\"Sale\" 굴림체/129 9pt #00ff00"))) << part1.toStdString();
    EXPECT_TRUE(part2.contains(QStringLiteral("환영합니다 Welcome"))) << part2.toStdString();

    QFile rbc(withExtension(lag, QStringLiteral(".rbc")));
    ASSERT_TRUE(rbc.open(QIODevice::ReadOnly));
    const _STTextForm record = _STTextForm::parse(rbc.readAll());
    EXPECT_EQ(record.FormKind, fkTextText);
    EXPECT_EQ(record.PartCount, 2);
    EXPECT_EQ(record.FormCount, 1);
    EXPECT_EQ(record.SideFormSize, 3);
    EXPECT_EQ(record.BackColor2, QColor(0xFF, 0, 0));

    const QImage bzp(withExtension(lag, QStringLiteral(".bzp")));
    ASSERT_EQ(bzp.size(), QSize(96, 32));
    QString where;
    EXPECT_TRUE(onlySignColours(bzp, &where)) << where.toStdString();
    EXPECT_EQ(bzp.pixel(95, 31) & 0xFFFFFF, 0xFF0000u); // part 2's background

    // Reopened: the same runs with the same attributes, the same layout.
    auto again = editor();
    ASSERT_TRUE(again->LoadTextFile(lag, false));
    EXPECT_EQ(again->layoutKind(), fkTextText);
    EXPECT_EQ(again->sideSize(), 3);
    EXPECT_EQ(again->partBackground(1), QColor(0xFF, 0, 0));
    EXPECT_EQ(TextFileSet::richTextOf(*again->part(0)->document()), TextFileSet::richTextOf(*e->part(0)->document()));
    EXPECT_EQ(TextFileSet::richTextOf(*again->part(1)->document()), TextFileSet::richTextOf(*e->part(1)->document()));
    EXPECT_EQ(again->FileName, lag);
    EXPECT_FALSE(again->previewImage().isNull());
    // Nothing changed: closing asks nothing; Save writes the same bytes.
    EXPECT_TRUE(again->QuerySave());
    const QString before = describeFile(lag);
    again->part(0)->document()->setModified(true);
    ASSERT_TRUE(again->NSaveClick());
    EXPECT_EQ(describeFile(lag), before);
    EXPECT_EQ(fileRequests.size(), 1); // no second dialog
}

TEST_F(TextEditorTest, SaveQuestionAnswers)
{
    struct Row {
        const char *what;
        QList<int> answers;
        QString file; // the Save As dialog's answer
        bool goesOn;
        bool saved;
    } rows[] = {
        {"yes and saved", {MbFirst}, QStringLiteral("asked"), true, true},
        {"yes but the dialog cancelled", {MbFirst}, QString(), false, false},
        {"no", {MbSecond}, QString(), true, false},
        {"cancel", {MbThird}, QString(), false, false},
        {"box closed", {MbClosed}, QString(), false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        auto e = editor();
        e->showApplyButton();
        e->findChild<QToolButton *>(QStringLiteral("SBCheck"))->setChecked(true);
        // Any part in use that changed counts, part 2 as well as part 1.
        e->cdFormKindClick(fkTextText);
        type(e->part(1), QStringLiteral("바뀜"), Qt::yellow, 12);
        reporter.boxes.clear();
        reporter.answers = r.answers;
        fileAnswers.clear();
        if (!r.file.isEmpty())
            fileAnswers << text(r.file + QStringLiteral(".lag"));
        EXPECT_EQ(e->QuerySave(), r.goesOn);
        ASSERT_EQ(reporter.boxes.size(), 1);
        EXPECT_EQ(reporter.boxes[0].text, QStringLiteral("\r\n") + language.message(1) + QStringLiteral("\r\n"));
        EXPECT_EQ(reporter.boxes[0].buttons, 3);
        EXPECT_EQ(QFile::exists(text(QStringLiteral("asked.lag2"))), r.saved);
        EXPECT_EQ(e->applied(), r.goesOn);
        // The text is still there when the user did not let it go.
        EXPECT_EQ(e->part(1)->toPlainText(), QStringLiteral("바뀜"));
        QFile::remove(text(QStringLiteral("asked.lag2")));
    }
}

TEST_F(TextEditorTest, SaveAsOverAnExistingTextAsksFirst)
{
    const QString lag = text(QStringLiteral("old.lag"));
    {
        auto first = editor();
        type(first->part(0), QStringLiteral("예전"), Qt::yellow, 12);
        fileAnswers << lag;
        ASSERT_TRUE(first->NSaveAsClick());
    }
    const QString oldText = describeFile(lag);
    auto e = editor();
    type(e->part(0), QStringLiteral("새 문안"), Qt::red, 12);

    fileAnswers << lag;
    reporter.answers = {MbSecond};
    EXPECT_FALSE(e->NSaveAsClick());
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(QStringLiteral("old.lag")));
    EXPECT_EQ(describeFile(lag), oldText);
    EXPECT_EQ(e->FileName, QStringLiteral("Untitled.rtf"));

    fileAnswers << lag;
    reporter.answers = {MbFirst};
    EXPECT_TRUE(e->NSaveAsClick());
    EXPECT_TRUE(describeFile(lag).contains(QStringLiteral("새 문안")));
    EXPECT_EQ(e->FileName, lag);
}

// A three-part text an older installation saved in capitals, opened by the
// name a schedule row gives it and saved with two parts: the files there are
// written over under their own names, the third part goes with the old set,
// and no file is written beside one that differs only in case. Save As to
// that name in other letters asks first, as over any existing text.
TEST_F(TextEditorTest, ATextInCapitalsIsSavedOverItsOwnFiles)
{
    auto names = [&] {
        QStringList all = QDir(folders.path(folders.TextDir)).entryList(QDir::Files | QDir::Hidden);
        all.sort();
        return all;
    };
    {
        auto first = editor();
        first->cdFormKindClick(fkTextTextText);
        type(first->part(0), QStringLiteral("하나"), Qt::yellow, 12);
        type(first->part(1), QStringLiteral("둘"), Qt::yellow, 12);
        type(first->part(2), QStringLiteral("셋"), Qt::yellow, 12);
        fileAnswers << text(QStringLiteral("TXT.LAG"));
        ASSERT_TRUE(first->NSaveAsClick());
    }
    // As the older installation named them (the path as spelt, not looked up).
    const QString folder = folders.ExeDir + folders.TextDir + QStringLiteral("/TXT");
    for (const char *ext : {".LAG2", ".LAG3", ".RBC"})
        ASSERT_TRUE(QFile::rename(folder + QString::fromLatin1(ext).toLower(), folder + QLatin1String(ext)));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral(".bzp")));
    ASSERT_EQ(names(), (QStringList{"TXT.LAG", "TXT.LAG2", "TXT.LAG3", "TXT.RBC"}));

    // A new two-part text saved as txt.lag: that is TXT.LAG, so Save As asks.
    const QString lower = folders.ExeDir + folders.TextDir + QStringLiteral("/txt.lag");
    auto e = editor();
    ASSERT_TRUE(e->LoadTextFile(lower, false));
    EXPECT_EQ(e->layoutKind(), fkTextTextText);
    EXPECT_EQ(e->part(2)->toPlainText(), QStringLiteral("셋"));
    reporter.answers = {MbFirst}; // told that the loaded text goes: go on
    e->cdFormKindClick(fkTextText);
    ASSERT_EQ(reporter.boxes.size(), 1);
    reporter.boxes.clear();
    type(e->part(0), QStringLiteral("첫"), Qt::yellow, 12);
    type(e->part(1), QStringLiteral("새"), Qt::red, 12);
    fileAnswers << lower;
    reporter.answers = {MbFirst};
    ASSERT_TRUE(e->NSaveAsClick());
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(QStringLiteral("txt.lag")));
    EXPECT_EQ(names(), (QStringList{"TXT.LAG", "TXT.LAG2", "TXT.RBC", "txt.bzp"}));
    EXPECT_TRUE(describeFile(text(QStringLiteral("TXT.LAG2"))).contains(QStringLiteral("새")));
    QFile rbc(text(QStringLiteral("TXT.RBC")));
    ASSERT_TRUE(rbc.open(QIODevice::ReadOnly));
    EXPECT_EQ(_STTextForm::parse(rbc.readAll()).PartCount, 2);

    // Opened again and changed: Save writes over the same files.
    auto again = editor();
    ASSERT_TRUE(again->LoadTextFile(lower, false));
    EXPECT_EQ(again->part(1)->toPlainText(), QStringLiteral("새"));
    type(again->part(1), QStringLiteral("!"), Qt::red, 12);
    ASSERT_TRUE(again->NSaveClick());
    EXPECT_EQ(names(), (QStringList{"TXT.LAG", "TXT.LAG2", "TXT.RBC", "txt.bzp"}));
    EXPECT_TRUE(describeFile(text(QStringLiteral("TXT.LAG2"))).contains(QStringLiteral("새!")));

    // The folder cannot be read (a disk error): the files are not "missing"
    // and nothing goes in beside them; the open and the save say why.
    const QString textFolder = QFileInfo(lower).absolutePath();
    FolderNames::setReadFailure([textFolder](const QString &read) { return read == textFolder ? EIO : 0; });
    auto blind = editor();
    EXPECT_FALSE(blind->LoadTextFile(lower, false));
    EXPECT_TRUE(blind->lastError().contains(systemError(EIO))) << blind->lastError().toStdString();
    type(again->part(1), QStringLiteral("?"), Qt::red, 12);
    reporter.boxes.clear();
    EXPECT_FALSE(again->NSaveClick());
    FolderNames::setReadFailure(nullptr);
    ASSERT_EQ(reporter.boxes.size(), 1);
    // In the language in use, the system's words too.
    EXPECT_TRUE(reporter.boxes[0].text.contains(systemErrorText(EIO, builtInLanguage(true))))
        << reporter.boxes[0].text.toStdString();
    EXPECT_EQ(names(), (QStringList{"TXT.LAG", "TXT.LAG2", "TXT.RBC", "txt.bzp"}));
    EXPECT_TRUE(describeFile(text(QStringLiteral("TXT.LAG2"))).contains(QStringLiteral("새!")));
}

TEST_F(TextEditorTest, FailedSaveIsReportedAndChangesNothing)
{
    const QString lag = text(QStringLiteral("blocked.lag"));
    const FailingRename refused(withExtension(lag, QStringLiteral(".bzp")));
    auto e = editor();
    type(e->part(0), QStringLiteral("저장 안 됨"), Qt::yellow, 12);
    fileAnswers << lag;
    EXPECT_FALSE(e->NSaveAsClick());
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(QStringLiteral("blocked.bzp")));
    EXPECT_FALSE(QFile::exists(lag));
    EXPECT_FALSE(QFile::exists(withExtension(lag, QStringLiteral(".rbc"))));
    EXPECT_EQ(e->FileName, QStringLiteral("Untitled.rtf"));
    // The text is still unsaved: the question comes and "Yes" with a failing save keeps it.
    reporter.answers = {MbFirst};
    fileAnswers << lag;
    EXPECT_FALSE(e->QuerySave());
}

TEST_F(TextEditorTest, LoadMendsWhatTheFilesLack)
{
    // No record beside the text: a note, and a record of the editor's settings.
    const QString lag = text(QStringLiteral("bare.lag"));
    QFile f(lag);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2\\'c3\\'bc;}}"
            "\\f0\\fs18 \\'be\\'c8\\'b3\\'e7}");
    f.close();
    auto e = editor();
    ASSERT_TRUE(e->LoadTextFile(lag, false));
    EXPECT_TRUE(reporter.statuses.contains(language.message(54)));
    EXPECT_TRUE(QFile::exists(withExtension(lag, QStringLiteral(".rbc"))));
    EXPECT_EQ(e->part(0)->toPlainText(), QStringLiteral("안녕"));

    // A background that is none of the four colours shows as black; an
    // unknown kind opens as the first; a missing part fails the load.
    _STTextForm odd;
    odd.FormKind = 7;
    odd.FormCount = 1;
    odd.PartCount = 1;
    odd.BackColor1 = QColor(0x12, 0x34, 0x56);
    QFile r(withExtension(lag, QStringLiteral(".rbc")));
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    r.write(odd.serialize().left(40)); // short: the rest reads as zero
    r.close();
    auto second = editor();
    ASSERT_TRUE(second->LoadTextFile(lag, false));
    EXPECT_EQ(second->layoutKind(), fkNormal);
    EXPECT_EQ(second->partBackground(0), QColor(Qt::black));

    odd.FormKind = fkTextText;
    odd.PartCount = 2;
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    r.write(odd.serialize());
    r.close();
    auto third = editor();
    EXPECT_FALSE(third->LoadTextFile(lag, false)); // bare.lag2 is missing
    EXPECT_TRUE(third->lastError().contains(QStringLiteral("bare.lag2")));
    EXPECT_FALSE(editor()->LoadTextFile(text(QStringLiteral("none.lag")), false));
}

TEST_F(TextEditorTest, DDayFormWritesItsFixedFiles)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(0, 0xFF, 0));
    ASSERT_TRUE(picture.save(folders.path(folders.SysDir + QStringLiteral("/DDay.bmp")), "BMP"));
    auto e = editor();
    e->NDDayClick();
    ASSERT_TRUE(e->ddayOn());
    EXPECT_EQ(e->part(1)->width(), 64);
    EXPECT_FALSE(e->part(0)->isVisibleTo(e.get()));
    type(e->part(1), QStringLiteral("D-100 수능"), Qt::yellow, 12);
    e->ActivePart = 1;
    e->laBackClick(TextLayout::SignColour::Lime);
    ASSERT_TRUE(e->NSaveClick());
    EXPECT_TRUE(fileRequests.isEmpty()); // no dialog
    const QString lag2 = folders.path(QStringLiteral("Data/DDay.lag2"));
    EXPECT_TRUE(describeFile(lag2).contains(QStringLiteral("D-100 수능")));
    EXPECT_FALSE(QFile::exists(folders.path(QStringLiteral("Data/DDay.lag"))));
    QFile rbc(folders.path(QStringLiteral("Data/DDay.rbc")));
    ASSERT_TRUE(rbc.open(QIODevice::ReadOnly));
    const _STTextForm record = _STTextForm::parse(rbc.readAll());
    EXPECT_EQ(record.PartCount, 2);
    EXPECT_EQ(record.SideFormSize, 2);
    EXPECT_EQ(record.BackColor2, QColor(0, 0xFF, 0));
    const QImage bzp(folders.path(QStringLiteral("Data/DDay.bzp")));
    ASSERT_EQ(bzp.size(), QSize(96, 32));
    EXPECT_EQ(bzp.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);  // the picture
    EXPECT_EQ(bzp.pixel(0, 31) & 0xFFFFFF, 0x000000u); // black below it

    // Opened again through the D-Day load; New asks and leaves the form.
    auto again = editor();
    ASSERT_TRUE(again->LoadTextFile(lag2, true));
    EXPECT_TRUE(again->ddayOn());
    EXPECT_EQ(again->part(1)->toPlainText(), QStringLiteral("D-100 수능"));
    EXPECT_EQ(again->partBackground(1), QColor(0, 0xFF, 0));
    type(again->part(1), QStringLiteral("!"), Qt::yellow, 12);
    reporter.answers = {MbSecond};
    again->NNewClick();
    EXPECT_EQ(reporter.boxes.size(), 1);
    EXPECT_FALSE(again->ddayOn());
    EXPECT_EQ(again->layoutKind(), fkNormal);
    EXPECT_TRUE(again->part(0)->toPlainText().isEmpty());
}

// The D-Day files an older installation left in capitals are the D-Day set:
// read, and written over under their names.
TEST_F(TextEditorTest, DDayFilesInCapitalsAreTheDDaySet)
{
    {
        auto first = editor();
        first->NDDayClick();
        type(first->part(1), QStringLiteral("D-1"), Qt::yellow, 12);
        ASSERT_TRUE(first->NSaveClick());
    }
    const QString data = folders.ExeDir + QStringLiteral("Data/");
    for (const char *name : {"DDay.lag2", "DDay.rbc", "DDay.bzp"})
        ASSERT_TRUE(QFile::rename(data + QLatin1String(name), data + QString::fromLatin1(name).toUpper()));
    auto e = editor();
    ASSERT_TRUE(e->LoadTextFile(folders.path(QStringLiteral("Data/DDay.lag2")), true));
    EXPECT_EQ(e->part(1)->toPlainText(), QStringLiteral("D-1"));
    type(e->part(1), QStringLiteral("0"), Qt::yellow, 12);
    ASSERT_TRUE(e->NSaveClick());
    QStringList names = QDir(data).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    EXPECT_EQ(names, (QStringList{"DDAY.BZP", "DDAY.LAG2", "DDAY.RBC"}));
    EXPECT_TRUE(describeFile(data + QStringLiteral("DDAY.LAG2")).contains(QStringLiteral("D-10")));
}

// The tool bar's and context menu's captions are the program's own: they
// follow the language in use.
TEST_F(TextEditorTest, ToolCaptionsFollowTheLanguage)
{
    struct Row {
        bool korean;
        QStringList tools;
    };
    const Row rows[] = {
        {false, {"Open", "Save", "Undo", "Cut", "Copy", "Paste", "Left", "Centre", "Right"}},
        {true, {"열기", "저장", "취소", "잘라", "복사", "붙여", "왼쪽", "가운데", "오른쪽"}},
    };
    const char *names[] = {"ToolButtonOpen", "ToolButtonSave", "ToolButtonUndo", "ToolButtonCut", "ToolButtonCopy",
                           "ToolButtonPaste", "AlignLeft", "AlignCenter", "AlignRight"};
    for (const Row &r : rows) {
        language.loadBuiltIn(r.korean, QString());
        auto e = editor();
        QStringList tools;
        for (const char *name : names) {
            auto *action = e->findChild<QAction *>(QLatin1String(name));
            ASSERT_NE(action, nullptr) << name;
            tools << action->text();
            EXPECT_FALSE(action->toolTip().isEmpty()) << name;
        }
        EXPECT_EQ(tools, r.tools);
        QStringList menu;
        for (QAction *a : e->findChild<QMenu *>(QStringLiteral("PFColor"))->actions())
            menu << a->text();
        EXPECT_EQ(menu.value(0), r.korean ? QStringLiteral("빨강") : QStringLiteral("Red"));
    }
}

// Another form starts with empty parts: the box says so before it happens,
// whether the text is changed (save first?) or saved already (go on?), and an
// empty text switches without a word.
TEST_F(TextEditorTest, ChangingTheFormSaysTheTextWillBeEmptied)
{
    struct Row {
        const char *what;
        bool typed;
        bool saved;
        int answer;
        int buttons; // of the box; 0 when none comes
        bool switched;
    };
    const Row rows[] = {
        {"empty text", false, false, MbFirst, 0, true},
        {"saved text, go on", true, true, MbFirst, 2, true},
        {"saved text, keep", true, true, MbSecond, 2, false},
        {"changed text, not saved", true, false, MbSecond, 3, true},
        {"changed text, cancel", true, false, MbThird, 3, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        auto e = editor();
        if (r.typed)
            type(e->part(0), QStringLiteral("그대로"), Qt::yellow, 12);
        if (r.saved)
            e->part(0)->document()->setModified(false);
        reporter.boxes.clear();
        reporter.answers = {r.answer};
        e->cdFormKindClick(fkTextText);
        ASSERT_EQ(reporter.boxes.size(), r.buttons ? 1 : 0);
        if (r.buttons) {
            const QString told = language.either("empties the text", "문안이 지워집니다");
            EXPECT_TRUE(reporter.boxes[0].text.contains(told)) << reporter.boxes[0].text.toStdString();
            EXPECT_EQ(reporter.boxes[0].buttons, r.buttons);
        }
        EXPECT_EQ(e->layoutKind(), r.switched ? fkTextText : fkNormal);
        EXPECT_EQ(e->part(0)->toPlainText().isEmpty(), r.switched || !r.typed);
    }
}

TEST_F(TextEditorTest, LayoutSwitchAndFormatting)
{
    auto e = editor();
    type(e->part(0), QStringLiteral("그대로"), Qt::yellow, 12);
    reporter.answers = {MbThird};
    e->cdFormKindClick(fkTextTextText);
    EXPECT_EQ(e->layoutKind(), fkNormal); // cancelled: text and layout stay
    EXPECT_EQ(e->part(0)->toPlainText(), QStringLiteral("그대로"));

    reporter.answers = {MbSecond};
    e->cdFormKindClick(fkTextTextText);
    EXPECT_EQ(e->layoutKind(), fkTextTextText);
    EXPECT_TRUE(e->part(0)->toPlainText().isEmpty());
    EXPECT_EQ(e->part(0)->width(), 32);
    EXPECT_EQ(e->part(1)->width(), 32);
    EXPECT_EQ(e->part(2)->width(), 32);

    // The background goes to the active part only.
    e->part(1)->setFocus();
    e->ActivePart = 1;
    e->laBackClick(TextLayout::SignColour::Yellow);
    EXPECT_EQ(e->partBackground(1), QColor(0xFF, 0xFF, 0));
    EXPECT_EQ(e->partBackground(0), QColor(Qt::black));

    // The size field clamps what is typed.
    QComboBox *size = e->findChild<QComboBox *>(QStringLiteral("FontSize"));
    e->ActivePart = 0;
    size->setEditText(QStringLiteral("2000"));
    e->FontSizeChange();
    EXPECT_EQ(size->currentText(), QStringLiteral("1638"));
    size->setEditText(QStringLiteral("-3"));
    e->FontSizeChange();
    EXPECT_EQ(size->currentText(), QStringLiteral("1"));

    // Find matches case and starts after the selection.
    type(e->part(0), QStringLiteral("Abc abc"), Qt::yellow, 12);
    EXPECT_TRUE(e->findInActivePart(QStringLiteral("abc")));
    EXPECT_EQ(e->part(0)->textCursor().selectionStart(), 4);
    EXPECT_FALSE(e->findInActivePart(QStringLiteral("abc")));
    EXPECT_EQ(e->part(0)->textCursor().selectionStart(), 4);
}

TEST_F(TextEditorTest, PositionShiftAndTheTwoDialogs)
{
    auto e = editor();
    e->cdFormKindClick(fkTextText);
    type(e->part(1), QStringLiteral("가"), Qt::yellow, 12);
    e->ActivePart = 1;
    e->laBackClick(TextLayout::SignColour::Red);
    // Part 2 moves, part 1 stays; the uncovered columns show part 2's colour.
    e->setPosition(8, 0);
    const QImage shifted = e->previewImage();
    ASSERT_EQ(shifted.size(), QSize(96, 32));
    EXPECT_EQ(shifted.pixel(0, 0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(shifted.pixel(48 + 3, 31) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(e->currentRecord().ColPos, 8);

    // The position dialog: Apply then Cancel keeps the shift.
    int appliedX = 0;
    int appliedY = 0;
    _STTextForm record = e->currentRecord();
    TFormTextPosition position(e.get(), e->renderText(true), record, 6, 2, [&](int x, int y) {
        appliedX = x;
        appliedY = y;
    });
    position.findChild<QSpinBox *>(QStringLiteral("UpDownX"))->setValue(5);
    position.findChild<QSpinBox *>(QStringLiteral("UpDownY"))->setValue(-3);
    const QImage dest = position.shiftedImage();
    EXPECT_EQ(dest.pixel(2, 10) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(dest.pixel(60, 31) & 0xFFFFFF, 0x000000u);
    position.findChild<QPushButton *>(QStringLiteral("BApplay"))->click();
    EXPECT_EQ(appliedX, 5);
    EXPECT_EQ(appliedY, -3);

    // The layout dialog: the whole board returns the board's width.
    _STTextForm none;
    TFormSeting seting(e.get(), 6, none);
    EXPECT_EQ(seting.kindIndex(), 0);
    EXPECT_EQ(seting.pageCount(), 1);
    seting.findChild<QSpinBox *>(QStringLiteral("UpDownSize"))->setValue(3);
    seting.BitBtnOkClick();
    EXPECT_EQ(seting.sideSize(), 6);
    TFormSeting three(e.get(), 7, [] {
        _STTextForm t;
        t.FormKind = fkTextTextText;
        t.PartCount = 3;
        t.FormCount = 1;
        t.SideFormSize = 3;
        return t;
    }());
    EXPECT_EQ(three.kindIndex(), 2);
    EXPECT_EQ(three.sideSize(), 3);
    EXPECT_EQ(three.findChild<QSpinBox *>(QStringLiteral("UpDownSize"))->maximum(), 3);
}

// Pictures of the editor and its dialogs to look at:
// test_content_forms --gtest_also_run_disabled_tests --gtest_filter=*Screenshot*
TEST_F(TextEditorTest, DISABLED_Screenshots)
{
    const QString out = screenshotDir();
    auto e = editor();
    writeTwoParts(*e);
    e->SBPreviewClick();
    e->show();
    QApplication::processEvents();
    e->grab().save(out + QStringLiteral("/formtext.png"));
    TFormSeting seting(e.get(), 6, e->currentRecord());
    seting.show();
    QApplication::processEvents();
    seting.grab().save(out + QStringLiteral("/formseting.png"));
    e->setPosition(4, 2);
    TFormTextPosition position(e.get(), e->renderText(true), e->currentRecord(), 6, 2, nullptr);
    position.show();
    QApplication::processEvents();
    position.grab().save(out + QStringLiteral("/formtextposition.png"));

    // The other layouts: three parts, a side picture, the D-Day form.
    QImage side(40, 32, QImage::Format_RGB32);
    side.fill(QColor(0, 0xFF, 0));
    side.save(folders.path(folders.SysDir + QStringLiteral("/DDay.bmp")), "BMP");
    side.save(folders.path(folders.ImageDir + QStringLiteral("/side.bmp")), "BMP");
    const struct {
        int kind;
        const char *file;
    } layouts[] = {{fkTextTextText, "/formtext-three.png"}, {fkImgText, "/formtext-image.png"}, {-1, "/formtext-dday.png"}};
    for (const auto &l : layouts) {
        auto other = editor();
        if (l.kind < 0) {
            other->NDDayClick();
        } else {
            other->cdFormKindClick(l.kind);
            if (l.kind == fkImgText) {
                fileAnswers << folders.path(folders.ImageDir + QStringLiteral("/side.bmp"));
                other->SpeedButtonPathClick();
            }
        }
        for (int i = 0; i < 3; ++i)
            type(other->part(i), QStringLiteral("가%1").arg(i + 1), Qt::yellow, 12);
        other->SBPreviewClick();
        other->show();
        QApplication::processEvents();
        other->grab().save(out + QLatin1String(l.file));
    }
}

TEST_F(TextEditorTest, SidePictureIsCutAndPaddedToTheBoard)
{
    auto e = editor();
    pickSidePicture(*e, QSize(200, 20), QColor(0xFF, 0, 0), QStringLiteral("side.bmp"));
    ASSERT_EQ(e->layoutKind(), fkImgText);
    EXPECT_EQ(e->sideSize(), 5);
    EXPECT_EQ(e->part(1)->width(), 16);
    type(e->part(1), QStringLiteral("가"), Qt::yellow, 12);
    fileAnswers << text(QStringLiteral("pic.lag"));
    ASSERT_TRUE(e->NSaveClick());
    const QImage bzp(text(QStringLiteral("pic.bzp")));
    ASSERT_EQ(bzp.size(), QSize(96, 32));
    EXPECT_EQ(bzp.pixel(79, 0) & 0xFFFFFF, 0xFF0000u); // the picture, cut at 80
    EXPECT_EQ(bzp.pixel(0, 19) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(bzp.pixel(0, 20) & 0xFFFFFF, 0x000000u); // black rows below it
    QFile rbc(text(QStringLiteral("pic.rbc")));
    ASSERT_TRUE(rbc.open(QIODevice::ReadOnly));
    const _STTextForm record = _STTextForm::parse(rbc.readAll());
    EXPECT_EQ(record.ImageName, QStringLiteral("side.bmp"));
    EXPECT_EQ(record.SideFormSize, 5);
    // The picture's text file holds part 1 as well (empty).
    EXPECT_TRUE(QFile::exists(text(QStringLiteral("pic.lag"))));

    auto again = editor();
    ASSERT_TRUE(again->LoadTextFile(text(QStringLiteral("pic.lag")), false));
    EXPECT_EQ(again->layoutKind(), fkImgText);
    EXPECT_EQ(again->sideSize(), 5);
    EXPECT_EQ(again->part(1)->toPlainText(), QStringLiteral("가"));
}

// A side picture whose head claims far more than any board is refused for
// its size, at once, and the editor keeps what it had.
TEST_F(TextEditorTest, SidePictureTooLargeIsNamedSo)
{
    auto e = editor();
    e->cdFormKindClick(fkImgText);
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QString path = folders.path(folders.ImageDir + QStringLiteral("/lying.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(claimJpegSize(encodeJpeg(small, 90, false, true), 16000, 16000));
    f.close();
    fileAnswers << path;
    e->SpeedButtonPathClick();
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(PictureFile::tooLargeText(path, language.isKorean()))) << reporter.boxes[0].text.toStdString();
    EXPECT_TRUE(e->currentRecord().ImageName.isEmpty());
}

TEST_F(TextEditorTest, AlignmentShowsOnItsButton)
{
    auto e = editor();
    type(e->part(0), QStringLiteral("가운데"), Qt::yellow, 12);
    e->ActivePart = 0;
    for (const auto &[alignment, button] : {std::pair{Qt::AlignRight, "AlignRight"}, std::pair{Qt::AlignHCenter, "AlignCenter"},
                                            std::pair{Qt::AlignLeft, "AlignLeft"}}) {
        e->AlignClick(alignment);
        // The caret moves through the paragraph: its alignment comes back to the bar.
        QTextCursor c = e->part(0)->textCursor();
        c.movePosition(QTextCursor::Start);
        e->part(0)->setTextCursor(c);
        c.movePosition(QTextCursor::End);
        e->part(0)->setTextCursor(c);
        EXPECT_TRUE(e->findChild<QAction *>(QLatin1String(button))->isChecked()) << button;
    }
}

TEST_F(TextEditorTest, DamagedRecordsOpenWithinTheLimits)
{
    const QString lag = text(QStringLiteral("m.lag"));
    QFile part(lag);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("{\\rtf1\\ansi x}");
    part.close();
    for (int p = 1; p < 3; ++p)
        QFile::copy(lag, TextFileSet::partPath(lag, p));
    auto e = editor();
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return quint8(seed >> 16);
    };
    for (int round = 0; round < 150; ++round) {
        QByteArray bytes(round % 5 == 0 ? int(next() % 124) : 124, '\0');
        for (char &b : bytes)
            b = char(next());
        QFile rbc(withExtension(lag, QStringLiteral(".rbc")));
        ASSERT_TRUE(rbc.open(QIODevice::WriteOnly));
        rbc.write(bytes);
        rbc.close();
        e->LoadTextFile(lag, false);
        ASSERT_GE(e->pageCount(), 1);
        ASSERT_LE(e->pageCount(), 9);
        ASSERT_GE(e->sideSize(), 1);
        ASSERT_LE(e->sideSize(), 6);
        ASSERT_LE(e->geometry().partWidth[1], 96 * 9);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(TextLayout::signColourOf(e->partBackground(i)) == TextLayout::SignColour::Black,
                      e->partBackground(i) == QColor(Qt::black));
    }
}

// However a part is emptied, what is typed next is in the part's yellow font:
// on the screen, in the part file and lit on the sign's bitmap.
TEST_F(TextEditorTest, RetypedTextKeepsThePartsYellowFont)
{
    using Empty = std::function<void(TFormText &, QTextEdit *)>;
    auto selectAll = [](QTextEdit *edit) { QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); };
    const struct {
        const char *what;
        Empty empty;
        bool paste; // the new text comes from the clipboard as plain text
    } ways[] = {
        {"select all, delete", [&](TFormText &, QTextEdit *edit) { selectAll(edit); QTest::keyClick(edit, Qt::Key_Delete); }, false},
        {"backspace to empty", [](TFormText &, QTextEdit *edit) {
             QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
             for (int i = 0; i < 4; ++i)
                 QTest::keyClick(edit, Qt::Key_Backspace);
         }, false},
        {"cut", [&](TFormText &e, QTextEdit *edit) { selectAll(edit); e.NCutClick(); }, false},
        {"select and type over", [&](TFormText &, QTextEdit *edit) { selectAll(edit); }, false},
        {"paste of plain text", [&](TFormText &, QTextEdit *edit) { selectAll(edit); }, true},
    };
    int n = 0;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        auto e = editor();
        QTextEdit *edit = e->part(0);
        edit->setFocus();
        e->ActivePart = 0;
        QTest::keyClicks(edit, QStringLiteral("abcd"));
        way.empty(*e, edit);
        if (way.paste) {
            QGuiApplication::clipboard()->setText(QStringLiteral("HELLO"));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(edit, QStringLiteral("HELLO"));
        }
        ASSERT_EQ(edit->toPlainText(), QStringLiteral("HELLO"));
        QTextCursor c(edit->document());
        c.setPosition(3);
        EXPECT_EQ(c.charFormat().foreground().color(), QColor(0xFF, 0xFF, 0x00));

        const QString lag = text(QStringLiteral("retyped%1.lag").arg(++n));
        fileAnswers << lag;
        ASSERT_TRUE(e->NSaveClick());
        EXPECT_TRUE(describeFile(lag).contains(QStringLiteral("\"HELLO\" 굴림체/129 9pt #ffff00")))
            << describeFile(lag).toStdString();
        const QImage bzp(withExtension(lag, QStringLiteral(".bzp")));
        int lit = 0;
        for (int y = 0; y < bzp.height(); ++y)
            for (int x = 0; x < bzp.width(); ++x)
                lit += (bzp.pixel(x, y) & 0xFFFFFF) == 0xFFFF00u;
        EXPECT_GT(lit, 20);
        EXPECT_EQ(e->previewImage().pixel(1, 1) & 0xFFFFFF, 0x000000u);
    }
}

// A side picture that is not a whole number of modules wide: part 1 is the
// side size in modules, the picture drawn into it, everywhere.
TEST_F(TextEditorTest, SidePictureFillsTheSidePartExactly)
{
    auto e = editor();
    pickSidePicture(*e, QSize(40, 32), QColor(0, 0xFF, 0), QStringLiteral("p40.bmp"));
    EXPECT_EQ(e->sideSize(), 2);
    EXPECT_EQ(e->part(1)->width(), 64);
    e->ActivePart = 1;
    e->laBackClick(TextLayout::SignColour::Red);
    type(e->part(1), QStringLiteral("가나다라마바사"), Qt::yellow, 12);
    fileAnswers << text(QStringLiteral("p40.lag"));
    ASSERT_TRUE(e->NSaveClick());
    e->SBPreviewClick();
    const QImage bzp = QImage(text(QStringLiteral("p40.bzp"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(bzp.size(), QSize(96, 32));
    EXPECT_EQ(bzp.pixel(31, 31) & 0xFFFFFF, 0x00FF00u); // the picture up to 32
    EXPECT_EQ(bzp.pixel(32, 31) & 0xFFFFFF, 0xFF0000u); // part 2 from 32 on
    EXPECT_EQ(bzp.pixel(39, 31) & 0xFFFFFF, 0xFF0000u);
    // The editor's preview is the saved bitmap.
    EXPECT_EQ(e->previewImage().convertToFormat(QImage::Format_RGB32), bzp);
}

TEST_F(TextEditorTest, OpeningATextWithoutRecordOrThatFailsChangesNothingElse)
{
    const QString bare = text(QStringLiteral("bare.lag"));
    ASSERT_TRUE(writeAll(bare, "{\\rtf1\\ansi\\ansicpg949 one}"));
    // The editor is on a three-part text with a shift; the bare text is one part.
    auto e = editor();
    e->cdFormKindClick(fkTextTextText);
    e->setPosition(7, 3);
    reporter.answers = {MbSecond};
    ASSERT_TRUE(e->LoadTextFile(bare, false));
    EXPECT_EQ(e->layoutKind(), fkNormal);
    QFile rbc(withExtension(bare, QStringLiteral(".rbc")));
    ASSERT_TRUE(rbc.open(QIODevice::ReadOnly));
    const _STTextForm record = _STTextForm::parse(rbc.readAll());
    rbc.close();
    EXPECT_EQ(record.FormKind, fkNormal);
    EXPECT_EQ(record.PartCount, 1);
    EXPECT_EQ(record.FormCount, 1);
    EXPECT_EQ(record.SideFormSize, 6);
    EXPECT_EQ(record.ColPos, 0);
    EXPECT_EQ(record.RowPos, 0);

    // A text that cannot be read: no record, and caption, name and text stay.
    const QString title = e->windowTitle();
    const QString none = text(QStringLiteral("none.lag"));
    EXPECT_FALSE(e->LoadTextFile(none, false));
    EXPECT_FALSE(QFile::exists(withExtension(none, QStringLiteral(".rbc"))));
    EXPECT_EQ(e->windowTitle(), title);
    EXPECT_EQ(e->FileName, bare);
    EXPECT_EQ(e->FilePath, bare);
    EXPECT_EQ(e->part(0)->toPlainText(), QStringLiteral("one"));
    // Nor when its second part is missing.
    const QString broken = text(QStringLiteral("broken.lag"));
    ASSERT_TRUE(QFile::copy(bare, broken));
    _STTextForm two;
    two.FormKind = fkTextText;
    two.PartCount = 2;
    two.FormCount = 1;
    two.SideFormSize = 3;
    ASSERT_TRUE(writeAll(withExtension(broken, QStringLiteral(".rbc")), two.serialize()));
    EXPECT_FALSE(e->LoadTextFile(broken, false));
    EXPECT_EQ(e->windowTitle(), title);
    EXPECT_EQ(e->FileName, bare);
    EXPECT_EQ(e->layoutKind(), fkNormal);
    EXPECT_EQ(e->part(0)->toPlainText(), QStringLiteral("one"));
}

TEST_F(TextEditorTest, FindShortcutWrapTopAndTheFontDialog)
{
    auto e = editor();
    e->show();
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.get()));
    e->part(0)->setFocus();
    e->ActivePart = 0;
    QTest::keyClicks(e->part(0), QStringLiteral("Abc abc"));
    auto answerModal = [](const std::function<void(QDialog &)> &act) {
        QTimer::singleShot(0, [act] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                act(*dialog);
        });
    };
    bool asked = false;
    answerModal([&](QDialog &d) {
        asked = true;
        auto *input = qobject_cast<QInputDialog *>(&d);
        ASSERT_NE(input, nullptr);
        input->setTextValue(QStringLiteral("abc"));
        input->accept();
    });
    QTest::keyClick(e->part(0), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_EQ(e->part(0)->textCursor().selectionStart(), 4);

    // Word wrap and stay on top change with one trigger each.
    QAction *wrap = e->findChild<QAction *>(QStringLiteral("NWordWrap"));
    ASSERT_TRUE(wrap->isChecked());
    wrap->trigger();
    EXPECT_FALSE(wrap->isChecked());
    EXPECT_EQ(e->part(0)->lineWrapMode(), QTextEdit::NoWrap);
    wrap->trigger();
    EXPECT_EQ(e->part(0)->lineWrapMode(), QTextEdit::WidgetWidth);
    QAction *top = e->findChild<QAction *>(QStringLiteral("NTop"));
    top->trigger();
    EXPECT_TRUE(top->isChecked());
    EXPECT_TRUE(e->windowFlags() & Qt::WindowStaysOnTopHint);

    // The font dialog opens on the selection's font and OK alone changes nothing.
    QTextCursor c = e->part(0)->textCursor();
    c.setPosition(1);
    e->part(0)->setTextCursor(c);
    QFont shown;
    answerModal([&](QDialog &d) {
        auto *dialog = qobject_cast<QFontDialog *>(&d);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->currentFont();
        dialog->accept();
    });
    e->NFontClick();
    EXPECT_EQ(shown.family(), QFontInfo(QFont(QStringLiteral("굴림체"))).family());
    EXPECT_EQ(shown.pointSize(), 9);
    QTest::keyClicks(e->part(0), QStringLiteral("x"));
    QTextDocument saved;
    readRichText(TextFileSet::richTextOf(*e->part(0)->document()), &saved);
    EXPECT_TRUE(describeDocument(saved).contains(QStringLiteral("\"Axbc abc\" 굴림체/129 9pt #ffff00")))
        << describeDocument(saved).toStdString();
}

// Colours the sign cannot show (blue, orange, grey) become the ones it lights,
// the same in the editor, its preview and the saved bitmap, and the user is told.
TEST_F(TextEditorTest, ColoursAreShownAsTheSignLightsThem)
{
    const QString lag = text(QStringLiteral("colours.lag"));
    ASSERT_TRUE(writeAll(lag, "{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2\\'c3\\'bc;}}"
            "{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green165\\blue0;\\red128\\green128\\blue128;\\red255\\green0\\blue0;}"
            "\\f0\\fs18\\cf1 B\\cf2 O\\cf3 G\\cf4 R\\par}"));
    _STTextForm one;
    one.FormCount = 1;
    one.PartCount = 1;
    one.SideFormSize = 6;
    ASSERT_TRUE(writeAll(withExtension(lag, QStringLiteral(".rbc")), one.serialize()));

    auto e = editor();
    ASSERT_TRUE(e->LoadTextFile(lag, false));
    ASSERT_EQ(reporter.boxes.size(), 1); // told once
    const QString shown = describeDocument(*e->part(0)->document());
    EXPECT_TRUE(shown.contains(QStringLiteral("\"B\" 굴림체/129 0pt #000000"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\"OG\" 굴림체/129 0pt #ffff00"))) << shown.toStdString(); // orange, grey
    EXPECT_TRUE(shown.contains(QStringLiteral("\"R\" 굴림체/129 0pt #ff0000"))) << shown.toStdString();
    QString where;
    EXPECT_TRUE(onlySignColours(e->previewImage(), &where)) << where.toStdString();
    // The changed text counts as unsaved.
    reporter.answers = {MbSecond};
    EXPECT_TRUE(e->QuerySave());
    EXPECT_EQ(reporter.boxes.size(), 2);

    // Pasted rich text the same; a paste of sign colours says nothing.
    auto paste = editor();
    paste->part(0)->setFocus();
    paste->ActivePart = 0;
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<span style=\"color:#0000ff\">blue</span><span style=\"color:#00ff00\">green</span>"));
    QGuiApplication::clipboard()->setMimeData(mime);
    reporter.boxes.clear();
    paste->NPasteClick();
    EXPECT_EQ(reporter.boxes.size(), 1);
    QTextDocument saved;
    readRichText(TextFileSet::richTextOf(*paste->part(0)->document()), &saved);
    const QString described = describeDocument(saved);
    EXPECT_TRUE(described.contains(QStringLiteral("\"blue\" 굴림체/129 9pt #000000"))) << described.toStdString();
    EXPECT_TRUE(described.contains(QStringLiteral("\"green\" 굴림체/129 9pt #00ff00"))) << described.toStdString();
    QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
    reporter.boxes.clear();
    paste->NPasteClick();
    EXPECT_TRUE(reporter.boxes.isEmpty());

    // The renderer draws any colour as the sign lights it, whoever wrote the file.
    TFormTextImage renderer(6, 2, folders.ExeDir, &reporter);
    renderer.setLayoutRecord(one);
    ASSERT_TRUE(renderer.loadPart(0, lag));
    EXPECT_TRUE(onlySignColours(renderer.renderBitmap(one, false), &where)) << where.toStdString();
}

// A keyboard user reaches every control of the editor: Tab types a tab into a
// part, Ctrl+Tab and Ctrl+Shift+Tab leave it, Tab walks the tool bars and the
// other parts, F10 and Alt+F open the File menu, Alt+E the Edit menu.
TEST_F(TextEditorTest, KeyboardReachesEveryControl)
{
    KeyboardReach reach;
    qApp->installEventFilter(&reach);
    auto e = editor();
    e->cdFormKindClick(fkTextText);
    e->show();
    QApplication::setActiveWindow(e.get());
    e->part(0)->setFocus();
    ASSERT_TRUE(e->part(0)->hasFocus());

    QTest::keyClick(e->part(0), Qt::Key_Tab);
    EXPECT_TRUE(e->part(0)->hasFocus());
    EXPECT_EQ(e->part(0)->toPlainText(), QStringLiteral("\t"));

    // Round the window once: Ctrl+Tab out of a part, Tab everywhere else.
    QStringList reached;
    for (int step = 0; step < 200; ++step) {
        QWidget *f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        if (step > 0 && f == e->part(0))
            break;
        reached << f->objectName();
        QTest::keyClick(f, Qt::Key_Tab, qobject_cast<QTextEdit *>(f) ? Qt::ControlModifier : Qt::NoModifier);
    }
    ASSERT_EQ(QApplication::focusWidget(), e->part(0)) << "the round did not come back: " << reached.join(u' ').toStdString();
    for (const char *name : {"RichEdit2", "tbFile", "tbEdit", "FontName", "FontSize", "UpDownX", "UpDownY", "SBPreview",
                             "cdFormKind", "UpDownCnt"})
        EXPECT_TRUE(reached.contains(QLatin1String(name))) << name << " not reached: " << reached.join(u' ').toStdString();
    for (const char *name : {"ToolButtonBold", "ToolButtonItalic", "ToolButtonUnderline", "AlignLeft", "AlignCenter", "AlignRight"}) {
        auto *action = e->findChild<QAction *>(QLatin1String(name));
        const QString button = e->findChild<QToolBar *>(QStringLiteral("ToolBar"))->widgetForAction(action)->objectName();
        EXPECT_TRUE(reached.contains(button)) << name << " not reached: " << reached.join(u' ').toStdString();
    }

    // Back out of a part with Ctrl+Shift+Tab.
    e->part(1)->setFocus();
    QTest::keyClick(e->part(1), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(e->part(1)->hasFocus());
    EXPECT_NE(QApplication::focusWidget(), nullptr);

    // The menus, from inside a part.
    const std::pair<QKeyCombination, const char *> menuKeys[] = {
        {QKeyCombination(Qt::Key_F10), "pmFile"}, {Qt::ALT | Qt::Key_F, "pmFile"}, {Qt::ALT | Qt::Key_E, "pmEdit"}};
    for (const auto &[key, menu] : menuKeys) {
        QApplication::setActiveWindow(e.get()); // the closed menu took it
        e->part(0)->setFocus();
        QString opened;
        QTimer::singleShot(0, [&] {
            if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                opened = popup->objectName();
                popup->close();
            }
        });
        QTest::keyClick(e->part(0), key.key(), key.keyboardModifiers());
        // F10 leaves the menu open; a menu button's shortcut waits in it.
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            opened = popup->objectName();
            popup->close();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, QLatin1String(menu)) << QKeySequence(key).toString().toStdString();
    }
    EXPECT_EQ(e->part(0)->toPlainText(), QStringLiteral("\t")) << "a key meant for the window typed into the part";
    qApp->removeEventFilter(&reach);
}

// A background the sign cannot show follows the same rule: a dark red that the
// sign lights red is shown red in the editor, drawn red on the bitmap, and the
// user is told once (one box with the text colours too); in sign colours
// nothing is said.
TEST_F(TextEditorTest, BackgroundsAreShownAsTheSignLightsThem)
{
    const QString lag = text(QStringLiteral("back.lag"));
    ASSERT_TRUE(writeAll(lag, "{\\rtf1\\ansi{\\colortbl ;\\red0\\green0\\blue255;}\\cf1 B\\par}"));
    _STTextForm one;
    one.FormCount = 1;
    one.PartCount = 1;
    one.SideFormSize = 6;
    one.BackColor1 = QColor(200, 0, 0);
    ASSERT_TRUE(writeAll(withExtension(lag, QStringLiteral(".rbc")), one.serialize()));

    auto e = editor();
    ASSERT_TRUE(e->LoadTextFile(lag, false));
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.contains(QStringLiteral("배경색"))) << reporter.boxes[0].text.toStdString();
    EXPECT_EQ(e->partBackground(0), QColor(255, 0, 0));
    QString where;
    EXPECT_TRUE(onlySignColours(e->previewImage(), &where)) << where.toStdString();
    reporter.answers = {MbSecond};
    EXPECT_TRUE(e->QuerySave()); // the changed background counts as unsaved
    EXPECT_EQ(reporter.boxes.size(), 2);

    // The renderer draws the stored dark red as red, whoever wrote the file.
    TFormTextImage renderer(6, 2, folders.ExeDir, &reporter);
    renderer.setLayoutRecord(one);
    ASSERT_TRUE(renderer.loadPart(0, lag));
    const QImage drawn = renderer.renderBitmap(one, false);
    EXPECT_EQ(drawn.pixel(90, 30) & 0xFFFFFF, 0xFF0000u);

    // Sign colours only: nothing to tell.
    one.BackColor1 = QColor(0, 255, 0);
    ASSERT_TRUE(writeAll(lag, "{\\rtf1 B\\par}"));
    ASSERT_TRUE(writeAll(withExtension(lag, QStringLiteral(".rbc")), one.serialize()));
    reporter.boxes.clear();
    auto plain = editor();
    ASSERT_TRUE(plain->LoadTextFile(lag, false));
    EXPECT_TRUE(reporter.boxes.isEmpty());
    EXPECT_EQ(plain->partBackground(0), QColor(0, 255, 0));
}

// Modify: a side picture, Sys/DDay.bmp or a layout record that is no file to
// read (a FIFO nobody writes to, a folder, a device, a link to /dev/zero, far
// too large) never blocks the editor; it says which file and why, and a
// record that is there is never written over.
TEST_F(TextEditorTest, WhatIsNoFileUnderATextsNamesIsRefusedAtOnce)
{
    auto first = editor();
    pickSidePicture(*first, QSize(32, 32), QColor(0xFF, 0, 0), QStringLiteral("side.bmp"));
    type(first->part(1), QStringLiteral("가"), Qt::yellow, 12);
    fileAnswers << text(QStringLiteral("pic.lag"));
    ASSERT_TRUE(first->NSaveClick());
    first.reset();
    const QString side = folders.path(folders.ImageDir + QStringLiteral("/side.bmp"));
    const QString dday = folders.path(folders.SysDir + QStringLiteral("/DDay.bmp"));
    const QString rbc = text(QStringLiteral("pic.rbc"));
    const QByteArray record = readAll(rbc);
    for (NotAFile bad : EveryNotAFile) {
        SCOPED_TRACE(notAFileName(bad));
        const QString korean = bad == NotAFile::OverSize ? QStringLiteral("너무 큽니다") : refusalWords(bad, true);

        ASSERT_TRUE(makeNotAFile(bad, side, ReadableFile::maxBytes(ReadableFile::Kind::Bitmap) + 1));
        reporter.statuses.clear();
        auto e = editor();
        {
            const HangWatchdog watchdog("opening a text whose side picture is no file");
            ASSERT_TRUE(e->LoadTextFile(text(QStringLiteral("pic.lag")), false));
        }
        EXPECT_EQ(e->layoutKind(), fkImgText);
        EXPECT_TRUE(reporter.statuses.join(u'\n').contains(QStringLiteral("side.bmp")));
        if (bad != NotAFile::OverSize) {
            EXPECT_TRUE(reporter.statuses.join(u'\n').contains(korean)) << reporter.statuses.join(u'\n').toStdString();
        }

        ASSERT_TRUE(makeNotAFile(bad, dday, ReadableFile::maxBytes(ReadableFile::Kind::Bitmap) + 1));
        reporter.statuses.clear();
        auto d = editor();
        {
            const HangWatchdog watchdog("the D-Day form with DDay.bmp no file");
            d->NDDayClick();
        }
        EXPECT_TRUE(d->ddayOn());
        if (bad != NotAFile::OverSize) {
            const QString said = reporter.statuses.join(u'\n');
            EXPECT_TRUE(said.contains(QStringLiteral("DDay.bmp")) && said.contains(korean))
                << reporter.statuses.join(u'\n').toStdString();
        }

        ASSERT_TRUE(makeNotAFile(bad, rbc, ReadableFile::maxBytes(ReadableFile::Kind::Record) + 1));
        auto r = editor();
        {
            const HangWatchdog watchdog("opening a text whose layout record is no file");
            EXPECT_FALSE(r->LoadTextFile(text(QStringLiteral("pic.lag")), false));
        }
        // The record that is there is not written over.
        if (bad == NotAFile::OverSize) {
            EXPECT_EQ(QFileInfo(rbc).size(), ReadableFile::maxBytes(ReadableFile::Kind::Record) + 1);
        } else {
            EXPECT_FALSE(QFileInfo(rbc).isFile());
        }
        QFile::remove(rbc);
        QDir(rbc).removeRecursively();
        ASSERT_TRUE(writeAll(rbc, record));
    }
}

namespace {

// Hangul syllables and letters.
bool hasHangul(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x3131 && u <= 0x318E) || (u >= 0x1100 && u <= 0x11FF);
    });
}

// What a screen reader gets wrong in a window, read from the accessibility
// interfaces: a control shown to the user with no name, and (in English) a
// name, a description or the window's title in Korean.
QStringList unreadControls(QWidget &window, bool korean)
{
    QStringList faults;
    const auto read = [](QWidget *w, QAccessible::Text what) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        return face ? face->text(what).simplified() : QString();
    };
    if (!korean && hasHangul(read(&window, QAccessible::Name)))
        faults << QStringLiteral("the window \"%1\"").arg(read(&window, QAccessible::Name));
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!AccessibleNamer::isInteractive(w) || !w->isVisibleTo(&window) || w->window() != &window)
            continue;
        const QString what = QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName());
        const QString name = read(w, QAccessible::Name);
        if (name.isEmpty())
            faults << what + QStringLiteral(" (no name)");
        for (const QString &text : {name, read(w, QAccessible::Description)}) {
            if (!korean && hasHangul(text))
                faults << what + QStringLiteral(" \"%1\"").arg(text);
        }
    }
    return faults;
}

} // namespace

// Every form of the editor names each control it shows, in the language in
// use, whether the form is chosen before the window shows or after: the side
// picture's field of Img|Text too.
TEST_F(TextEditorTest, EveryFormNamesItsControlsInTheLanguageInUse)
{
    ButtonAccessible::install(); // as the program does at start
    for (const bool korean : {false, true}) {
        language.loadBuiltIn(korean, QString());
        AccessibleNamer::readCaptionsIn(korean);
        for (const int kind : {int(fkNormal), int(fkImgText), int(fkTextText), int(fkTextTextText)}) {
            for (const bool chosenFirst : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1, form %2, %3")
                                 .arg(korean ? "Korean" : "English")
                                 .arg(kind)
                                 .arg(chosenFirst ? "chosen before the window shows" : "chosen while it shows")
                                 .toStdString());
                auto e = editor();
                if (chosenFirst)
                    e->cdFormKindClick(kind);
                e->show();
                AccessibleNamer::nameControls(e.get()); // as the program does at every show
                if (!chosenFirst)
                    e->cdFormKindClick(kind);
                const QStringList faults = unreadControls(*e, korean);
                EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
            }
        }
        auto e = editor();
        e->cdFormKindClick(fkImgText);
        e->show();
        AccessibleNamer::nameControls(e.get());
        const QString field = AccessibleNamer::spokenName(e->findChild<QLineEdit *>(QStringLiteral("Edit5")));
        EXPECT_EQ(hasHangul(field), korean) << field.toStdString();
    }
    AccessibleNamer::readCaptionsIn(true);
}
