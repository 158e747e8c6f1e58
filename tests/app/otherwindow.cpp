// Another program on the display: maps a window, writes its id on a line once
// the window shows, and ends when its standard input closes.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Opens its own X connection, creates a 300 by 200 white window titled "Another program" on the
// first screen, and prints its id in decimal only after the server confirms the map, so the reader
// acts on a visible window; it returns 1 when no display can be reached.
int main()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "otherwindow: no X display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // The values follow the mask's bit order, back pixel before event mask; structure-notify
    // events are what deliver the MapNotify awaited below.
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 500, 300, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    const char title[] = "Another program";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1,
                        title);
    xcb_map_window(c, window);
    xcb_flush(c);
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        // The top bit of response_type marks events sent by another client, so it is masked off
        // before comparing.
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(event);
        if (mapped)
            break;
    }
    std::printf("%u\n", unsigned(window));
    std::fflush(stdout);
    char buffer[64];
    // Blocks until end of input or a read error; whatever is read is discarded.
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    xcb_disconnect(c);
    return 0;
}
