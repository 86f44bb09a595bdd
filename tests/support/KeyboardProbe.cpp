#include "tests/support/KeyboardProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace kestrava::test {

bool KeyboardGrabbedByAnother(const char* display) {
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    bool grabbed = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_grab_keyboard_reply_t* reply =
            xcb_grab_keyboard_reply(connection,
                                    xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr);
        grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        std::free(reply);
    }
    // Disconnecting gives back a grab this probe took.
    xcb_disconnect(connection);
    return grabbed;
}

}  // namespace kestrava::test
