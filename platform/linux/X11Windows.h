#pragma once
// Small X11 questions shared by the foreground look-ups: which process made a window, and a
// window's 32-bit CARDINAL property.

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <optional>

namespace kestrava {

// Whether the server speaks X-Resource 1.2, which names the process behind any local client's window.
bool ServerNamesClientProcesses(xcb_connection_t* connection);

// The process that made the window: the X server's answer when askServer, else the window's
// _NET_WM_PID; 0 when neither names one.
uint32_t ProcessOfWindow(xcb_ewmh_connection_t* ewmh, bool askServer, xcb_window_t window);

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name);

// The first value of a 32-bit CARDINAL property, asked for earlier; nothing when it is missing or of
// another type or format.
std::optional<uint32_t> CardinalValue(xcb_connection_t* connection, xcb_get_property_cookie_t cookie);
xcb_get_property_cookie_t AskCardinal(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property);

}  // namespace kestrava
