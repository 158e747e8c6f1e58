// The keyboard after a chooser: Qt hears again of a focus X gave a window of
// ours, and nothing else ever changes. Here there is no X display (the
// offscreen platform), so no window system says who has the keyboard: the
// hand-back must change nothing, whichever window Qt counts active. The X
// side runs under a window manager in ChooserFocus.
#include "common/keyboardback.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A modal chooser over the window, ended at once, with the hand-back held
// around it as the chooser sites hold it.
void runChooser(QWidget &window)
{
    const KeyboardBack back;
    QDialog chooser(&window);
    chooser.setModal(true);
    QTimer::singleShot(0, &chooser, &QDialog::reject);
    chooser.exec();
}

} // namespace

TEST(KeyboardBack, WhereNoWindowSystemNamesTheFocusNothingIsActivated)
{
    QLineEdit opener;
    QLineEdit other;
    opener.show();
    other.show();
    struct Case {
        const char *what;
        QWidget *activeAfter; // what Qt counts active once the chooser is gone
    };
    for (const Case &c : {Case{"no window active", nullptr}, Case{"another window active", &other}}) {
        SCOPED_TRACE(c.what);
        QApplication::setActiveWindow(&opener);
        runChooser(opener);
        QApplication::setActiveWindow(c.activeAfter);
        EXPECT_EQ(KeyboardBack::handBack(), nullptr);
        // Past the moment the hand-back looks.
        QTest::qWait(2 * KeyboardBack::HandBackMs);
        EXPECT_EQ(QApplication::activeWindow(), c.activeAfter);
    }
}
