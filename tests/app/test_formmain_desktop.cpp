// What a person meets at the desktop: every window names its controls for a
// screen reader in the language in use and closes on Escape, and F10 reaches
// the menus.
#include "app/formmain.h"
#include "common/accessiblenamer.h"
#include "common/formabout.h"
#include "common/formcalendar.h"
#include "common/formmessage.h"
#include "content/form3color.h"
#include "content/formcdmatext.h"
#include "content/formframe.h"
#include "content/formseting.h"
#include "content/formtextposition.h"
#include "schedule/formscheduletime.h"
#include "schedule/formtransfer.h"
#include "schedule/formtransferoption.h"
#include "schedule/stschitem.h"
#include "signlink/formuserset.h"
#include "schedule/sttextform.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QMultiMap>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QPushButton>
#include <gtest/gtest.h>

#include "childcontrol.h"
#include "mainwindowfixture.h"
#include "support/testfiles.h"

#include <algorithm>
#include <functional>

namespace {

QString plainText(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.simplified();
}

// No letter or digit, or a lone Latin letter ("X"); a Korean syllable is a word.
bool saysNothing(const QString &name)
{
    if (name.size() == 1 && name.at(0).unicode() < 0x80)
        return true;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// What a screen reader meets in a window, read through the accessibility
// interfaces as it reads them: a control with no name, or whose name is a bare
// symbol; two controls named alike, even buttons with the same words on them
// (two "Apply" buttons); a drop-down named by its value; a check box,
// toggle button or ticked entry whose state is not reported; a picture-only
// button without a tool tip.
QStringList unnamedControls(QWidget &window)
{
    QStringList faults;
    QMultiMap<QString, QPair<QWidget *, QString>> byName;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!AccessibleNamer::isInteractive(w) || !w->isVisibleTo(&window) || w->window() != &window)
            continue;
        const QString what = QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName());
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        if (!face) {
            faults << what + QStringLiteral(" (no interface)");
            continue;
        }
        const QString name = face->text(QAccessible::Name).simplified();
        auto *button = qobject_cast<QAbstractButton *>(w);
        const QString own = button ? plainText(button->text()) : QString();
        if (name.isEmpty())
            faults << what + QStringLiteral(" (no name)");
        else if (saysNothing(name))
            faults << what + QStringLiteral(" (named \"%1\")").arg(name);
        else
            byName.insert(name, {w, own});
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            const QString value = face->text(QAccessible::Value).simplified();
            if (!name.isEmpty() && (name == value || name == combo->currentText().simplified()))
                faults << what + QStringLiteral(" (named by its value \"%1\")").arg(name);
        }
        if (button && button->isCheckable()
            && (!face->state().checkable || bool(face->state().checked) != button->isChecked()))
            faults << what + QStringLiteral(" (state not reported)");
        if (button && button->text().isEmpty() && !button->icon().isNull() && button->toolTip().isEmpty())
            faults << what + QStringLiteral(" (no tool tip)");
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model() && face->tableInterface()) {
            QAbstractItemModel *model = view->model();
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
                for (int c = 0; c < model->columnCount(view->rootIndex()); ++c) {
                    const QModelIndex index = model->index(r, c, view->rootIndex());
                    if (!(model->flags(index) & Qt::ItemIsUserCheckable) || !index.data(Qt::CheckStateRole).isValid())
                        continue;
                    QAccessibleInterface *cell = face->tableInterface()->cellAt(r, c);
                    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                    if (!cell || !cell->state().checkable || bool(cell->state().checked) != checked)
                        faults << what + QStringLiteral(" (entry %1,%2: state not reported)").arg(r).arg(c);
                }
            }
        }
    }
    for (const QString &name : byName.uniqueKeys()) {
        const QList<QPair<QWidget *, QString>> alike = byName.values(name);
        if (alike.size() < 2)
            continue;
        QStringList which;
        for (const auto &[w, own] : alike)
            which << w->objectName() + (own.isEmpty() ? QString() : QStringLiteral("=\"%1\"").arg(own));
        faults << QStringLiteral("\"%1\" names %2").arg(name, which.join(QLatin1Char(' ')));
    }
    return faults;
}

// Hangul syllables and letters.
bool hasHangul(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x3131 && u <= 0x318E) || (u >= 0x1100 && u <= 0x11FF);
    });
}

// What a screen reader reads that is not in the language in use: in English,
// a name or description with Korean in it (a control's, a label's, a group's,
// the window's); in Korean, a window read by an English title. The fixture's
// own data (sign names, file names) is all Latin.
QStringList readInTheOtherLanguage(QWidget &window, bool korean)
{
    QStringList faults;
    const auto read = [](QWidget *w, QAccessible::Text what) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        return face ? face->text(what).simplified() : QString();
    };
    const QString title = read(&window, QAccessible::Name);
    if (korean) {
        if (!title.isEmpty() && !hasHangul(title))
            faults << QStringLiteral("the window is read as \"%1\"").arg(title);
        return faults;
    }
    QList<QWidget *> widgets = window.findChildren<QWidget *>();
    widgets.prepend(&window);
    // Hidden controls too: the bus offers them to a screen reader.
    for (QWidget *w : widgets) {
        if (w != &window && w->window() != &window)
            continue;
        if (w != &window && !AccessibleNamer::isInteractive(w) && !qobject_cast<QLabel *>(w) && !qobject_cast<QGroupBox *>(w))
            continue;
        for (QAccessible::Text what : {QAccessible::Name, QAccessible::Description}) {
            const QString text = read(w, what);
            if (hasHangul(text))
                faults << QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(w->metaObject()->className()), w->objectName(), text);
        }
    }
    // Menu items are read by their text.
    for (QMenu *menu : window.findChildren<QMenu *>()) {
        for (QAction *action : menu->actions()) {
            if (hasHangul(action->text()))
                faults << QStringLiteral("menu item %1 \"%2\"").arg(action->objectName(), action->text());
        }
    }
    return faults;
}

void expectReadInLanguage(QWidget &window, bool korean, const QString &what)
{
    const QStringList faults = readInTheOtherLanguage(window, korean);
    EXPECT_TRUE(faults.isEmpty()) << what.toStdString() << " (" << window.metaObject()->className()
                                  << "): " << faults.join(QStringLiteral(", ")).toStdString();
}

void expectAllNamed(QWidget &window, const QString &what)
{
    const QStringList missing = unnamedControls(window);
    EXPECT_TRUE(missing.isEmpty()) << what.toStdString() << " (" << window.metaObject()->className()
                                   << "): " << missing.join(QStringLiteral(", ")).toStdString();
}

class DesktopTest : public MainWindowFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    static bool korean() { return GetParam() == std::string("kor"); }
    TFormMain &startIn(const char *langCode, const QByteArray &settings = {})
    {
        writeAll(exeDir + QStringLiteral("lumor.ini"), "[Main]\r\n" + settings);
        TFormMain &m = start();
        m.loadSignList();
        // As a start in that language: windows that know only the code read it.
        m.session().setup().LangCode = QLatin1String(langCode);
        m.LoadLanguage(QLatin1String(langCode));
        return m;
    }

    // Runs open(), which shows a modal window; the window is looked at and
    // then sent Escape, which must close it.
    void visitModal(const QString &what, const std::function<void()> &open,
                    const std::function<void(QDialog &)> &inside = {})
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            expectAllNamed(*dialog, what);
            expectReadInLanguage(*dialog, korean(), what);
            if (inside)
                inside(*dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
            if (dialog->isVisible()) {
                ADD_FAILURE() << what.toStdString() << ": Escape left the window open";
                dialog->done(QDialog::Rejected);
            } else {
                EXPECT_EQ(dialog->result(), QDialog::Rejected) << what.toStdString();
            }
        });
        open();
        EXPECT_TRUE(seen) << what.toStdString() << ": no window came up";
    }
};

} // namespace

TEST_P(DesktopTest, EveryWindowNamesItsControlsAndClosesOnEscape)
{
    // Settings that show what is hidden by default: the sign selector, the
    // animation transfer, the converter, the board view and the data time menu.
    TFormMain &m = startIn(GetParam(), "Multi=1\r\nReceiveData=1\r\nAniFile=1\r\nConverter=1\r\nBoardView=1\r\n");
    m.show();
    for (int key : {Qt::Key_F3, Qt::Key_F6})
        m.ApplicationEvents1ShortCut(key); // the reset and form-send buttons
    expectAllNamed(m, QStringLiteral("main window"));
    expectReadInLanguage(m, korean(), QStringLiteral("main window"));

    // Every menu command that opens a window, the hidden ones included.
    for (const char *item : {"NPort", "NDDay", "NFormSet", "NProgramSeting", "NWeatherSet", "NControl",
                             "NPowerOnOff", "NEnt", "NPLCSet", "NLogFile", "NReceiveTime", "NGolfData", "NEnv",
                             "NGolfColor", "NSchShow", "NAbout"}) {
        QAction *action = ctl<QAction>(m, item);
        ASSERT_NE(action, nullptr);
        visitModal(QLatin1String(item), [&] { action->trigger(); });
    }
    // The sign list, and the sign editor its Add button opens.
    visitModal(QStringLiteral("NSignMulti"), [&] { ctl<QAction>(m, "NSignMulti")->trigger(); },
               [&](QDialog &list) {
                   auto *signs = qobject_cast<TFormUserSet *>(&list);
                   ASSERT_NE(signs, nullptr);
                   visitModal(QStringLiteral("sign editor"), [&] { signs->btnAdd->click(); });
               });
    // The editors the panel's buttons open.
    for (const char *button : {"BitBtnText", "BitBtnCDMA"})
        visitModal(QLatin1String(button), [&] { ctl<QAbstractButton>(m, button)->click(); });

    // The windows other windows open.
    const FLanguage &language = m.session().language();
    const auto runModal = [](QDialog &dialog) { return [&dialog] { dialog.exec(); }; };
    {
        TFormFrame frames(m.session().setup(), m.session().folders(), &m);
        visitModal(QStringLiteral("frame editor"), runModal(frames));
    }
    {
        TFormScheduleTime window(&m, language);
        visitModal(QStringLiteral("schedule time window"), runModal(window));
    }
    {
        TFormCalendar calendar(&m, m.font());
        visitModal(QStringLiteral("calendar"), runModal(calendar));
    }
    {
        TFormSeting layout(&m, 12, _STTextForm{});
        visitModal(QStringLiteral("text layout"), runModal(layout));
    }
    {
        TForm3Color colours(&m);
        visitModal(QStringLiteral("colour choice"), runModal(colours));
    }
    {
        _STSchItem records[1];
        records[0].FileType = ftFrame;
        records[0].Send = 1;
        records[0].FileName = QStringLiteral("clip.lmx");
        TFormTransferOption options(&m, language);
        options.SetRecords(records, 1);
        visitModal(QStringLiteral("transfer options"), [&] { options.showModal(); });
    }
    {
        TFormTextPosition position(&m, QImage(96, 32, QImage::Format_RGB32), _STTextForm{}, 6, 2, [](int, int) {});
        visitModal(QStringLiteral("text position"), runModal(position));
    }
    {
        TFormTransfer progress(&m, m.transfer(), language);
        progress.show();
        expectAllNamed(progress, QStringLiteral("transfer progress"));
        expectReadInLanguage(progress, korean(), QStringLiteral("transfer progress"));
    }
    {
        TFormMessage box(&m);
        MessageBoxRequest request = oneButtonBox(QStringLiteral("Text"), language.messageButton(4));
        request.button2 = language.messageButton(2);
        request.buttons = 2;
        box.setup(request, language.text(Caption::MessageCaption));
        visitModal(QStringLiteral("message box"), runModal(box));
    }
}

// What the program keeps hidden until a service key shows it, captions the
// caption table has in the language in use, and the file choosers' titles.
TEST_P(DesktopTest, HiddenCaptionsAndFileChoosersInTheLanguageInUse)
{
    TFormMain &m = startIn(GetParam());
    m.show();
    // The bell and its time are named by their designed Korean captions.
    for (const char *name : {"cbSoundSec", "cbSound", "BitBtnSound"}) {
        const QString spoken = AccessibleNamer::spokenName(ctl<QWidget>(m, name));
        EXPECT_EQ(hasHangul(spoken), korean()) << name << " \"" << spoken.toStdString() << "\"";
    }
    // The link settings' CDMA part, which F1 shows.
    visitModal(QStringLiteral("NPort"), [&] { ctl<QAction>(m, "NPort")->trigger(); }, [&](QDialog &dialog) {
        m.ApplicationEvents1ShortCut(Qt::Key_F1);
        AccessibleNamer::nameControls(&dialog);
        expectReadInLanguage(dialog, korean(), QStringLiteral("NPort with CDMA"));
    });

    // Shown in the language in use where the caption table has the caption.
    EXPECT_EQ(ctl<QLabel>(m, "pnFileKind")->text(), korean() ? QStringLiteral("파일종류") : QStringLiteral("FileType"));
    EXPECT_EQ(ctl<QAction>(m, "NPLCSet")->text(), korean() ? QStringLiteral("PLC 설정") : QStringLiteral("PLC Setup"));
    visitModal(QStringLiteral("NProgramSeting"), [&] { ctl<QAction>(m, "NProgramSeting")->trigger(); },
               [&](QDialog &dialog) {
                   EXPECT_EQ(ctl<QGroupBox>(dialog, "gbDispType")->title(),
                             korean() ? QStringLiteral("표출 타입") : QStringLiteral("Display Type"));
                   EXPECT_EQ(ctl<QPushButton>(dialog, "BtnDispType")->text(),
                             korean() ? QStringLiteral("적용(&A)") : QStringLiteral("&Apply"));
               });
    visitModal(QStringLiteral("NPLCSet"), [&] { ctl<QAction>(m, "NPLCSet")->trigger(); }, [&](QDialog &dialog) {
        EXPECT_EQ(ctl<QPushButton>(dialog, "BitBtnCancel")->text(),
                  korean() ? QStringLiteral("취소 (&C)") : QStringLiteral("&Cancel"));
    });

    ctl<QAbstractButton>(m, "BOpen")->click();
    {
        TFormFrame frames(m.session().setup(), m.session().folders(), &m);
        frames.sbOpenFrameClick();
    }
    {
        TFormCDMAText cdma(m.session().setup(), m.session().folders(), m, &m);
        cdma.NOpenClick();
        cdma.NSaveAsClick();
    }
    ASSERT_EQ(fileRequests.size(), 4); // Open, the frame editor's open, the CDMA editor's two
    for (const ModalSeam::FileRequest &r : fileRequests)
        EXPECT_EQ(hasHangul(r.title), korean()) << r.title.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, DesktopTest, ::testing::Values("kor", "eng"));

TEST_F(MainWindowFixture, F10OpensTheMenusAndTheArrowKeysWalkThem)
{
    TFormMain &m = start();
    m.show();
    QApplication::setActiveWindow(&m);
    QTest::keyClick(&m, Qt::Key_F10);
    auto *first = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(first, nullptr) << "F10 opened no menu";
    EXPECT_EQ(first->objectName(), QStringLiteral("NOption"));
    EXPECT_EQ(first->activeAction(), ctl<QAction>(m, "NPort"));

    // Left from the first menu goes round to the last: Help, with About in it.
    QTest::keyClick(first, Qt::Key_Left);
    auto *help = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->objectName(), QStringLiteral("NHelp"));
    QTest::keyClick(help, Qt::Key_Down);
    EXPECT_EQ(help->activeAction(), ctl<QAction>(m, "NAbout"));

    bool aboutShown = false;
    QTimer::singleShot(0, [&] {
        auto *about = qobject_cast<TFormAbout *>(QApplication::activeModalWidget());
        aboutShown = about != nullptr;
        if (about)
            about->reject();
    });
    QTest::keyClick(help, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(aboutShown);
}

TEST_F(MainWindowFixture, TabLeavesTheScheduleGrid)
{
    TFormMain &m = start();
    m.show();
    QApplication::setActiveWindow(&m);
    QWidget *grid = ctl<QWidget>(m, "StringGrid");
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_FALSE(grid->hasFocus());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(grid->hasFocus());
}

TEST_F(MainWindowFixture, QtsOwnTextsFollowTheLanguage)
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ko.qm")))
        GTEST_SKIP() << "qt6-translations-l10n is not installed";
    TFormMain &m = start();
    m.LoadLanguage(QStringLiteral("kor"));
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("취소"));
    m.LoadLanguage(QStringLiteral("eng"));
    QDialogButtonBox again(QDialogButtonBox::Cancel);
    EXPECT_EQ(again.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// The window opens with the focus on a control a screen reader can name, and
// another schedule opened renames the grid.
TEST_F(MainWindowFixture, StartUpFocusIsOnANamedControl)
{
    TFormMain &m = start();
    m.show();
    QApplication::setActiveWindow(&m);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(AccessibleNamer::isInteractive(focus)) << focus->metaObject()->className() << " " << focus->objectName().toStdString();
    EXPECT_FALSE(AccessibleNamer::spokenName(focus).isEmpty()) << focus->objectName().toStdString();

    QWidget *grid = ctl<QWidget>(m, "StringGrid");
    m.session().schedule().Controls.setTitle(QStringLiteral("[Schedule - Other.Sch]"));
    EXPECT_TRUE(AccessibleNamer::spokenName(grid).contains(QLatin1String("Other.Sch"))) << AccessibleNamer::spokenName(grid).toStdString();
}
