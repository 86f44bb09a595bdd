// A stand-in game for the end-to-end tests: one X11 window, titled by its first argument
// ("Game" without one), that says it belongs to this process; it runs until it is ended.

#include <unistd.h>

#include <cstdlib>

#include "tests/support/GameWindow.h"

int main(int argc, char** argv) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const char* title = argc > 1 ? argv[1] : "Game";
    if (!kestrava::test::MapWindowOfProcess(connection, static_cast<uint32_t>(getpid()), title)) return 1;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) free(event);
    xcb_disconnect(connection);
    return 0;
}
