#include "common/keyboardback.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#ifdef LUMOR_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

KeyboardBack::~KeyboardBack()
{
    // Right after the chooser closes the window manager's focus has as a rule
    // not come back yet; Qt takes it on its own when it does.
    if (qApp)
        QTimer::singleShot(HandBackMs, qApp, [] { handBack(); });
}

#ifdef LUMOR_HAVE_XCB
namespace {

// The shown window of ours that X's focus names, where nothing blocks it.
QWidget *windowOf(xcb_window_t focus)
{
    constexpr xcb_window_t PointerRoot = 1; // X's "whatever window the pointer is in"
    if (focus == XCB_NONE || focus == PointerRoot)
        return nullptr;
    QWidget *modal = QApplication::activeModalWidget();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->internalWinId() == focus && w->windowType() != Qt::Popup
            && (!modal || modal == w))
            return w;
    }
    return nullptr;
}

} // namespace
#endif

QWidget *KeyboardBack::handBack()
{
#ifdef LUMOR_HAVE_XCB
    if (QApplication::activeWindow() || QGuiApplication::focusWindow() || QApplication::activePopupWidget())
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    // Between the question and the focus event no other program's request is
    // carried out, so no focus change can come in between: a later one reaches
    // Qt after this event, and Qt follows it.
    xcb_grab_server(c);
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    QWidget *window = reply ? windowOf(reply->focus) : nullptr;
    if (window) {
        // The FocusIn that Qt handed on to the chooser, again; only to us.
        xcb_focus_in_event_t event = {};
        event.response_type = XCB_FOCUS_IN;
        event.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        event.event = reply->focus;
        event.mode = XCB_NOTIFY_MODE_NORMAL;
        char bytes[32] = {};
        static_assert(sizeof event <= sizeof bytes);
        std::memcpy(bytes, &event, sizeof event);
        xcb_send_event(c, 0, reply->focus, XCB_EVENT_MASK_NO_EVENT, bytes);
    }
    std::free(reply);
    xcb_ungrab_server(c);
    xcb_flush(c);
    return window;
#else
    return nullptr;
#endif
}
