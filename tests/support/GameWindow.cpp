/*
 * Creates and maps a small top-level X11 window that claims to belong to a given process, using
 * the caller's connection.
 */
#include "tests/support/GameWindow.h"

#include <cstdlib>
#include <cstring>

namespace kestrava::test {
namespace {

// Creates the atom if the server lacks it, waiting for the reply, which the caller of xcb must
// free.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

}  // namespace

xcb_window_t MapWindowOfProcess(xcb_connection_t* connection, uint32_t pid, const char* title) {
    if (xcb_connection_has_error(connection)) return 0;
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    if (pidAtom == XCB_ATOM_NONE) return 0;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // Both properties are set before mapping, so they are already there when the window appears.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(strlen(title)), title);
    xcb_map_window(connection, window);
    // Requests sit in xcb's buffer until flushed. The window lasts only as long as the caller
    // keeps the connection open.
    xcb_flush(connection);
    return window;
}

}  // namespace kestrava::test
