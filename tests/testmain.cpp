#include <QtGlobal>
#include <gtest/gtest.h>

// One entry for every test executable: model tests run on a QCoreApplication
// (they must never need a window), form tests on a QApplication, and model
// tests that draw text on a QGuiApplication (fonts need one, windows do not).
#ifdef LUMOR_TEST_WIDGETS
#include "common/comboentrykeeper.h"
#include "common/screenfit.h"

#include <QApplication>
using TestApplication = QApplication;
#elif defined(LUMOR_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
#ifdef LUMOR_TEST_WIDGETS
    // Windows open as the program opens them: fitted to the screen.
    installWindowFit();
    // Drop-downs keep their entry in step, as in the program.
    app.installEventFilter(new ComboEntryKeeper(&app));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
