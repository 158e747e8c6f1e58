// No control of the main window lies over another, whatever the settings
// show and at every size the window allows.
#include "app/formmain.h"
#include "common/modalseam.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "childcontrol.h"
#include "support/scratchfolder.h"
#include "support/screenshot.h"

namespace {

// Pairs of visible controls of one panel whose rectangles meet, and controls
// that stick out of their panel.
QStringList overlaps(QWidget &window, const char *panelName)
{
    QStringList found;
    auto *panel = ctl<QWidget>(window, panelName);
    if (!panel)
        return {QStringLiteral("no panel")};
    QList<QWidget *> shown;
    for (QObject *child : panel->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Hidden controls, top-level windows and controls with empty geometry are skipped, and
        // only the panel's direct children are checked.
        if (w && w->isVisible() && !w->isWindow() && !w->geometry().isEmpty())
            shown.append(w);
    }
    for (int i = 0; i < shown.size(); ++i) {
        // Child geometry is in the panel's coordinates, so it is compared with panel->rect(),
        // whose origin is 0,0.
        if (!panel->rect().contains(shown[i]->geometry()))
            found << shown[i]->objectName() + QStringLiteral(" outside ") + QLatin1String(panelName);
        // Starting j at i + 1 checks each pair once: three controls give three pairs.
        for (int j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                found << shown[i]->objectName() + QStringLiteral(" over ") + shown[j]->objectName();
        }
    }
    return found;
}

} // namespace

TEST(MainWindowLayout, NoControlCoversAnother)
{
    ScratchFolder dir;
    const QString exeDir = dir.path();
    // Every message box is answered with the first button, so none blocks the loop.
    ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });
    const struct {
        const char *name;
        const char *settings;
        bool resetKey; // F3 shows the reset button
    } rows[] = {
        {"designed", "", false},
        {"animation transfer", "AniFile=1\r\n", false},
        {"reset button", "", true},
        {"everything shown", "AniFile=1\r\nMulti=1\r\nBoardView=1\r\nConverter=1\r\n", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The folder is wiped for each row so that files from the previous row's window cannot
        // change this one.
        QDir(exeDir).removeRecursively();
        QDir().mkpath(exeDir);
        QFile ini(exeDir + QStringLiteral("lumor.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Main]\r\n") + row.settings);
        ini.close();
        {
            TFormMain m(exeDir);
            m.FormCreate();
            m.show();
            if (row.resetKey)
                m.ApplicationEvents1ShortCut(Qt::Key_F3);
            for (const QSize size : {QSize(1, 1), QSize(883, 699), QSize(1600, 1100)}) {
                m.resize(size);
                QCoreApplication::processEvents();
                // The trace reports the size the window actually took, which can differ from the
                // one asked for when the window limits its size.
                SCOPED_TRACE(QStringLiteral("%1 x %2").arg(m.width()).arg(m.height()).toStdString());
                for (const char *panel : {"PanelBitBtn", "PanelEdit", "Panel3", "PanelControl", "PanelSchButton",
                                          "PanelPreviewButton", "pnKindName"}) {
                    const QStringList found = overlaps(m, panel);
                    EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral(", ")).toStdString();
                }
            }
        }
    }
    // The answerer is removed so that later tests do not inherit it.
    ModalSeam::reset();
}

// Run by hand (--gtest_also_run_disabled_tests) to look at the window with
// every optional control shown: writes main-window.png to the current folder.
TEST(MainWindowLayout, DISABLED_Screenshot)
{
    ScratchFolder dir;
    const QString exeDir = dir.path();
    const QString out = screenshotFile(QStringLiteral("main-window.png"));
    ModalSeam::setMessageAnswerer([](const MessageBoxRequest &) { return int(MbFirst); });
    QFile ini(exeDir + QStringLiteral("lumor.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\r\nAniFile=1\r\nBoardView=1\r\nConverter=1\r\n");
    ini.close();
    {
        TFormMain m(exeDir);
        m.FormCreate();
        m.show();
        // F3 shows the reset button, as in the rows with resetKey set.
        m.ApplicationEvents1ShortCut(Qt::Key_F3);
        QCoreApplication::processEvents();
        EXPECT_TRUE(m.grab().save(out));
    }
    ModalSeam::reset();
}
