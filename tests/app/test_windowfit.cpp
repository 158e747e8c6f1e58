// Every window of the program, opened on a small screen at the scale the
// test run was given (ctest runs it at 1024x768 and 1366x768, at 1x and 2x),
// lies within the screen's available room; content that cannot shrink
// scrolls, so its controls stay reachable.
#include "app/formmain.h"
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
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "whilemodal.h"
#include "support/scratchfolder.h"
#include "support/screenshot.h"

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
    return std::make_unique<TFormCDMAText>(m.session().setup(), m.session().folders(), &m);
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
    {"message", shown("message", [](TFormMain &m) {
         auto box = std::make_unique<TFormMessage>(&m);
         box->laMessage->setText(QStringLiteral("Save the changes?"));
         return box;
     })},
};

void PrintTo(const WindowCase &c, std::ostream *out)
{
    *out << c.name;
}

class WindowFit : public ::testing::TestWithParam<WindowCase>
{
protected:
    void SetUp() override
    {
        ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });
        QFile ini(exeDir + QStringLiteral("lumor.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Every optional control of the main window shown.
        ini.write("[Main]\r\nAniFile=1\r\nBoardView=1\r\nConverter=1\r\nMulti=1\r\n");
    }
    void TearDown() override { ModalSeam::reset(); }

    ScratchFolder dir;
    QString exeDir = dir.path();
};

// The screen the run was given: "1024x768" in LUMOR_FIT_SCREEN, the scale in QT_SCALE_FACTOR.
QSize givenScreen()
{
    const QStringList wh = qEnvironmentVariable("LUMOR_FIT_SCREEN").split(QLatin1Char('x'));
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

void expectWithinScreen(QWidget &window, const char *name)
{
    QCoreApplication::processEvents();
    QScreen *screen = window.screen();
    ASSERT_NE(screen, nullptr);
    const QSize given = givenScreen();
    if (given.isValid()) {
        EXPECT_EQ(screen->geometry().size() * screen->devicePixelRatio(), given) << "the run's screen";
    }
    const QRect room = screen->availableGeometry();
    EXPECT_TRUE(room.contains(window.frameGeometry()))
        << name << ": " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " in " << room.width()
        << "x" << room.height();
    // What lies beyond the window's edge is reached by scrolling, never cut off.
    if (window.minimumSizeHint().width() > window.width() || window.minimumSizeHint().height() > window.height())
        ADD_FAILURE() << name << " is smaller than it can be";
    // The window opens showing the control the keyboard is on.
    QWidget *focus = QApplication::focusWidget();
    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("WindowScroll"));
    if (focus && scroll && scroll->isAncestorOf(focus)) {
        const QRect shown(focus->mapTo(scroll->viewport(), QPoint()), focus->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << name << ": " << focus->objectName().toStdString();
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

} // namespace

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
