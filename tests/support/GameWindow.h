#pragma once
// A game's window as the foreground watcher sees it: a top-level X11 window whose _NET_WM_PID
// names the game's process. The window manager maps and activates it like any new window.

#include <xcb/xcb.h>

#include <cstdint>

namespace kestrava::test {

// The new window's id, 0 when the connection failed.
xcb_window_t MapWindowOfProcess(xcb_connection_t* connection, uint32_t pid, const char* title = "Game");

}  // namespace kestrava::test
