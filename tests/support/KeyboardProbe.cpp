/*
 * Asks an X server directly, over a connection opened and closed within each call, whether the
 * keyboard is grabbed and what text the PRIMARY selection holds. Both functions fall back to false
 * or an empty string when the connection or a request fails.
 */
#include "tests/support/KeyboardProbe.h"

#include "platform/linux/X11Windows.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kestrava::test {

// X has no query for a grab, so this tries to take one: the server refuses with AlreadyGrabbed
// when another client holds it. If the attempt succeeds, the probe itself holds the keyboard until
// it disconnects.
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

namespace {

// Waits for the owner's answer to a conversion request; false when it refuses or stays silent.
bool WaitForSelectionNotify(xcb_connection_t* connection) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < limit) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The owner answers through SendEvent, which sets the top bit of the type: 31 arrives
            // as 159, and the mask turns it back into 31.
            const bool notify = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            const bool converted =
                notify && reinterpret_cast<xcb_selection_notify_event_t*>(event)->property != XCB_ATOM_NONE;
            std::free(event);
            if (notify) return converted;
        }
        if (xcb_connection_has_error(connection)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

std::string PrimarySelection(const char* display) {
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    std::string text;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // The owner delivers the text as a property on a window of the requester, so an unmapped
        // 1x1 window is enough.
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        const xcb_atom_t utf8 = InternAtom(connection, "UTF8_STRING");
        const xcb_atom_t target = InternAtom(connection, "KESTRAVA_TEST_SELECTION");
        xcb_convert_selection(connection, window, XCB_ATOM_PRIMARY, utf8, target, XCB_CURRENT_TIME);
        xcb_flush(connection);
        if (WaitForSelectionNotify(connection)) {
            // Deletes the property once read. The length counts 4-byte units, so 1 << 16 allows up
            // to 262144 bytes.
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, 1, window, target, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
                nullptr);
            if (reply)
                text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                            static_cast<size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return text;
}

}  // namespace kestrava::test
