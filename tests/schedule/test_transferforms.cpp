// The progress dialog and the animation choice of a transfer.
#include "common/buttonaccessible.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "schedule/formtransfer.h"
#include "schedule/formtransferoption.h"
#include "schedule/schedule.h"
#include "schedule/signdatatransfer.h"
#include "signlink/signprotocol.h"
#include "support/screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// Every status and log line is dropped and every message box is answered with MbFirst, so the
// schedule and the transfer can be built here without any output.
class NullReporter : public Reporter
{
public:
    void showStatus(const QString &, int) override {}
    void addLogLine(const QString &, const QString &) override {}
    int showMessageBox(const MessageBoxRequest &) override { return MbFirst; }
};

// The members are built in the order they are declared. The schedule takes the setup, language and
// reporter, and the transfer takes the schedule and protocol, so each of these must stay declared
// after what it is given.
class TransferForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The false argument picks the texts that are not Korean; every title and caption expected
        // below is written in them.
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        ButtonAccessible::install(); // as the program does at start
    }

    template <typename T>
    static T *child(QWidget *w, const char *name)
    {
        // findChild searches all descendants by objectName and gives null when no widget has that
        // name; the tests use the result without checking it.
        return w->findChild<T *>(QLatin1String(name));
    }

    // Runs the options dialog on these records; act works on it while it shows.
    int runOptions(_STSchItem *records, int count, const std::function<void(TFormTransferOption &)> &act)
    {
        // The form lives on this stack frame. The zero-delay timer only fires once showModal's
        // event loop is running, so act sees the dialog while it shows. The isVisible check skips
        // act if the dialog has already ended by itself.
        TFormTransferOption form(nullptr, language);
        form.SetRecords(records, count);
        form.setScheduleName(QStringLiteral("/x/Data/Sch/Hall.Sch"));
        QTimer::singleShot(0, &form, [&] {
            if (form.isVisible())
                act(form);
        });
        return form.showModal();
    }

    static _STSchItem record(int kind, const char *name, int send)
    {
        // Only kind, name and tick are set; every other field keeps its default.
        _STSchItem r;
        r.FileType = quint8(kind);
        r.FileName = QString::fromLatin1(name);
        r.Send = quint8(send);
        return r;
    }

    FLanguage language;
    _STSetup setup;
    NullReporter reporter;
    Schedule schedule{setup, language, reporter};
    SignProtocol protocol;
    SignDataTransfer transfer{schedule, protocol};
};

} // namespace

TEST_F(TransferForms, ProgressShowsTheTransfersValues)
{
    // The form starts hidden and titled "Start Transfer". A progressChanged(true) shows it and
    // copies the transfer's public values into its labels and bars.
    TFormTransfer form(nullptr, transfer, language);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Start Transfer"));
    EXPECT_FALSE(form.isVisible());
    transfer.LabelName = QStringLiteral("AniFile Data2");
    transfer.TransferTotalPercent = 33.9f;
    transfer.TransferFilePercent = 66.99;
    transfer.SignLabel = QStringLiteral("Hall");
    emit transfer.progressChanged(true);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Transfering..."));
    EXPECT_EQ(child<QLabel>(&form, "LabelName")->text(), QStringLiteral("AniFile Data2"));
    // The percentages are cut down, not rounded: 33.9 shows as 33 and 66.99 as 66, both in the
    // labels and in the bars.
    EXPECT_EQ(child<QLabel>(&form, "LabelTotPercent")->text(), QStringLiteral("33%"));
    EXPECT_EQ(child<QLabel>(&form, "LabelTotalPacket")->text(), QStringLiteral("66%"));
    EXPECT_EQ(child<QProgressBar>(&form, "ProgressBar")->value(), 33);
    EXPECT_EQ(child<QProgressBar>(&form, "ProgressBar1")->value(), 66);
    EXPECT_FALSE(child<QLabel>(&form, "LabelSign")->isHidden());
    EXPECT_EQ(child<QLabel>(&form, "LabelSign")->text(), QStringLiteral("Board Name : Hall"));
    // The busy bar has no end.
    EXPECT_EQ(child<QProgressBar>(&form, "AnimateTransfer")->maximum(), 0);
    // A screen reader hears each bar by its caption, and its value.
    for (const auto &[bar, caption] : {std::pair{"ProgressBar", "Label6"}, std::pair{"ProgressBar1", "Label1"},
                                       std::pair{"AnimateTransfer", ""}}) {
        // Every bar needs a non-empty accessible name. The two with caption labels must be named
        // exactly as the caption reads, while the busy bar only needs some name.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(child<QProgressBar>(&form, bar));
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << bar;
        if (*caption) {
            EXPECT_EQ(face->text(QAccessible::Name), child<QLabel>(&form, caption)->text()) << bar;
        }
    }
    // The value a screen reader reads is the same cut-down 33 that the bar holds.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QProgressBar>(&form, "ProgressBar"))->valueInterface()->currentValue(), 33);

    // Cancel hides the form and retitles it "End Transfer", so the next progress signal is needed
    // to show it again.
    child<QPushButton>(&form, "BCancel")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("End Transfer"));
}

TEST_F(TransferForms, OptionsWriteTheTicksIntoTheRecords)
{
    // There are two ticked animations, a message, and an unticked animation. Only A.lmx and B.lmx
    // get rows in the list, and they start unchecked whatever their Send is. Select All then ticks
    // both, and the accessible toggle unticks A.
    std::array<_STSchItem, 4> records{record(ftFrame, "A.lmx", 1), record(ftMessage1, "Message1", 1),
                                      record(ftFrame, "B.lmx", 1), record(ftFrame, "C.lmx", 0)};
    const int result = runOptions(records.data(), 4, [](TFormTransferOption &form) {
        auto *list = form.findChild<QListWidget *>(QStringLiteral("CheckListBoxFile"));
        // One unticked row per animation to send, in record order.
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("A.lmx"));
        EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
        EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("LabelSchedule"))->text(), QStringLiteral("Hall.Sch"));
        form.findChild<QRadioButton *>(QStringLiteral("RadioButtonSelectAll"))->click();
        // A screen reader's Toggle ticks and unticks an entry.
        QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(list)->child(0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(QAccessible::Name), QStringLiteral("A.lmx"));
        EXPECT_TRUE(entry->state().checkable);
        EXPECT_TRUE(entry->state().checked);
        entry->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(entry->state().checked);
        auto *ok = form.findChild<QPushButton *>(QStringLiteral("BitBtnOk"));
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    // Send writes back the listed rows only: A becomes 0 and B becomes 1. The message and C.lmx
    // have no row, so they keep their 1 and 0.
    EXPECT_EQ(result, TFormTransferOption::ResultYes);
    EXPECT_EQ(records[0].Send, 0);
    EXPECT_EQ(records[1].Send, 1);
    EXPECT_EQ(records[2].Send, 1);
    EXPECT_EQ(records[3].Send, 0);

    // Every way out but Send is Cancel: the ticks made meanwhile go nowhere.
    struct Way {
        const char *what;
        std::function<void(TFormTransferOption &)> end;
    };
    const Way ways[] = {
        {"Cancel", [](TFormTransferOption &form) { form.findChild<QPushButton *>(QStringLiteral("BCancel"))->click(); }},
        {"Escape", [](TFormTransferOption &form) { QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Escape); }},
        // As the window manager's close box or Alt+F4 asks it.
        {"the close box", [](TFormTransferOption &form) { form.windowHandle()->close(); }},
    };
    // Each way first unticks everything, then leaves. Records that still read A 0 and B 1 show
    // that nothing was written.
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        const int cancelled = runOptions(records.data(), 4, [&way](TFormTransferOption &form) {
            EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
            form.findChild<QRadioButton *>(QStringLiteral("RadioButtonUnselectAll"))->click();
            way.end(form);
            EXPECT_FALSE(form.isVisible());
            // If a way failed to close the dialog, done(Rejected) ends its modal loop so that the
            // test cannot hang.
            if (form.isVisible())
                form.done(QDialog::Rejected);
        });
        EXPECT_EQ(cancelled, TFormTransferOption::ResultCancel);
        EXPECT_EQ(records[0].Send, 0);
        EXPECT_EQ(records[2].Send, 1);
    }

    // Nothing to choose: the dialog ends at once.
    EXPECT_EQ(runOptions(nullptr, 0, [](TFormTransferOption &) {}), TFormTransferOption::ResultCancel);
}

// The DISABLED_ prefix makes gtest skip this test unless disabled tests are asked for. When it
// runs, it saves images of both dialogs into screenshotDir().
TEST_F(TransferForms, DISABLED_Screenshots)
{
    const QString dir = screenshotDir();
    TFormTransfer progress(nullptr, transfer, language);
    transfer.LabelName = QStringLiteral("FrameFile Data");
    transfer.TransferTotalPercent = 50;
    transfer.TransferFilePercent = 42;
    emit transfer.progressChanged(true);
    // Pending layout and paint events are handled first, so the grab shows the filled-in labels
    // and bars.
    QApplication::processEvents();
    EXPECT_TRUE(progress.grab().save(dir + QStringLiteral("/FormTransfer.png")));

    std::array<_STSchItem, 2> records{record(ftFrame, "Opening.lmx", 1), record(ftFrame, "Sale.lmx", 1)};
    runOptions(records.data(), 2, [&](TFormTransferOption &form) {
        QApplication::processEvents();
        EXPECT_TRUE(form.grab().save(dir + QStringLiteral("/FormTransferOption.png")));
        // The click ends the modal loop so that runOptions returns.
        form.findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
    });
}
