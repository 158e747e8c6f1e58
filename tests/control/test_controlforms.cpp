/*
 * Drives the control dialogs through their widgets, found by object name, and checks three
 * results: the frames the simulated sign received, the values left in h.setup, and the message
 * boxes the reporter recorded. Each test fills h.setup first, then builds a dialog from context(),
 * so the dialog opens on those settings. The order is always settings, then dialog, then widget
 * actions, then checks. Frames are counted from the last clearLog, so tests that press several
 * buttons clear the log between steps to check only the newest frames.
 */
#include "controltesthelpers.h"

#include "control/formcontrol.h"
#include "control/formonofftime.h"
#include "control/formplcset.h"
#include "control/formsignseting.h"
#include "support/markedentry.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace {

class ControlForms : public ::testing::Test
{
protected:
    // Every form test runs with framing parameter 0; the dialogs are not exercised under the other
    // framing here.
    void SetUp() override { h.start(0); }
    // Each dialog is built on the harness's own setup, sign list, links and reporter, which is why
    // a click can be checked by reading h.setup or h.reporter afterwards.
    ControlContext context() { return {h.setup, h.signs, *h.links, h.protocol, h.reporter, h.language, h.param, h.paramPath}; }
    template <typename T>
    static T *child(QWidget *w, const char *name)
    {
        // Qt's findChild searches all descendants by object name. The EXPECT_NE names the missing
        // widget and lets the test go on, rather than stopping it.
        T *c = w->findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QByteArray commands() const
    {
        // One character per frame, in the order sent. For example, "EB" means an E frame followed
        // by a B frame.
        QByteArray out;
        for (const SimSign::Frame &f : h.sign.frames())
            out.append(char(f.command));
        return out;
    }
    static void type(QLineEdit *edit, const QString &text)
    {
        // The old text is removed before typing, so the keys replace it instead of appending.
        // keyClicks types through key events, so the edit reacts as it would to a user.
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    }

    ControlHarness h;
};

} // namespace

TEST_F(ControlForms, ControlDialogShowsTheSettings)
{
    // A second brightness value and a third band hour are set, to check that the slider, its edit
    // and the hour box all show the stored values.
    h.setup.AutoBright = true;
    h.setup.BrightR2 = 120;
    h.setup.btTime3 = QStringLiteral("19");
    h.setup.BrightnessAuto = true;
    // No sign list is set, so the multi-sign selector CBDisplay is expected to stay hidden.
    TFormControl withSensor(nullptr, context());
    withSensor.show();
    EXPECT_EQ(child<QSlider>(&withSensor, "TrackBarR2")->value(), 120);
    EXPECT_EQ(child<QLineEdit>(&withSensor, "eBrightR2")->text(), QStringLiteral("120"));
    EXPECT_EQ(child<QComboBox>(&withSensor, "cbTime3")->currentText(), QStringLiteral("19"));
    EXPECT_TRUE(child<QRadioButton>(&withSensor, "rbBrightAuto")->isChecked());
    EXPECT_TRUE(child<QGroupBox>(&withSensor, "gbBrightness")->isVisible());
    EXPECT_FALSE(child<QComboBox>(&withSensor, "CBDisplay")->isVisible());

    // With no light sensor, both sensor groups are hidden and the dialog must come out shorter
    // than the one with the sensor.
    h.setup.AutoBright = false;
    TFormControl without(nullptr, context());
    without.show();
    EXPECT_FALSE(child<QGroupBox>(&without, "gbCDSRange")->isVisible());
    EXPECT_FALSE(child<QGroupBox>(&without, "gbBrightness")->isVisible());
    EXPECT_LT(without.height(), withSensor.height());
}

TEST_F(ControlForms, BandEditsMoveTheirBars)
{
    TFormControl form(nullptr, context());
    form.show();
    auto *edit = child<QLineEdit>(&form, "eBrightR2");
    auto *bar = child<QSlider>(&form, "TrackBarR2");
    // Out-of-range input is clamped in both places: "300" becomes 255 in the bar and the edit
    // shows "255".
    type(edit, QStringLiteral("300"));
    EXPECT_EQ(bar->value(), 255);
    EXPECT_EQ(edit->text(), QStringLiteral("255"));
    type(edit, QStringLiteral("40"));
    EXPECT_EQ(bar->value(), 40);
    // Text that is no number moves the bar to 0.
    type(edit, QStringLiteral("ab"));
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(77);
    // Backspace on an already empty edit is a key press with no number in it. It must leave the
    // bar where setValue put it (77), not reset it.
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(bar->value(), 77);

    auto *hour = child<QComboBox>(&form, "cbTime3");
    // "x" is no hour. Emitting activated stands in for the user choosing it, and the box is
    // expected to show 18 again rather than the typed text.
    hour->setCurrentText(QStringLiteral("x"));
    emit hour->activated(hour->currentIndex());
    EXPECT_EQ(hour->currentText(), QStringLiteral("18"));
}

// Each band's hour, set from the settings, is the drop-down's current entry:
// Down and Up move on from the hour shown, and the list marks the hour shown,
// in either language.
TEST_F(ControlForms, BandHoursMoveOnFromTheHourShown)
{
    h.setup.btTime1 = QStringLiteral("6");
    h.setup.btTime2 = QStringLiteral("13");
    h.setup.btTime3 = QStringLiteral("19");
    h.setup.btTime4 = QStringLiteral("0");
    ButtonAccessible::install(); // as the program does at start
    for (const bool korean : {false, true}) {
        SCOPED_TRACE(korean ? "Korean" : "English");
        // The language is loaded before each form is built, so every form is created in the
        // language under test.
        h.language.loadBuiltIn(korean, QStringLiteral("1.0.0.0"));
        TFormControl form(nullptr, context());
        form.show();
        const struct {
            const char *name;
            int hour;
        } bands[] = {{"cbTime1", 6}, {"cbTime2", 13}, {"cbTime3", 19}, {"cbTime4", 0}};
        for (const auto &band : bands) {
            SCOPED_TRACE(band.name);
            auto *box = child<QComboBox>(&form, band.name);
            const QString shown = QString::number(band.hour);
            EXPECT_EQ(box->currentText(), shown);
            // Entries run 0 to 23 in order, so an hour's index equals the hour itself; for
            // example, "13" is index 13.
            EXPECT_EQ(box->currentIndex(), band.hour);
            EXPECT_EQ(markedEntry(box), shown);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Down);
            EXPECT_EQ(box->currentText(), QString::number(band.hour + 1));
            EXPECT_EQ(markedEntry(box), QString::number(band.hour + 1));
            QTest::keyClick(box, Qt::Key_Up);
            QTest::keyClick(box, Qt::Key_Up);
            // One Down then two Ups lands one below the start hour. For 6 that is 7, then 6, then
            // 5. For 0 it is 1, then 0, then 0 again, because nothing lies above entry 0; qMax
            // keeps the expected value at 0 for that case.
            const QString before = QString::number(qMax(0, band.hour - 1));
            EXPECT_EQ(box->currentText(), before);
            EXPECT_EQ(markedEntry(box), before);
        }
        // A typed hour is the entry Down moves on from; one that is no hour leaves none current.
        auto *box = child<QComboBox>(&form, "cbTime2");
        // Typing "20" over the selected text moves the current index to 20, and Down then moves on
        // from there to 21.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, QStringLiteral("20"));
        EXPECT_EQ(box->currentIndex(), 20);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentText(), QStringLiteral("21"));
        box->lineEdit()->selectAll();
        // "25" has no entry: the text is kept as typed, but no entry is current and none is
        // marked.
        QTest::keyClicks(box, QStringLiteral("25"));
        EXPECT_EQ(box->currentText(), QStringLiteral("25"));
        EXPECT_EQ(box->currentIndex(), -1);
        EXPECT_EQ(markedEntry(box), QString());
    }
}

TEST_F(ControlForms, ControlDialogInMultiSignMode)
{
    // Three listed signs, of which only Gate, at index 1, is serial; the combo boxes must list all
    // three in order.
    h.useSigns({h.tcpSign(QStringLiteral("Hall")), h.serialSign(QStringLiteral("Gate"), QStringLiteral("SignBoard02")),
                h.tcpSign(QStringLiteral("Yard"))});
    // The reply bytes 00 11 22 are expected to show as 17 (0x11) and 34 (0x22) in the two sensor
    // panels.
    h.sign.setLightSensorReply(hex("00 11 22"));
    TFormControl form(nullptr, context());
    form.show();
    for (const char *box : {"CBDisplay", "ComboBox1"}) {
        auto *b = child<QComboBox>(&form, box);
        EXPECT_TRUE(b->isVisible());
        ASSERT_EQ(b->count(), 3);
        EXPECT_EQ(b->itemText(2), QStringLiteral("Yard"));
        EXPECT_EQ(b->currentIndex(), 0);
    }
    // The sensor read fills both panels.
    child<QComboBox>(&form, "ComboBox1")->setCurrentIndex(1);
    child<QPushButton>(&form, "btnCDSRead")->click();
    EXPECT_EQ(child<QLabel>(&form, "PanelCDSRead")->text(), QStringLiteral("17"));
    EXPECT_EQ(child<QLabel>(&form, "PanelCDS2Read")->text(), QStringLiteral("34"));
    EXPECT_TRUE(form.isEnabled());

    // The screen test on the serial sign; the close box puts that sign back to normal.
    h.sign.clearLog();
    // The screen test on the serial sign sends two frames, E then B.
    child<QRadioButton>(&form, "RGSC3")->setChecked(true);
    child<QPushButton>(&form, "BClearCon")->click();
    EXPECT_EQ(commands(), QByteArray("EB"));
    h.sign.clearLog();
    // Closing sends exactly one more frame: E with data 01 00, over the pty, to address 1.
    form.close();
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.sign.frames()[0].command, 'E');
    EXPECT_EQ(h.sign.frames()[0].data, hex("01 00"));
    EXPECT_TRUE(h.sign.frames()[0].overPty);
    EXPECT_EQ(h.sign.frames()[0].address, 1);
}

TEST_F(ControlForms, ControlDialogOkStoresReverseAndSendsNormalDisplay)
{
    TFormControl form(nullptr, context());
    form.show();
    // OK both stores the reverse setting in h.setup and sends a single E frame.
    child<QCheckBox>(&form, "cbReverse")->setChecked(true);
    child<QPushButton>(&form, "BSave")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(h.setup.Reverse);
    EXPECT_EQ(commands(), QByteArray("E"));
}

// The dialog waits for the sign as a whole; the button the user pressed with
// the keyboard still has the focus when the command is done.
TEST_F(ControlForms, ControlDialogKeepsTheFocusOverACommand)
{
    TFormControl form(nullptr, context());
    form.show();
    // The form is made the active window so that focus can stay inside it. Space on the focused
    // button presses it the way a keyboard user would.
    QApplication::setActiveWindow(&form);
    auto *apply = child<QPushButton>(&form, "BClearCon");
    apply->setFocus(Qt::TabFocusReason);
    QTest::keyClick(apply, Qt::Key_Space);
    EXPECT_FALSE(commands().isEmpty());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), apply);
}

TEST_F(ControlForms, OnOffTimesDialog)
{
    // Start 00:05 and end 13:30 appear on a 12-hour clock: 00 AM and 01 PM. A week mask of 0 shows
    // all seven days checked.
    h.setup.PowerBoot = true;
    h.setup.StartTime.Hour = 0;
    h.setup.StartTime.Minute = 5;
    h.setup.EndTime.Hour = 13;
    h.setup.EndTime.Minute = 30;
    h.setup.OnOffWeekMask = 0;
    TFormOnOffTime form(nullptr, context());
    form.show();
    EXPECT_EQ(child<QSpinBox>(&form, "MaskEditOnHour")->text(), QStringLiteral("00"));
    EXPECT_EQ(child<QComboBox>(&form, "ComboBoxOnAmPm")->currentText(), QStringLiteral("AM"));
    EXPECT_EQ(child<QSpinBox>(&form, "MaskEditOffHour")->text(), QStringLiteral("01"));
    EXPECT_EQ(child<QComboBox>(&form, "ComboBoxOffAmPm")->currentText(), QStringLiteral("PM"));
    for (int d = 1; d <= 7; ++d)
        EXPECT_TRUE(child<QCheckBox>(&form, qPrintable(QStringLiteral("CheckBox%1").arg(d)))->isChecked());

    // Unchecking days 6 and 7 sets bits 5 and 6, giving 0x20 + 0x40 = 0x60; a set bit marks an
    // unchecked day. The frame carries the mask, then 00 05 13 30: each hour and minute is sent
    // with its decimal digits as hex digits, so 13 goes out as 0x13.
    child<QCheckBox>(&form, "CheckBox6")->setChecked(false);
    child<QCheckBox>(&form, "CheckBox7")->setChecked(false);
    child<QPushButton>(&form, "BitBtnOk")->click();
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.sign.frames()[0].data, hex("60 00 05 13 30"));
    EXPECT_EQ(h.setup.OnOffWeekMask, 0x60);
    EXPECT_TRUE(form.isVisible()); // Apply leaves the dialog open
    EXPECT_TRUE(child<QPushButton>(&form, "BitBtnOk")->isEnabled());

    // With power boot off, the power time group is disabled even though the dialog is never shown.
    h.setup.PowerBoot = false;
    TFormOnOffTime off(nullptr, context());
    EXPECT_FALSE(child<QGroupBox>(&off, "GroupBoxPowerTime")->isEnabled());
}

// What is typed into the time fields is kept as typed: a value that is no
// time is refused with a message when OK is pressed, and "12" beside AM is
// midnight.
TEST_F(ControlForms, OnOffTimesKeepWhatIsTyped)
{
    h.setup.PowerBoot = true;
    TFormOnOffTime form(nullptr, context());
    form.show();
    auto *hour = child<QSpinBox>(&form, "MaskEditOnHour");
    auto *minute = child<QSpinBox>(&form, "MaskEditOffMinute");
    // Tab leaves the box, so the typed text is taken as the box's value, after which the test
    // checks that it is kept unclamped.
    const auto type = [](QSpinBox *box, const char *text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Tab);
    };
    type(hour, "25");
    EXPECT_EQ(hour->text(), QStringLiteral("25"));
    // OK on hour 25 must raise one box that quotes "25" and must send no frame.
    child<QPushButton>(&form, "BitBtnOk")->click();
    ASSERT_EQ(h.reporter.boxes.size(), 1);
    EXPECT_TRUE(h.reporter.boxes.last().text.contains(QStringLiteral("\"25\"")));
    type(hour, "07");
    type(minute, "60");
    EXPECT_EQ(minute->text(), QStringLiteral("60"));
    child<QPushButton>(&form, "BitBtnOk")->click();
    ASSERT_EQ(h.reporter.boxes.size(), 2);
    EXPECT_TRUE(h.reporter.boxes.last().text.contains(QStringLiteral("\"60\"")));
    EXPECT_TRUE(h.sign.frames().isEmpty());

    // 12 AM, typed after choosing AM, goes out as 00.
    child<QComboBox>(&form, "ComboBoxOnAmPm")->setCurrentIndex(0);
    type(hour, "12");
    type(minute, "15");
    EXPECT_EQ(hour->text(), QStringLiteral("12"));
    child<QPushButton>(&form, "BitBtnOk")->click();
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(quint8(h.sign.frames()[0].data.at(1)), 0x00);
    EXPECT_EQ(h.setup.StartTime.Hour, 0);
}

// An emptied field, and a stored hour that is no hour of the day, are no
// time: OK refuses them and sends nothing, rather than sending an old value
// or an hour shown as "12 PM" or "87 PM".
TEST_F(ControlForms, OnOffTimesEmptiedOrImpossibleFieldsAreRefused)
{
    h.setup.PowerBoot = true;
    h.setup.StartTime.Hour = 7;
    h.setup.EndTime.Hour = 18;
    TFormOnOffTime form(nullptr, context());
    form.show();
    QApplication::setActiveWindow(&form);
    auto *minute = child<QSpinBox>(&form, "MaskEditOnMinute");
    auto *ok = child<QPushButton>(&form, "BitBtnOk");
    // The empty field must survive leaving it by Tab or by Return alike. Each OK is refused with a
    // box quoting "" and sends nothing.
    for (Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
        minute->setFocus();
        minute->selectAll();
        QTest::keyClick(minute, Qt::Key_Delete);
        QTest::keyClick(minute, leave);
        EXPECT_EQ(minute->text(), QString()) << int(leave);
        ok->click();
        EXPECT_TRUE(h.sign.frames().isEmpty());
        ASSERT_FALSE(h.reporter.boxes.isEmpty());
        EXPECT_TRUE(h.reporter.boxes.last().text.contains(QStringLiteral("\"\"")));
    }

    // Stored hours 24 and 99 show as an empty field. OK is refused with one box per dialog, and
    // h.setup keeps the stored hour; the reporter is cleared so each pass counts only its own box.
    for (int stored : {24, 99}) {
        h.reporter.clear();
        h.setup.StartTime.Hour = quint16(stored);
        TFormOnOffTime again(nullptr, context());
        again.show();
        EXPECT_EQ(child<QSpinBox>(&again, "MaskEditOnHour")->text(), QString()) << stored;
        child<QPushButton>(&again, "BitBtnOk")->click();
        EXPECT_TRUE(h.sign.frames().isEmpty());
        EXPECT_EQ(h.reporter.boxes.size(), 1);
        EXPECT_EQ(h.setup.StartTime.Hour, stored); // nothing stored either
    }
}

TEST_F(ControlForms, SignSettingsDialog)
{
    // "jap" matches no entry in the language box, so no entry is current. The width box shows 6
    // from the settings.
    h.setup.SendInforImage = 2;
    h.setup.LangCode = QStringLiteral("jap");
    int resized = 0;
    TFormSignSeting form(nullptr, context(), [&] { ++resized; });
    form.show();
    EXPECT_TRUE(child<QRadioButton>(&form, "rgImageSetup2")->isChecked());
    EXPECT_EQ(child<QComboBox>(&form, "cbLanguage")->currentIndex(), -1);
    EXPECT_EQ(child<QSpinBox>(&form, "UpDownWidth")->value(), 6);

    child<QSpinBox>(&form, "UpDownWidth")->setValue(10);
    child<QSpinBox>(&form, "UpDownHeight")->setValue(3);
    child<QPushButton>(&form, "BtnSignSize")->click();
    // Applying a size of 10 by 3 sends a J frame then a K frame, stores the width, and calls the
    // resize callback once.
    EXPECT_EQ(commands(), QByteArray("JK"));
    EXPECT_EQ(h.setup.ModuleWidth, 10);
    EXPECT_EQ(resized, 1);

    // Too large: refused, nothing stored or laid out.
    child<QSpinBox>(&form, "UpDownWidth")->setValue(99); // 99 x 4 is more than 320 modules
    child<QSpinBox>(&form, "UpDownHeight")->setValue(4);
    child<QPushButton>(&form, "BtnSignSize")->click();
    ASSERT_EQ(h.reporter.boxes.size(), 1);
    EXPECT_EQ(h.reporter.boxes[0].text.trimmed(), QStringLiteral("A board of 99 wide x 4 high modules is too large: at most 320 modules."));
    EXPECT_EQ(h.setup.ModuleWidth, 10);
    EXPECT_EQ(resized, 1);
    EXPECT_TRUE(child<QPushButton>(&form, "BtnSignSize")->isEnabled());

    h.sign.clearLog();
    // Display type index 1 goes out as one frame with data 09 00.
    child<QComboBox>(&form, "cbDispType")->setCurrentIndex(1);
    child<QPushButton>(&form, "BtnDispType")->click();
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.sign.frames()[0].data, hex("09 00"));

    // With no language chosen, OK stores "eng".
    child<QPushButton>(&form, "BitBtnOk")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(h.setup.LangCode, QStringLiteral("eng"));
    EXPECT_EQ(h.setup.SendInforImage, 2); // the mode it opened on
}

TEST_F(ControlForms, PlcDialog)
{
    // The first address, 1A2B, goes out as bytes 00 00 1a 2b and its length "10" as 00 10: the hex
    // text becomes the bytes it spells, padded on the left. The length is also stored back into
    // h.setup, and the dialog stays open and enabled.
    h.setup.PLCAddr[0] = QStringLiteral("1A2B");
    for (int n = 1; n < 5; ++n)
        h.setup.PLCAddr[n] = QStringLiteral("00");
    for (int n = 0; n < 5; ++n)
        h.setup.PLCLen[n] = QStringLiteral("00");
    TFormPLCSet form(nullptr, context());
    form.show();
    EXPECT_EQ(child<QLineEdit>(&form, "ePLCAddr1")->text(), QStringLiteral("1A2B"));
    child<QLineEdit>(&form, "ePLCLen1")->setText(QStringLiteral("10"));
    child<QPushButton>(&form, "BitBtnOk")->click();
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.sign.frames()[0].data.left(6), hex("00 00 1a 2b 00 10"));
    EXPECT_EQ(h.setup.PLCLen[0], QStringLiteral("10"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isEnabled());
}

// Pictures of the four dialogs for a look by eye (run with --gtest_also_run_disabled_tests).
TEST_F(ControlForms, DISABLED_Screenshots)
{
    h.setup.AutoBright = true;
    // Two listed signs, so that the multi-sign selectors appear in the pictures.
    h.useSigns({h.tcpSign(QStringLiteral("Hall")), h.tcpSign(QStringLiteral("Yard"))});
    const QString dir = screenshotDir();
    TFormControl control(nullptr, context());
    TFormOnOffTime onOff(nullptr, context());
    TFormSignSeting settings(nullptr, context(), {});
    TFormPLCSet plc(nullptr, context());
    const std::pair<QDialog *, const char *> dialogs[] = {
        {&control, "control"}, {&onOff, "onofftime"}, {&settings, "signseting"}, {&plc, "plcset"}};
    for (auto [dialog, name] : dialogs) {
        // Processing events lets each dialog lay itself out before grab takes the picture.
        dialog->show();
        QApplication::processEvents();
        EXPECT_TRUE(dialog->grab().save(dir + QStringLiteral("/%1.png").arg(QLatin1String(name))));
    }
}
