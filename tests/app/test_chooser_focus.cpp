// The keyboard after a file chooser, on a real X display with a window
// manager: the chooser opens and closes by keys sent through X, and then Tab
// (sent through X too) must move the focus, and a key must reach the grid;
// another program's window chosen just after a chooser closes keeps the
// keyboard. Runs inside tests/app/openbox_session.py (Xvfb, openbox, a busy
// process on the same core) at QT_SCALE_FACTOR=2; elsewhere it is skipped.
#include "app/formmain.h"
#include "common/keyboardback.h"
#include "common/modalseam.h"
#include "content/formtext.h"
#include "language/flanguage.h"
#include "schedule/formtransferoption.h"
#include "schedule/schedule.h"
#include "schedule/stschitem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QProcess>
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

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/uio.h>
#include <thread>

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
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        if (check == XCB_NONE)
            return false;
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool set = property && xcb_get_property_value_length(property) > 0;
        free(property);
        return set;
    }

    // What a task bar does when the user picks a window: asks the window
    // manager to make it active.
    void activate(xcb_window_t window) { askWindowManager("_NET_ACTIVE_WINDOW", window, {FromTaskBar, XCB_CURRENT_TIME}); }
    // What the window manager's close box does: asks the window manager to
    // close the window, which asks the window's program.
    void closeBox(xcb_window_t window) { askWindowManager("_NET_CLOSE_WINDOW", window, {XCB_CURRENT_TIME, FromTaskBar}); }

    // Tells the program that its window lost the keyboard while X keeps it
    // there: the state a focus handed on to a closing chooser leaves behind.
    void tellFocusOut(xcb_window_t window)
    {
        xcb_focus_out_event_t event = {};
        event.response_type = XCB_FOCUS_OUT;
        event.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        event.event = window;
        event.mode = XCB_NOTIFY_MODE_NORMAL;
        send(window, XCB_EVENT_MASK_NO_EVENT, &event, sizeof event);
    }

    static constexpr xcb_keysym_t Tab = 0xff09, Return = 0xff0d, Escape = 0xff1b,
                                  Down = 0xff54, Up = 0xff52, ControlL = 0xffe3, ShiftL = 0xffe1, LetterO = 0x006f,
                                  F4 = 0xffc1, AltL = 0xffe9;

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t id = reply ? reply->atom : XCB_NONE;
        free(reply);
        return id;
    }
    void send(xcb_window_t to, quint32 mask, const void *event, size_t size)
    {
        std::array<char, 32> bytes = {};
        memcpy(bytes.data(), event, std::min(size, bytes.size()));
        xcb_send_event(m_c, 0, to, mask, bytes.data());
        xcb_flush(m_c);
    }
    // Who asks, as a window manager reads it: a task bar or pager acts for the user.
    static constexpr quint32 FromTaskBar = 2;
    // A request to the window manager about a window, with its first values.
    void askWindowManager(const char *request, xcb_window_t window, std::array<quint32, 2> values)
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(request);
        event.data.data32[0] = values[0];
        event.data.data32[1] = values[1];
        send(m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, &event, sizeof event);
    }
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

// Ends the process, naming the test and the step it stopped at, when a test
// runs past its limit: a wait that never ends (a nested dialog loop nothing
// closes, a display that stopped answering) fails that test, never the
// harness's time-out.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit)
    {
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_test = test ? std::string(test->test_suite_name()) + '.' + test->name() : std::string("?");
        m_thread = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_for(lock, limit, [this] { return m_done; }))
                return;
            std::fprintf(stderr, "%s did not end within %lld s; stopped at: %s\n", m_test.c_str(),
                         static_cast<long long>(limit.count()), m_step.load());
            std::fflush(stderr);
            std::_Exit(1);
        });
    }
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void at(const char *step) { m_step.store(step); }

private:
    std::string m_test;
    std::atomic<const char *> m_step{"set-up"};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

// Another program's window: a second X client of its own, mapped at the
// start and gone at the end.
class OtherProgram
{
public:
    OtherProgram()
    {
        m_process.start(QStringLiteral(LUMOR_OTHER_WINDOW), {});
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < 20000 && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(200);
        if (m_process.canReadLine())
            m_window = m_process.readLine().trimmed().toUInt();
    }
    ~OtherProgram()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    xcb_window_t window() const { return m_window; }

private:
    QProcess m_process;
    xcb_window_t m_window = XCB_NONE;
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
    bool run(const QList<Step> &steps, int limitMs = 15000)
    {
        int index = 0;
        QString failure;
        QElapsedTimer sinceStep;
        sinceStep.start();
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!failure.isEmpty()) {
                // A dialog's own loop runs inside this wait: end it, so that
                // the wait ends too.
                if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    dialog->done(QDialog::Rejected);
                return;
            }
            if (index >= steps.size())
                return;
            const Step &step = steps.at(index);
            watchdog.at(step.what);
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
        return ended && failure.isEmpty();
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
    bool hasTheKeyboard(QWidget *window)
    {
        return window && QApplication::activeWindow() == window && keys.focus() == window->winId();
    }
    bool mainHasTheKeyboard() { return hasTheKeyboard(main.get()); }

    static QWidget *shownWindow(const char *className)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->inherits(className))
                return w;
        }
        return nullptr;
    }
    static TFormText *textEditor() { return static_cast<TFormText *>(shownWindow("TFormText")); }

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

    // The grid has the keyboard on row 1, in its file-kind cell (the user
    // picks the main window in the task bar where another window has it).
    void startOnTheGrid()
    {
        grid->setCurrentIndex(grid->model()->index(0, 1));
        grid->setFocus(Qt::OtherFocusReason);
        QElapsedTimer waited;
        waited.start();
        qint64 asked = -1000;
        while (!(mainHasTheKeyboard() && grid->hasFocus()) && waited.elapsed() < 10000) {
            if (!mainHasTheKeyboard() && waited.elapsed() - asked >= 1000) {
                keys.activate(main->winId());
                asked = waited.elapsed();
            }
            QTest::qWait(10);
        }
        ASSERT_TRUE(mainHasTheKeyboard() && grid->hasFocus()) << state().toStdString();
    }

    // Every test of this file ends within this, hung or not.
    Watchdog watchdog{std::chrono::seconds(150)};
    // From the grid with the keyboard: the main window's Open (Ctrl+O), or
    // the text editor opened over the main window, and its Open.
    QList<Step> openTheChooser(bool fromEditor)
    {
        if (!fromEditor)
            return {{"the grid has the keyboard", [this] { return mainHasTheKeyboard() && grid->hasFocus(); },
                     [this] { keys.click(XKeyboard::LetterO, {XKeyboard::ControlL}); }}};
        return {
            {"the main window has the keyboard", [this] { return mainHasTheKeyboard(); },
             [this] { QTimer::singleShot(0, main.get(), [this] { main->BitBtnTextClick(); }); }},
            {"the text editor has the keyboard", [this] { return hasTheKeyboard(textEditor()); },
             [] { QTimer::singleShot(0, textEditor(), [] { textEditor()->NOpenClick(); }); }},
        };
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

// Who opens the chooser: the main window (Open), or the text editor, a dialog
// run modally over it (its Open).
struct Opener {
    const char *what;
    bool editor;
};
constexpr Opener Openers[] = {{"the main window's Open", false}, {"the text editor's Open", true}};

// The user closes a chooser by Escape and, 0 to 200 ms later, picks another
// program's window in the task bar: a second later that window still has the
// keyboard, and no window of the program counts as active.
TEST_F(ChooserFocusTest, AnotherProgramsWindowChosenAfterAChooserKeepsTheKeyboard)
{
    OtherProgram other;
    ASSERT_NE(other.window(), XCB_NONE) << "the other program's window did not show";
    // Its first focus (a new window may take it) is behind us before the main window's turn.
    keys.activate(other.window());
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.focus() == other.window(); }, 10000)) << state().toStdString();
    for (const Opener &opener : Openers) {
        for (const int afterMs : {0, 50, 100, 150, 200}) {
            SCOPED_TRACE(QStringLiteral("%1, the other window %2 ms after the chooser closed")
                             .arg(QLatin1String(opener.what))
                             .arg(afterMs)
                             .toStdString());
            startOnTheGrid();
            if (HasFatalFailure())
                return;
            QElapsedTimer since;
            QList<Step> steps = openTheChooser(opener.editor);
            steps += {
                {"the chooser has the keyboard", [this] { return chooserHasTheKeyboard(); },
                 [this] { keys.click(XKeyboard::Escape); }},
                {"the chooser closes", [this] { return !openChooser(); }, [&since] { since.start(); }},
                {"the moment the user picks the other window", [&] { return since.elapsed() >= afterMs; },
                 [&] { keys.activate(other.window()); }},
                {"X gives the other window the keyboard", [&] { return keys.focus() == other.window(); },
                 [&since] { since.restart(); }},
                {"a second later", [&since] { return since.elapsed() >= 1000; },
                 [&] {
                     EXPECT_EQ(keys.focus(), other.window()) << "the program took the keyboard: " << state().toStdString();
                     EXPECT_EQ(QApplication::activeWindow(), nullptr) << state().toStdString();
                 }},
            };
            if (opener.editor)
                steps += Step{"the text editor closes", [] { return true; }, [] { textEditor()->done(QDialog::Rejected); }};
            // Every moment is tried, also after one where the keyboard was taken.
            if (!run(steps))
                return;
        }
    }
}

// X gives a window of the program the keyboard while Qt counts no window
// active, as when Qt handed the window's focus on to a chooser that then
// closed: a moment after the chooser, the window takes the keyboard back, its
// focused control as it was, and keys reach it. A dialog run modally (the
// text editor) too.
TEST_F(ChooserFocusTest, AWindowXGaveTheKeyboardWhileNoneIsActiveTakesItBack)
{
    for (const Opener &opener : Openers) {
        SCOPED_TRACE(opener.what);
        startOnTheGrid();
        if (HasFailure())
            return;
        QWidget *window = nullptr;
        QWidget *focused = nullptr;
        QList<Step> steps;
        if (opener.editor) {
            steps += Step{"the main window has the keyboard", [this] { return mainHasTheKeyboard(); },
                          [this] { QTimer::singleShot(0, main.get(), [this] { main->BitBtnTextClick(); }); }};
        }
        steps += {
            {"the window has the keyboard",
             [&] {
                 window = opener.editor ? static_cast<QWidget *>(textEditor()) : main.get();
                 return hasTheKeyboard(window) && QApplication::focusWidget();
             },
             [&] {
                 focused = QApplication::focusWidget();
                 keys.tellFocusOut(window->winId());
             }},
            {"X gives the window the keyboard while Qt counts none active",
             [&] {
                 return !QApplication::activeWindow() && !QGuiApplication::focusWindow()
                     && keys.focus() == window->winId();
             },
             [] { const KeyboardBack chooserClosed; }},
            {"the window takes the keyboard back", [&] { return hasTheKeyboard(window); },
             [&] {
                 EXPECT_EQ(QApplication::focusWidget(), focused);
                 // Tab leaves the grid; Ctrl+Tab the editor's text area.
                 if (opener.editor)
                     keys.click(XKeyboard::Tab, {XKeyboard::ControlL});
                 else
                     keys.click(XKeyboard::Tab);
             }},
            {"the key moves the focus",
             [&] { return QApplication::focusWidget() && QApplication::focusWidget() != focused; }, {}},
        };
        if (opener.editor)
            steps += Step{"the text editor closes", [] { return true; }, [] { textEditor()->done(QDialog::Rejected); }};
        run(steps);
        if (HasFailure())
            return;
    }
}

// The Transfer Option window ends as its Cancel does by Escape, by Alt+F4 and
// by the window manager's close box: it answers Cancel, and the ticks made
// meanwhile go nowhere.
TEST_F(ChooserFocusTest, TheTransferOptionWindowEndsAsCancelByEveryWayOut)
{
    FLanguage language;
    language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
    struct Way {
        const char *what;
        std::function<void(QWidget &)> end;
    };
    const Way ways[] = {
        {"Escape", [this](QWidget &) { keys.click(XKeyboard::Escape); }},
        {"Alt+F4", [this](QWidget &) { keys.click(XKeyboard::F4, {XKeyboard::AltL}); }},
        {"the close box", [this](QWidget &w) { keys.closeBox(w.winId()); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        startOnTheGrid();
        if (HasFailure())
            return;
        // Two animations to send, listed unticked: OK would untick their records.
        std::array<_STSchItem, 2> records{scheduleRecord(1, ftFrame, QStringLiteral("A.lmx"), 0),
                                          scheduleRecord(2, ftFrame, QStringLiteral("B.lmx"), 0)};
        TFormTransferOption form(main.get(), language);
        form.SetRecords(records.data(), int(records.size()));
        int result = -1;
        run({
            {"the main window has the keyboard", [this] { return mainHasTheKeyboard(); },
             [&] { QTimer::singleShot(0, &form, [&] { result = form.showModal(); }); }},
            {"the Transfer Option window has the keyboard", [&] { return hasTheKeyboard(&form); },
             [&] { way.end(form); }},
            {"the window ends", [&] { return result != -1; }, {}},
        });
        EXPECT_EQ(result, TFormTransferOption::ResultCancel);
        EXPECT_EQ(records[0].Send, 1);
        EXPECT_EQ(records[1].Send, 1);
        if (HasFailure())
            return;
    }
}
