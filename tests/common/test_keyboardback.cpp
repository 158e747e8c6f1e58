// The window that opened a chooser gets the keyboard back when it closes.
#include "common/keyboardback.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Window {
    QWidget window;
    QLineEdit *first = new QLineEdit(&window);
    QLineEdit *second = new QLineEdit(&window);
    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        QApplication::setActiveWindow(&window);
        second->setFocus();
    }
};

// Runs a modal chooser over the window; when it is gone, no window counts as
// active, as when X gave the focus back while the chooser still blocked it.
void chooseAndLoseTheFocus(QWidget *opener, QWidget &window)
{
    const KeyboardBack back(opener);
    QDialog chooser(&window);
    chooser.setModal(true);
    QTimer::singleShot(0, &chooser, &QDialog::reject);
    chooser.exec();
    QApplication::setActiveWindow(nullptr);
}

} // namespace

// The window that opened it is made active again, its focused control as it
// was, whether the chooser was opened from the window or from a control in it.
TEST(KeyboardBack, TheOpenerIsActiveAgainWithItsFocusAsItWas)
{
    for (const bool fromControl : {false, true}) {
        SCOPED_TRACE(fromControl ? "opened from a control" : "opened from the window");
        Window w;
        ASSERT_EQ(QApplication::activeWindow(), &w.window);
        chooseAndLoseTheFocus(fromControl ? static_cast<QWidget *>(w.first) : &w.window, w.window);
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&w] { return QApplication::activeWindow() == &w.window; }, 5000));
        EXPECT_EQ(QApplication::focusWidget(), w.second);
    }
}

// Where the window manager gives the focus to another window of the program
// meanwhile, or the opener is gone or hidden by then, nothing is changed.
TEST(KeyboardBack, AnotherActiveWindowOrAGoneOpenerIsLeftAlone)
{
    Window opener;
    Window other;
    chooseAndLoseTheFocus(&opener.window, opener.window);
    QApplication::setActiveWindow(&other.window);
    QTest::qWait(2 * KeyboardBack::HandBackMs);
    EXPECT_EQ(QApplication::activeWindow(), &other.window);

    auto *gone = new QWidget;
    gone->show();
    chooseAndLoseTheFocus(gone, *gone);
    delete gone;
    opener.window.hide();
    chooseAndLoseTheFocus(&opener.window, opener.window);
    QTest::qWait(2 * KeyboardBack::HandBackMs);
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
}
