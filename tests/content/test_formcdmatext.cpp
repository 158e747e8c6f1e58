#include "common/messageboxrequest.h"
#include "common/modalseam.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "common/workingfolders.h"
#include "content/cdmatext.h"
#include "content/form3color.h"
#include "content/formcdmatext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "answeredmodals.h"
#include "support/failingrename.h"
#include "support/killatrename.h"
#include "support/screenshot.h"
#include "support/testfiles.h"

namespace {

// The program's log and the notice on its status bar, as the editor tells them.
class CdmaReporter : public Reporter
{
public:
    void showStatus(const QString &, int) override {}
    void showNotice(const Notice &notice) override { notices << notice; }
    void addLogLine(const QString &, const QString &text) override { logs << text; }
    int showMessageBox(const MessageBoxRequest &) override { return MbClosed; }
    QStringList logs;
    QList<Notice> notices;
};

class CdmaEditorTest : public AnsweredModalsTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folders = WorkingFolders(dir.path() + QLatin1Char('/'));
        setup.ModuleWidth = 6;
        setup.ModuleHeight = 2;
        setup.LangCode = QStringLiteral("kor"); // its captions follow the language
        answerModals();
        editor = std::make_unique<TFormCDMAText>(setup, folders, reporter);
    }
    void TearDown() override
    {
        editor.reset();
        ModalSeam::reset();
    }
    void type(int line, const QString &text)
    {
        QTextEdit *e = editor->line(line);
        e->setFocus();
        QTest::keyClicks(e, text);
        QTest::keyRelease(e, Qt::Key_Shift);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    WorkingFolders folders;
    _STSetup setup;
    CdmaReporter reporter;
    std::unique_ptr<TFormCDMAText> editor;
};

} // namespace

TEST_F(CdmaEditorTest, ANewTextIsSavedUnderAChosenNameWithItsColourMap)
{
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("문안 편집창"));
    editor->NNewClick();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("문안 편집 - Untitled.cdm"));

    type(0, QStringLiteral("ab"));
    // The first character red through the picker.
    QTextCursor c = editor->line(0)->textCursor();
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    editor->line(0)->setTextCursor(c);
    editor->ActiveLine = 0;
    editor->pickColor = [](const QColor &) { return std::optional<QColor>(QColor(255, 0, 0)); };
    editor->NFColorClick();
    type(1, QStringLiteral("z"));

    // Save on a new text asks for a name.
    files << dir.filePath(QStringLiteral("Sale"));
    ASSERT_TRUE(editor->NSaveClick());
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(fileRequests[0].title, QStringLiteral("CDMA 데이터 저장"));
    EXPECT_TRUE(fileRequests[0].save);
    const QString cdm = dir.filePath(QStringLiteral("Sale.cdm"));
    EXPECT_EQ(editor->FilePath, cdm);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("문안 편집 - Sale.cdm"));
    EXPECT_EQ(read(dir.filePath(QStringLiteral("Sale.rbc"))), QByteArray("130000000000"
                                                                         "300000000000"
                                                                         "000000000000"
                                                                         "000000000000"));
    for (const char *ext : {"cdm2", "cdm3", "cdm4", "bzp"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Sale.") + QLatin1String(ext)))) << ext;
    // Saved through the dialog, the lines still count as changed; Save clears that.
    EXPECT_TRUE(editor->anyModified());
    EXPECT_TRUE(editor->NSaveClick());
    EXPECT_EQ(fileRequests.size(), 1);
    EXPECT_FALSE(editor->anyModified());
}

TEST_F(CdmaEditorTest, YesToTheSaveQuestionCountsOnlyWhenTheSaveWorked)
{
    type(0, QStringLiteral("x"));
    editor->show();
    // The disk refuses the bitmap: the save fails and the editor stays open.
    std::optional<FailingRename> refused(std::in_place, dir.filePath(QStringLiteral("Bad.bzp")));
    files << dir.filePath(QStringLiteral("Bad.cdm"));
    answers << MbFirst;
    editor->NExitClick();
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QStringLiteral("Untitled.cdm"));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("저장 실패")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Bad.cdm"))));
    EXPECT_EQ(editor->FilePath, QString());

    refused.reset();
    // Cancel keeps it open, No lets it go.
    answers << MbThird;
    editor->NExitClick();
    EXPECT_TRUE(editor->isVisible());
    answers << MbSecond;
    editor->NExitClick();
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(CdmaEditorTest, OpenStopsAtTheFirstLineThatCannotBeRead)
{
    type(2, QStringLiteral("old3"));
    type(3, QStringLiteral("old4"));
    QTextDocument one, two;
    one.setPlainText(QStringLiteral("new1"));
    two.setPlainText(QStringLiteral("new2"));
    QTextDocument empty;
    const QString cdm = dir.filePath(QStringLiteral("Part.cdm"));
    ASSERT_TRUE(CdmaText::save({&one, &two, &empty, &empty}, cdm, 6, 2, folders.ExeDir));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Part.cdm3"))));

    answers << MbSecond; // do not save the typed lines
    files << cdm;
    editor->NOpenClick();
    EXPECT_EQ(messages.last(), QStringLiteral("파일을 읽을 수 없습니다."));
    EXPECT_EQ(editor->line(0)->toPlainText(), QStringLiteral("new1"));
    EXPECT_EQ(editor->line(1)->toPlainText(), QStringLiteral("new2"));
    EXPECT_EQ(editor->line(2)->toPlainText(), QStringLiteral("old3"));
    EXPECT_EQ(editor->line(3)->toPlainText(), QStringLiteral("old4"));
    EXPECT_EQ(editor->FilePath, cdm);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("문안 편집 - Part.cdm"));
    // A line read from a file shows yellow where it named no colour.
    EXPECT_EQ(CdmaText::FillLineColors(*editor->line(0)->document(), 12), QByteArray("333300000000"));
}

TEST_F(CdmaEditorTest, LinesAreOneLineOfAtMostFortyCharacters)
{
    setup.ModuleWidth = 30; // 60 cells: the 40-character limit holds
    editor = std::make_unique<TFormCDMAText>(setup, folders, reporter);
    type(0, QString(45, QLatin1Char('a')));
    EXPECT_EQ(editor->line(0)->toPlainText().size(), 40);
    QTest::keyClick(editor->line(1), Qt::Key_Return);
    type(1, QStringLiteral("b"));
    EXPECT_EQ(editor->line(1)->toPlainText(), QStringLiteral("b"));
    EXPECT_EQ(editor->ActiveLine, 1);

    // Lines are W wide and H high, one under another 2 pixels apart.
    editor->SetLineSize(96, 18);
    EXPECT_EQ(editor->line(0)->size(), QSize(96, 18));
    EXPECT_EQ(editor->line(1)->y() - editor->line(0)->y(), 20);
}

// A CDMA text whose save was killed once its record was in, one of its line
// files written since: the next save through the editor first completes that
// record, keeping the changed file aside, and says so in the language in use,
// in the log (the file kept and the save completed) and in the notice on the
// status bar (the kept file by its name on the disk, the line file's path
// last).
TEST_F(CdmaEditorTest, ASaveThatKeepsAChangedLineFileAsideNamesItInTheLogAndTheNotice)
{
    const struct {
        const char *code;
        // %1: the kept file's name (the completed line: the text's first line file).
        QString keptLine, notice, completedLine;
    } rows[] = {
        {"eng",
         QStringLiteral("kept as %1: the completion of a save cut short would have replaced or removed it, but it"
                        " changed after that save"),
         QStringLiteral("Kept as %1: the completion of a save cut short would have replaced or removed it, but it"
                        " changed after that save"),
         QStringLiteral("completed an interrupted save of %1 and the files saved with it")},
        {"kor", QStringLiteral("%1(으)로 옮겨 두었습니다: 중단된 저장을 마치면서 바꾸거나 지울 파일이지만, 그 저장 뒤에"
                               " 바뀌었습니다"),
         QStringLiteral("%1(으)로 옮겨 두었습니다: 중단된 저장을 마치면서 바꾸거나 지울 파일이지만, 그 저장 뒤에"
                        " 바뀌었습니다"),
         QStringLiteral("%1 및 함께 저장한 파일들의 중단된 저장을 마쳤습니다")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        setup.LangCode = QString::fromLatin1(row.code);
        reporter = CdmaReporter();
        editor = std::make_unique<TFormCDMAText>(setup, folders, reporter);
        const QString folder = dir.filePath(QString::fromLatin1(row.code)); // outside the working folders
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString cdm = folder + QStringLiteral("/sale.cdm");
        const QString second = CdmaText::linePath(cdm, 1);
        QTextDocument old, cut, empty;
        old.setPlainText(QStringLiteral("old"));
        cut.setPlainText(QStringLiteral("cut short"));
        ASSERT_TRUE(CdmaText::save({&old, &old, &empty, &empty}, cdm, 6, 2, folders.ExeDir));
        // Killed before its first file went in: its record is in place.
        const auto cutShort = [&] { CdmaText::save({&cut, &cut, &empty, &empty}, cdm, 6, 2, folders.ExeDir); };
        ASSERT_EQ(saveKilledAtRename(2, cutShort), KillOutcome::Killed);
        ASSERT_TRUE(QFileInfo::exists(cdm + QStringLiteral(".lumor-commit")));
        ASSERT_TRUE(writeAll(second, "the user's own line"));

        editor->SetFileName(cdm);
        editor->FilePath = cdm;
        type(0, QStringLiteral("new"));
        ASSERT_TRUE(editor->NSaveClick());
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

        const QStringList keptNames = QDir(folder).entryList({QStringLiteral("sale.cdm2.kept-*")}, QDir::Files);
        ASSERT_EQ(keptNames.size(), 1);
        const QString kept = keptNames.constFirst();
        EXPECT_EQ(readAll(folder + QLatin1Char('/') + kept), "the user's own line");
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.lumor-*")}, QDir::Files | QDir::Hidden), QStringList());
        QTextDocument line;
        ASSERT_TRUE(CdmaText::loadLine(cdm, &line));
        EXPECT_EQ(line.toPlainText(), QStringLiteral("new"));

        const QString log = reporter.logs.join(u'\n');
        const auto logged = [&](const QString &begins) {
            return std::any_of(reporter.logs.begin(), reporter.logs.end(),
                               [&](const QString &l) { return l.startsWith(begins); });
        };
        EXPECT_TRUE(logged(second + QStringLiteral(": ") + row.keptLine.arg(kept))) << log.toStdString();
        EXPECT_TRUE(logged(row.completedLine.arg(cdm))) << log.toStdString();
        ASSERT_EQ(reporter.notices.size(), 1) << log.toStdString();
        const Notice &notice = reporter.notices.constFirst();
        EXPECT_TRUE(notice.words.startsWith(row.notice.arg(kept))) << notice.words.toStdString();
        EXPECT_EQ(notice.path, second);
        EXPECT_EQ(notice.more, QString());
    }
}

// Part of the screenshot run: formcdmatext.png and form3color.png.
TEST_F(CdmaEditorTest, DISABLED_Screenshots)
{
    editor->showApplyButton(true);
    editor->show();
    editor->line(0)->setFocus();
    editor->line(0)->insertPlainText(QStringLiteral("가나다 SALE"));
    QTextCursor c = editor->line(0)->textCursor();
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    editor->line(0)->setTextCursor(c);
    editor->ActiveLine = 0;
    editor->pickColor = [](const QColor &) { return std::optional<QColor>(QColor(255, 0, 0)); };
    editor->NFColorClick();
    type(1, QStringLiteral("50% off"));
    QTest::qWait(200);
    editor->grab().save(screenshotFile(QStringLiteral("formcdmatext.png")));
    TForm3Color picker(editor.get());
    picker.SetColor(QColor(0, 255, 0));
    picker.show();
    QTest::qWait(200);
    picker.grab().save(screenshotFile(QStringLiteral("form3color.png")));
}
