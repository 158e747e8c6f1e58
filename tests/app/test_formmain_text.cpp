/*
 * Drives the main window's Text and Modify buttons end to end against a scratch program folder,
 * with every message box and file picker answered through ModalSeam. Each modal editor is handled
 * by a zero-delay timer queued before the click that opens it. The test saves a two-part text,
 * checks the four files written beside it, then reopens it from a grid row, both with and without
 * Apply.
 */
#include "app/formmain.h"
#include "common/modalseam.h"
#include "content/formtext.h"
#include "content/textfileset.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "childcontrol.h"
#include "support/scratchfolder.h"

namespace {

class MainWindowTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(exeDir + QStringLiteral("Data/Text"));
        QFile ini(exeDir + QStringLiteral("lumor.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Main]\r\nFormWidth=2\r\n");
        ini.close();
        // Every box answers with its second button; file pickers hand out fileAnswers in order and
        // give an empty string once the list is used up.
        ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbSecond); });
        ModalSeam::setFileAnswerer([this](const ModalSeam::FileRequest &) {
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        });
        // main is built only after both answerers are set, so any question raised while it is
        // created or in FormCreate already gets them.
        main = std::make_unique<TFormMain>(exeDir);
        main->FormCreate();
    }
    void TearDown() override
    {
        // main goes before the seams are reset, so anything it asks while closing still reaches
        // the test answerers.
        main.reset();
        ModalSeam::reset();
    }
    // Runs once the next modal window is up, then lets it close.
    static void whenModal(std::function<void(TFormText &)> act)
    {
        // The timer fires on the first event-loop turn, which happens inside the modal loop that
        // the following click starts, so whenModal must be called before that click; an ASSERT
        // inside returns only from this lambda.
        QTimer::singleShot(0, [act] {
            auto *editor = qobject_cast<TFormText *>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            act(*editor);
        });
    }

    ScratchFolder dir;
    QString exeDir = dir.path();
    std::unique_ptr<TFormMain> main;
    QStringList fileAnswers;
};

} // namespace

TEST_F(MainWindowTextTest, TextButtonOpensTheEditorAndModifyReopensTheSavedText)
{
    main->show();
    const QString lag = exeDir + QStringLiteral("Data/Text/hello.lag");
    bool opened = false;
    whenModal([&](TFormText &e) {
        opened = true;
        e.cdFormKindClick(fkTextText);
        // Non-ASCII text in both parts makes the save and reload a round trip of Unicode text.
        QTextCursor(e.part(0)->document()).insertText(QStringLiteral("안녕"));
        QTextCursor(e.part(1)->document()).insertText(QStringLiteral("Hello 세계"));
        // The save's file picker takes lag from this queue, so it is pushed just before
        // NSaveClick.
        fileAnswers << lag;
        ASSERT_TRUE(e.NSaveClick());
        e.findChild<QToolButton *>(QStringLiteral("SBExit"))->click();
    });
    ctl<QPushButton>(*main, "BitBtnText")->click();
    ASSERT_TRUE(opened);
    // One save writes four files sharing the stem of lag.
    for (const char *ext : {".lag", ".lag2", ".rbc", ".bzp"})
        EXPECT_TRUE(QFile::exists(withExtension(lag, QLatin1String(ext)))) << ext;

    // Modify on a row naming the text opens it there; Apply puts it in the row.
    ScheduleGrid &grid = main->session().schedule().Grid;
    const int itemColumn = grid.column(ColumnRole::Item);
    // Row 1 names the text by its bare file name only; the editor's FileName must still come back
    // as the full path under Data/Text.
    grid.setCell(itemColumn, 1, QStringLiteral("hello.lag"));
    grid.setCurrentRow(1);
    QString seen;
    whenModal([&](TFormText &e) {
        seen = e.part(0)->toPlainText() + QLatin1Char('|') + e.part(1)->toPlainText();
        EXPECT_EQ(e.FileName, lag);
        EXPECT_TRUE(e.findChild<QToolButton *>(QStringLiteral("SBCheck"))->isVisibleTo(&e));
        // Apply leaves the row's name as it is but marks the schedule unsaved.
        e.SBCheckClick();
    });
    ctl<QPushButton>(*main, "BModify")->click();
    EXPECT_EQ(seen, QStringLiteral("안녕|Hello 세계"));
    EXPECT_EQ(grid.text(itemColumn, 1), QStringLiteral("hello.lag"));
    EXPECT_FALSE(main->session().schedule().SchSaved);

    // Closed without Apply: the row is left alone.
    main->session().schedule().SchSaved = true;
    whenModal([](TFormText &e) { e.SBExitClick(); });
    ctl<QPushButton>(*main, "BModify")->click();
    EXPECT_TRUE(main->session().schedule().SchSaved);
}
