/*
 * Tests the message box in layers: the designed geometry computed from character, line and button
 * counts, the fit of that geometry to the screen's room and to the wrapped text height, the
 * wrapping label, and the dialog run through ShowMessageBox. The dialog tests reset the modal seam
 * so that real boxes open. showAndAct finds the box once it is up, hands it to an action, and
 * fails and closes it if it is still open after ten seconds. The buttons return 6, 7 and 2, while
 * Escape and the title bar return 0.
 */
#include "common/formmessage.h"
#include "common/messageboxgeometry.h"
#include "common/modalseam.h"
#include "common/wrappinglabel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// One expected geometry: the counts given, the window size, the label size, the buttons' top, the
// three button lefts and whether the second and third buttons show.
struct GeometryRow {
    int chars, lines, buttons;
    int width, height;
    int labelWidth, labelHeight, buttonTop;
    int left1, left2, left3;
    bool second, third;
};

// In the worked row the width is 494 and the label is 18 narrower (476). Buttons take 90 pixels
// each, 80 wide plus a 10 gap, and are centred as a block: two buttons need 180, so (494 - 180) /
// 2 = 157. From 14 to 24 characters each character adds 24 pixels (350, 494, 590); 13 or fewer
// give 300, and 25 or more give 598. Five lines add 26 to both the label and the window.
TEST(MessageBoxGeometry, SizesAndPlacesFromCounts)
{
    const GeometryRow rows[] = {
        // The worked example: two buttons, 20 characters, 3 lines.
        {20, 3, 2, 494, 167, 476, 57, 87, 157, 247, 337, true, false},
        // Width steps.
        {-5, 3, 1, 300, 167, 282, 57, 87, 105, 195, 285, false, false},
        {0, 3, 1, 300, 167, 282, 57, 87, 105, 195, 285, false, false},
        {13, 3, 1, 300, 167, 282, 57, 87, 105, 195, 285, false, false},
        {14, 3, 1, 350, 167, 332, 57, 87, 130, 220, 310, false, false},
        {24, 3, 1, 590, 167, 572, 57, 87, 250, 340, 430, false, false},
        {25, 3, 1, 598, 167, 580, 57, 87, 254, 344, 434, false, false},
        {1000000000, 3, 1, 598, 167, 580, 57, 87, 254, 344, 434, false, false},
        // Five lines.
        {10, 5, 1, 300, 193, 282, 83, 113, 105, 195, 285, false, false},
        // Three buttons in the narrow box.
        {10, 3, 3, 300, 167, 282, 57, 87, 15, 105, 195, true, true},
        // Three buttons, odd remainder truncated: (350 - 270) / 2.
        {14, 3, 3, 350, 167, 332, 57, 87, 40, 130, 220, true, true},
    };
    for (const GeometryRow &r : rows) {
        SCOPED_TRACE(testing::Message() << "chars " << r.chars << " lines " << r.lines << " buttons " << r.buttons);
        const MessageBoxGeometry g = messageBoxGeometry(r.chars, r.lines, r.buttons);
        EXPECT_EQ(g.width, r.width);
        EXPECT_EQ(g.height, r.height);
        EXPECT_EQ(g.label, QRect(0, 18, r.labelWidth, r.labelHeight));
        EXPECT_EQ(g.buttons[0], QRect(r.left1, r.buttonTop, 80, 29));
        EXPECT_EQ(g.buttons[1], QRect(r.left2, r.buttonTop, 80, 29));
        EXPECT_EQ(g.buttons[2], QRect(r.left3, r.buttonTop, 80, 29));
        EXPECT_TRUE(g.visible[0]);
        EXPECT_EQ(g.visible[1], r.second);
        EXPECT_EQ(g.visible[2], r.third);
    }
}

// A box the screen has room for keeps its designed geometry; a narrower room
// or a text that wraps to more lines than designed changes it.
TEST(MessageBoxGeometry, FitsTheRoomAndTheWrappedText)
{
    const struct {
        const char *what;
        int buttons, room, textHeight;
        int width, height;
        QRect label;
        int buttonTop, left1;
    } rows[] = {
        {"fits as designed", 1, 1000, 57, 598, 167, QRect(0, 18, 580, 57), 87, 254},
        {"narrower room", 1, 504, 40, 504, 167, QRect(9, 18, 486, 57), 87, 207},
        {"the text wraps to more lines", 1, 1000, 100, 598, 210, QRect(9, 18, 580, 100), 130, 254},
        {"both", 2, 400, 120, 400, 230, QRect(9, 18, 382, 120), 150, 110},
        // Three buttons need 280: below that the window scrolls.
        {"no narrower than the buttons", 3, 200, 300, 280, 410, QRect(9, 18, 262, 300), 330, 5},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const MessageBoxGeometry designed = messageBoxGeometry(100, 3, r.buttons);
        const MessageBoxGeometry g =
            fitMessageBox(designed, r.buttons, r.room, [&](int) { return r.textHeight; });
        EXPECT_EQ(g.width, r.width);
        EXPECT_EQ(g.height, r.height);
        EXPECT_EQ(g.label, r.label);
        EXPECT_EQ(g.buttons[0], QRect(r.left1, r.buttonTop, 80, 29));
        EXPECT_EQ(g.buttons[1].left(), r.left1 + 90);
        // Fitting moves and resizes the buttons but never changes which of them show.
        EXPECT_EQ(g.visible, designed.visible);
    }
}

// A line wraps between words, and a word wider than the label (a long path)
// inside itself; nothing is lost and no line is wider than the label.
TEST(WrappingLabel, WrapsLongLinesAndLongWordsWithinItsWidth)
{
    // A bold 15-pixel font with a 120-character word inside a path is much wider than 300 pixels,
    // so the word itself must be broken.
    WrappingLabel label;
    QFont f = label.font();
    f.setPixelSize(15);
    f.setBold(true);
    label.setFont(f);
    const QString path = QStringLiteral("/home/user/Lumor/Data/") + QString(120, QLatin1Char('x')) + QStringLiteral(".Sch");
    const QString text = QStringLiteral("\nCannot open the schedule file ") + path + QStringLiteral(" for reading.\n");
    label.setText(text);
    const int width = 300;
    const QStringList lines = label.wrappedLines(width);
    EXPECT_GT(lines.size(), 4);
    QString joined = lines.join(QString());
    // Line separators inserted by the wrap are turned back into "\n" so the joined lines can be
    // compared with the original text.
    joined.replace(QChar::LineSeparator, QLatin1Char('\n'));
    EXPECT_EQ(joined, text);
    for (const QString &line : lines)
        EXPECT_LE(label.fontMetrics().horizontalAdvance(line.trimmed()), width) << line.toStdString();
    // The first words stay together on their line.
    EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("Cannot open the"))) << lines.value(1).toStdString();
    // A second call gives the same height as the first.
    EXPECT_EQ(label.heightForWidth(width), label.heightForWidth(width));
    // The height leaves room for every wrapped line, with a 2-pixel allowance.
    EXPECT_GE(label.heightForWidth(width), lines.size() * label.fontMetrics().lineSpacing() - 2);
}

class MessageBoxDialog : public testing::Test
{
protected:
    void SetUp() override { ModalSeam::reset(); }
    void TearDown() override { ModalSeam::reset(); }

    // Runs ShowMessageBox and, once its box is up, hands the box to action.
    int showAndAct(const MessageBoxRequest &request, std::function<void(TFormMessage *)> action)
    {
        // The poll timer keeps firing while the box is open, so this flag makes sure the action
        // runs once.
        bool acted = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The box is found as the application's active modal widget, because ShowMessageBox
            // does not return until the box has closed.
            auto *box = qobject_cast<TFormMessage *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || acted)
                return;
            acted = true;
            poll.stop();
            action(box);
        });
        poll.start();
        // A safety net so a wrong behaviour fails the test instead of hanging it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<TFormMessage *>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "box still open";
                // done(0) ends the box's loop so that ShowMessageBox returns and the test goes on
                // to fail.
                box->done(0);
            }
        });
        guard.start(10000);
        // ShowMessageBox runs the box's own event loop, and both timers fire inside it.
        const int result = ShowMessageBox(nullptr, request);
        EXPECT_TRUE(acted);
        return result;
    }

    // With 14 characters and three buttons this request matches the 350-wide three-button row of
    // the geometry table.
    static MessageBoxRequest threeButtons()
    {
        MessageBoxRequest r;
        r.text = QStringLiteral("\r\n저장하시겠습니까?\r\n");
        r.button1 = QStringLiteral("예");
        r.button2 = QStringLiteral("아니오");
        r.button3 = QStringLiteral("취소");
        r.chars = 14;
        r.lines = 3;
        r.buttons = 3;
        return r;
    }
};

// The buttons are found by object name and clicked with the mouse; each one returns its own value.
TEST_F(MessageBoxDialog, EachButtonGivesItsValue)
{
    const struct {
        const char *button;
        int expected;
    } rows[] = {{"btnYes", 6}, {"btnNo", 7}, {"btnCancel", 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.button);
        const int result = showAndAct(threeButtons(), [&](TFormMessage *box) {
            auto *b = box->findChild<QPushButton *>(QLatin1String(row.button));
            ASSERT_TRUE(b);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(result, row.expected);
    }
}

// The first button has focus when the box opens, so Return presses it. Escape gives 0, the same as
// closing by the title bar, not Cancel's 2.
TEST_F(MessageBoxDialog, EnterPressesTheFirstButtonAndEscapeClosesAsTheTitleBarDoes)
{
    int result = showAndAct(threeButtons(), [&](TFormMessage *box) {
        QWidget *focus = box->focusWidget();
        ASSERT_EQ(focus, box->btnYes);
        QTest::keyClick(focus, Qt::Key_Return);
    });
    EXPECT_EQ(result, 6);
    result = showAndAct(threeButtons(), [](TFormMessage *box) { QTest::keyClick(box->btnYes, Qt::Key_Escape); });
    EXPECT_EQ(result, 0);
}

TEST_F(MessageBoxDialog, ClosingByTitleBarGivesZero)
{
    const int result = showAndAct(threeButtons(), [](TFormMessage *box) { box->close(); });
    EXPECT_EQ(result, 0);
}

// Markup is text; a direction override in a name is shown escaped, the box's own line breaks stay.
TEST_F(MessageBoxDialog, ShowsTextLiterallyAndSizesTheWindow)
{
    // The CR LF pairs become "\n", the direction override is shown escaped, and the markup is
    // shown as text. The size 494 by 167 matches the 20-character row of the table, and the single
    // button sits at (494 - 90) / 2 = 202.
    MessageBoxRequest r;
    r.text = QString::fromUtf16(u"\r\n<b>a\u202Eftr.</b>\r\n");
    r.button1 = QStringLiteral("확인");
    r.chars = 20;
    r.lines = 3;
    r.buttons = 1;
    r.color = Qt::red;
    const int result = showAndAct(r, [](TFormMessage *box) {
        EXPECT_EQ(box->laMessage->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->laMessage->text(), QStringLiteral("\n<b>a\\u202eftr.</b>\n"));
        EXPECT_EQ(box->laMessage->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(box->size(), QSize(494, 167));
        EXPECT_EQ(box->windowTitle(), DefaultMessageCaption);
        EXPECT_TRUE(box->btnYes->isVisible());
        EXPECT_FALSE(box->btnNo->isVisible());
        EXPECT_FALSE(box->btnCancel->isVisible());
        EXPECT_EQ(box->btnYes->geometry(), QRect(202, 87, 80, 29));
        QTest::keyClick(box->btnYes, Qt::Key_Space);
    });
    EXPECT_EQ(result, 6);
}

// A 300-character line wraps inside a box no wider than the screen; the box
// grows down to hold every line, with its button below them.
TEST_F(MessageBoxDialog, ALongLineWrapsInsideTheScreen)
{
    // Numbered words are joined until the line reaches 300 characters and then cut to exactly 300.
    MessageBoxRequest r;
    QString line;
    for (int i = 0; line.size() < 300; ++i)
        line += QStringLiteral("word%1 ").arg(i);
    line.truncate(300);
    r.text = QStringLiteral("\r\n") + line + QStringLiteral("\r\n");
    r.button1 = QStringLiteral("OK");
    r.chars = int(line.size());
    r.lines = 3;
    r.buttons = 1;
    showAndAct(r, [](TFormMessage *box) {
        // Lets pending moves and resizes take effect before the geometry is read.
        QCoreApplication::processEvents();
        const QRect room = box->screen()->availableGeometry();
        EXPECT_TRUE(room.contains(box->frameGeometry()));
        const QRect label = box->laMessage->geometry();
        EXPECT_TRUE(box->rect().contains(label));
        EXPECT_GE(label.height(), box->laMessage->heightForWidth(label.width()));
        // 57 is the label height designed for three lines; a taller label shows the line wrapped.
        EXPECT_GT(label.height(), 57) << "the line did not wrap";
        EXPECT_GE(box->btnYes->y(), label.bottom());
        EXPECT_TRUE(box->rect().contains(box->btnYes->geometry()));
        QTest::keyClick(box->btnYes, Qt::Key_Space);
    });
}

// The inner box runs its own loop nested inside the outer one and must return 7 before the outer
// box is clicked. The outer poll has already stopped, so only the inner poll hands over a box.
TEST_F(MessageBoxDialog, NestedBoxAnswersFirstThenOuter)
{
    int inner = -1;
    const int outer = showAndAct(threeButtons(), [&](TFormMessage *outerBox) {
        // While the outer box waits, a timer event opens a second box.
        QTimer::singleShot(0, [&, outerBox] {
            inner = showAndAct(threeButtons(), [&](TFormMessage *innerBox) {
                EXPECT_NE(innerBox, outerBox);
                QTest::mouseClick(innerBox->btnNo, Qt::LeftButton);
            });
            QTest::mouseClick(outerBox->btnCancel, Qt::LeftButton);
        });
    });
    EXPECT_EQ(inner, 7);
    EXPECT_EQ(outer, 2);
}

// With an answerer set, ShowMessageBox passes the request to it and returns its value without
// opening a window.
TEST_F(MessageBoxDialog, SeamAnswersWithoutAWindow)
{
    MessageBoxRequest seen;
    ModalSeam::setMessageAnswerer([&](const MessageBoxRequest &r) {
        seen = r;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        return 7;
    });
    EXPECT_EQ(ShowMessageBox(nullptr, threeButtons()), 7);
    EXPECT_EQ(seen.button2, QStringLiteral("아니오"));
}

} // namespace
