/*
 * Creates a 16x16 window, asks for it to be mapped and polls the server until it is viewable or
 * the time is up. Everything goes over one private X connection, opened and closed within the
 * call, so nothing is shared between calls.
 */
#include "tests/support/WindowManagerProbe.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kestrava::test {
namespace {

// Viewable means the window and all its ancestors are mapped, so a frame put around it by the
// manager must be mapped as well. Waiting for the reply also flushes the queued map request. No
// reply counts as not viewable.
bool Viewable(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

}  // namespace

bool WindowManagerShowsWindows(const char* display, int limitMs) {
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    bool shown = false;
    // xcb_connect returns an object even on failure, so the error is asked for here and the
    // disconnect below runs either way.
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 16, 16, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const char title[] = "window manager probe";
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(std::strlen(title)), title);
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
        // Due at once, so the first pass maps the window; after that there are roughly fifty
        // checks, 20 ms apart, to each new request.
        auto nextRequest = Clock::now();
        while (!shown && Clock::now() < deadline) {
            if (Clock::now() >= nextRequest) {
                xcb_map_window(connection, window);  // no effect once the manager has mapped it
                nextRequest = Clock::now() + std::chrono::seconds(1);
            }
            shown = Viewable(connection, window);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        xcb_destroy_window(connection, window);
        // xcb_disconnect does not send what is still queued, so the destroy request is flushed
        // first.
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return shown;
}

}  // namespace kestrava::test
