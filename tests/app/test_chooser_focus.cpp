// The keyboard after a file chooser, on a real X display with a window
// manager: the chooser opens and closes by keys sent through X, and then Tab
// (sent through X too) must move the focus, and a key must reach the grid.
// Runs inside tests/app/openbox_session.py (Xvfb, openbox, a busy process on
// the same core) at QT_SCALE_FACTOR=2; elsewhere it is skipped.
#include "app/formmain.h"
#include "common/modalseam.h"
#include "schedule/schedule.h"
#include "schedule/stschitem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "childcontrol.h"
#include "schedulerecord.h"
#include "support/scratchfolder.h"
#include "support/testfiles.h"

#include <functional>
#include <memory>
#include <sys/uio.h>

namespace {

// A second connection to the display: it sends keys the way a keyboard does
// (the XTEST extension: the server takes them for real key presses and gives
// them to the window that has the input focus), and asks the server which
// window that is.
class XKeyboard
{
public:
    XKeyboard()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        m_minKeycode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, quint8(count)), nullptr);
        if (map) {
            const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
            m_perCode = map->keysyms_per_keycode;
            m_syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
            free(map);
        }
        const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_c, &xtestExtension());
        m_ready = xtest && xtest->present && !m_syms.empty();
    }
    ~XKeyboard() { xcb_disconnect(m_c); }
    bool ready() const { return m_ready; }

    // Presses and releases the key of keysym, with the modifiers' keys held.
    void click(xcb_keysym_t keysym, std::initializer_list<xcb_keysym_t> modifiers = {})
    {
        for (xcb_keysym_t m : modifiers)
            fake(XCB_KEY_PRESS, keycode(m));
        fake(XCB_KEY_PRESS, keycode(keysym));
        fake(XCB_KEY_RELEASE, keycode(keysym));
        for (xcb_keysym_t m : modifiers)
            fake(XCB_KEY_RELEASE, keycode(m));
        xcb_flush(m_c);
    }

    // Types plain text: letters, digits and the full stop.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            if (c.isUpper())
                click(c.toLower().unicode(), {ShiftL});
            else
                click(c.unicode());
        }
    }

    // The window the server gives the keyboard's keys to.
    xcb_window_t focus()
    {
        xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
        const xcb_window_t window = reply ? reply->focus : XCB_NONE;
        free(reply);
        return window;
    }

    // Whether a window manager runs on the screen (it names itself on the root).
    bool windowManagerRuns()
    {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 1, sizeof name - 1, name), nullptr);
        if (!atom)
            return false;
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool set = property && xcb_get_property_value_length(property) > 0;
        free(property);
        free(atom);
        return set;
    }

    static constexpr xcb_keysym_t Tab = 0xff09, ShiftTab = 0xfe20, Return = 0xff0d, Escape = 0xff1b,
                                  Down = 0xff54, Up = 0xff52, ControlL = 0xffe3, ShiftL = 0xffe1, LetterO = 0x006f;

private:
    static xcb_extension_t &xtestExtension()
    {
        static xcb_extension_t id = {"XTEST", 0};
        return id;
    }
    quint8 keycode(xcb_keysym_t keysym) const
    {
        for (size_t i = 0; m_perCode > 0 && i < m_syms.size(); ++i) {
            if (m_syms[i] == keysym)
                return quint8(m_minKeycode + int(i) / m_perCode);
        }
        ADD_FAILURE() << "no key for keysym " << std::hex << keysym;
        return 0;
    }
    // XTestFakeInput: a key event the server handles as the keyboard's own.
    void fake(quint8 type, quint8 detail)
    {
        struct {
            quint8 major, minor;
            quint16 length;
            quint8 type, detail, pad0[2];
            quint32 time;
            xcb_window_t root;
            quint8 pad1[8];
            qint16 rootX, rootY;
            quint8 pad2[7];
            quint8 deviceid;
        } request = {};
        static_assert(sizeof request == 36);
        request.type = type;
        request.detail = detail;
        request.root = XCB_NONE;
        static const xcb_protocol_request_t protocol = {2, &xtestExtension(), 2 /* FakeInput */, 1};
        iovec parts[4];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_send_request(m_c, 0, parts + 2, &protocol);
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_NONE;
    int m_minKeycode = 0;
    int m_perCode = 0;
    std::vector<xcb_keysym_t> m_syms;
    bool m_ready = false;
};

_STSchItem message(int no, int page)
{
    return scheduleRecord(no, quint8(ftMessage1 + page), QStringLiteral("Message%1").arg(page + 1), page);
}

class ChooserFocusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("LUMOR_WM_SESSION") != QLatin1String("openbox"))
            GTEST_SKIP() << "runs inside tests/app/openbox_session.py (ctest -R ChooserFocus)";
        ASSERT_TRUE(keys.ready()) << "no XTEST on the display";
        QElapsedTimer waited;
        waited.start();
        while (!keys.windowManagerRuns() && waited.elapsed() < 20000)
            QTest::qWait(50);
        ASSERT_TRUE(keys.windowManagerRuns()) << "no window manager came up";
        // Only a box nobody expects is answered here; the choosers are real.
        ModalSeam::setMessageAnswerer([](const MessageBoxRequest &r) {
            ADD_FAILURE() << "unexpected box: " << r.text.toStdString();
            return int(MbClosed);
        });
        const QString exeDir = dir.path();
        const QString schedule = exeDir + QStringLiteral("Data/Sch/Test.Sch");
        writeAll(schedule, message(1, 0).serialize() + message(2, 1).serialize() + message(3, 2).serialize());
        writeAll(exeDir + QStringLiteral("lumor.ini"), "[Main]\r\nLastSchName=" + schedule.toUtf8() + "\r\n");
        QDir().mkpath(exeDir + QStringLiteral("Data/Text"));
        QDir().mkpath(exeDir + QStringLiteral("Data/Image"));
        QImage picture(96, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(exeDir + QStringLiteral("Data/Image/p.bmp"), "BMP"));
        main = std::make_unique<TFormMain>(exeDir);
        main->FormCreate();
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 20000));
        grid = ctl<QTableView>(*main, "StringGrid");
    }
    void TearDown() override
    {
        main.reset();
        ModalSeam::reset();
    }

    // Steps run one after another on a timer, each once its condition holds,
    // also while a chooser's own loop runs; a step that does not come within
    // the limit fails the run with what the window system and Qt hold then.
    struct Step {
        const char *what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void run(const QList<Step> &steps, int limitMs = 15000)
    {
        int index = 0;
        QString failure;
        QElapsedTimer sinceStep;
        sinceStep.start();
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (index >= steps.size() || !failure.isEmpty())
                return;
            const Step &step = steps.at(index);
            if (step.ready()) {
                ++index;
                sinceStep.restart();
                if (step.act)
                    step.act();
            } else if (sinceStep.elapsed() > limitMs) {
                failure = QLatin1String(step.what) + QStringLiteral(": not within %1 ms; ").arg(limitMs) + state();
            }
        });
        tick.start();
        const bool ended = QTest::qWaitFor([&] { return index >= steps.size() || !failure.isEmpty(); },
                                           limitMs * int(steps.size() + 1));
        EXPECT_TRUE(ended) << state().toStdString();
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_EQ(index, steps.size()) << "stopped at step " << index;
    }

    QString state()
    {
        const auto windowName = [this](quintptr id) -> QString {
            if (id == main->winId())
                return QStringLiteral("the main window");
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->internalWinId() == id)
                    return QLatin1String(w->metaObject()->className());
            }
            return QStringLiteral("0x%1").arg(id, 0, 16);
        };
        QWindow *focusWindow = QGuiApplication::focusWindow();
        QWidget *focus = QApplication::focusWidget();
        return QStringLiteral("X focus: %1; Qt's focus window: %2; active window: %3; focus: %4")
            .arg(windowName(keys.focus()),
                 focusWindow ? windowName(focusWindow->winId()) : QStringLiteral("none"),
                 QApplication::activeWindow() ? QLatin1String(QApplication::activeWindow()->metaObject()->className())
                                              : QStringLiteral("none"),
                 focus ? focus->objectName() + QLatin1Char(' ') + QLatin1String(focus->metaObject()->className())
                       : QStringLiteral("none"));
    }

    QFileDialog *openChooser() const
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    bool chooserHasTheKeyboard()
    {
        QFileDialog *dialog = openChooser();
        return dialog && QApplication::activeWindow() == dialog && keys.focus() == dialog->winId();
    }
    bool mainHasTheKeyboard()
    {
        return QApplication::activeWindow() == main.get() && keys.focus() == main->winId();
    }

    // After a chooser closed by Escape: once X gives the main window the
    // keyboard, Tab moves the focus out of the grid, Shift+Tab back, and
    // an arrow key moves the grid's row.
    QList<Step> keyboardComesBack()
    {
        return {
            {"the chooser closes", [this] { return !openChooser(); }, {}},
            {"X gives the main window the keyboard", [this] { return keys.focus() == main->winId(); },
             [this] { keys.click(XKeyboard::Tab); }},
            {"Tab moves the focus out of the grid",
             [this] { return QApplication::focusWidget() && QApplication::focusWidget() != grid; },
             [this] { keys.click(XKeyboard::Tab, {XKeyboard::ShiftL}); }},
            {"Shift+Tab brings it back", [this] { return QApplication::focusWidget() == grid; },
             [this] {
                 // Down, or Up on the last row (an opened schedule may start there).
                 const ScheduleGrid &rows = main->session().schedule().Grid;
                 const bool last = rows.currentRow() >= rows.RowCount() - 1;
                 rowWanted = rows.currentRow() + (last ? -1 : 1);
                 keys.click(last ? XKeyboard::Up : XKeyboard::Down);
             }},
            {"an arrow key reaches the grid",
             [this] { return main->session().schedule().Grid.currentRow() == rowWanted; }, {}},
        };
    }

    // Escape, or the name typed into the chooser's field and Return.
    void endChooser(const QString &typed)
    {
        if (typed.isEmpty()) {
            keys.click(XKeyboard::Escape);
            return;
        }
        keys.type(typed);
        keys.click(XKeyboard::Return);
    }

    // The grid has the keyboard on row 1, in its file-kind cell.
    void startOnTheGrid()
    {
        grid->setCurrentIndex(grid->model()->index(0, 1));
        grid->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([this] { return mainHasTheKeyboard() && grid->hasFocus(); }, 10000)) << state().toStdString();
    }

    ScratchFolder dir;
    XKeyboard keys;
    std::unique_ptr<TFormMain> main;
    QTableView *grid = nullptr;
    int rowWanted = 0;
};

} // namespace

// How a chooser ends: Escape, or a file name typed and Return.
struct Ending {
    const char *what;
    QString typed; // empty: Escape
};

// Open (Ctrl+O in the grid), its chooser ended either way: the keyboard is
// the main window's again, every time.
TEST_F(ChooserFocusTest, TheKeyboardComesBackAfterTheOpenChooser)
{
    for (const Ending &ending : {Ending{"Escape", {}}, Ending{"a file chosen", QStringLiteral("Test.Sch")}}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(QLatin1String(ending.what)).arg(round).toStdString());
            startOnTheGrid();
            QList<Step> steps = {
                {"the grid has the keyboard", [this] { return mainHasTheKeyboard() && grid->hasFocus(); },
                 [this] { keys.click(XKeyboard::LetterO, {XKeyboard::ControlL}); }},
                {"the chooser has the keyboard", [this] { return chooserHasTheKeyboard(); },
                 [this, &ending] { endChooser(ending.typed); }},
            };
            steps += keyboardComesBack();
            run(steps);
            if (HasFailure())
                return;
        }
    }
}

// The file-kind cell's list (Return), a kind (Down, Return) and its chooser
// ended either way: the same.
TEST_F(ChooserFocusTest, TheKeyboardComesBackAfterTheFileKindCellsChooser)
{
    // Text File for Escape; Image File, whose folder holds p.bmp, for a choice.
    for (const Ending &ending : {Ending{"Escape", {}}, Ending{"a file chosen", QStringLiteral("p.bmp")}}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(QLatin1String(ending.what)).arg(round).toStdString());
            startOnTheGrid();
            QList<Step> steps = {
                {"the grid has the keyboard", [this] { return mainHasTheKeyboard() && grid->hasFocus(); },
                 [this] { keys.click(XKeyboard::Return); }},
                {"the cell's list is open", [] { return QApplication::activePopupWidget() != nullptr; },
                 [this, &ending] {
                     keys.click(XKeyboard::Down);
                     if (!ending.typed.isEmpty())
                         keys.click(XKeyboard::Down);
                     keys.click(XKeyboard::Return);
                 }},
                {"the chooser has the keyboard", [this] { return chooserHasTheKeyboard(); },
                 [this, &ending] { endChooser(ending.typed); }},
            };
            steps += keyboardComesBack();
            run(steps);
            if (HasFailure())
                return;
            if (!ending.typed.isEmpty()) {
                EXPECT_EQ(main->gridCell(1, 1), QStringLiteral("p.bmp"));
            }
        }
    }
}
