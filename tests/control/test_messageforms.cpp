// The emergency text, information page and environment warning dialogs driven
// through their controls against the simulated sign.
#include "controltesthelpers.h"

#include "control/formentset.h"
#include "control/formenv.h"
#include "control/formmessageinfo.h"
#include "control/infoblock.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Finds a control by its object name, so each check addresses the control the way the form names
// it; a miss records a non-fatal failure that names the control.
template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class MessageForms : public ::testing::Test
{
protected:
    // Starts the harness with 1, the value the Control suite's "Stx" instance passes, and pins the
    // clock to 12:30 on a day in December 2008, so the warning dialog opens on year 2008 and month
    // 12.
    void SetUp() override
    {
        h.start(1);
        Clock::setOverride([] { return QDateTime(QDate(2008, 12, 31), QTime(12, 30)); });
    }
    // Removes the clock override, so no later test inherits the pinned time.
    void TearDown() override { Clock::reset(); }
    // Built fresh for each form from the harness's own members, so a form sees whatever setup,
    // language and parameter path the test has set before constructing it.
    ControlContext context() { return {h.setup, h.signs, *h.links, h.protocol, h.reporter, h.language, h.param, h.paramPath}; }
    ControlHarness h;
};

// The effect names exist in Korean only: they stay on screen, and an English
// user gets each one's English name as tool tip and for a screen reader.
TEST_F(MessageForms, EmergencyEffectNamesInTheLanguageInUse)
{
    for (const bool korean : {false, true}) {
        // The form is built after the language is loaded, so each pass checks the combo texts the
        // form fills in for that language.
        h.language.loadBuiltIn(korean, QString());
        TFormEntSet form(nullptr, context(), h.dir.path());
        for (const char *name : {"cbLREffect", "cbMainEffect"}) {
            auto *box = child<QComboBox>(form, name);
            // Both effect boxes hold ten items; stopping here keeps items 5 and 9 from being read
            // on a shorter list.
            ASSERT_EQ(box->count(), 10);
            EXPECT_EQ(box->itemText(5), QStringLiteral("삭제후왼쪽"));
            EXPECT_EQ(box->itemData(5, Qt::ToolTipRole).toString(), korean ? QString() : QStringLiteral("Clear, then left"));
            EXPECT_EQ(box->itemData(9, Qt::AccessibleTextRole).toString(), korean ? QString() : QStringLiteral("Not used"));
        }
    }
}

TEST_F(MessageForms, EmergencyDialogShowsTheSettingsAndSendsTheText)
{
    // Emergency ticked, effect 5, speed index 4 and three messages, so each control the form fills
    // from setup has a known value to check.
    h.setup.Ent = true;
    h.setup.FrameMEffect = 5;
    h.setup.FrameSpeed = 4; // "20"
    h.setup.EntData = QStringLiteral("ABC  ");
    h.setup.EntColor = QStringLiteral("2");
    h.setup.MessageCount = 3;
    TFormEntSet form(nullptr, context(), h.dir.path());
    // The field drops EntData's trailing blanks; the frame below pads the text out to 12 bytes
    // again.
    EXPECT_EQ(child<QLineEdit>(form, "eData")->text(), QStringLiteral("ABC"));
    EXPECT_EQ(child<QComboBox>(form, "cbSpeed")->currentText(), QStringLiteral("20"));
    // With emergency ticked the position box has two items; unticked, it has three here, one for
    // each of MessageCount's messages.
    EXPECT_EQ(child<QComboBox>(form, "cbYScreenPos")->count(), 2);

    // A normal text lists the sign's message numbers and locks the emergency-only boxes.
    child<QCheckBox>(form, "cbEnt")->click();
    EXPECT_EQ(child<QComboBox>(form, "cbYScreenPos")->count(), 3);
    EXPECT_FALSE(child<QComboBox>(form, "cbRepeatCnt")->isEnabled());
    // The second click ticks emergency again and unlocks the repeat box, so the send below goes
    // out as an emergency text.
    child<QCheckBox>(form, "cbEnt")->click();
    EXPECT_TRUE(child<QComboBox>(form, "cbRepeatCnt")->isEnabled());

    child<QPushButton>(form, "DataSend")->click();
    ASSERT_EQ(h.sign.frames().size(), 1);
    const SimSign::Frame &f = h.sign.frames()[0];
    EXPECT_EQ(f.command, quint8('T'));
    // An 11-byte head, then 12 colour bytes and 12 text bytes; EntColor "2" fills all 12 colour
    // bytes and "ABC" is padded with nine blanks.
    EXPECT_EQ(f.data.size(), 11 + 12 + 12);
    EXPECT_EQ(quint8(f.data[7]), 129);
    EXPECT_EQ(f.data.mid(11, 12), QByteArray(12, '2'));
    EXPECT_EQ(f.data.mid(23, 12), QByteArray("ABC         "));
    EXPECT_TRUE(child<QPushButton>(form, "DataSend")->isEnabled());

    // OK keeps the two ticks; the send kept the rest.
    child<QCheckBox>(form, "cbBlockAdd")->setChecked(true);
    child<QPushButton>(form, "BitBtnOk")->click();
    // OK copies the BlockAdd tick into setup.Block and accepts the dialog.
    EXPECT_TRUE(h.setup.Block);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(MessageForms, InformationDialogAppliesTheTickedBlocks)
{
    // All six blocks get count 4 and Y position 1; only the first block gets a second font, 2,
    // which its font box has no item for.
    for (int b = 0; b < 6; ++b) {
        h.setup.MsgInfo[b].Count1 = 4;
        h.setup.MsgInfo[b].YPos1 = 1;
        h.setup.MsgInfo[b].Font2 = b == 0 ? 2 : 0;
    }
    h.setup.MsgInfo[0].MICheck = true;
    h.sign.setExpectCheckByte(true);
    std::array<_STInfoBlock, 6> kept;
    const QString file = h.dir.filePath(QStringLiteral("INFOR000.LMX"));
    TFormMessageInfo form(nullptr, context(), kept, file);
    // The control names count blocks from 1 and MsgInfo from 0: X11 belongs to MsgInfo[0], which
    // is ticked, and X21 to MsgInfo[1], which is not.
    EXPECT_TRUE(child<QSpinBox>(form, "udX11Cnt")->isEnabled());
    EXPECT_FALSE(child<QSpinBox>(form, "udX21Cnt")->isEnabled());
    EXPECT_EQ(child<QComboBox>(form, "cbFontSize12")->currentIndex(), -1); // the stored 2 is no item

    // Ticking block 3 unlocks its controls and, once sent, sets MsgInfo[2].MICheck.
    child<QCheckBox>(form, "cbInfo3")->click();
    EXPECT_TRUE(child<QSpinBox>(form, "udY31")->isEnabled());
    child<QLineEdit>(form, "eColor31")->setText(QStringLiteral("1a2"));
    // One 98-byte frame goes to the sign, and the same bytes go to INFOR000.LMX in the test
    // folder.
    child<QPushButton>(form, "btnCon")->click();

    ASSERT_EQ(h.sign.frames().size(), 1);
    const QByteArray data = h.sign.frames()[0].data;
    ASSERT_EQ(data.size(), 98);
    EXPECT_EQ(quint8(data[25]), 255);         // block 1's unchosen second font
    // Block 3's first colour field, typed as "1a2", shows up as bytes 54 to 56 of the frame.
    EXPECT_EQ(data.mid(49 + 5, 3), QByteArray("\x01\x03\x02", 3));
    EXPECT_EQ(h.fileBytes(file), data);
    EXPECT_TRUE(h.setup.MsgInfo[2].MICheck);
    EXPECT_TRUE(child<QPushButton>(form, "btnCon")->isEnabled());
}

TEST_F(MessageForms, WarningDialogSendsWhatItShows)
{
    TFormEnv form(nullptr, context());
    QSpinBox *month = child<QSpinBox>(form, "UpDownMonth");
    EXPECT_EQ(child<QSpinBox>(form, "UpDownYear")->text(), QStringLiteral("2008"));
    EXPECT_EQ(month->value(), 12);
    month->stepUp(); // wraps round
    EXPECT_EQ(month->text(), QStringLiteral("01"));
    // Stepping back down gives 12 again, so the frame carries the month the dialog shows after
    // both steps.
    month->stepDown();
    child<QComboBox>(form, "cbEnv")->setCurrentIndex(2);
    child<QPushButton>(form, "BitBtnOk")->click();
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.sign.frames()[0].command, quint8('O'));
    // The whole data of the 'O' frame is compared as spaced hex, byte for byte.
    EXPECT_EQ(h.sign.frames()[0].data.toHex(' '), QByteArray("32 32 30 30 38 91 65 20 31 32 b6 a9 20"));
    EXPECT_TRUE(form.isEnabled());
}

// The DISABLED_ prefix makes gtest skip this test unless disabled tests are asked for; when run,
// it saves a picture of each of the three dialogs.
TEST_F(MessageForms, DISABLED_Screenshots)
{
    h.setup.MessageCount = 3;
    TFormEntSet ent(nullptr, context(), h.dir.path());
    std::array<_STInfoBlock, 6> kept;
    TFormMessageInfo info(nullptr, context(), kept, h.dir.filePath(QStringLiteral("INFOR000.LMX")));
    TFormEnv env(nullptr, context());
    for (QWidget *w : std::initializer_list<QWidget *>{&ent, &info, &env}) {
        w->show();
        // The short wait lets each shown dialog lay out and paint before grab() takes it; each
        // file is named after the widget's object name.
        QTest::qWait(50);
        w->grab().save(screenshotFile(w->objectName() + QStringLiteral(".png")));
    }
}

} // namespace
