// Every window of the program, opened on a small screen at the scale the
// test run was given (ctest runs it at 1024x768 and 1366x768, at 1x, 1.5x and 2x),
// lies within the screen's available room; content that cannot shrink
// scrolls, so its controls stay reachable.
#include "app/formmain.h"
#include "app/noticebutton.h"
#include "common/formmessage.h"
#include "common/modalseam.h"
#include "content/formcdmatext.h"
#include "content/formframe.h"
#include "content/formtext.h"
#include "control/formenv.h"
#include "schedule/formscheduletime.h"
#include "schedule/formtransfer.h"
#include "schedule/formtransferoption.h"
#include "schedule/signdatatransfer.h"
#include "signlink/formuserset.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "handmadeschedule.h"
#include "whilemodal.h"
#include "support/scratchfolder.h"
#include "support/screenshot.h"
#include "support/testfiles.h"

namespace {

using Check = std::function<void(QWidget &, const char *)>;

struct WindowCase {
    const char *name;
    // Opens the window on the main window, calls check on it while it is open, and closes it.
    std::function<void(TFormMain &, const Check &)> open;
};

// A modal dialog the command opens, checked and closed.
std::function<void(TFormMain &, const Check &)> modal(const char *name, void (TFormMain::*command)())
{
    return [name, command](TFormMain &m, const Check &check) {
        whileModal([&] { (m.*command)(); }, [&](QDialog &d) {
            check(d, name);
            d.reject();
        });
    };
}

// A dialog opened from another one.
template <typename Outer>
std::function<void(TFormMain &, const Check &)> nested(const char *name, void (TFormMain::*command)(),
                                                        void (Outer::*inner)())
{
    return [name, command, inner](TFormMain &m, const Check &check) {
        whileModal([&] { (m.*command)(); }, [&](QDialog &outer) {
            auto *form = dynamic_cast<Outer *>(&outer);
            ASSERT_NE(form, nullptr);
            whileModal([&] { (form->*inner)(); }, [&](QDialog &d) {
                check(d, name);
                d.reject();
            });
            outer.reject();
        });
    };
}

// A window made and shown by itself, owned by the main window as the program
// owns it; inner, when given, opens a dialog from it, which is checked instead.
template <typename Make>
std::function<void(TFormMain &, const Check &)> shown(const char *name, Make make,
                                                       std::function<void(QWidget &)> inner = {})
{
    return [name, make, inner](TFormMain &m, const Check &check) {
        auto window = make(m);
        window->show();
        if (!inner) {
            check(*window, name);
            return;
        }
        whileModal([&] { inner(*window); }, [&](QDialog &d) {
            check(d, name);
            d.reject();
        });
    };
}

template <typename Form>
std::function<void(QWidget &)> from(void (Form::*command)())
{
    return [command](QWidget &w) { (static_cast<Form &>(w).*command)(); };
}

std::unique_ptr<TFormText> textEditor(TFormMain &m)
{
    Session &s = m.session();
    return std::make_unique<TFormText>(&m, TextEditorContext{s.setup(), s.language(), m, s.folders()});
}

std::unique_ptr<TFormCDMAText> cdmaEditor(TFormMain &m)
{
    return std::make_unique<TFormCDMAText>(m.session().setup(), m.session().folders(), m, &m);
}

// The transfer's refusal when the sign and the schedule differ in size.
const QString kRefusal = QStringLiteral("Hall: the sign's board (2 wide x 6 high modules) is not the size of this "
                                        "schedule (6 wide x 2 high modules).");

// A line of 300 characters: words, then a path with no room to break.
QString longLine()
{
    QString line = QStringLiteral("The file could not be written to ");
    line += QStringLiteral("/home/user/Lumor/Data/") + QString(150, QLatin1Char('x'));
    while (line.size() < 300)
        line += QStringLiteral(" and more");
    return line.left(300);
}

std::unique_ptr<TFormMessage> messageBox(TFormMain &m, const QString &message)
{
    auto box = std::make_unique<TFormMessage>(&m);
    box->setup(oneButtonBox(message, QStringLiteral("Confirm")), QStringLiteral("Message Window"));
    return box;
}

const WindowCase kWindows[] = {
    {"main", [](TFormMain &m, const Check &check) { check(m, "main"); }},
    {"comport", modal("comport", &TFormMain::NPortClick)},
    {"signseting", modal("signseting", &TFormMain::NProgramSetingClick)},
    {"weatherset", modal("weatherset", &TFormMain::NWeatherSetClick)},
    {"control", modal("control", &TFormMain::NControlClick)},
    {"onofftime", modal("onofftime", &TFormMain::NPowerOnOffClick)},
    {"entset", modal("entset", &TFormMain::NEntClick)},
    {"plcset", modal("plcset", &TFormMain::NPLCSetClick)},
    {"log", modal("log", &TFormMain::NLogFileClick)},
    {"golfdatatime", modal("golfdatatime", &TFormMain::NReceiveTimeClick)},
    {"messageinfo", modal("messageinfo", &TFormMain::NGolfDataClick)},
    {"env", modal("env", &TFormMain::NEnvClick)},
    {"calendar", nested("calendar", &TFormMain::NEnvClick, &TFormEnv::SpeedButtonDateClick)},
    {"mrinput", modal("mrinput", &TFormMain::NGolfColorClick)},
    {"about", modal("about", &TFormMain::NAboutClick)},
    {"userset", modal("userset", &TFormMain::NSignMultiClick)},
    {"signinput", nested("signinput", &TFormMain::NSignMultiClick, &TFormUserSet::btnAddClick)},
    {"text", shown("text", textEditor)},
    {"textseting", shown("textseting", textEditor, from(&TFormText::NSetingClick))},
    {"textposition", shown("textposition", textEditor, from(&TFormText::NPositionClick))},
    {"frame", shown("frame", [](TFormMain &m) {
         return std::make_unique<TFormFrame>(m.session().setup(), m.session().folders(), &m);
     })},
    {"cdmatext", shown("cdmatext", cdmaEditor)},
    {"3color", shown("3color", cdmaEditor, from(&TFormCDMAText::NFColorClick))},
    {"scheduletime", shown("scheduletime", [](TFormMain &m) {
         return std::make_unique<TFormScheduleTime>(&m, m.session().language());
     })},
    {"transferoption", shown("transferoption", [](TFormMain &m) {
         return std::make_unique<TFormTransferOption>(&m, m.session().language());
     })},
    {"transfer", [](TFormMain &m, const Check &check) {
         SignDataTransfer transfer(m.session().schedule(), m.session().protocol());
         TFormTransfer form(&m, transfer, m.session().language());
         form.show();
         check(form, "transfer");
     }},
    {"message", shown("message", [](TFormMain &m) { return messageBox(m, QStringLiteral("Save the changes?")); })},
    {"refusal", shown("refusal", [](TFormMain &m) { return messageBox(m, kRefusal); })},
    {"longline", shown("longline", [](TFormMain &m) { return messageBox(m, longLine()); })},
};

void PrintTo(const WindowCase &c, std::ostream *out)
{
    *out << c.name;
}

// A program folder with every optional control of the main window shown, and
// a schedule open, so its transfer button takes the focus too.
class FitFolder
{
protected:
    FitFolder()
    {
        ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });
        EXPECT_TRUE(writeAll(exeDir + QStringLiteral("lumor.ini"),
                             "[Main]\r\nAniFile=1\r\nBoardView=1\r\nConverter=1\r\nMulti=1\r\nLastSchName="
                                 + exeDir.toUtf8() + "Data/Sch/Week.Sch\r\n"));
        EXPECT_TRUE(writeAll(exeDir + QStringLiteral("Data/Image/pic.bmp"), "BM"));
        EXPECT_TRUE(writeAll(exeDir + QStringLiteral("Data/Sch/Week.Sch"), handMadeSchedule()));
    }
    ~FitFolder() { ModalSeam::reset(); }

    ScratchFolder dir;
    QString exeDir = dir.path();
};

class WindowFit : public FitFolder, public ::testing::TestWithParam<WindowCase>
{
};

class MainWindowFit : public FitFolder, public ::testing::Test
{
};

// The screen the run was given: "1024x768" in LUMOR_FIT_SCREEN, the scale in QT_SCALE_FACTOR.
QSize givenScreen()
{
    const QStringList wh = qEnvironmentVariable("LUMOR_FIT_SCREEN").split(QLatin1Char('x'));
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

// Where w is cut off by the view of a scroll area it lies in, or by its
// window where none holds it: as much of w shows as fits in each, else that
// view's or window's name.
QString cutBy(QWidget *w)
{
    bool scrolled = false;
    for (QWidget *holder = w->parentWidget(); holder; holder = holder->parentWidget()) {
        const bool view = qobject_cast<QScrollArea *>(holder->parentWidget())
                          && static_cast<QScrollArea *>(holder->parentWidget())->viewport() == holder;
        scrolled = scrolled || view;
        if (view || (holder->isWindow() && !scrolled)) {
            const QPoint at = w->mapTo(holder, QPoint());
            const QRect shown = QRect(at, w->size()) & holder->rect();
            if (shown.width() < qMin(w->width(), holder->width())
                || shown.height() < qMin(w->height(), holder->height())) {
                return QStringLiteral("%1 %2 (at %3,%4 of %5x%6)")
                    .arg(QLatin1String(holder->parentWidget() ? holder->parentWidget()->metaObject()->className()
                                                              : holder->metaObject()->className()),
                         holder->parentWidget() ? holder->parentWidget()->objectName() : holder->objectName())
                    .arg(at.x())
                    .arg(at.y())
                    .arg(holder->width())
                    .arg(holder->height());
            }
        }
        if (holder->isWindow())
            break;
    }
    return {};
}

void expectInView(QWidget *control, const char *name)
{
    const QString cut = cutBy(control);
    EXPECT_TRUE(cut.isEmpty()) << name << ": " << control->metaObject()->className() << " "
                               << control->objectName().toStdString() << " is cut off by " << cut.toStdString();
}

void expectWithinScreen(QWidget &window, const char *name)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QScreen *screen = window.screen();
    ASSERT_NE(screen, nullptr);
    const QSize given = givenScreen();
    if (given.isValid()) {
        // At 1.5 the screen's size in window units is rounded.
        const QSizeF device = QSizeF(screen->geometry().size()) * screen->devicePixelRatio();
        EXPECT_LE(qAbs(device.width() - given.width()), screen->devicePixelRatio()) << "the run's screen";
        EXPECT_LE(qAbs(device.height() - given.height()), screen->devicePixelRatio()) << "the run's screen";
    }
    const QRect room = screen->availableGeometry();
    EXPECT_TRUE(room.contains(window.frameGeometry()))
        << name << ": " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " in " << room.width()
        << "x" << room.height();
    // What lies beyond the window's edge is reached by scrolling, never cut off.
    if (window.minimumSizeHint().width() > window.width() || window.minimumSizeHint().height() > window.height())
        ADD_FAILURE() << name << " is smaller than it can be";
    // The title bar has room for the title and its buttons, where the screen
    // and a fixed width allow.
    const int titleNeeds = QFontMetrics(QApplication::font()).horizontalAdvance(window.windowTitle()) + 3 * 24;
    if (window.maximumWidth() >= titleNeeds && window.frameGeometry().width() < room.width()) {
        EXPECT_GE(window.width(), titleNeeds) << name << ": the title \"" << window.windowTitle().toStdString()
                                               << "\" is cut";
    }
    // The window opens showing the control the keyboard is on, scrolled from
    // its top left no further than that control needs.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == &window)
        expectInView(focus, name);
    for (QScrollArea *scroll : window.findChildren<QScrollArea *>()) {
        if (!scroll->widget())
            continue;
        QSize needed(0, 0);
        if (focus && scroll->widget()->isAncestorOf(focus)) {
            const QRect at(focus->mapTo(scroll->widget(), QPoint()), focus->size());
            const QSize view = scroll->viewport()->size();
            needed = QSize(qMax(0, at.right() + 1 - view.width()), qMax(0, at.bottom() + 1 - view.height()));
        }
        // A little room around the control is allowed.
        EXPECT_LE(scroll->horizontalScrollBar()->value(), needed.width() + 8)
            << name << ": " << scroll->objectName().toStdString() << " opens scrolled sideways";
        EXPECT_LE(scroll->verticalScrollBar()->value(), needed.height() + 8)
            << name << ": " << scroll->objectName().toStdString() << " opens scrolled down";
        // One scroll bar each way: nothing that scrolls lies in another that
        // scrolls the same way.
        for (QWidget *outer = scroll->parentWidget(); outer && outer != &window; outer = outer->parentWidget()) {
            auto *around = qobject_cast<QScrollArea *>(outer);
            if (!around)
                continue;
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible() && around->verticalScrollBar()->isVisible())
                << name << ": two vertical scroll bars, " << scroll->objectName().toStdString() << " in "
                << around->objectName().toStdString();
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible() && around->horizontalScrollBar()->isVisible())
                << name << ": two horizontal scroll bars, " << scroll->objectName().toStdString() << " in "
                << around->objectName().toStdString();
        }
    }
    // A message box shows every line of its text, its button below them.
    if (auto *box = qobject_cast<TFormMessage *>(&window)) {
        const QRect label = box->laMessage->geometry();
        EXPECT_TRUE(box->rect().contains(label)) << name;
        EXPECT_GE(label.height(), box->laMessage->heightForWidth(label.width())) << name << ": its text is cut off";
        EXPECT_GE(box->btnYes->y(), label.bottom()) << name;
        EXPECT_TRUE(box->rect().contains(box->btnYes->geometry())) << name;
    }
    if (qEnvironmentVariableIsSet("LUMOR_SHOT_DIR")) {
        const QString scale = QString::number(screen->devicePixelRatio());
        const QString shot = QStringLiteral("fit-%1x%2-%3x-%4.png")
                                 .arg(given.width())
                                 .arg(given.height())
                                 .arg(scale, QLatin1String(name));
        EXPECT_TRUE(window.grab().save(screenshotFile(shot)));
    }
}

// Tab from control to control until the focus comes round again: each one
// the focus reaches lies in view when it gets there.
void expectEveryFocusInView(QWidget &window, const char *name)
{
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    if (!window.focusWidget() || !window.focusWidget()->hasFocus())
        QTest::keyClick(&window, Qt::Key_Tab);
    QList<QWidget *> seen;
    for (int step = 0; step < 200; ++step) {
        // The window follows the focus once it is laid out.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << name << ": the focus left the window after " << seen.size() << " Tabs";
        ASSERT_EQ(focus->window(), &window) << name << ": the focus went to " << focus->objectName().toStdString();
        expectInView(focus, name);
        if (seen.contains(focus))
            return;
        seen.append(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
        // A text area keeps Tab for itself and gives the focus on with Ctrl+Tab.
        if (QApplication::focusWidget() == focus)
            QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
        if (QApplication::focusWidget() == focus)
            return; // the only control of its window that takes the focus
    }
    ADD_FAILURE() << name << ": the focus did not come round in 200 Tabs";
}

} // namespace

TEST_P(WindowFit, EveryFocusedControlIsInView)
{
    TFormMain m(exeDir);
    m.FormCreate();
    m.loadSignList();
    m.show();
    QApplication::setActiveWindow(&m);
    GetParam().open(m, expectEveryFocusInView);
}

// The window opens at its top left: the schedule from its first column and the
// editing buttons from New on are not scrolled away sideways, and the
// commands beside them show from Transfer on.
TEST_F(MainWindowFit, OpensWithTheScheduleAndTheCommandsInView)
{
    TFormMain m(exeDir);
    m.FormCreate();
    m.show();
    QApplication::setActiveWindow(&m);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto *grid = m.findChild<QTableView *>(QStringLiteral("StringGrid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->model()->rowCount(), 1);
    const QRect firstCell = grid->visualRect(grid->model()->index(0, 0));
    EXPECT_GE(grid->viewport()->mapTo(&m, firstCell.topLeft()).x(), 0) << "the schedule's first column is cut off";
    for (const char *name : {"BNew", "BSave"}) {
        auto *button = m.findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_GE(button->mapTo(&m, QPoint()).x(), 0) << name << " is scrolled away sideways";
    }
    for (const char *name : {"SpeedButtonSchTransfer", "BitBtnText"}) {
        auto *control = m.findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(control, nullptr) << name;
        expectInView(control, name);
    }
}

namespace {

// How wide red text's ink is in image, in its pixels: from its first column with red to its last.
int inkWidth(const QImage &image)
{
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() - c.green() > 60 && c.red() - c.blue() > 60) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return last < 0 ? 0 : last - first + 1;
}

} // namespace

// A start that met problems shows the first of them on the status bar, on
// this screen at this scale, in the room it had before it was cut to fit
// (twice the routine line's): as much as fits, cut between two glyphs with
// "…", never in the middle of one, with the count of the others in view
// ahead of the path. The whole notice is its tool tip, and what a screen
// reader reads, as text. In either language (Korean captions leave it less
// room).
TEST_F(MainWindowFit, AStartNoticeKeepsItsCountInViewAndIsCutBetweenGlyphs)
{
    writeAll(exeDir + QStringLiteral("SD_Memory"), "a file where the card should be");
    writeAll(exeDir + QStringLiteral("Sys/Skin"), "a file where a folder should be");
    writeAll(exeDir + QStringLiteral("Data/Text/a.lag.lumor-commit"), "R\t\t../n[\n");
    TFormMain m(exeDir);
    m.FormCreate();
    m.show();
    QApplication::setActiveWindow(&m);
    const struct {
        const char *langCode;
        QString more, moreShort, hint;
    } rows[] = {
        {"eng", QStringLiteral(" (and 3 more in the log window)"), QStringLiteral(" (+3)"),
         QStringLiteral("Click to dismiss this notice.")},
        // Told again in Korean: the two folders, the start's other problems told already.
        {"kor", QStringLiteral(" (그 밖에 1개, 로그 창에 있습니다)"), QStringLiteral(" (+1)"),
         QStringLiteral("누르면 이 알림을 닫습니다.")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.langCode);
        if (QByteArray(row.langCode) == "kor") {
            m.session().setup().LangCode = QLatin1String(row.langCode);
            m.LoadLanguage(QLatin1String(row.langCode));
            // The English notice put away first: unread, it would stay first.
            m.dismissNotice();
            m.session().reportStartupProblems();
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        auto *notice = m.findChild<NoticeButton *>(QStringLiteral("StatusNotice"));
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(notice->isVisible());
        const QString whole = m.noticeText();
        ASSERT_TRUE(whole.endsWith(row.more + QStringLiteral(": ") + exeDir + QStringLiteral("Sys/Skin")))
            << whole.toStdString();
        const QString words = whole.left(whole.indexOf(row.more));

        const QString shown = notice->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
        SCOPED_TRACE(shown.toStdString());
        EXPECT_TRUE(shown == whole || shown.contains(QChar(0x2026)));
        // What it is about first, the count next, whole, then whatever of the path fits.
        const qsizetype count = std::max(shown.indexOf(row.more), shown.indexOf(row.moreShort));
        ASSERT_GT(count, 0);
        const QString before = shown.left(count);
        EXPECT_TRUE(words.startsWith(before.endsWith(QChar(0x2026)) ? before.chopped(1) : before));
        // Its text is what fits its room, as its own font measures it, and the
        // room is what it had: twice the routine line's.
        EXPECT_LE(notice->fontMetrics().horizontalAdvance(shown), notice->textRoom());
        QLabel *routine = m.statusBar()->findChildren<QLabel *>().value(1);
        ASSERT_NE(routine, nullptr);
        EXPECT_NEAR(notice->width(), 2 * routine->width(), 2)
            << "notice " << notice->width() << ", routine line " << routine->width();
        // As drawn, none of it is cut off: its ink is as wide as that of the
        // same text drawn where nothing clips it.
        const QImage drawn = notice->grab().toImage();
        const qreal dpr = drawn.devicePixelRatio();
        QImage free((QSizeF(notice->fontMetrics().horizontalAdvance(shown) + 20, notice->height()) * dpr).toSize(),
                    QImage::Format_ARGB32);
        free.setDevicePixelRatio(dpr);
        free.fill(Qt::white);
        {
            QPainter painter(&free);
            painter.setFont(notice->font());
            painter.setPen(QColor(0xb0, 0, 0));
            painter.drawText(QPointF(10, notice->fontMetrics().ascent()), shown);
        }
        const int ink = inkWidth(drawn);
        ASSERT_GT(ink, 0) << "no text drawn";
        EXPECT_LE(std::abs(ink - inkWidth(free)), 2) << "drawn " << ink << " of " << inkWidth(free);

        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(notice);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), whole);
        EXPECT_EQ(read->text(QAccessible::Description), row.hint);
        EXPECT_TRUE(notice->toolTip().contains(whole.toHtmlEscaped()));
        if (qEnvironmentVariableIsSet("LUMOR_SHOT_DIR")) {
            const QSize given = givenScreen();
            EXPECT_TRUE(m.grab().save(screenshotFile(QStringLiteral("notice-%1x%2-%3x-%4.png")
                                                         .arg(given.width())
                                                         .arg(given.height())
                                                         .arg(m.screen()->devicePixelRatio())
                                                         .arg(QLatin1String(row.langCode)))));
        }
    }
}

// Run by hand on a display of 1024 x 768 at 2x, to look at what a user sees:
//   xvfb-run -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 LUMOR_SHOT_DIR=shots
//     test_windowfit --gtest_also_run_disabled_tests --gtest_filter='*Screenshots'
// writes the screen with the main window's Transfer focused, and with the
// transfer's refusal box over it.
TEST_F(MainWindowFit, DISABLED_Screenshots)
{
    TFormMain m(exeDir);
    m.FormCreate();
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    m.activateWindow();
    QTest::qWait(200);
    auto *transfer = m.findChild<QWidget *>(QStringLiteral("SpeedButtonSchTransfer"));
    ASSERT_NE(transfer, nullptr);
    for (int i = 0; i < 40 && QApplication::focusWidget() != transfer; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &m, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), transfer);
    QTest::qWait(200);
    QScreen *screen = m.screen();
    EXPECT_TRUE(screen->grabWindow(0).save(screenshotFile(QStringLiteral("main-transfer-focused.png"))));
    ModalSeam::reset();
    QTimer::singleShot(300, [screen] {
        EXPECT_TRUE(screen->grabWindow(0).save(screenshotFile(QStringLiteral("transfer-refusal.png"))));
        if (auto *box = qobject_cast<TFormMessage *>(QApplication::activeModalWidget()))
            box->btnYes->click();
    });
    ShowMessageBox(&m, oneButtonBox(kRefusal, QStringLiteral("Confirm")), QStringLiteral("Message Window"));
}

// The box a failed save of a text editor shows, on this screen at this
// scale: a long text (the file's folder named in full, the system's words,
// what became of the files) wraps inside a box of the program's usual size,
// every line of it in view, with no scroll bar.
TEST_F(MainWindowFit, AnEditorsSaveFailureBoxShowsItsWholeTextWrapped)
{
    TFormMain m(exeDir);
    m.FormCreate();
    m.show();
    QApplication::setActiveWindow(&m);
    // The real box, not an answer in its place.
    ModalSeam::reset();
    // A file where the save's folder should be: "Not a directory".
    const QString inTheWay = exeDir + QStringLiteral("Data/Text/the texts of the spring sale for the hall by the "
                                                     "north door and the shop windows beside it");
    ASSERT_TRUE(writeAll(inTheWay, "a file"));
    const struct {
        const char *name;
        std::function<void(TFormMain &, const QString &)> save;
    } rows[] = {
        {"text editor",
         [](TFormMain &main, const QString &folder) {
             auto editor = textEditor(main);
             editor->show();
             editor->FileName = editor->FilePath = folder + QStringLiteral("/sale.lag");
             editor->NSaveClick();
         }},
        {"CDMA text editor",
         [](TFormMain &main, const QString &folder) {
             auto editor = cdmaEditor(main);
             editor->show();
             editor->FileName = editor->FilePath = folder + QStringLiteral("/sale.cdm");
             editor->NSaveClick();
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        whileModal([&] { row.save(m, inTheWay); }, [&](QDialog &box) {
            expectWithinScreen(box, row.name);
            QLabel *said = nullptr;
            for (QLabel *label : box.findChildren<QLabel *>())
                if (label->text().contains(QStringLiteral("north door")))
                    said = label;
            ASSERT_NE(said, nullptr) << "no label says the failure";
            SCOPED_TRACE(said->text().toStdString());
            const QRect room = box.screen()->availableGeometry();
            // As wide as the program's narrowest box, where the screen has room.
            EXPECT_GE(box.width(), qMin(300, room.width() - 20)) << box.width() << "x" << box.height();
            EXPECT_GE(box.height(), 3 * said->fontMetrics().height()) << box.width() << "x" << box.height();
            for (const QScrollBar *bar : box.findChildren<QScrollBar *>())
                EXPECT_FALSE(bar->isVisible()) << "a scroll bar on the box";
            // Wrapped: on more than one line, each within the box, every line in view.
            EXPECT_TRUE(box.rect().contains(QRect(said->mapTo(&box, QPoint()), said->size())));
            EXPECT_GE(said->height(), said->heightForWidth(said->width()));
            EXPECT_GT(said->heightForWidth(said->width()), 2 * said->fontMetrics().height());
            EXPECT_EQ(cutBy(said).toStdString(), "");
            box.reject();
        });
    }
}

TEST_P(WindowFit, OpensWithinTheAvailableRoom)
{
    TFormMain m(exeDir);
    m.FormCreate();
    m.loadSignList();
    m.show();
    QApplication::setActiveWindow(&m);
    GetParam().open(m, expectWithinScreen);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowFit, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char('3'), QLatin1String("Three"));
                             return name.toStdString();
                         });
